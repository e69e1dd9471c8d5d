/*
 * Switches the window between browsing and editing by turning the navigator bar and the three
 * buttons on and off. Key presses in the watched fields reach BeginEdit through typed, straight
 * away or, for the last name, once the character has been admitted. Whether Update is enabled
 * doubles as the test for editing having begun, so nothing else may switch that button without
 * changing the state.
 */
#include "editstate.h"

#include "gui/index/outlineview.h"
#include "gui/navigator/navigatorbar.h"
#include "gui/window/messagebox.h"
#include "gui/window/multilinetextfield.h"
#include "gui/window/textfield.h"

#include <QChar>
#include <QPushButton>

EditState::EditState(const Controls &controls)
    : m_controls(controls)
{
}

void EditState::BeginEdit()
{
    m_controls.Data1->setEnabled(false);
    m_controls.cNew->setEnabled(false);
    m_controls.cDelete->setEnabled(false);
    m_controls.cUpdate->setEnabled(true);
    if (m_stateShown)
        m_stateShown(true);
}

void EditState::EndEdit()
{
    m_controls.Data1->setEnabled(true);
    m_controls.cNew->setEnabled(true);
    m_controls.cDelete->setEnabled(true);
    m_controls.cUpdate->setEnabled(false);
    if (m_stateShown)
        m_stateShown(false);
    m_controls.Outline1->SetFocus();
}

void EditState::watchFields(TextField *tLName, std::initializer_list<TextField *> lines,
                            std::initializer_list<MultiLineTextField *> texts)
{
    const auto beginEdit = [this](int &) { typed(); };
    // The code arrives by reference, so the last-name handler can change it for the sender. Each
    // field is the context of its own connection, but the handlers hold this object, which must
    // outlive the fields.
    QObject::connect(tLName, &TextField::KeyPress, tLName, [this](int &code) { tLNameKeyPress(code); });
    for (TextField *field : lines)
        QObject::connect(field, &TextField::KeyPress, field, beginEdit);
    for (MultiLineTextField *field : texts)
        QObject::connect(field, &MultiLineTextField::KeyPress, field, beginEdit);
}

bool EditState::lastNameAdmits(int characterCode)
{
    // Backspace edits what is there, like Delete; letters beyond A to Z, and the space, hyphen and apostrophes
    // of names such as van der Berg, Smith-Jones and O'Brien, are parts of real names.
    switch (characterCode) {
    case '\b':
    case ' ':
    case '-':
    case '\'':
    case 0x2019:
        return true;
    default:
        break;
    }
    // The second range begins at the backtick, 96, so '[' (91) falls between the two and is
    // refused. From 0x80 on Unicode decides: 0xE9, an accented e, passes and 0xD7, the
    // multiplication sign, does not.
    return (characterCode >= 'A' && characterCode <= 'Z') || (characterCode >= '`' && characterCode <= 'z')
        || (characterCode >= 0x80 && characterCode <= 0x10ffff && QChar::isLetter(char32_t(characterCode)));
}

void EditState::typed()
{
    // Has to come before BeginEdit, which enables Update and so ends the only sign that this is
    // the first character.
    if (m_beforeTyping && !m_controls.cUpdate->isEnabled())
        m_beforeTyping();
    BeginEdit();
}

void EditState::tLNameKeyPress(int &characterCode)
{
    if (lastNameAdmits(characterCode)) {
        typed();
        return;
    }
    // A refused character is zeroed for the sender and never reaches typed, so it does not start
    // editing.
    characterCode = 0;
    MessageBox::beep();
}
