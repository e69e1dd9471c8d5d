/*
 * Gives the fixed list of synced columns and a one-line name for a row, falling back to a
 * placeholder when the row has neither name.
 */
#include "contactrow.h"

namespace ContactColumns {

const QStringList &all()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    static const QStringList columns{
        QStringLiteral("LastName"),     QStringLiteral("FirstName"),   QStringLiteral("WorkPhone"),
        QStringLiteral("WorkAddress"),  QStringLiteral("WorkCity"),    QStringLiteral("WorkRegion"),
        QStringLiteral("WorkCountry"),  QStringLiteral("WorkPostalCode"), QStringLiteral("HomePhone"),
        QStringLiteral("HomeAddress"),  QStringLiteral("HomeCity"),    QStringLiteral("HomeRegion"),
        QStringLiteral("HomeCountry"),  QStringLiteral("HomePostalCode"), QStringLiteral("Notes")};
    return columns;
}

QString displayName(const ContactRow &row)
{
    // Trimming drops the space left over when one name is missing.
    const QString name = (row.value(QStringLiteral("FirstName")) + QLatin1Char(' ') + row.value(QStringLiteral("LastName"))).trimmed();
    return name.isEmpty() ? QStringLiteral("(no name)") : name;
}

}
