/*
 * Builds identifier text for statements by doubling inner quotes before the outer ones go on, so
 * that a"b becomes "a""b".
 */
#include "sqlnames.h"

namespace SqlNames {

QString quotedIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString selectList(const QStringList &columns)
{
    if (columns.isEmpty())
        return QStringLiteral("*");
    QStringList quoted;
    for (const QString &column : columns)
        quoted << quotedIdentifier(column);
    return quoted.join(QStringLiteral(", "));
}

}
