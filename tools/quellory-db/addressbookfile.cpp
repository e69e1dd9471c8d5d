/*
 * Moves people between memory and the PhoneList table, with the one list from PersonColumns::all()
 * fixing both the SQL text and the order of the values. Writing runs a single insert statement
 * once per person inside a transaction, and reading steps through a select. A column a person
 * lacks is stored as NULL, and NULL or empty text is left out of the person when read back.
 */
#include "addressbookfile.h"

#include "data/dbengine.h"
#include "data/sqlitestatement.h"
#include "data/storeerror.h"

namespace AddressBookFile {

void addPeople(const QString &path, const QList<Person> &people)
{
    auto connection = DBEngine::OpenDatabase(path);
    const QStringList &columns = PersonColumns::all();
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    SqliteStatement insert(*connection, QStringLiteral("INSERT INTO PhoneList (%1) VALUES (%2)")
                                            .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    // IMMEDIATE takes SQLite's write lock now, so a competing writer is met before any row goes
    // in. It stands outside the try because a failed BEGIN leaves nothing to roll back.
    connection->execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        for (const Person &person : people) {
            QVariantList values;
            for (const QString &column : columns)
                values << (person.columns.contains(column) ? QVariant(person.columns.value(column)) : QVariant());
            insert.execute(values);
        }
        connection->execute(QStringLiteral("COMMIT"));
    } catch (...) {
        // The failure that matters is the one being thrown; a refused rollback leaves SQLite to roll back itself.
        try {
            connection->execute(QStringLiteral("ROLLBACK"));
        } catch (const StoreError &) {
        }
        throw;
    }
}

QList<Person> people(const QString &path)
{
    auto connection = DBEngine::OpenDatabase(path, SqliteConnection::Access::ReadOnly);
    const QStringList &columns = PersonColumns::all();
    SqliteStatement select(*connection,
                           QStringLiteral("SELECT %1 FROM PhoneList ORDER BY ID").arg(columns.join(QLatin1Char(','))));
    QList<Person> result;
    select.start();
    while (select.step()) {
        Person person;
        // Index i fits both the row and the list, since the select was built from that list.
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = select.value(i);
            if (!value.isNull() && !value.toString().isEmpty())
                person.columns.insert(columns.at(i), value.toString());
        }
        result << person;
    }
    return result;
}

}
