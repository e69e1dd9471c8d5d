#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtGlobal>

#include <optional>

class SqliteConnection;

// A row as it stood before it was deleted, every column of it, to be put back under its own record number.
class DeletedRow
{
public:
    // The row of the table with this record number, or none when there is no such row.
    static std::optional<DeletedRow> read(SqliteConnection &connection, const QString &table, qint64 id);

    qint64 id() const { return m_id; }
    // Inserts the row again, every value bound as it was read; throws StoreError when the file refuses it, as it
    // does when another row took the record number meanwhile.
    void restore(SqliteConnection &connection) const;

private:
    QString m_table;
    qint64 m_id = 0;
    QStringList m_columns;
    QVariantList m_values;
};
