#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

class RowFollower;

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
    void run();
    // Grows the follower's room, once it is idle, when the rows given it so far would not fit.
    void makeRoom();

    RowFollower &m_follower;
    const int m_columns;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<const char *, size_t>> m_blocks;
    // Whether the follower is at work on a block it took.
    bool m_busy = false;
    bool m_ended = false;
    bool m_stopped = false;
    bool m_failed = false;
    qsizetype m_rowsGiven = 0;
    qsizetype m_bytesGiven = 0;
    qsizetype m_rowsRoom = 0;
    qsizetype m_bytesRoom = 0;
    std::thread m_thread;
};
