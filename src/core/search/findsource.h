#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class SqliteConnection;
class SqliteStatement;

// One person as the find index holds them: the names it orders by, and every field in one folded text.
struct FindEntry
{
    qint64 id = 0;
    QString lastName;
    QString firstName;
    // What tells two people of one name apart in a list: a city and a telephone number, as stored.
    QString detail;
    QString body;
};

// Reads people from the address book as find entries, by whatever of the table's columns the file has.
class FindSource
{
public:
    // Throws StoreError when the table cannot be read.
    explicit FindSource(SqliteConnection &book);
    ~FindSource();

    // Everyone, a batch at a time in the order of the record numbers, each batch read in a moment of its own
    // so that no save waits for the whole book to be read; false after the last.
    void startAll();
    bool nextBatch(QList<FindEntry> &entries);
    // The person with this record number; false when there is none.
    bool read(qint64 id, FindEntry &entry);

private:
    // A row as read: the record number, whatever its type, and the texts of m_columns.
    struct Row
    {
        QVariant id;
        QStringList texts;
    };
    Row rowOf(const SqliteStatement &statement) const;
    bool take(const Row &row, FindEntry &entry) const;

    SqliteConnection &m_book;
    // Each column's place in ContactTable::Column, in the order they are read after the record number.
    QList<int> m_columns;
    std::unique_ptr<SqliteStatement> m_first;
    std::unique_ptr<SqliteStatement> m_after;
    // The last record number read, whatever its type, for the batch after it.
    QVariant m_lastId;
    std::unique_ptr<SqliteStatement> m_one;
};
