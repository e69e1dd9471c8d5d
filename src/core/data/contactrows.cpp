/*
 * Reads and writes the people of an address book, and the card kept beside each in a second table
 * that a file may lack. keepsCards() settles whether that table is there, and select() and
 * textsOf() both follow its answer, so the columns asked for and the columns read agree.
 * Statements are prepared at first use and kept, and each use runs in the order start, bind, step
 * or run, reset. Inserting, updating and looking for a duplicate share bindColumns() and its one
 * buffer, so the bound statement has to run before the next is bound. upgradeFile() brings an
 * older file to the present layout.
 */
#include "contactrows.h"

#include "sqliteconnection.h"
#include "sqlitestatement.h"
#include "storeerror.h"
#include "transaction.h"

#include <QStringEncoder>
#include <QStringList>

namespace {

using Column = ContactTable::Column;

// The two columns stored as empty text when there is no value; the others are stored as NULL.
// bindColumns() and holdsUpTo() have to agree on this.
bool isName(int column)
{
    return column == int(Column::LastName) || column == int(Column::FirstName);
}

const QString CardTable = QStringLiteral("ContactCard");
// Record numbers of people whose card is still to be kept. The table exists only while it has work
// listed: upgradeFile() makes it and noLongerAwaiting() drops it once empty.
const QString AwaitingCardTable = QStringLiteral("ContactCardAwaited");

// The row a statement of select() stands on.
ContactRows::RowTexts textsOf(const SqliteStatement &statement, bool withCard)
{
    ContactRows::RowTexts row;
    row.record = statement.int64(0);
    for (int i = 0; i < ContactTable::ColumnCount; ++i)
        row.columns[size_t(i)] = statement.utf8(i + 1);
    // Only a statement that select() built with the card table joined has these three columns,
    // after the record number and the person's own, so withCard must be the answer select() went
    // by.
    if (withCard) {
        row.card = statement.utf8(ContactTable::ColumnCount + 1);
        row.uid = statement.utf8(ContactTable::ColumnCount + 2);
        row.placed = statement.utf8(ContactTable::ColumnCount + 3);
    }
    return row;
}

bool hasTable(SqliteConnection &connection, const QString &name)
{
    SqliteStatement table(connection, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?"));
    table.start({name});
    const bool found = table.step() && table.int64(0) > 0;
    table.reset();
    return found;
}

// SQLite's header field for the file's own version: 1 once the people a sync brought in were noted to await their
// kept card. The version that first kept cards did so for imports alone and left it at 0.
constexpr int EveryoneKeepsTheirCard = 1;

int fileVersion(SqliteConnection &connection)
{
    SqliteStatement version(connection, QStringLiteral("PRAGMA user_version"));
    version.start();
    const int number = version.step() ? int(version.int64(0)) : 0;
    version.reset();
    return number;
}

// Resets a scan however it ends, so that no read of the file stays open after it.
struct ResetAtEnd {
    SqliteStatement &statement;
    ~ResetAtEnd() { statement.reset(); }
};

}

ContactRows::ContactRows(SqliteConnection &connection)
    : m_connection(connection)
{
}

ContactRows::~ContactRows() = default;

QVariant ContactRows::typedValue(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The SQL matters only on the first call for a slot; later calls get the statement made then,
// whatever text they pass. A slot must therefore always be given the same query, and be emptied
// when the query has to change, as createCardTable() does.
SqliteStatement &ContactRows::prepared(std::unique_ptr<SqliteStatement> &statement, const QString &sql)
{
    if (!statement)
        statement = std::make_unique<SqliteStatement>(m_connection, sql);
    return *statement;
}

// Decodes and copies the row's texts, so the contact can be kept after the statement has moved on.
Contact ContactRows::contactOf(const RowTexts &row)
{
    Contact contact;
    for (size_t i = 0; i < row.columns.size(); ++i)
        contact.values[i] = QString::fromUtf8(row.columns[i]);
    contact.card = row.card.toByteArray();
    contact.uid = QString::fromUtf8(row.uid);
    contact.placed = row.placed.toByteArray();
    return contact;
}

// The tail is the WHERE or ORDER BY part and must name the person's columns through the alias p.
// The left join keeps people without a card in the result, with NULL for the three card columns.
QString ContactRows::select(const QString &tail)
{
    QStringList columns{QStringLiteral("p.") + ContactTable::IdColumn};
    for (const QString &column : ContactTable::columnNames())
        columns << QStringLiteral("p.") + column;
    if (!keepsCards())
        return QStringLiteral("SELECT %1 FROM %2 p %3").arg(columns.join(QLatin1Char(',')), ContactTable::TableName, tail);
    return QStringLiteral("SELECT %1, c.Card, c.UID, c.Placed FROM %2 p LEFT JOIN %3 c ON c.ID = p.%4 %5")
        .arg(columns.join(QLatin1Char(',')), ContactTable::TableName, CardTable, ContactTable::IdColumn, tail);
}

// Asks the file once and remembers either answer, so a change to the table has to be matched by
// setting or resetting m_keepsCards.
bool ContactRows::keepsCards()
{
    if (!m_keepsCards)
        m_keepsCards = hasTable(m_connection, CardTable);
    return *m_keepsCards;
}

void ContactRows::createCardTable()
{
    if (keepsCards())
        return;
    // Keyed by the person's record number; the trigger keeps a card from outliving its person, so a record
    // number used again never finds another person's card.
    m_connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY, UID TEXT, Card BLOB NOT NULL, Placed BLOB);"
                                        "CREATE INDEX IF NOT EXISTS %1ByUID ON %1 (UID);"
                                        "CREATE TRIGGER IF NOT EXISTS %1GoesWithPerson AFTER DELETE ON %2 "
                                        "BEGIN DELETE FROM %1 WHERE ID = old.%3; END;"
                                        "PRAGMA user_version = %4")
                             .arg(CardTable, ContactTable::TableName, ContactTable::IdColumn)
                             .arg(EveryoneKeepsTheirCard));
    // The remembered answer was no; without this, select() would go on leaving out the card
    // columns and keepCard() would go on doing nothing.
    m_keepsCards = true;
    // Statements prepared before read no card.
    m_byRecord.reset();
    m_byName.reset();
    m_one.reset();
}

bool ContactRows::isOwnShape()
{
    // Every column of a person, and the record number as the table's own key: a file of another shape is the
    // window's to refuse or browse as it stands, and stays as it is.
    SqliteStatement columns(m_connection, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"));
    columns.start({ContactTable::TableName});
    QStringList missing = ContactTable::columnNames();
    bool ownKey = false;
    while (columns.step()) {
        const QString name = columns.value(0).toString();
        missing.removeAll(name);
        // Only a key declared INTEGER is SQLite's own row number. A key declared INT is a separate
        // column, and lastInsertId() and the rowid comparisons here would then not speak of the
        // same number.
        if (name == ContactTable::IdColumn && columns.value(1).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0
            && columns.int64(2) == 1)
            ownKey = true;
    }
    return ownKey && missing.isEmpty();
}

// Does nothing for a read-only file, one already up to date or one of another shape. The changes
// share one transaction, and a StoreError among them is swallowed: the file can still be opened,
// and a later call tries again.
void ContactRows::upgradeFile(Busy busy)
{
    if (m_connection.isReadOnly())
        return;
    // Noted now because createCardTable() turns the answer to yes further down, while the exchange
    // of places depends on how the file was found.
    const bool beforeKeptCards = !keepsCards();
    if (!beforeKeptCards && fileVersion(m_connection) >= EveryoneKeepsTheirCard)
        return;
    if (!hasTable(m_connection, ContactTable::TableName) || !isOwnShape())
        return;
    // Opening waits for nobody; a file another program is writing is brought up to date another time.
    if (busy == Busy::LeaveIt)
        m_connection.setBusyTimeout(0);
    try {
        // Immediate mode takes the write lock at the start, so a file that another program is
        // writing fails here, before any change is made.
        Transaction transaction(m_connection, Transaction::Mode::Immediate);
        const bool synced = hasTable(m_connection, QStringLiteral("CardDavItem"));
        // Exchanges the work and home phone and address of each synced person. A second run would
        // undo the first, so it hangs on the card table being absent, and that table is created in
        // the same transaction. SQLite works out every right-hand side from the old row, so "a =
        // b, b = a" swaps without a spare column.
        if (beforeKeptCards && synced) {
            QStringList swaps;
            const ContactTable::Place &work = ContactTable::WorkPlace;
            const ContactTable::Place &home = ContactTable::HomePlace;
            for (const auto &[one, other] : {std::pair(work.phone, home.phone), std::pair(work.address, home.address),
                                             std::pair(work.city, home.city), std::pair(work.region, home.region),
                                             std::pair(work.country, home.country), std::pair(work.postalCode, home.postalCode)}) {
                swaps << QStringLiteral("%1 = %2").arg(ContactTable::columnName(one), ContactTable::columnName(other))
                      << QStringLiteral("%2 = %1").arg(ContactTable::columnName(one), ContactTable::columnName(other));
            }
            m_connection.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 IN (SELECT RecordNumber FROM CardDavItem WHERE RecordNumber IS NOT NULL)")
                                     .arg(ContactTable::TableName, swaps.join(QStringLiteral(", ")), ContactTable::IdColumn));
        }
        // Must come before the list of those awaiting, whose query looks in the card table for
        // people who have a card already.
        createCardTable();
        if (synced) {
            // Reading each recorded card here would hold up the window's opening on a large book by seconds. A
            // person received before received people kept their card has a recorded card but no kept one.
            m_connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY);"
                                                "INSERT OR IGNORE INTO %1 (ID) SELECT RecordNumber FROM CardDavItem "
                                                "WHERE RecordNumber IS NOT NULL AND length(Card) > 0 "
                                                "AND RecordNumber NOT IN (SELECT ID FROM %2)")
                                     .arg(AwaitingCardTable, CardTable));
            // Gone at once when no synced person has a recorded card.
            noLongerAwaiting({});
        }
        // createCardTable() sets the version only when it makes the table; a file that had the
        // table already at version 0 gets its number here, and is not upgraded again.
        m_connection.execute(QStringLiteral("PRAGMA user_version = %1").arg(EveryoneKeepsTheirCard));
        transaction.commit();
    } catch (const StoreError &) {
        // createCardTable() may have set this to yes before the failure, so the file is asked anew
        // next time.
        m_keepsCards.reset();
    }
    // Reached after success and after a caught failure alike, so that later writes wait for a busy
    // file again.
    m_connection.setBusyTimeout(SqliteConnection::BusyTimeoutMs);
}

// In ascending order; empty when the table is gone, which means that nobody is waiting.
QList<qint64> ContactRows::awaitingTheirCard()
{
    QList<qint64> records;
    if (!hasTable(m_connection, AwaitingCardTable))
        return records;
    SqliteStatement awaiting(m_connection, QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(AwaitingCardTable));
    awaiting.start();
    while (awaiting.step())
        records << awaiting.int64(0);
    awaiting.reset();
    return records;
}

// Needs the awaiting table to exist, as both statements name it. With 4, 7 and 9 waiting, passing
// 4 and 7 leaves 9 and the table; passing 9 then drops the table. An empty list only makes the
// check for an empty table.
void ContactRows::noLongerAwaiting(const QList<qint64> &records)
{
    SqliteStatement remove(m_connection, QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(AwaitingCardTable));
    for (const qint64 record : records) {
        remove.start();
        remove.bindInt64(1, record);
        remove.run();
    }
    SqliteStatement left(m_connection, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(AwaitingCardTable));
    left.start();
    const bool someoneLeft = left.step();
    left.reset();
    if (!someoneLeft)
        m_connection.execute(QStringLiteral("DROP TABLE %1").arg(AwaitingCardTable));
}

qint64 ContactRows::count()
{
    SqliteStatement statement(m_connection, ContactTable::CountQuery);
    statement.start();
    const qint64 count = statement.step() ? statement.int64(0) : 0;
    statement.reset();
    return count;
}

// For an empty table max() still yields a row, holding NULL, which SQLite reads as 0. Taken before
// a run of inserts, the number lets holdsUpTo() leave the new rows out of account.
qint64 ContactRows::lastRecord()
{
    SqliteStatement statement(m_connection, QStringLiteral("SELECT max(rowid) FROM ") + ContactTable::TableName);
    statement.start();
    const qint64 last = statement.step() ? statement.int64(0) : 0;
    statement.reset();
    return last;
}

// The row handed to visit lasts for that call only. As the statement is shared, visit must not
// scan in the same order again, which would restart it, nor call createCardTable(), which would
// destroy it.
void ContactRows::forEachText(Order order, const std::function<void(const RowTexts &)> &visit)
{
    SqliteStatement &scan = order == Order::ByRecord
        ? prepared(m_byRecord, select(QStringLiteral("ORDER BY p.") + ContactTable::IdColumn))
        : prepared(m_byName, select(QStringLiteral("ORDER BY p.LastName, p.FirstName")));
    const bool withCard = keepsCards();
    scan.start();
    const ResetAtEnd reset{scan};
    while (scan.step())
        visit(textsOf(scan, withCard));
}

void ContactRows::forEach(Order order, const std::function<void(qint64, const Contact &)> &visit)
{
    forEachText(order, [&visit](const RowTexts &row) { visit(row.record, contactOf(row)); });
}

std::optional<Contact> ContactRows::read(qint64 record)
{
    std::optional<Contact> contact;
    readTexts(record, [&contact](const RowTexts &row) { contact = contactOf(row); });
    return contact;
}

// Returns false without calling visit when there is no such record. The statement still stands on
// the row during the call, so visit must not read another record through read() or this method.
bool ContactRows::readTexts(qint64 record, const std::function<void(const RowTexts &)> &visit)
{
    SqliteStatement &one = prepared(m_one, select(QStringLiteral("WHERE p.%1 = ?").arg(ContactTable::IdColumn)));
    const bool withCard = keepsCards();
    one.start();
    one.bindInt64(1, record);
    const ResetAtEnd reset{one};
    if (!one.step())
        return false;
    visit(textsOf(one, withCard));
    return true;
}

// Binds column i as parameter i + 1, leaving further parameters to the caller. To be called after
// start() and followed by the run, as the next call writes over the same buffer.
void ContactRows::bindColumns(SqliteStatement &statement, const Contact &contact)
{
    // A UTF-16 unit takes at most three bytes in UTF-8, and a surrogate pair four for its two
    // units. "Jö" reserves 6 bytes and uses 3. The byte added below keeps an empty name's pointer
    // inside the buffer.
    qsizetype needed = 0;
    for (const QString &value : contact.values)
        needed += value.size() * 3;
    // Grown only, never moved while bound: the bytes stay where SQLite was told they are until the next reset.
    if (m_buffer.size() < needed + 1)
        m_buffer.resize(needed + 1);
    // One encoder serves all columns; stateless, so that half a surrogate pair ending one value
    // does not carry over into the next.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    char *out = m_buffer.data();
    for (int i = 0; i < ContactTable::ColumnCount; ++i) {
        const QString &value = contact.values[size_t(i)];
        // An empty name stays empty text, because the comparison in holdsUpTo() never matches NULL
        // and would miss a person with only a first name.
        if (value.isEmpty() && !isName(i)) {
            statement.bindNull(i + 1);
            continue;
        }
        char *end = encoder.appendToBuffer(out, value);
        statement.bindUtf8(i + 1, QByteArrayView(out, end - out));
        out = end;
    }
}

qint64 ContactRows::insert(const Contact &contact)
{
    SqliteStatement &insert = prepared(m_insert, ContactTable::insertStatement());
    insert.start();
    bindColumns(insert, contact);
    insert.run();
    // The card is keyed by this number, so the person has to be written first.
    const qint64 record = m_connection.lastInsertId();
    if (!contact.card.isEmpty() || !contact.uid.isEmpty() || !contact.placed.isEmpty())
        keepCard(record, contact);
    return record;
}

// Replaces whatever was kept for the record. With card, UID and places all empty the row is
// removed, and in a file without the card table nothing happens.
void ContactRows::keepCard(qint64 record, const Contact &contact)
{
    if (!keepsCards())
        return;
    if (contact.card.isEmpty() && contact.uid.isEmpty() && contact.placed.isEmpty()) {
        SqliteStatement &remove = prepared(m_deleteCard, QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(CardTable));
        remove.start();
        remove.bindInt64(1, record);
        remove.run();
        return;
    }
    SqliteStatement &card = prepared(
        m_insertCard, QStringLiteral("INSERT OR REPLACE INTO %1 (ID, UID, Card, Placed) VALUES (?, ?, ?, ?)").arg(CardTable));
    card.start();
    card.bindInt64(1, record);
    // Held in a variable until run() is done, since the bound bytes are read where they lie.
    const QByteArray uid = contact.uid.toUtf8();
    if (uid.isEmpty())
        card.bindNull(2);
    else
        card.bindUtf8(2, uid);
    card.bindUtf8(3, contact.card);
    if (contact.placed.isEmpty())
        card.bindNull(4);
    else
        card.bindUtf8(4, contact.placed);
    card.run();
}

// Writes every column, so an empty value clears what was stored. The kept card is not touched;
// that takes a call to keepCard().
void ContactRows::update(qint64 record, const Contact &contact)
{
    QStringList assignments;
    for (const QString &column : ContactTable::columnNames())
        assignments << column + QStringLiteral(" = ?");
    SqliteStatement &update = prepared(m_update, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                                     .arg(ContactTable::TableName, assignments.join(QLatin1Char(',')),
                                                          ContactTable::IdColumn));
    update.start();
    bindColumns(update, contact);
    update.bindInt64(ContactTable::ColumnCount + 1, record);
    update.run();
}

// The card goes too, through the trigger that createCardTable() set up.
void ContactRows::remove(qint64 record)
{
    SqliteStatement &remove = prepared(
        m_delete, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(ContactTable::TableName, ContactTable::IdColumn));
    remove.start();
    remove.bindInt64(1, record);
    remove.run();
}

// Tells whether a row numbered up to lastRecord has the same columns; the card is not compared.
// With lastRecord 120, a match at row 121 does not count, so people added since are not taken for
// duplicates.
bool ContactRows::holdsUpTo(const Contact &contact, qint64 lastRecord)
{
    // Prepared here rather than through prepared(), so that the long condition is put together
    // once and not for each person. Numbered parameters let the names stand in it twice: first
    // under the column's own collation, then byte for byte.
    if (!m_holds) {
        const QStringList &columns = ContactTable::columnNames();
        QStringList same;
        for (int i = 0; i < columns.size(); ++i) {
            // An import cannot tell an empty text from no value, so neither can "the same".
            same << (isName(i) ? QStringLiteral("%1 = ?%2 COLLATE BINARY").arg(columns.at(i)).arg(i + 1)
                               : QStringLiteral("coalesce(%1, '') = coalesce(?%2, '')").arg(columns.at(i)).arg(i + 1));
        }
        // The names first, as the name index has them, then every column byte for byte.
        m_holds = std::make_unique<SqliteStatement>(
            m_connection,
            QStringLiteral("SELECT 1 FROM %1 WHERE LastName = ?1 AND FirstName = ?2 AND %2 AND rowid <= ?%3 LIMIT 1")
                .arg(ContactTable::TableName, same.join(QStringLiteral(" AND ")))
                .arg(columns.size() + 1));
    }
    m_holds->start();
    bindColumns(*m_holds, contact);
    m_holds->bindInt64(ContactTable::ColumnCount + 1, lastRecord);
    const ResetAtEnd reset{*m_holds};
    return m_holds->step();
}

// An empty UID matches nobody, as keepCard() stores it as NULL.
bool ContactRows::holdsUid(const QString &uid)
{
    if (uid.isEmpty() || !keepsCards())
        return false;
    // Through the UID index, one look-up a card; the join asks that the person is still there.
    SqliteStatement &holds = prepared(m_holdsUid, QStringLiteral("SELECT 1 FROM %1 c JOIN %2 p ON p.%3 = c.ID WHERE c.UID = ? LIMIT 1")
                                                      .arg(CardTable, ContactTable::TableName, ContactTable::IdColumn));
    holds.start();
    const QByteArray text = uid.toUtf8();
    holds.bindUtf8(1, text);
    const ResetAtEnd reset{holds};
    return holds.step();
}
