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
};
