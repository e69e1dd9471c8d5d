#include "multilinetextfield.h"

#include "fieldarray.h"
#include "keycharacter.h"

MultiLineTextField::MultiLineTextField(const QString &name, const QString &dataField, QWidget *parent)
    : QPlainTextEdit(name, parent)
    , m_dataField(dataField)
    , m_value(name)
{
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    document()->setModified(false);
}

MultiLineTextField *MultiLineTextField::createMember(int index) const
{
    auto *member = new MultiLineTextField(objectName(), m_dataField, parentWidget());
    member->setPlainText(toPlainText());
    member->document()->setModified(false);
    member->m_value = m_value;
    member->m_valuePending = m_valuePending;
    member->setFrameShape(frameShape());
    member->setTabChangesFocus(tabChangesFocus());
    member->setVerticalScrollBarPolicy(verticalScrollBarPolicy());
    FieldArray::copyLook(this, member, index);
    return member;
}

void MultiLineTextField::showValue(const QVariant &value)
{
    const QString text = value.toString();
    // Laying out a document is the dearest part of a step, so an unchanged value is left as it is.
    if (!m_valuePending && !isChanged() && text == m_value)
        return;
    m_value = text;
    m_valuePending = !isVisible();
    if (!m_valuePending)
        display(m_value);
}

QString MultiLineTextField::text() const
{
    return m_valuePending ? m_value : toPlainText();
}

bool MultiLineTextField::isChanged() const
{
    return !m_valuePending && document()->isModified();
}

void MultiLineTextField::showEvent(QShowEvent *event)
{
    if (std::exchange(m_valuePending, false))
        display(m_value);
    QPlainTextEdit::showEvent(event);
}

void MultiLineTextField::display(const QString &text)
{
    // Straight into the document: half the cost of the widget's own setPlainText, which also scrolls and
    // re-centres what nobody has looked at yet.
    document()->setPlainText(text);
    moveCursor(QTextCursor::Start);
    document()->setModified(false);
}

void MultiLineTextField::keyPressEvent(QKeyEvent *event)
{
    KeyCharacter::deliver(
        event, [this](int &code) { emit KeyPress(code); },
        [this](QKeyEvent *key) { QPlainTextEdit::keyPressEvent(key); });
}
