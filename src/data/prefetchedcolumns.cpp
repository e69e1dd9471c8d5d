#include "prefetchedcolumns.h"

#include "sqlitestatement.h"

PrefetchedColumns::PrefetchedColumns(const QStringList &columns)
    : m_columns(columns)
{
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
        m_nulls.push_back(value.isNull());
        m_bytes.append(value);
        m_offsets.push_back(m_bytes.size());
    }
    ++m_rows;
}

QByteArrayView PrefetchedColumns::text(qsizetype row, int slot) const
{
    const size_t index = size_t(row) * size_t(m_columns.size()) + size_t(slot);
    if (m_nulls[index])
        return {};
    // A view of an empty value must not be null, so it points at the buffer even then.
    return QByteArrayView(m_bytes.constData() + m_offsets[index], m_offsets[index + 1] - m_offsets[index]);
}
