/*
 * Puts a new database on disk in steps: an empty file with its permissions set, then a SQLite
 * connection to it, then the schema run through that connection. A failure in the last two deletes
 * the file again.
 */
#include "phonefile.h"

#include "contacttable.h"
#include "sqliteconnection.h"
#include "storeerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(PhoneFile)
};

}

namespace PhoneFile {

void create(const QString &path)
{
    if (QFileInfo::exists(path))
        throw StoreError(SQLITE_CANTOPEN, Text::tr("%1 already exists; it was left as it is.").arg(path));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            throw StoreError(SQLITE_CANTOPEN,
                             Text::tr("The folder %1 could not be made.").arg(QDir::toNativeSeparators(folder)));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The file exists before SQLite sees it, so it and its journals are the owner's alone from the start.
    QFile file(path);
    // NewOnly makes the open fail if another program created the file since the check above, so
    // the removal below is not reached for a file made elsewhere.
    if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw StoreError(SQLITE_CANTOPEN, Text::tr("Cannot create %1: %2").arg(path, file.errorString()));
    file.close();
    try {
        SqliteConnection connection(path);
        connection.execute(ContactTable::schema());
    } catch (...) {
        // Leaving the try block has already destroyed the connection.
        QFile::remove(path);
        throw;
    }
}

}
