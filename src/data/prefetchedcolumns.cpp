/*
 * Packs the text of several columns into one byte buffer, with an end offset and a null flag for
 * each value. append adds one row at a time in column order, and text works out a value's number
 * from row and slot to cut its bytes out again.
 */
#include "prefetchedcolumns.h"

#include "sqlitestatement.h"
#include "storeerror.h"

#include <sqlite3.h>

#include <limits>

PrefetchedColumns::PrefetchedColumns(const QStringList &columns, qsizetype expectedRows)
    : m_columns(columns)
{
    const size_t values = size_t(expectedRows) * size_t(columns.size());
    m_bytes.reserve(values * 8);
    m_offsets.reserve(values + 1);
    m_nulls.reserve(values);
}

int PrefetchedColumns::slotOf(const QString &column) const
{
    for (int slot = 0; slot < m_columns.size(); ++slot)
        if (m_columns.at(slot).compare(column, Qt::CaseInsensitive) == 0)
            return slot;
    return -1;
}

void PrefetchedColumns::append(const SqliteStatement &statement, int firstColumn)
{
    for (int slot = 0; slot < m_columns.size(); ++slot) {
        const QByteArrayView value = statement.utf8(firstColumn + slot);
        // Offsets of 32 bits cover four gigabytes of names, far past any address book.
        if (m_bytes.size() + size_t(value.size()) > std::numeric_limits<quint32>::max())
            throw StoreError(SQLITE_TOOBIG, QStringLiteral("The names in the address book are too large to read."));
        // A null and an empty text both add no bytes, so only this flag tells them apart later.
        m_nulls.push_back(value.isNull());
        m_bytes.insert(m_bytes.end(), value.begin(), value.end());
        m_offsets.push_back(quint32(m_bytes.size()));
    }
    ++m_rows;
}

QByteArrayView PrefetchedColumns::text(qsizetype row, int slot) const
{
    // With two columns, row 3 and slot 1 give value 7, whose bytes run from m_offsets[7] to
    // m_offsets[8].
    const size_t index = size_t(row) * size_t(m_columns.size()) + size_t(slot);
    if (m_nulls[index])
        return {};
    // A view of an empty value must not be null, so it points at the buffer even then.
    static const char empty = 0;
    const char *start = m_bytes.empty() ? &empty : m_bytes.data() + m_offsets[index];
    return QByteArrayView(start, m_offsets[index + 1] - m_offsets[index]);
}
