/*
 * Makes and inspects small SQLite address books for tests and points the process at a private home
 * folder. createPhoneFile() writes a new file, while rows(), scalar() and execute() each open a
 * connection of their own by path. Calls therefore share nothing but the file and see what has
 * been committed there.
 */
#include "fixture.h"

#include "core/data/phonefile.h"
#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"
#include "core/data/transaction.h"

#include <QDir>
#include <QFile>

namespace Fixture {

QString createPhoneFile(const QString &folder, const QList<Person> &people)
{
    const QString path = QDir(folder).filePath(QStringLiteral("phone.mdb"));
    PhoneFile::create(path);
    SqliteConnection connection(path);
    // One transaction for everyone, so that a large book is written in a moment.
    Transaction transaction(connection);
    for (const Person &person : people) {
        // Names and values grow in step so that each ? gets its own value. One extra column Notes
        // gives INSERT INTO PhoneList (LastName,FirstName,Notes) VALUES (?,?,?).
        QStringList names{QStringLiteral("LastName"), QStringLiteral("FirstName")};
        QVariantList values{person.lastName, person.firstName};
        for (auto it = person.columns.cbegin(); it != person.columns.cend(); ++it) {
            names << it.key();
            values << it.value();
        }
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        SqliteStatement insert(connection, QStringLiteral("INSERT INTO PhoneList (%1) VALUES (%2)")
                                               .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        insert.execute(values);
    }
    transaction.commit();
    return path;
}

QList<QVariantMap> rows(const QString &path)
{
    SqliteConnection connection(path, SqliteConnection::Access::ReadOnly);
    SqliteStatement select(connection, QStringLiteral("SELECT * FROM PhoneList ORDER BY ID"));
    QList<QVariantMap> result;
    select.start();
    while (select.step()) {
        QVariantMap row;
        for (int i = 0; i < select.columnCount(); ++i)
            row.insert(select.columnName(i), select.value(i));
        result << row;
    }
    return result;
}

QVariant scalar(const QString &path, const QString &sql)
{
    SqliteConnection connection(path, SqliteConnection::Access::ReadOnly);
    SqliteStatement select(connection, sql);
    select.start();
    // A query without rows gives an invalid QVariant.
    return select.step() ? select.value(0) : QVariant();
}

void execute(const QString &path, const QString &sql)
{
    SqliteConnection connection(path);
    connection.execute(sql);
}

PrivateHome::PrivateHome()
{
    if (!m_folder.isValid() || !QDir().mkpath(programFolder())) {
        m_folder.remove();
        return;
    }
    // Both hold for the whole process, so a test makes its PrivateHome before code that looks
    // these folders up. The data folder is only named here, not created.
    qputenv("HOME", QFile::encodeName(m_folder.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
}

}
