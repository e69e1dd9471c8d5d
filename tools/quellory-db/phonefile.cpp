#include "phonefile.h"

#include "core/data/sqliteconnection.h"
#include "core/data/storeerror.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace PhoneFile {

namespace {

// NOCASE on the names keeps "de Vries" with the other D names and lets a find ignore letter case.
const char Schema[] = R"(
CREATE TABLE PhoneList (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    LastName TEXT COLLATE NOCASE,
    FirstName TEXT COLLATE NOCASE,
    WorkPhone TEXT,
    WorkAddress TEXT,
    WorkCity TEXT,
    WorkRegion TEXT,
    WorkCountry TEXT,
    WorkPostalCode TEXT,
    HomePhone TEXT,
    HomeAddress TEXT,
    HomeCity TEXT,
    HomeRegion TEXT,
    HomeCountry TEXT,
    HomePostalCode TEXT,
    Notes TEXT
);
CREATE INDEX PhoneListByName ON PhoneList (LastName, FirstName);
)";

}

void create(const QString &path)
{
    if (QFileInfo::exists(path))
        throw StoreError(SQLITE_CANTOPEN, QStringLiteral("%1 already exists; it was left as it is.").arg(path));
    // The file exists before SQLite sees it, so it and its journals are the owner's alone from the start.
    QFile file(path);
    if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw StoreError(SQLITE_CANTOPEN, QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()));
    file.close();
    try {
        SqliteConnection connection(path);
        connection.execute(QString::fromUtf8(Schema));
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

}
