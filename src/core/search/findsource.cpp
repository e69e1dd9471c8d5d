/*
 * Turns rows of the contact table into find entries, either everyone in batches or one person by
 * record number. The constructor prepares three statements over one shared column list, so rowOf
 * can unpack a row from whichever of them ran and take can fold it into an entry. Between batches
 * only m_lastId is remembered: startAll clears it, and nextBatch sets it and asks for the record
 * numbers above it.
 */
#include "findsource.h"

#include "findtext.h"

#include "core/data/contacttable.h"
#include "core/data/sqlitestatement.h"
#include "core/data/sqlnames.h"

using SqlNames::quotedIdentifier;

#include <QRegularExpression>
#include <QStringList>

namespace {

constexpr int BatchRows = 2000;

bool isPhone(int column)
{
    return column == int(ContactTable::Column::WorkPhone) || column == int(ContactTable::Column::HomePhone);
}

}

FindSource::FindSource(SqliteConnection &book)
    : m_book(book)
{
    // LIMIT 0 gives the column names without reading a person.
    SqliteStatement shape(book, QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(quotedIdentifier(ContactTable::TableName)));
    QStringList present;
    for (int i = 0; i < shape.columnCount(); ++i)
        present << shape.columnName(i);
    QStringList selected{quotedIdentifier(ContactTable::IdColumn)};
    const QStringList &names = ContactTable::columnNames();
    for (int column = 0; column < names.size(); ++column) {
        if (!present.contains(names.at(column), Qt::CaseInsensitive))
            continue;
        // Both lists grow together, but selected begins with the record number, so m_columns[i] is
        // result column i + 1. With table columns 0 and 2 present and 1 absent, m_columns is {0,
        // 2} and result column 2 holds table column 2.
        m_columns << column;
        selected << quotedIdentifier(names.at(column));
    }
    const QString select = QStringLiteral("SELECT %1 FROM %2").arg(selected.join(QLatin1Char(',')),
                                                                   quotedIdentifier(ContactTable::TableName));
    const QString id = quotedIdentifier(ContactTable::IdColumn);
    // The order makes the last row of a batch its highest record number, which the next batch
    // relies on to neither skip nor repeat anyone.
    const QString batch = QStringLiteral(" ORDER BY %1 LIMIT %2").arg(id).arg(BatchRows);
    m_first = std::make_unique<SqliteStatement>(book, select + batch);
    m_after = std::make_unique<SqliteStatement>(book, select + QStringLiteral(" WHERE %1 > ?").arg(id) + batch);
    m_one = std::make_unique<SqliteStatement>(book, select + QStringLiteral(" WHERE %1 = ?").arg(id));
}

FindSource::~FindSource() = default;

void FindSource::startAll()
{
    m_lastId = QVariant();
}

bool FindSource::nextBatch(QList<FindEntry> &entries)
{
    entries.clear();
    SqliteStatement &statement = m_lastId.isValid() ? *m_after : *m_first;
    statement.start(m_lastId.isValid() ? QVariantList{m_lastId} : QVariantList{});
    // Only copied while the book is held: the folding comes after, so a save waits for SQLite's read alone.
    QList<Row> rows;
    rows.reserve(BatchRows);
    while (statement.step())
        rows << rowOf(statement);
    statement.start();
    if (rows.isEmpty())
        return false;
    // Taken from the rows, not the entries, so rows that take turns down are still passed over. A
    // batch may therefore return true with no entries; only false means the end.
    m_lastId = rows.constLast().id;
    FindEntry entry;
    for (const Row &row : std::as_const(rows))
        if (take(row, entry))
            entries << entry;
    return true;
}

bool FindSource::read(qint64 id, FindEntry &entry)
{
    m_one->start({id});
    const bool found = m_one->step() && take(rowOf(*m_one), entry);
    m_one->start();
    return found;
}

FindSource::Row FindSource::rowOf(const SqliteStatement &statement) const
{
    Row row{statement.value(0), {}};
    row.texts.reserve(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        row.texts << statement.value(i + 1).toString();
    return row;
}

bool FindSource::take(const Row &row, FindEntry &entry) const
{
    // A record number the window cannot move to is no person it could show.
    const QVariant &id = row.id;
    if (id.typeId() != QMetaType::LongLong)
        return false;
    entry.id = id.toLongLong();
    // nextBatch reuses one entry, and the file may lack a name column, so an earlier person's name
    // would otherwise stay.
    entry.lastName.clear();
    entry.firstName.clear();
    QString city;
    QString phone;
    QStringList fields;
    QStringList digits;
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString &text = row.texts.at(i);
        const int column = m_columns.at(i);
        if (column == int(ContactTable::Column::LastName))
            entry.lastName = text;
        else if (column == int(ContactTable::Column::FirstName))
            entry.firstName = text;
        if (text.isEmpty())
            continue;
        fields << FindText::fold(text);
        if (isPhone(column)) {
            digits << FindText::digitsOf(text);
            if (phone.isEmpty())
                phone = text;
        }
        if (city.isEmpty() && (column == int(ContactTable::Column::WorkCity) || column == int(ContactTable::Column::HomeCity)))
            city = text;
    }
    // Blank parts are dropped before joining, so a city without a number gives "Oslo", not "Oslo,
    // ".
    entry.detail = QStringList{city, phone}.filter(QRegularExpression(QStringLiteral("\\S"))).join(QStringLiteral(", "));
    // A line per field, so a find never runs from one field into the next; the digits of each number follow.
    entry.body = (fields + digits).join(QLatin1Char('\n'));
    return true;
}
