#pragma once

#include <QByteArrayView>

#include <memory>

// What a keyset scan's prefetched rows are turned into while the scan goes on (the name index's items): it is
// given every row once, in the order read, on a thread of the scan's own, and nothing else of the scan.
class RowFollower
{
public:
    // Storage for what the follower makes, grown ahead of the rows. It is made on the reading thread, because
    // what a thread allocates stays in that thread's part of the heap, and the allocator hands back a second
    // thread's freed memory far less readily than the first's; it is filled on the follower's, so that the copy
    // into it overlaps the read.
    class Room
    {
    public:
        virtual ~Room() = default;
    };

    virtual ~RowFollower() = default;
    // The prefetched texts of the row numbered row, one a column; valid for as long as the prefetched columns.
    virtual void follow(qsizetype row, const QByteArrayView *texts) = 0;
    // Room for this many rows holding this many bytes of prefetched texts in all, or none where the follower
    // needs none; made on the reading thread while the follower works, so it touches nothing the follower holds.
    virtual std::unique_ptr<Room> makeRoom(qsizetype rows, qsizetype bytes) const = 0;
    // Moves what the follower made so far into room, one that makeRoom made, between two rows.
    virtual void takeRoom(std::unique_ptr<Room> room) = 0;
};
