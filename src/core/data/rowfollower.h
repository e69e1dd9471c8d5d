#pragma once

#include <QByteArrayView>

// What a keyset scan's prefetched rows are turned into while the scan goes on (the name index's items): it is
// given every row once, in the order read, on a thread of the scan's own, and nothing else of the scan.
class RowFollower
{
public:
    virtual ~RowFollower() = default;
    // The prefetched texts of the row numbered row, one a column; valid for as long as the prefetched columns.
    virtual void follow(qsizetype row, const QByteArrayView *texts) = 0;
    // Room for this many rows holding this many bytes of prefetched texts in all, asked for ahead of them on the
    // reading thread while the follower is idle. What a thread allocates stays in that thread's part of the
    // heap, and the allocator hands back a second thread's freed memory far less readily than the first's: the
    // follower's storage is best grown here, not by the rows' own thread.
    virtual void reserve(qsizetype rows, qsizetype bytes) = 0;
};
