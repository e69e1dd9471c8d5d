#pragma once

#include <QByteArrayView>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class SqliteStatement;

// Text columns read along with a query's record numbers, row by row in the query's order, so that the scan
// that follows a refresh (the name index) needs no second pass over the table.
//
// The values lie end to end as UTF-8 in large blocks, each behind a one-byte length for a short value; a row's
// place is kept only for every 64th row, and a walk in order (which a scan is) costs no search at all.
class PrefetchedColumns
{
public:
    // expectedRows sizes the table of places up front.
    PrefetchedColumns(const QStringList &columns, qsizetype expectedRows);
    ~PrefetchedColumns();

    const QStringList &columns() const { return m_columns; }
    // The slot of a column among those prefetched, or -1.
    int slotOf(const QString &column) const;
    qsizetype rowCount() const { return m_rows; }

    // Takes the columns from firstColumn on of the statement's current row. Given room for a view a column,
    // written gets the views of what was taken, valid as long as these columns are.
    void append(const SqliteStatement &statement, int firstColumn, QByteArrayView *written = nullptr);
    // Given a block of whole rows, bytes long, and how many rows it holds.
    using BlockWritten = std::function<void(const char *rows, size_t bytes, qsizetype count)>;
    // From now on each block, once written whole, goes to written; endFeed gives it the last one and lets go.
    void feed(BlockWritten written);
    void endFeed();
    // Reads the texts of one row, a view a column, from where it starts in a block; where the next row starts.
    static const char *readRow(const char *in, int columns, QByteArrayView *texts);
    // The UTF-8 text of a row's column, null for a null value; valid as long as these columns are.
    QByteArrayView text(qsizetype row, int slot) const;
    // The texts of every column of a row, for a walk that takes each row once, in any order: a block goes
    // back to the system as soon as no row left to take needs it. The views are valid until the next call;
    // after the first, only take may be asked.
    void take(qsizetype row, QByteArrayView *texts);

private:
    struct Place {
        size_t block;
        size_t offset;
    };

    Place placeOf(qsizetype row) const;
    Place placeAfter(Place row) const;

    QStringList m_columns;
    // Blocks never move once written, so a text's view stays valid while later rows arrive.
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<size_t> m_blockUsed;
    size_t m_blockSize = 0;
    std::vector<Place> m_everySixtyFourth;
    qsizetype m_rows = 0;
    // For take: the rows taken ahead of the first one not taken yet, and the blocks no row from there on needs.
    std::vector<bool> m_taken;
    qsizetype m_firstUntaken = 0;
    size_t m_blocksFreed = 0;
    size_t m_unneededBlocks = 0;
    BlockWritten m_feed;
    qsizetype m_lastBlockFirstRow = 0;
    mutable qsizetype m_lastRow = -1;
    mutable Place m_lastPlace{0, 0};
};
