#include "findindex.h"

#include "bookfingerprint.h"
#include "findtext.h"

#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"
#include "core/data/storeerror.h"
#include "core/data/transaction.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

#include <cstdio>

namespace {

// Raised whenever the tables below change shape, so an older index is built again instead of misread.
const QString Format = QStringLiteral("1");

void makeEmptyFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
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
    // A cache: no journal file beside it, which a later build's file could take for its own; a crash
    // part-way leaves a file the next find fails on and builds again.
    m_connection->execute(QStringLiteral("PRAGMA journal_mode = MEMORY"));
    m_connection->execute(QStringLiteral("PRAGMA synchronous = OFF"));
    createSchema();
    m_oldBody = std::make_unique<SqliteStatement>(*m_connection, QStringLiteral("SELECT body FROM entry WHERE ID = ?"));
    m_putEntry = std::make_unique<SqliteStatement>(
        *m_connection, QStringLiteral("INSERT OR REPLACE INTO entry (ID, LastName, FirstName, body) VALUES (?, ?, ?, ?)"));
    m_putWords = std::make_unique<SqliteStatement>(*m_connection, QStringLiteral("INSERT INTO words (rowid, body) VALUES (?, ?)"));
    m_dropWords = std::make_unique<SqliteStatement>(
        *m_connection, QStringLiteral("INSERT INTO words (words, rowid, body) VALUES ('delete', ?, ?)"));
    m_dropEntry = std::make_unique<SqliteStatement>(*m_connection, QStringLiteral("DELETE FROM entry WHERE ID = ?"));
}

FindIndex::~FindIndex() = default;

void FindIndex::createSchema()
{
    SqliteStatement tables(*m_connection, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = 'meta'"));
    tables.start();
    tables.step();
    if (tables.int64(0) > 0) {
        if (metaValue(QStringLiteral("format")) == Format)
            return;
        throw StoreError(SQLITE_MISMATCH, QStringLiteral("%1 is a find index of another version.").arg(m_connection->path()));
    }
    Transaction transaction(*m_connection);
    m_connection->execute(QStringLiteral(
        "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT);"
        "CREATE TABLE entry (ID INTEGER PRIMARY KEY, LastName TEXT COLLATE NOCASE, FirstName TEXT COLLATE NOCASE, body TEXT);"
        "CREATE INDEX entryByName ON entry (LastName, FirstName);"
        // The text is folded before it goes in, so the trigrams need no folding of their own.
        "CREATE VIRTUAL TABLE words USING fts5(body, content = 'entry', content_rowid = 'ID', "
        "tokenize = 'trigram case_sensitive 1');"));
    SqliteStatement format(*m_connection, QStringLiteral("INSERT INTO meta (key, value) VALUES ('format', ?)"));
    format.execute({Format});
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
    const QString fingerprint = BookFingerprint::of(bookPath);
    // A name of this process's own, so a window and the tool building at once never share a file.
    const QString building = path + QStringLiteral(".part") + QString::number(QCoreApplication::applicationPid());
    QFile::remove(building);
    {
        SqliteConnection book(bookPath, SqliteConnection::Access::ReadOnly);
        FindIndex index(building);
        FindSource source(book);
        source.startAll();
        QList<FindEntry> entries;
        while (source.nextBatch(entries)) {
            if (cancel)
                break;
            Transaction writing(*index.m_connection);
            for (const FindEntry &entry : std::as_const(entries)) {
                index.m_putEntry->execute({entry.id, entry.lastName, entry.firstName, entry.body});
                index.m_putWords->execute({entry.id, entry.body});
            }
            writing.commit();
        }
        if (!cancel)
            index.setFingerprint(fingerprint);
    }
    if (cancel) {
        QFile::remove(building);
        return;
    }
    // rename(2) replaces the old file in one step, so nobody ever finds no index or half of one there.
    if (std::rename(QFile::encodeName(building).constData(), QFile::encodeName(path).constData()) != 0)
        throw StoreError(SQLITE_CANTOPEN, QStringLiteral("%1 could not be put in place of %2.").arg(building, path));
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
    m_putEntry->execute({entry.id, entry.lastName, entry.firstName, entry.body});
    m_putWords->execute({entry.id, entry.body});
    transaction.commit();
}

void FindIndex::remove(qint64 id)
{
    // The trigrams of an external-content table go by the text they were made from.
    m_oldBody->start({id});
    if (m_oldBody->step()) {
        const QVariant body = m_oldBody->value(0);
        m_oldBody->start();
        m_dropWords->execute({id, body});
    }
    m_dropEntry->execute({id});
}

QList<FindMatch> FindIndex::find(const FindText &text, int limit)
{
    if (text.isEmpty())
        return {};
    const QString match = text.matchExpression();
    QVariantList values;
    QStringList conditions;
    if (!match.isEmpty()) {
        conditions << QStringLiteral("words MATCH ?");
        values << match;
    }
    // Every word is checked on the text itself: the short ones the trigrams cannot answer, and the others
    // at no cost worth naming.
    for (const QStringList &ways : text.words()) {
        QStringList either;
        for (const QString &way : ways) {
            either << QStringLiteral("instr(entry.body, ?) > 0");
            values << way;
        }
        conditions << QLatin1Char('(') + either.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    // With trigrams, from the few rows they give; without, along the names in order until the limit is met.
    const QString from = match.isEmpty() ? QStringLiteral("entry") : QStringLiteral("words CROSS JOIN entry ON entry.ID = words.rowid");
    QString sql = QStringLiteral("SELECT entry.ID, entry.LastName, entry.FirstName FROM %1 WHERE %2 "
                                 "ORDER BY entry.LastName, entry.FirstName, entry.ID")
                      .arg(from, conditions.join(QStringLiteral(" AND ")));
    if (limit > 0) {
        sql += QStringLiteral(" LIMIT ?");
        values << limit;
    }
    SqliteStatement statement(*m_connection, sql);
    statement.start(values);
    QList<FindMatch> matches;
    while (statement.step())
        matches << FindMatch{statement.int64(0), statement.value(1).toString(), statement.value(2).toString()};
    return matches;
}

qint64 FindIndex::count()
{
    SqliteStatement statement(*m_connection, QStringLiteral("SELECT count(*) FROM entry"));
    statement.start();
    statement.step();
    return statement.int64(0);
}
