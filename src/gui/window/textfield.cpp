/*
 * Shows a column's value in a line edit, putting the display off while the field is hidden.
 * showValue() hands the value to m_deferred, and showEvent() displays what is still pending; until
 * then text() answers from the pending value and isChanged() says no.
 */
#include "textfield.h"

#include "fieldarray.h"
#include "keycharacter.h"

#include <limits>

TextField::TextField(const QString &name, const QString &dataField, QWidget *parent)
    : QLineEdit(name, parent)
    , m_dataField(dataField)
{
    setObjectName(name);
    setFrame(false);
    // A name from a file may be longer than a line edit takes by default; cutting it would lose it on save.
    setMaxLength(std::numeric_limits<int>::max());
}

TextField *TextField::createMember(int index) const
{
    auto *member = new TextField(objectName(), m_dataField, parentWidget());
    // The edit's own text, not text(): a pending value travels with m_deferred on the next line.
    member->setText(QLineEdit::text());
    member->m_deferred = m_deferred;
    member->setFrame(hasFrame());
    member->setMaxLength(maxLength());
    FieldArray::copyLook(this, member, index);
    return member;
}

void TextField::showValue(const QVariant &value)
{
    if (m_deferred.take(value.toString(), isVisible()))
        display(m_deferred.value());
}

QString TextField::text() const
{
    return m_deferred.isPending() ? m_deferred.value() : QLineEdit::text();
}

bool TextField::isChanged() const
{
    return !m_deferred.isPending() && isModified();
}

void TextField::showEvent(QShowEvent *event)
{
    if (m_deferred.takePending())
        display(m_deferred.value());
    QLineEdit::showEvent(event);
}

void TextField::display(const QString &text)
{
    if (isModified() || QLineEdit::text() != text)
        setText(text);
    setModified(false);
    // setText() leaves the cursor at the end; position 0 shows a long value from its start.
    setCursorPosition(0);
}

void TextField::keyPressEvent(QKeyEvent *event)
{
    KeyCharacter::deliver(
        event, [this](int &code) { emit KeyPress(code); }, [this](QKeyEvent *key) { QLineEdit::keyPressEvent(key); });
}
