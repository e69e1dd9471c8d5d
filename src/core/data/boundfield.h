#pragma once

#include <QString>
#include <QVariant>

// A text field that shows one column of the navigator's current row and hands back what was typed.
class BoundField
{
public:
    virtual ~BoundField() = default;

    virtual QString dataField() const = 0;
    // Shows a stored value; afterwards the field counts as unchanged.
    virtual void showValue(const QVariant &value) = 0;
    virtual QString text() const = 0;
    virtual bool isChanged() const = 0;
};
