#include "storeerror.h"

StoreError::StoreError(int number, const QString &text)
    : std::runtime_error(text.toStdString())
    , m_number(number)
    , m_text(text)
{
}
