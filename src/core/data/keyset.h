#pragma once

#include "compactnumbers.h"
#include "prefetchedcolumns.h"
#include "rowfollower.h"

#include <QtGlobal>

#include <cstdint>
#include <functional>

#include <memory>
#include <utility>
#include <vector>

// The ordered record numbers of a query, shared by a record set and its clones.
class Keyset
{
public:
    // prefetchedRows gives the prefetched row of each position when the rows were put into another order after
    // they were read; empty when they were not.
    // follower, when there is one, was given every prefetched row as they were read.
    Keyset(CompactNumbers ids, std::unique_ptr<PrefetchedColumns> prefetched,
           std::vector<std::uint32_t> prefetchedRows = {}, std::unique_ptr<RowFollower> follower = {});
    ~Keyset();

    qsizetype size() const { return qsizetype(m_ids.size()); }
    qint64 at(qsizetype position) const { return m_ids[size_t(position)]; }

    void append(qint64 id);
    void removeAt(qsizetype position);
    // Moves the record number at from to to, the ones between shifting by one; for a keyset of unique numbers.
    void move(qsizetype from, qsizetype to);

    // The position of a record number, or -1 when the keyset does not hold it.
    qsizetype positionOf(qint64 id) const;

    // Columns read with the record numbers, until a scan has used them or the keyset changed; may be null.
    const PrefetchedColumns *prefetched() const { return m_prefetched.get(); }
    // A prefetched column of the row at a position; needs prefetched().
    QByteArrayView prefetchedText(qsizetype position, int slot) const;
    // The prefetched row a position was read as.
    qsizetype prefetchedRowOf(qsizetype position) const
    {
        return m_prefetchedRows.empty() ? position : qsizetype(m_prefetchedRows[size_t(position)]);
    }
    // What was built from the prefetched rows as they were read, held in their place; released as they are.
    RowFollower *follower() const { return m_follower.get(); }
    void releasePrefetched();
    // Gives visit the prefetched texts of every position in order, then lets them go; they go back to the
    // system on the way, so what the walk builds from them is not held beside all of them. Needs prefetched().
    void takePrefetched(const std::function<void(qsizetype position, const QByteArrayView *texts)> &visit);

private:
    void indexPositions() const;

    CompactNumbers m_ids;
    std::unique_ptr<PrefetchedColumns> m_prefetched;
    std::vector<std::uint32_t> m_prefetchedRows;
    std::unique_ptr<RowFollower> m_follower;
    // Built on the first look-up after a change: positions by record number when the numbers are dense (as a
    // table's own numbering keeps them), else record numbers sorted with their positions.
    mutable CompactNumbers m_positionById;
    mutable qint64 m_lowestId = 0;
    mutable std::vector<std::pair<qint64, qsizetype>> m_positions;
    mutable bool m_positionsValid = false;
};
