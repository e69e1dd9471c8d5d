/*
 * Keeps what a sync must remember between runs in tables beside the people themselves: the
 * collection and its token, one row per card, the numbers of deleted people and the outcome of the
 * last run. Constructing the object only reads, and a file without the tables gives empty answers.
 * The writing methods expect create() to have run first, as it makes the tables and adds the
 * Listed column where it is lacking. The collection and token are also held in memory, while cards
 * are read from the file at each call.
 */
#include "syncstate.h"

#include "core/data/sqliteconnection.h"
#include "core/data/contacttable.h"
#include "core/data/sqlitestatement.h"

#include <QCryptographicHash>

SyncState::SyncState(SqliteConnection &connection)
    : m_connection(connection)
{
    SqliteStatement tables(m_connection, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN "
                                                        "('CardDavCollection', 'CardDavItem')"));
    tables.start();
    // Both tables must be there: with only one of them the count is 1 and the file reads as never
    // synced, until create() adds the other.
    m_exists = tables.step() && tables.int64(0) == 2;
    if (!m_exists)
        return;
    // Found out before anything calls items(), whose query names the column only when this is
    // true.
    m_hasListed = hasListedColumn();
    SqliteStatement select(m_connection, QStringLiteral("SELECT Url, SyncToken FROM CardDavCollection LIMIT 1"));
    select.start();
    if (select.step()) {
        m_collection = select.value(0).toString();
        m_syncToken = select.value(1).toString();
    }
}

SyncState::~SyncState() = default;

void SyncState::create()
{
    // UNIQUE on RecordNumber ties a person to one card at most. SQLite does not count NULLs as
    // equal, so any number of cards without a person can stand side by side.
    m_connection.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS CardDavCollection (Url TEXT NOT NULL, SyncToken TEXT);"
        "CREATE TABLE IF NOT EXISTS CardDavItem ("
        " Href TEXT PRIMARY KEY, RecordNumber INTEGER UNIQUE, ETag BLOB, UID TEXT, Card BLOB, Digest BLOB,"
        " Listed INTEGER NOT NULL DEFAULT 1);"
        "CREATE TABLE IF NOT EXISTS CardDavDeletedRecord (RecordNumber INTEGER PRIMARY KEY);"
        "CREATE TABLE IF NOT EXISTS CardDavLastRun (Finished TEXT NOT NULL, Result TEXT NOT NULL, Notes TEXT)"));
    // SQLite may give the number of the last person deleted to the next one added; whoever deletes a synced
    // person (the window, another program), the number is noted, so the next sync never takes the newcomer
    // for the same person edited.
    m_connection.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS CardDavNoteDeletedRecord AFTER DELETE ON %1"
                                        " WHEN EXISTS (SELECT 1 FROM CardDavItem WHERE RecordNumber = old.%2)"
                                        " BEGIN INSERT OR IGNORE INTO CardDavDeletedRecord (RecordNumber) VALUES (old.%2); END")
                             .arg(ContactTable::TableName, ContactTable::IdColumn));
    // The cards an earlier version recorded count as listed, so that their deletes there still reach this file.
    if (!hasListedColumn())
        m_connection.execute(QStringLiteral("ALTER TABLE CardDavItem ADD COLUMN Listed INTEGER NOT NULL DEFAULT 1"));
    // From here on items() reads the tables through this same object, which may have been
    // constructed before they existed.
    m_hasListed = true;
    m_exists = true;
}

bool SyncState::hasListedColumn() const
{
    SqliteStatement column(m_connection, QStringLiteral("SELECT count(*) FROM pragma_table_info('CardDavItem') WHERE name = 'Listed'"));
    column.start();
    return column.step() && column.int64(0) > 0;
}

void SyncState::setCollection(const QString &url, const QString &syncToken)
{
    // Clearing first keeps the table at one row, which the constructor's LIMIT 1 relies on. An
    // empty token is stored as NULL and reads back as an empty string.
    SqliteStatement(m_connection, QStringLiteral("DELETE FROM CardDavCollection")).execute();
    SqliteStatement(m_connection, QStringLiteral("INSERT INTO CardDavCollection (Url, SyncToken) VALUES (?, ?)"))
        .execute({url, syncToken.isEmpty() ? QVariant() : QVariant(syncToken)});
    m_collection = url;
    m_syncToken = syncToken;
}

QHash<QString, SyncState::Item> SyncState::items() const
{
    QHash<QString, Item> items;
    if (!m_exists)
        return items;
    // Without the column a constant 1 takes its place, so old rows read as listed, just as they
    // will once create() adds the column with its default of 1.
    SqliteStatement select(m_connection, QStringLiteral("SELECT Href, RecordNumber, ETag, UID, Card, Digest, %1 FROM CardDavItem")
                                             .arg(m_hasListed ? QStringLiteral("Listed") : QStringLiteral("1")));
    select.start();
    while (select.step()) {
        Item item;
        item.href = select.value(0).toString();
        // A NULL must leave the record unset and not become number 0, as pending() and save() both
        // ask whether there is a value.
        if (!select.value(1).isNull())
            item.record = select.int64(1);
        item.etag = select.value(2).toByteArray();
        item.uid = select.value(3).toString();
        item.card = select.value(4).toByteArray();
        item.digest = select.value(5).toByteArray();
        item.listed = select.int64(6) != 0;
        items.insert(item.href, item);
    }
    return items;
}

// REPLACE acts on either unique column: saving person 7 under a new href also drops the row that
// held 7 under the old one. Cards without a person replace only a row of the same href. The whole
// row is written, so an item must carry all its fields, not just the changed ones.
void SyncState::save(const Item &item)
{
    if (!m_save)
        m_save = std::make_unique<SqliteStatement>(m_connection, QStringLiteral("INSERT OR REPLACE INTO CardDavItem (Href, "
                                                                                "RecordNumber, ETag, UID, Card, Digest, Listed) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    m_save->execute({item.href, item.record ? QVariant(*item.record) : QVariant(), item.etag, item.uid, item.card, item.digest,
                     item.listed ? 1 : 0});
}

QSet<qint64> SyncState::deletedRecords() const
{
    QSet<qint64> records;
    // A file synced by an earlier version has no such table until its next run makes it.
    SqliteStatement table(m_connection, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = 'CardDavDeletedRecord'"));
    table.start();
    if (!table.step() || table.int64(0) == 0)
        return records;
    SqliteStatement select(m_connection, QStringLiteral("SELECT RecordNumber FROM CardDavDeletedRecord"));
    select.start();
    while (select.step())
        records.insert(select.int64(0));
    return records;
}

// Takes the numbers to drop and does not empty the table, so a number noted after the caller read
// its set stays for the next run.
void SyncState::forgetDeletedRecords(const QSet<qint64> &records)
{
    SqliteStatement remove(m_connection, QStringLiteral("DELETE FROM CardDavDeletedRecord WHERE RecordNumber = ?"));
    for (const qint64 record : records)
        remove.execute({record});
}

qint64 SyncState::takeAllAsChangedHere()
{
    if (!m_exists)
        return 0;
    // Counts only cards whose person is still in the table, while the update below clears every
    // row with a record number. With five such rows and one person gone, it returns 4 and clears
    // five digests.
    SqliteStatement count(m_connection, QStringLiteral("SELECT count(*) FROM CardDavItem WHERE RecordNumber IN (SELECT %1 FROM %2)")
                                            .arg(ContactTable::IdColumn, ContactTable::TableName));
    count.start();
    const qint64 people = count.step() ? count.int64(0) : 0;
    // An empty digest matches no row; the server's card as last seen stays, the base of the next merge.
    SqliteStatement(m_connection, QStringLiteral("UPDATE CardDavItem SET Digest = NULL WHERE RecordNumber IS NOT NULL")).execute();
    return people;
}

void SyncState::recordRun(const LastRun &run)
{
    // Only the latest run is kept. Notes are joined by line breaks, so a note that contains one
    // comes back from lastRun() as two.
    SqliteStatement(m_connection, QStringLiteral("DELETE FROM CardDavLastRun")).execute();
    SqliteStatement(m_connection, QStringLiteral("INSERT INTO CardDavLastRun (Finished, Result, Notes) VALUES (?, ?, ?)"))
        .execute({run.finished, run.result, run.notes.join(QLatin1Char('\n'))});
}

std::optional<SyncState::LastRun> SyncState::lastRun() const
{
    SqliteStatement table(m_connection, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = 'CardDavLastRun'"));
    table.start();
    if (!table.step() || table.int64(0) == 0)
        return std::nullopt;
    SqliteStatement select(m_connection, QStringLiteral("SELECT Finished, Result, Notes FROM CardDavLastRun LIMIT 1"));
    select.start();
    if (!select.step())
        return std::nullopt;
    // Splitting an empty string would give a list of one empty note, so a run without notes is
    // handled apart.
    const QString notes = select.value(2).toString();
    return LastRun{select.value(0).toString(), select.value(1).toString(),
                   notes.isEmpty() ? QStringList() : notes.split(QLatin1Char('\n'))};
}

void SyncState::remove(const QString &href)
{
    // The delete trigger notes a person's number only while their card's row exists. Removing this
    // row before deleting the person therefore leaves no note, and the other order leaves one.
    SqliteStatement(m_connection, QStringLiteral("DELETE FROM CardDavItem WHERE Href = ?")).execute({href});
}

void SyncState::markListed(const QString &href)
{
    // Touches the flag alone, so the card, ETag and digest stay as last saved; an unknown href
    // changes nothing.
    SqliteStatement(m_connection, QStringLiteral("UPDATE CardDavItem SET Listed = 1 WHERE Href = ?")).execute({href});
}

QByteArray SyncState::digest(const Contact &contact)
{
    // The values "ab", "c" are hashed as "2:ab1:c" and "a", "bc" as "1:a2:bc". Sizes count UTF-8
    // bytes, not characters, and the order of the values matters. Digests are stored in the file,
    // so a change to this format or to the columns would make every synced person look edited
    // here.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &text : contact.values) {
        // Length first, so that no two different rows give the same bytes; no value and an empty one are the same.
        const QByteArray value = text.toUtf8();
        hash.addData(QByteArray::number(value.size()) + ':');
        hash.addData(value);
    }
    return hash.result();
}
