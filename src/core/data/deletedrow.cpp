/*
 * Copies a whole row out of a table and can insert it again later. The column list comes from the
 * row read, not from the contact table's own list, so columns added by others are kept too. The
 * record number is among them, which gives the row its old number back.
 */
#include "deletedrow.h"

#include "contacttable.h"
#include "sqlitestatement.h"
#include "sqlnames.h"
#include "transaction.h"

using SqlNames::quotedIdentifier;

std::optional<DeletedRow> DeletedRow::read(SqliteConnection &connection, const QString &table, qint64 id)
{
    SqliteStatement select(connection, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                                           .arg(quotedIdentifier(table), quotedIdentifier(ContactTable::IdColumn)));
    select.start({id});
    if (!select.step())
        return std::nullopt;
    DeletedRow row;
    row.m_table = table;
    row.m_id = id;
    for (int column = 0; column < select.columnCount(); ++column) {
        // Names are quoted here once, so restore joins them as they stand; each shares its
        // position with its value.
        row.m_columns << quotedIdentifier(select.columnName(column));
        row.m_values << select.value(column);
    }
    select.reset();
    return row;
}

void DeletedRow::restore(SqliteConnection &connection) const
{
    Transaction transaction(connection, Transaction::Mode::Immediate);
    const QStringList placeholders(m_columns.size(), QStringLiteral("?"));
    SqliteStatement insert(connection, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(quotedIdentifier(m_table), m_columns.join(QStringLiteral(", ")),
                                                placeholders.join(QStringLiteral(", "))));
    insert.execute(m_values);
    transaction.commit();
}
