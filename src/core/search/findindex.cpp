#include "findindex.h"

#include "bookfingerprint.h"
#include "findtext.h"

#include "core/data/nameorder.h"
#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"
#include "core/data/storeerror.h"
#include "core/data/transaction.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <sqlite3.h>

#include <cstdio>

namespace {

// Raised whenever the tables below change shape or FindText folds differently, so an older index is built
// again instead of misread or missing what its texts no longer fold to.
const QString Format = QStringLiteral("3");

// Room between two neighbours in name order for twelve people put between them before the index is built
// again; a wider gap makes every row number the trigrams keep a byte longer.
constexpr qint64 RankGap = qint64(1) << 12;

// The language whose order the ranks follow; an index ranked for another is built again.
QString orderName()
{
    return QLocale().collation().name();
}

int compareNames(void *order, int sizeA, const void *a, int sizeB, const void *b)
{
    const auto &names = *static_cast<const NameOrder *>(order);
    // A null view would be a missing name; these are texts, perhaps empty.
    const NameOrder::Names first{QByteArrayView(a ? static_cast<const char *>(a) : "", sizeA), QByteArrayView(""), 0};
    const NameOrder::Names second{QByteArrayView(b ? static_cast<const char *>(b) : "", sizeB), QByteArrayView(""), 0};
    return names.comesBefore(first, second) ? -1 : names.comesBefore(second, first) ? 1 : 0;
}

void makeEmptyFile(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile file(path);
    // What the index holds is the address book again: readable by its owner alone, like the book.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        throw StoreError(SQLITE_CANTOPEN, QStringLiteral("%1: %2").arg(path, file.errorString()));
}

}

FindIndex::FindIndex(const QString &path)
{
    if (!QFileInfo::exists(path))
        makeEmptyFile(path);
    m_connection = std::make_unique<SqliteConnection>(path);
    // The window's own order of names, so the matches come in the order of its index and its bar.
    if (sqlite3_create_collation_v2(m_connection->handle(), "names", SQLITE_UTF8, &m_nameOrder, compareNames, nullptr)
        != SQLITE_OK)
        m_connection->fail();
    // A cache: no journal file beside it, which a later build's file could take for its own; a crash
    // part-way leaves a file the next find fails on and builds again.
    m_connection->execute(QStringLiteral("PRAGMA journal_mode = MEMORY"));
    m_connection->execute(QStringLiteral("PRAGMA synchronous = OFF"));
    createSchema();
}

FindIndex::~FindIndex() = default;

SqliteStatement &FindIndex::statement(std::unique_ptr<SqliteStatement> &slot, const QString &sql)
{
    if (!slot)
        slot = std::make_unique<SqliteStatement>(*m_connection, sql);
    return *slot;
}

void FindIndex::createSchema()
{
    SqliteStatement tables(*m_connection, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = 'meta'"));
    tables.start();
    tables.step();
    if (tables.int64(0) > 0) {
        if (metaValue(QStringLiteral("format")) == Format && metaValue(QStringLiteral("order")) == orderName())
            return;
        throw StoreError(SQLITE_MISMATCH, QStringLiteral("%1 is a find index of another version.").arg(m_connection->path()));
    }
    Transaction transaction(*m_connection);
    // An entry's rank is its place in name order, with room between neighbours, so the trigrams give their
    // rows in name order and a find stops at its limit instead of sorting everyone it found.
    m_connection->execute(QStringLiteral(
        "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT);"
        "CREATE TABLE entry (rank INTEGER PRIMARY KEY, ID INTEGER NOT NULL UNIQUE, LastName TEXT COLLATE names, "
        "FirstName TEXT COLLATE names, detail TEXT, body TEXT);"
        "CREATE INDEX entryByName ON entry (LastName, FirstName, ID);"
        // The text is folded before it goes in, so the trigrams need no folding of their own.
        "CREATE VIRTUAL TABLE words USING fts5(body, content = 'entry', content_rowid = 'rank', "
        "tokenize = 'trigram case_sensitive 1', detail = none);"));
    SqliteStatement format(*m_connection, QStringLiteral("INSERT INTO meta (key, value) VALUES ('format', ?), ('order', ?)"));
    format.execute({Format, orderName()});
    transaction.commit();
}

QString FindIndex::pathFor(const QString &bookPath)
{
    const QByteArray key = QFileInfo(bookPath).absoluteFilePath().toUtf8();
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Quellory/find/")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32))
        + QStringLiteral(".db");
}

void FindIndex::build(const QString &bookPath, const QString &path, const std::atomic_bool &cancel)
{
    // A name of this process's own, so a window and the tool building at once never share a file.
    const QString building = path + QStringLiteral(".part") + QString::number(QCoreApplication::applicationPid());
    QFile::remove(building);
    bool whole = false;
    try {
        whole = fill(bookPath, building, cancel);
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    if (!whole) {
        QFile::remove(building);
        return;
    }
    // rename(2) replaces the old file in one step, so nobody ever finds no index or half of one there.
    if (std::rename(QFile::encodeName(building).constData(), QFile::encodeName(path).constData()) != 0)
        throw StoreError(SQLITE_CANTOPEN, QStringLiteral("%1 could not be put in place of %2.").arg(building, path));
}

bool FindIndex::fill(const QString &bookPath, const QString &path, const std::atomic_bool &cancel)
{
    const QString fingerprint = BookFingerprint::of(bookPath);
    SqliteConnection book(bookPath, SqliteConnection::Access::ReadOnly);
    FindIndex index(path);
    SqliteConnection &connection = *index.m_connection;
    // The ordering and the trigrams at the end take most of the time; a window closing meanwhile stops them.
    sqlite3_progress_handler(
        connection.handle(), 10000,
        [](void *stop) { return static_cast<const std::atomic_bool *>(stop)->load() ? 1 : 0; },
        const_cast<std::atomic_bool *>(&cancel));
    connection.execute(QStringLiteral("CREATE TEMP TABLE arrived (ID INTEGER PRIMARY KEY, LastName TEXT, "
                                      "FirstName TEXT, detail TEXT, body TEXT)"));
    SqliteStatement arrive(connection, QStringLiteral("INSERT INTO arrived VALUES (?, ?, ?, ?, ?)"));
    FindSource source(book);
    source.startAll();
    QList<FindEntry> entries;
    while (!cancel && source.nextBatch(entries)) {
        Transaction writing(connection);
        for (const FindEntry &entry : std::as_const(entries))
            arrive.execute({entry.id, entry.lastName, entry.firstName, entry.detail, entry.body});
        writing.commit();
    }
    if (cancel)
        return false;
    try {
        Transaction writing(connection);
        connection.execute(QStringLiteral("INSERT INTO entry (rank, ID, LastName, FirstName, detail, body) "
                                          "SELECT row_number() OVER byName * %1, ID, LastName, FirstName, detail, body FROM arrived "
                                          "WINDOW byName AS (ORDER BY LastName COLLATE names, FirstName COLLATE names, ID)")
                               .arg(RankGap));
        connection.execute(QStringLiteral("DROP TABLE arrived"));
        connection.execute(QStringLiteral("INSERT INTO words (words) VALUES ('rebuild')"));
        writing.commit();
    } catch (const StoreError &) {
        if (cancel)
            return false;
        throw;
    }
    index.setFingerprint(fingerprint);
    return true;
}

QString FindIndex::metaValue(const QString &key) const
{
    SqliteStatement read(*m_connection, QStringLiteral("SELECT value FROM meta WHERE key = ?"));
    read.start({key});
    return read.step() ? read.value(0).toString() : QString();
}

QString FindIndex::fingerprint() const
{
    return metaValue(QStringLiteral("fingerprint"));
}

void FindIndex::setFingerprint(const QString &fingerprint)
{
    SqliteStatement write(*m_connection, QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES ('fingerprint', ?)"));
    write.execute({fingerprint});
}

void FindIndex::put(const FindEntry &entry)
{
    Transaction transaction(*m_connection);
    remove(entry.id);
    const QVariantList key{entry.lastName, entry.firstName, entry.id};
    SqliteStatement &before = statement(m_before, QStringLiteral(
        "SELECT rank FROM entry WHERE (LastName, FirstName, ID) < (?, ?, ?) "
        "ORDER BY LastName DESC, FirstName DESC, ID DESC LIMIT 1"));
    before.start(key);
    const bool hasPrevious = before.step();
    const qint64 previous = hasPrevious ? before.int64(0) : 0;
    before.start();
    SqliteStatement &after = statement(m_after, QStringLiteral(
        "SELECT rank FROM entry WHERE (LastName, FirstName, ID) > (?, ?, ?) ORDER BY LastName, FirstName, ID LIMIT 1"));
    after.start(key);
    const bool hasNext = after.step();
    const qint64 next = hasNext ? after.int64(0) : 0;
    after.start();
    qint64 rank = RankGap;
    if (hasPrevious && hasNext)
        rank = previous + (next - previous) / 2;
    else if (hasPrevious)
        rank = previous + RankGap;
    else if (hasNext)
        rank = next - RankGap;
    if ((hasPrevious && rank == previous) || (hasNext && rank == next))
        throw StoreError(SQLITE_FULL, QStringLiteral("The find index has no room left between two names; it is built again."));
    statement(m_putEntry, QStringLiteral("INSERT INTO entry (rank, ID, LastName, FirstName, detail, body) VALUES (?, ?, ?, ?, ?, ?)"))
        .execute({rank, entry.id, entry.lastName, entry.firstName, entry.detail, entry.body});
    statement(m_putWords, QStringLiteral("INSERT INTO words (rowid, body) VALUES (?, ?)")).execute({rank, entry.body});
    transaction.commit();
}

void FindIndex::remove(qint64 id)
{
    // The trigrams of an external-content table go by the text they were made from.
    SqliteStatement &old = statement(m_old, QStringLiteral("SELECT rank, body FROM entry WHERE ID = ?"));
    old.start({id});
    if (!old.step()) {
        old.start();
        return;
    }
    const qint64 rank = old.int64(0);
    const QVariant body = old.value(1);
    old.start();
    statement(m_dropWords, QStringLiteral("INSERT INTO words (words, rowid, body) VALUES ('delete', ?, ?)")).execute({rank, body});
    statement(m_dropEntry, QStringLiteral("DELETE FROM entry WHERE rank = ?")).execute({rank});
}

void FindIndex::find(const FindText &text, int limit, const std::function<bool(const FindMatch &)> &take)
{
    if (text.isEmpty())
        return;
    const QString match = text.matchExpression();
    QVariantList values;
    QStringList conditions;
    if (!match.isEmpty()) {
        conditions << QStringLiteral("words MATCH ?");
        values << match;
    }
    // Every word is checked on the text itself: the short ones the trigrams cannot answer, and the others
    // because the trigrams say only that a row holds them all, not in that order.
    for (const QStringList &ways : text.words()) {
        QStringList either;
        for (const QString &way : ways) {
            either << QStringLiteral("instr(entry.body, ?) > 0");
            values << way;
        }
        conditions << QLatin1Char('(') + either.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    // Both ways read in rank order, so neither sorts: the trigrams give their rows by rank, and without them
    // the entries are read along the ranks until the limit is met.
    const QString sql = match.isEmpty()
        ? QStringLiteral("SELECT entry.ID, entry.LastName, entry.FirstName, entry.detail FROM entry WHERE %1 "
                         "ORDER BY entry.rank LIMIT ?")
        : QStringLiteral("SELECT entry.ID, entry.LastName, entry.FirstName, entry.detail FROM words CROSS JOIN entry "
                         "ON entry.rank = words.rowid WHERE %1 ORDER BY words.rowid LIMIT ?");
    values << (limit > 0 ? qint64(limit) : qint64(-1));
    SqliteStatement query(*m_connection, sql.arg(conditions.join(QStringLiteral(" AND "))));
    query.start(values);
    while (query.step())
        if (!take(FindMatch{query.int64(0), query.value(1).toString(), query.value(2).toString(), query.value(3).toString()}))
            break;
    query.start();
}

QList<FindMatch> FindIndex::find(const FindText &text, int limit)
{
    QList<FindMatch> matches;
    find(text, limit, [&matches](const FindMatch &match) {
        matches << match;
        return true;
    });
    return matches;
}

qint64 FindIndex::count()
{
    SqliteStatement statement(*m_connection, QStringLiteral("SELECT count(*) FROM entry"));
    statement.start();
    statement.step();
    return statement.int64(0);
}
