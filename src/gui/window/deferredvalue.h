#pragma once

#include <QString>

#include <utility>

// The value a bound field is given, kept back while the field is hidden: a hidden field lays out a value only
// when it is shown, so stepping through people costs no text layout for the pages nobody sees.
class DeferredValue
{
public:
    explicit DeferredValue(const QString &value = QString()) : m_value(value) {}

    // Keeps the value; true when the field is visible and must display it now.
    bool take(const QString &value, bool visible) { m_value = value; m_pending = !visible; return visible; }
    // For the field's show event: true once when a kept value waits to be displayed.
    bool takePending() { return std::exchange(m_pending, false); }

    const QString &value() const { return m_value; }
    bool isPending() const { return m_pending; }

private:
    QString m_value;
    bool m_pending = false;
};
