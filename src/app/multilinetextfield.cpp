#include "multilinetextfield.h"

#include "fieldarray.h"
#include "keycharacter.h"

MultiLineTextField::MultiLineTextField(const QString &name, const QString &dataField, QWidget *parent)
    : QPlainTextEdit(name, parent)
    , m_dataField(dataField)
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
    member->setFrameShape(frameShape());
    member->setTabChangesFocus(tabChangesFocus());
    member->setVerticalScrollBarPolicy(verticalScrollBarPolicy());
    FieldArray::copyLook(this, member, index);
    return member;
}

int MultiLineTextField::memberIndex() const
{
    return property(FieldArray::IndexProperty).toInt();
}

void MultiLineTextField::showValue(const QVariant &value)
{
    setPlainText(value.toString());
    document()->setModified(false);
}

bool MultiLineTextField::isChanged() const
{
    return document()->isModified();
}

void MultiLineTextField::keyPressEvent(QKeyEvent *event)
{
    KeyCharacter::deliver(
        event, [this](int &code) { emit KeyPress(code); },
        [this](QKeyEvent *key) { QPlainTextEdit::keyPressEvent(key); });
}
