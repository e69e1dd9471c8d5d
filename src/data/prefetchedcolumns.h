#pragma once

#include <QByteArrayView>
#include <QStringList>

#include <vector>

class SqliteStatement;

// Text columns read along with a query's record numbers, row by row in the query's order, so that the scan
// that follows a refresh (the name index) needs no second pass over the table.
class PrefetchedColumns
{
public:
    // expectedRows sizes the buffers, so that reading a million names copies none of them twice.
    PrefetchedColumns(const QStringList &columns, qsizetype expectedRows);

    const QStringList &columns() const { return m_columns; }
    // The slot of a column among those prefetched, or -1.
    int slotOf(const QString &column) const;
    qsizetype rowCount() const { return m_rows; }

    // Takes the columns from firstColumn on of the statement's current row.
    void append(const SqliteStatement &statement, int firstColumn);
    // The UTF-8 text of a row's column, null for a null value.
    QByteArrayView text(qsizetype row, int slot) const;

private:
    QStringList m_columns;
    std::vector<char> m_bytes;
    // Value i, counting a column a row, lies from m_offsets[i] to m_offsets[i + 1].
    std::vector<quint32> m_offsets{0};
    std::vector<unsigned char> m_nulls;
    qsizetype m_rows = 0;
};
