/*
 * Appends details that have no column of their own to a person's notes, and holds the list of
 * columns in table order, without the table's ID.
 */
#include "person.h"

void Person::keepInNotes(const QStringList &details)
{
    if (details.isEmpty())
        return;
    QString notes = columns.value(QStringLiteral("Notes"));
    if (!notes.isEmpty())
        notes += QLatin1Char('\n');
    // Notes "Met Tom" with details "X: 1" and "Y: 2" become four lines: Met Tom, the heading, X:
    // 1, Y: 2.
    notes += PersonColumns::NotesHeading + QLatin1Char('\n') + details.join(QLatin1Char('\n'));
    columns.insert(QStringLiteral("Notes"), notes);
}

namespace PersonColumns {

const QStringList &all()
{
    static const QStringList columns{
        QStringLiteral("LastName"),     QStringLiteral("FirstName"),   QStringLiteral("WorkPhone"),
        QStringLiteral("WorkAddress"),  QStringLiteral("WorkCity"),    QStringLiteral("WorkRegion"),
        QStringLiteral("WorkCountry"),  QStringLiteral("WorkPostalCode"), QStringLiteral("HomePhone"),
        QStringLiteral("HomeAddress"),  QStringLiteral("HomeCity"),    QStringLiteral("HomeRegion"),
        QStringLiteral("HomeCountry"),  QStringLiteral("HomePostalCode"), QStringLiteral("Notes")};
    return columns;
}

}
