#pragma once

#include "deferredvalue.h"

#include "core/data/boundfield.h"

#include <QLineEdit>

// A single-line detail field bound to one column, telling the window of every character typed into it.
class TextField : public QLineEdit, public BoundField
{
    Q_OBJECT

public:
    TextField(const QString &name, const QString &dataField, QWidget *parent);

    // The next member of this field's array: the same container, place, look and design text.
    TextField *createMember(int index) const;

    QString dataField() const override { return m_dataField; }
    void setDataField(const QString &column) { m_dataField = column; }
    void showValue(const QVariant &value) override;
    QString text() const override;
    bool isChanged() const override;

signals:
    // The handler may clear the character code (set it to 0), and then nothing is typed.
    void KeyPress(int &characterCode);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void display(const QString &text);

    QString m_dataField;
    DeferredValue m_deferred;
};
