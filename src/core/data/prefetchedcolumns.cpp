#include "prefetchedcolumns.h"

#include "sqlitestatement.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr size_t BlockSize = size_t(1) << 20;
constexpr qsizetype RowsAPlace = 64;

// A value's length + 1 in seven-bit groups, low group first (0 for a null value): one byte below 127 bytes.
size_t lengthBytes(size_t code)
{
    size_t bytes = 1;
    while (code >= 0x80) {
        code >>= 7;
        ++bytes;
    }
    return bytes;
}

char *writeLength(char *out, size_t code)
{
    while (code >= 0x80) {
        *out++ = char(0x80 | (code & 0x7f));
        code >>= 7;
    }
    *out++ = char(code);
    return out;
}

const char *readLength(const char *in, size_t &code)
{
    code = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*in++);
        code |= size_t(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return in;
    }
}

// Frees a block whose pages go back to the system at once: the allocator keeps a freed block from the middle
// of the heap for later, where the texts a walk builds meanwhile, reserved ahead, never reuse it.
void giveBack(std::unique_ptr<char[]> &block, size_t used)
{
#if defined(__linux__)
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (uintptr_t(block.get()) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(block.get()) + used) & ~(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_DONTNEED);
#endif
    block.reset();
}

}

PrefetchedColumns::PrefetchedColumns(const QStringList &columns, qsizetype expectedRows)
    : m_columns(columns)
{
    m_everySixtyFourth.reserve(size_t(expectedRows / RowsAPlace + 1));
}

PrefetchedColumns::~PrefetchedColumns() = default;

int PrefetchedColumns::slotOf(const QString &column) const
{
    for (int slot = 0; slot < m_columns.size(); ++slot)
        if (m_columns.at(slot).compare(column, Qt::CaseInsensitive) == 0)
            return slot;
    return -1;
}

void PrefetchedColumns::append(const SqliteStatement &statement, int firstColumn, QByteArrayView *written)
{
    const int count = int(m_columns.size());
    // Only as many views as columns: clearing a fixed array of them cost more than copying the names.
    QVarLengthArray<QByteArrayView, 4> value(count);
    size_t rowBytes = 0;
    for (int slot = 0; slot < count; ++slot) {
        value[slot] = statement.utf8(firstColumn + slot);
        const size_t length = size_t(value[slot].size());
        rowBytes += lengthBytes(value[slot].isNull() ? 0 : length + 1) + length;
    }
    // A row stays within one block, so a walk from one row to the next finds it whole; a row larger than a
    // block gets a block of its own.
    if (m_blocks.empty() || m_blockSize - m_blockUsed.back() < rowBytes) {
        if (m_feed && !m_blocks.empty())
            m_feed(m_blocks.back().get(), m_blockUsed.back(), m_rows - m_lastBlockFirstRow);
        m_lastBlockFirstRow = m_rows;
        m_blockSize = std::max(BlockSize, rowBytes);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(m_blockSize));
        m_blockUsed.push_back(0);
    }
    const Place place{m_blocks.size() - 1, m_blockUsed.back()};
    char *out = m_blocks.back().get() + place.offset;
    for (int slot = 0; slot < count; ++slot) {
        out = writeLength(out, value[slot].isNull() ? 0 : size_t(value[slot].size()) + 1);
        if (written)
            written[slot] = value[slot].isNull() ? QByteArrayView() : QByteArrayView(out, value[slot].size());
        out = std::copy(value[slot].begin(), value[slot].end(), out);
    }
    m_blockUsed.back() += rowBytes;
    if (m_rows % RowsAPlace == 0)
        m_everySixtyFourth.push_back(place);
    ++m_rows;
}

PrefetchedColumns::Place PrefetchedColumns::placeAfter(Place row) const
{
    const char *in = m_blocks[row.block].get() + row.offset;
    for (int slot = 0; slot < m_columns.size(); ++slot) {
        size_t code = 0;
        in = readLength(in, code);
        in += code == 0 ? 0 : code - 1;
    }
    const size_t offset = size_t(in - m_blocks[row.block].get());
    // The row after the last one of a block opens the next block.
    if (offset == m_blockUsed[row.block] && row.block + 1 < m_blocks.size())
        return {row.block + 1, 0};
    return {row.block, offset};
}

PrefetchedColumns::Place PrefetchedColumns::placeOf(qsizetype row) const
{
    if (row == m_lastRow)
        return m_lastPlace;
    Place place;
    if (m_lastRow >= 0 && row == m_lastRow + 1) {
        place = placeAfter(m_lastPlace);
    } else {
        place = m_everySixtyFourth[size_t(row / RowsAPlace)];
        for (qsizetype skipped = row - row % RowsAPlace; skipped < row; ++skipped)
            place = placeAfter(place);
    }
    m_lastRow = row;
    m_lastPlace = place;
    return place;
}

QByteArrayView PrefetchedColumns::text(qsizetype row, int slot) const
{
    const Place place = placeOf(row);
    const char *in = m_blocks[place.block].get() + place.offset;
    for (int column = 0;; ++column) {
        size_t code = 0;
        in = readLength(in, code);
        if (column == slot)
            // A view of an empty value points into the block, so that it is not null.
            return code == 0 ? QByteArrayView() : QByteArrayView(in, qsizetype(code - 1));
        in += code == 0 ? 0 : code - 1;
    }
}

const char *PrefetchedColumns::readRow(const char *in, int columns, QByteArrayView *texts)
{
    for (int slot = 0; slot < columns; ++slot) {
        size_t code = 0;
        in = readLength(in, code);
        texts[slot] = code == 0 ? QByteArrayView() : QByteArrayView(in, qsizetype(code - 1));
        in += code == 0 ? 0 : code - 1;
    }
    return in;
}

void PrefetchedColumns::feed(BlockWritten written)
{
    m_feed = std::move(written);
}

void PrefetchedColumns::endFeed()
{
    if (m_feed && !m_blocks.empty())
        m_feed(m_blocks.back().get(), m_blockUsed.back(), m_rows - m_lastBlockFirstRow);
    m_feed = nullptr;
}

void PrefetchedColumns::take(qsizetype row, QByteArrayView *texts)
{
    // The place is found first: the walk to it may start in the block of the row before.
    const Place place = placeOf(row);
    for (; m_blocksFreed < m_unneededBlocks; ++m_blocksFreed)
        giveBack(m_blocks[m_blocksFreed], m_blockUsed[m_blocksFreed]);
    readRow(m_blocks[place.block].get() + place.offset, int(m_columns.size()), texts);
    // Rows taken in order need no mark, only the ones taken ahead of it.
    if (row != m_firstUntaken) {
        if (m_taken.empty())
            m_taken.assign(size_t(m_rows), false);
        m_taken[size_t(row)] = true;
    } else {
        ++m_firstUntaken;
        while (!m_taken.empty() && m_firstUntaken < m_rows && m_taken[size_t(m_firstUntaken)])
            ++m_firstUntaken;
    }
    // Any row left is found from the place of its group of sixty-four, which lies no earlier than this one.
    m_unneededBlocks = m_firstUntaken == m_rows ? m_blocks.size()
                                                : m_everySixtyFourth[size_t(m_firstUntaken / RowsAPlace)].block;
}
