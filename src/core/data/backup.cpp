#include "backup.h"

#include "contacttable.h"
#include "sqliteconnection.h"
#include "sqlitestatement.h"
#include "storeerror.h"
#include "transaction.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(Backup)
};

}

namespace Backup {

namespace {

// A save of the window takes milliseconds; a copy waits this long for one to finish before giving up.
constexpr int LockWaitMs = 10000;

// A half copy untouched this long and locked by nobody was left by a backup that did not finish.
constexpr qint64 LeftOverSeconds = 60;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString dottedSuffix(const QString &file)
{
    const QString suffix = QFileInfo(file).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

QRegularExpression datedName(const QString &file)
{
    return QRegularExpression(QStringLiteral("^%1-(\\d{4}-\\d\\d-\\d\\d-\\d{6})(?:-(\\d+))?%2$")
                                  .arg(QRegularExpression::escape(QFileInfo(file).completeBaseName()),
                                       QRegularExpression::escape(dottedSuffix(file))));
}

// A new, empty file only its owner can read, made before SQLite sees it so that its journal inherits the mode.
void createPrivateFile(const QString &path)
{
    QFile created(path);
    if (!created.open(QIODevice::NewOnly | QIODevice::WriteOnly)
        || !created.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw StoreError(SQLITE_CANTOPEN, Text::tr("Cannot create %1: %2").arg(native(path), created.errorString()));
}

// Copies every page in one step, so that the source is read under one lock and the copy is one state of it.
// Returns SQLITE_OK, or SQLITE_BUSY when a lock could not be had in time.
int copyPages(SqliteConnection &from, SqliteConnection &to, int waitMs)
{
    sqlite3_backup *backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup)
        to.fail();
    const QDeadlineTimer deadline(waitMs);
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            QThread::msleep(10);
    } while ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !deadline.hasExpired());
    const int finished = sqlite3_backup_finish(backup);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return SQLITE_BUSY;
    if (rc != SQLITE_DONE || finished != SQLITE_OK)
        to.fail();
    return SQLITE_OK;
}

// Opening reads the schema at once and gives up on a lock; a copy waits a while for another's save to end.
std::unique_ptr<SqliteConnection> openWaiting(const QString &path, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        try {
            return std::make_unique<SqliteConnection>(path);
        } catch (const StoreError &error) {
            if ((error.number() != SQLITE_BUSY && error.number() != SQLITE_LOCKED) || deadline.hasExpired())
                throw;
        }
        QThread::msleep(10);
    }
}

// True while another connection holds a write transaction; the connection must not wait for locks.
bool heldForWriting(SqliteConnection &connection)
{
    try {
        const Transaction probe(connection, Transaction::Mode::Immediate);
    } catch (const StoreError &error) {
        if (error.number() == SQLITE_BUSY || error.number() == SQLITE_LOCKED)
            return true;
        throw;
    }
    return false;
}

// An empty file or one that starts as every SQLite database does; anything else SQLite must not open, as it
// would take a journal beside it for its own and delete it.
bool looksLikeDatabase(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray start = file.read(16);
    return start.isEmpty() || start == QByteArray("SQLite format 3", 16);
}

// Moves a file that no longer reads as a database into the folder whole, with its journal, under a name no
// pruning matches; returns its new path.
QString moveAside(const QString &file, const QString &folder)
{
    const QString keptAs = QDir(folder).filePath(QFileInfo(newPathIn(folder, file)).completeBaseName()
                                                 + QStringLiteral("-damaged") + dottedSuffix(file));
    if (!QFile::rename(file, keptAs))
        throw StoreError(SQLITE_CANTOPEN, Text::tr("Cannot move %1 aside; nothing was restored.").arg(native(file)));
    // The journal holds pages of that file; left behind, SQLite would apply it to the restored one.
    const QString journal = file + QStringLiteral("-journal");
    if (QFileInfo::exists(journal) && !QFile::rename(journal, keptAs + QStringLiteral("-journal")))
        throw StoreError(SQLITE_CANTOPEN, Text::tr("Cannot move %1 aside; nothing was restored.").arg(native(journal)));
    return keptAs;
}

// The newest dated copy of the file in the folder, or nothing.
QString newestIn(const QString &folder, const QString &file)
{
    const QRegularExpression pattern = datedName(file);
    QString newest;
    std::pair<QString, int> newestKey;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const std::pair<QString, int> key{match.captured(1), match.captured(2).isEmpty() ? 1 : match.captured(2).toInt()};
        if (newest.isEmpty() || key > newestKey) {
            newest = QDir(folder).filePath(name);
            newestKey = key;
        }
    }
    return newest;
}

// Nobody holds a lock on it: a copy being made holds one from its first page to its last check.
bool unlocked(const QString &path)
{
    try {
        SqliteConnection probe(path);
        sqlite3_busy_timeout(probe.handle(), 0);
        probe.execute(QStringLiteral("BEGIN EXCLUSIVE"));
        probe.execute(QStringLiteral("ROLLBACK"));
        return true;
    } catch (const StoreError &error) {
        return error.number() != SQLITE_BUSY && error.number() != SQLITE_LOCKED;
    }
}

// Removes the half copies of dated backups, of any address book, that a killed backup left in the folder.
void removeLeftOverParts(const QString &folder)
{
    static const QRegularExpression partName(QStringLiteral("-\\d{4}-\\d\\d-\\d\\d-\\d{6}(?:-\\d+)?(?:\\.[^.]*)?\\.part$"));
    const QDateTime settled = QDateTime::currentDateTime().addSecs(-LeftOverSeconds);
    for (const QFileInfo &part : QDir(folder).entryInfoList({QStringLiteral("*.part")}, QDir::Files)) {
        if (!partName.match(part.fileName()).hasMatch() || part.lastModified() > settled
            || !looksLikeDatabase(part.filePath()) || !unlocked(part.filePath()))
            continue;
        QFile::remove(part.filePath());
        QFile::remove(part.filePath() + QStringLiteral("-journal"));
    }
}

QString integrityOf(SqliteConnection &connection)
{
    SqliteStatement check(connection, QStringLiteral("PRAGMA integrity_check"));
    check.start();
    QStringList problems;
    while (check.step())
        problems << check.value(0).toString();
    return problems.join(QLatin1String("; "));
}

}

QString folderFor(const QString &file)
{
    return QFileInfo(file).absoluteDir().filePath(QStringLiteral("backups"));
}

QString newPathIn(const QString &folder, const QString &file, const QDateTime &when)
{
    const QString stem = QDir(folder).filePath(QFileInfo(file).completeBaseName() + QLatin1Char('-')
                                               + when.toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
    const QString suffix = dottedSuffix(file);
    QString path = stem + suffix;
    for (int sequence = 2; QFileInfo::exists(path); ++sequence)
        path = stem + QLatin1Char('-') + QString::number(sequence) + suffix;
    return path;
}

void copy(const QString &file, const QString &destination)
{
    if (QFileInfo::exists(destination))
        throw StoreError(SQLITE_CANTOPEN,
                         Text::tr("%1 already exists; it was left as it is.").arg(native(destination)));
    // Opened for writing, as the window opens it, so that a save cut short by a crash is rolled back first.
    const std::unique_ptr<SqliteConnection> source = openWaiting(file, LockWaitMs);
    removeLeftOverParts(QFileInfo(destination).absolutePath());
    // The copy gets its final name only once it is whole and checked.
    const QString partial = destination + QStringLiteral(".part");
    QFile::remove(partial);
    createPrivateFile(partial);
    try {
        {
            SqliteConnection target(partial);
            if (copyPages(*source, target, LockWaitMs) != SQLITE_OK)
                throw StoreError(SQLITE_BUSY,
                                 Text::tr("%1 stayed locked by another program for %2 seconds; "
                                          "no backup was made.")
                                     .arg(native(file), QString::number(LockWaitMs / 1000)));
            const QString integrity = integrityOf(target);
            if (integrity != QLatin1String("ok"))
                throw StoreError(SQLITE_CORRUPT,
                                 Text::tr("The copy of %1 failed its integrity check (%2); "
                                          "no backup was made.")
                                     .arg(native(file), integrity));
        }
        if (!QFile::rename(partial, destination))
            throw StoreError(SQLITE_CANTOPEN, Text::tr("Cannot name the backup %1.").arg(native(destination)));
    } catch (...) {
        QFile::remove(partial);
        QFile::remove(partial + QStringLiteral("-journal"));
        throw;
    }
}

QString beforeChange(const QString &file)
{
    const QString folder = folderFor(file);
    if (!QFileInfo(folder).isDir() && !makePrivateFolder(folder))
        throw StoreError(SQLITE_CANTOPEN,
                         Text::tr("Cannot make the folder %1; nothing was changed.").arg(native(folder)));
    const QString newest = newestIn(folder, file);
    const QFileInfo newestInfo(newest);
    // A copy is written after it read the file, so a file changed since is newer than the copy.
    if (!newest.isEmpty() && newestInfo.lastModified().date() == QDate::currentDate()
        && QFileInfo(file).lastModified() <= newestInfo.lastModified()
        && !QFileInfo::exists(file + QStringLiteral("-journal")))
        return newest;
    const QString destination = newPathIn(folder, file);
    copy(file, destination);
    prune(folder, file);
    return destination;
}

QStringList prune(const QString &folder, const QString &file, int keep)
{
    const QRegularExpression pattern = datedName(file);
    struct Dated {
        QString name;
        QString stamp;
        int sequence;
    };
    QList<Dated> dated;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            dated.append({name, match.captured(1), match.captured(2).isEmpty() ? 1 : match.captured(2).toInt()});
    }
    std::sort(dated.begin(), dated.end(), [](const Dated &a, const Dated &b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.sequence > b.sequence;
    });
    QStringList removed;
    for (qsizetype i = keep; i < dated.size(); ++i) {
        const QString path = QDir(folder).filePath(dated.at(i).name);
        if (QFile::remove(path))
            removed << path;
    }
    return removed;
}

qint64 checkAddressBook(const QString &path, Use use)
{
    try {
        SqliteConnection connection(path, SqliteConnection::Access::ReadOnly);
        const QString integrity = integrityOf(connection);
        if (integrity != QLatin1String("ok"))
            throw StoreError(SQLITE_CORRUPT, Text::tr("it failed its integrity check (%1)").arg(integrity));
        // Preparing names the first column the table lacks.
        if (use == Use::Window)
            SqliteStatement(connection, QStringLiteral("SELECT %1, %2 FROM %3 LIMIT 0")
                                            .arg(ContactTable::IdColumn,
                                                 ContactTable::columnNames().join(QLatin1Char(',')),
                                                 ContactTable::TableName));
        SqliteStatement count(connection, ContactTable::CountQuery);
        count.start();
        count.step();
        return count.int64(0);
    } catch (const StoreError &error) {
        throw StoreError(error.number(),
                         Text::tr("%1 is not a whole address book: %2").arg(native(path), error.text()));
    }
}

QString restore(const QString &backup, const QString &file)
{
    checkAddressBook(backup, Use::Window);
    const QString refused = Text::tr("%1 is being changed by another program (is the window saving?); "
                                     "nothing was restored.")
                                .arg(native(file));
    QString keptAs;
    if (QFileInfo::exists(file)) {
        const QString folder = folderFor(file);
        const bool database = looksLikeDatabase(file);
        if (database) {
            try {
                SqliteConnection target(file);
                sqlite3_busy_timeout(target.handle(), 0);
                if (heldForWriting(target))
                    throw StoreError(SQLITE_BUSY, refused);
            } catch (const StoreError &error) {
                if (error.number() == SQLITE_BUSY || error.number() == SQLITE_LOCKED)
                    throw StoreError(SQLITE_BUSY, refused);
                if (error.number() != SQLITE_NOTADB && error.number() != SQLITE_CORRUPT)
                    throw;
            }
        }
        if (!QFileInfo(folder).isDir() && !makePrivateFolder(folder))
            throw StoreError(SQLITE_CANTOPEN,
                             Text::tr("Cannot make the folder %1; nothing was restored.").arg(native(folder)));
        try {
            if (!database)
                throw StoreError(SQLITE_NOTADB, QString());
            keptAs = beforeChange(file);
        } catch (const StoreError &error) {
            if (error.number() != SQLITE_NOTADB && error.number() != SQLITE_CORRUPT)
                throw;
            keptAs = moveAside(file, folder);
        }
    }
    const bool existed = QFileInfo::exists(file);
    if (!existed)
        createPrivateFile(file);
    try {
        SqliteConnection source(backup, SqliteConnection::Access::ReadOnly);
        SqliteConnection target(file);
        sqlite3_busy_timeout(target.handle(), 0);
        if (heldForWriting(target))
            throw StoreError(SQLITE_BUSY, refused);
        // Readers finish in moments; a writer that starts meanwhile wins and nothing is restored.
        if (copyPages(source, target, 3000) != SQLITE_OK)
            throw StoreError(SQLITE_BUSY, refused);
    } catch (...) {
        if (!existed)
            QFile::remove(file);
        throw;
    }
    return keptAs;
}

bool makePrivateFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

}
