#include "contacttable.h"

namespace ContactTable {

QString idCondition(qint64 id)
{
    return QStringLiteral("ID = ") + QString::number(id);
}

std::optional<QString> displayName(const QVariant &lastName, const QVariant &firstName)
{
    if (lastName.isNull() || firstName.isNull())
        return std::nullopt;
    return lastName.toString() + QStringLiteral(", ") + firstName.toString();
}

}
