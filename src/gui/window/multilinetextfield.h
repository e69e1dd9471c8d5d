#pragma once

#include "deferredvalue.h"

#include "core/data/boundfield.h"

#include <QPlainTextEdit>

// A detail field of several lines bound to one column, telling the window of every character typed into it.
class MultiLineTextField : public QPlainTextEdit, public BoundField
{
    Q_OBJECT

public:
    MultiLineTextField(const QString &name, const QString &dataField, QWidget *parent);

    MultiLineTextField *createMember(int index) const;

    QString dataField() const override { return m_dataField; }
    void setDataField(const QString &column) { m_dataField = column; }
    void showValue(const QVariant &value) override;
    QString text() const override;
    bool isChanged() const override;

signals:
    void KeyPress(int &characterCode);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void display(const QString &text);
    QString typedText() const;

    QString m_dataField;
    DeferredValue m_deferred;
    // Nobody has moved the caret since a value was displayed, so it still stands at the start of the text.
    bool m_caretAtStart = false;
};
