#include "editstate.h"

#include "gui/index/outlineview.h"
#include "gui/navigator/navigatorbar.h"
#include "gui/window/messagebox.h"
#include "gui/window/multilinetextfield.h"
#include "gui/window/phonelayout.h"
#include "gui/window/textfield.h"

#include <QChar>
#include <QPushButton>

EditState::EditState(const PhoneControls &controls)
    : m_controls(controls)
{
}

void EditState::BeginEdit()
{
    m_controls.Data1->setEnabled(false);
    m_controls.cNew->setEnabled(false);
    m_controls.cDelete->setEnabled(false);
    m_controls.cUpdate->setEnabled(true);
}

void EditState::EndEdit()
{
    m_controls.Data1->setEnabled(true);
    m_controls.cNew->setEnabled(true);
    m_controls.cDelete->setEnabled(true);
    m_controls.cUpdate->setEnabled(false);
    m_controls.Outline1->SetFocus();
}

void EditState::watchFields()
{
    const PhoneControls &c = m_controls;
    const auto beginEdit = [this](int &) { typed(); };
    QObject::connect(c.tLName, &TextField::KeyPress, c.tLName, [this](int &code) { tLNameKeyPress(code); });
    QObject::connect(c.tFName, &TextField::KeyPress, c.tFName, beginEdit);
    QObject::connect(c.tNotes, &MultiLineTextField::KeyPress, c.tNotes, beginEdit);
    for (int member = 0; member < 2; ++member) {
        QObject::connect(c.tAddress[member], &MultiLineTextField::KeyPress, c.tAddress[member], beginEdit);
        for (TextField *field : {c.tPhone[member], c.tCity[member], c.tRegion[member], c.tCountry[member], c.tPost[member]})
            QObject::connect(field, &TextField::KeyPress, field, beginEdit);
    }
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
    return (characterCode >= 'A' && characterCode <= 'Z') || (characterCode >= '`' && characterCode <= 'z')
        || (characterCode >= 0x80 && characterCode <= 0x10ffff && QChar::isLetter(char32_t(characterCode)));
}

void EditState::typed()
{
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
    characterCode = 0;
    MessageBox::beep();
}
