/*
 * A frameless line edit that remembers its data field's name, can make further members of a field
 * array in its own likeness, and passes key presses through KeyCharacter before QLineEdit handles
 * them.
 */
#include "textfield.h"

#include "fieldarray.h"
#include "keycharacter.h"

TextField::TextField(const QString &name, const QString &dataField, QWidget *parent)
    : QLineEdit(name, parent)
    , m_dataField(dataField)
{
    setObjectName(name);
    setFrame(false);
}

TextField *TextField::createMember(int index) const
{
    auto *member = new TextField(objectName(), m_dataField, parentWidget());
    member->setText(QLineEdit::text());
    member->setFrame(hasFrame());
    FieldArray::copyLook(this, member, index);
    return member;
}

int TextField::memberIndex() const
{
    // A field without the property reads as 0.
    return property(FieldArray::IndexProperty).toInt();
}

void TextField::showValue(const QVariant &value)
{
    setText(value.toString());
    setModified(false);
    // setText leaves the cursor at the end, which would scroll a long value's start out of view.
    setCursorPosition(0);
}

void TextField::keyPressEvent(QKeyEvent *event)
{
    KeyCharacter::deliver(
        event, [this](int &code) { emit KeyPress(code); }, [this](QKeyEvent *key) { QLineEdit::keyPressEvent(key); });
}
