#pragma once

#include "rowfollower.h"

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// Hands each block of prefetched rows, once it is written whole, to a follower on a second thread, so that the
// work built on the rows overlaps the read of the file instead of coming after it. Blocks must stay where they
// are, unchanged, until finish.
class PrefetchFeed
{
public:
    PrefetchFeed(RowFollower &follower, int columns);
    // Stops the follower where it is when finish was not reached (the scan failed).
    ~PrefetchFeed();
    PrefetchFeed(const PrefetchFeed &) = delete;
    PrefetchFeed &operator=(const PrefetchFeed &) = delete;

    // A block of count whole rows, bytes long, that no write changes any more.
    void blockWritten(const char *rows, size_t bytes, qsizetype count);
    // Waits until the follower was given every row; false when it threw, and so saw only some of them.
    bool finish();

private:
    // A block handed over, with the room the follower takes before its rows when the rows given so far would
    // not fit in the last.
    struct Block {
        const char *rows = nullptr;
        size_t bytes = 0;
        std::unique_ptr<RowFollower::Room> room;
    };

    void run();
    std::unique_ptr<RowFollower::Room> roomFor(qsizetype rows, qsizetype bytes);

    RowFollower &m_follower;
    const int m_columns;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Block> m_blocks;
    bool m_ended = false;
    bool m_stopped = false;
    bool m_failed = false;
    // Read and written by the reading thread alone.
    qsizetype m_rowsGiven = 0;
    qsizetype m_bytesGiven = 0;
    qsizetype m_rowsRoom = 0;
    qsizetype m_bytesRoom = 0;
    std::thread m_thread;
};
