/*
 * Gives the contact table's column names in a fixed order, the SQL condition that picks one row,
 * and the name shown for a person.
 */
#include "contacttable.h"

namespace ContactTable {

const QStringList &columnNames()
{
    // Built at the first call and kept, so the returned reference stays valid.
    static const QStringList names{
        QStringLiteral("LastName"),    QStringLiteral("FirstName"),
        QStringLiteral("WorkPhone"),   QStringLiteral("WorkAddress"), QStringLiteral("WorkCity"),
        QStringLiteral("WorkRegion"),  QStringLiteral("WorkCountry"), QStringLiteral("WorkPostalCode"),
        QStringLiteral("HomePhone"),   QStringLiteral("HomeAddress"), QStringLiteral("HomeCity"),
        QStringLiteral("HomeRegion"),  QStringLiteral("HomeCountry"), QStringLiteral("HomePostalCode"),
        QStringLiteral("Notes")};
    return names;
}

QString idCondition(qint64 id)
{
    // The number goes in as plain decimal digits, so it needs no quoting.
    return QStringLiteral("ID = ") + QString::number(id);
}

std::optional<QString> displayName(const QVariant &lastName, const QVariant &firstName)
{
    // Only null counts as missing: "Smith" with an empty first name gives "Smith, ".
    if (lastName.isNull() || firstName.isNull())
        return std::nullopt;
    return lastName.toString() + QStringLiteral(", ") + firstName.toString();
}

}
