#include "contactrows.h"

#include "sqliteconnection.h"
#include "sqlitestatement.h"

#include <QStringEncoder>
#include <QStringList>

namespace {

using Column = ContactTable::Column;

bool isName(int column)
{
    return column == int(Column::LastName) || column == int(Column::FirstName);
}

QString selectFrom(const QString &tail)
{
    return QStringLiteral("SELECT %1, %2 FROM %3 %4")
        .arg(ContactTable::IdColumn, ContactTable::columnNames().join(QLatin1Char(',')), ContactTable::TableName, tail);
}

// The columns of the row a statement stands on, after its record number.
ColumnTexts textsOf(const SqliteStatement &statement)
{
    ColumnTexts texts;
    for (int i = 0; i < ContactTable::ColumnCount; ++i)
        texts[size_t(i)] = statement.utf8(i + 1);
    return texts;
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

SqliteStatement &ContactRows::prepared(std::unique_ptr<SqliteStatement> &statement, const QString &sql)
{
    if (!statement)
        statement = std::make_unique<SqliteStatement>(m_connection, sql);
    return *statement;
}

Contact ContactRows::contactOf(const ColumnTexts &texts)
{
    Contact contact;
    for (size_t i = 0; i < texts.size(); ++i)
        contact.values[i] = QString::fromUtf8(texts[i]);
    return contact;
}

qint64 ContactRows::count()
{
    SqliteStatement statement(m_connection, ContactTable::CountQuery);
    statement.start();
    const qint64 count = statement.step() ? statement.int64(0) : 0;
    statement.reset();
    return count;
}

qint64 ContactRows::lastRecord()
{
    SqliteStatement statement(m_connection, QStringLiteral("SELECT max(rowid) FROM ") + ContactTable::TableName);
    statement.start();
    const qint64 last = statement.step() ? statement.int64(0) : 0;
    statement.reset();
    return last;
}

void ContactRows::forEachText(Order order, const std::function<void(qint64, const ColumnTexts &)> &visit)
{
    SqliteStatement &scan = order == Order::ByRecord
        ? prepared(m_byRecord, selectFrom(QStringLiteral("ORDER BY ") + ContactTable::IdColumn))
        : prepared(m_byName, selectFrom(QStringLiteral("ORDER BY LastName,FirstName")));
    scan.start();
    const ResetAtEnd reset{scan};
    while (scan.step())
        visit(scan.int64(0), textsOf(scan));
}

void ContactRows::forEach(Order order, const std::function<void(qint64, const Contact &)> &visit)
{
    forEachText(order, [&visit](qint64 record, const ColumnTexts &texts) { visit(record, contactOf(texts)); });
}

std::optional<Contact> ContactRows::read(qint64 record)
{
    SqliteStatement &one = prepared(m_one, selectFrom(QStringLiteral("WHERE %1 = ?").arg(ContactTable::IdColumn)));
    one.start();
    one.bindInt64(1, record);
    const ResetAtEnd reset{one};
    if (!one.step())
        return std::nullopt;
    return contactOf(textsOf(one));
}

void ContactRows::bindColumns(SqliteStatement &statement, const Contact &contact)
{
    qsizetype needed = 0;
    for (const QString &value : contact.values)
        needed += value.size() * 3;
    // Grown only, never moved while bound: the bytes stay where SQLite was told they are until the next reset.
    if (m_buffer.size() < needed + 1)
        m_buffer.resize(needed + 1);
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    char *out = m_buffer.data();
    for (int i = 0; i < ContactTable::ColumnCount; ++i) {
        const QString &value = contact.values[size_t(i)];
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
    return m_connection.lastInsertId();
}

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

void ContactRows::remove(qint64 record)
{
    SqliteStatement &remove = prepared(
        m_delete, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(ContactTable::TableName, ContactTable::IdColumn));
    remove.start();
    remove.bindInt64(1, record);
    remove.run();
}

bool ContactRows::holdsUpTo(const Contact &contact, qint64 lastRecord)
{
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
