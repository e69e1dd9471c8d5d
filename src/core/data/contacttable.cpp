/*
 * Builds the SQL texts of the contact table from one list of column names, so the insert and the
 * schema agree on names and order. The list and both statements are made at their first use and
 * handed out by reference afterwards. The list must keep the order of the Column enum, whose
 * values index it.
 */
#include "contacttable.h"

namespace ContactTable {

const QStringList &columnNames()
{
    static const QStringList names{
        QStringLiteral("LastName"),    QStringLiteral("FirstName"),
        QStringLiteral("WorkPhone"),   QStringLiteral("WorkAddress"), QStringLiteral("WorkCity"),
        QStringLiteral("WorkRegion"),  QStringLiteral("WorkCountry"), QStringLiteral("WorkPostalCode"),
        QStringLiteral("HomePhone"),   QStringLiteral("HomeAddress"), QStringLiteral("HomeCity"),
        QStringLiteral("HomeRegion"),  QStringLiteral("HomeCountry"), QStringLiteral("HomePostalCode"),
        QStringLiteral("Notes")};
    return names;
}

const QString &insertStatement()
{
    static const QString statement = [] {
        const QStringList &names = columnNames();
        // One question mark is joined in for each of the fifteen names, so parameter 1 is LastName
        // and parameter 15 is Notes.
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(TableName, names.join(QLatin1Char(',')), QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    }();
    return statement;
}

const QString &schema()
{
    // NOCASE on the names keeps "de Vries" with the other D names and lets a find ignore letter case. The
    // text is what files made so far hold in sqlite_schema, line for line.
    static const QString statements = [] {
        QString sql = QStringLiteral("CREATE TABLE %1 (\n    %2 INTEGER PRIMARY KEY AUTOINCREMENT").arg(TableName, IdColumn);
        for (const QString &name : columnNames()) {
            sql += QStringLiteral(",\n    ") + name + QStringLiteral(" TEXT");
            if (name == LastNameColumn || name == FirstNameColumn)
                sql += QStringLiteral(" COLLATE NOCASE");
        }
        // The index names no collation, so it takes NOCASE from its two columns; without that it
        // could not serve their case-blind order.
        return sql + QStringLiteral("\n);\nCREATE INDEX %1ByName ON %1 (%2, %3);\n").arg(TableName, LastNameColumn, FirstNameColumn);
    }();
    return statements;
}

QString idCondition(qint64 id)
{
    return QStringLiteral("ID = ") + QString::number(id);
}

}
