#include "storeerror.h"

#include <sqlite3.h>

StoreError::StoreError(int number, const QString &text)
    : std::runtime_error(text.toStdString())
    , m_number(number)
    , m_text(text)
{
}

bool StoreError::isLockedElsewhere() const
{
    // Extended result codes keep the primary code in their low byte.
    const int primary = m_number & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}
