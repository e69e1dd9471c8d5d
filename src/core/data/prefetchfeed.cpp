/*
 * Runs a queue between two threads: the reading thread adds blocks, and the thread started by the
 * constructor decodes their rows and passes them to the follower, numbered on across blocks. The
 * mutex guards the queue and the flags. An exception from the follower on either thread sets
 * m_failed, which ends the loop and makes finish return false.
 */
#include "prefetchfeed.h"

#include "prefetchedcolumns.h"

#include <QVarLengthArray>

// m_thread is declared last, so the mutex, queue and flags exist before run uses them.
PrefetchFeed::PrefetchFeed(RowFollower &follower, int columns)
    : m_follower(follower)
    , m_columns(columns)
    , m_thread([this] { run(); })
{
}

PrefetchFeed::~PrefetchFeed()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void PrefetchFeed::blockWritten(const char *rows, size_t bytes, qsizetype count)
{
    m_rowsGiven += count;
    m_bytesGiven += qsizetype(bytes);
    std::unique_ptr<RowFollower::Room> room;
    // If blocks of 100 rows arrive and the bytes fit, the first makes room for 200, the second
    // fits, and the third makes room for 600.
    if (m_rowsGiven > m_rowsRoom || m_bytesGiven > m_bytesRoom) {
        // Twice what is known, so that the room grows a few times in all and each time copies what is there.
        m_rowsRoom = 2 * m_rowsGiven;
        m_bytesRoom = 2 * m_bytesGiven;
        room = roomFor(m_rowsRoom, m_bytesRoom);
    }
    {
        const std::lock_guard lock(m_mutex);
        m_blocks.push_back(Block{rows, bytes, std::move(room)});
    }
    m_changed.notify_all();
}

std::unique_ptr<RowFollower::Room> PrefetchFeed::roomFor(qsizetype rows, qsizetype bytes)
{
    try {
        return m_follower.makeRoom(rows, bytes);
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        m_failed = true;
        return nullptr;
    }
}

bool PrefetchFeed::finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_changed.notify_all();
    m_thread.join();
    // Needs no lock: the join has ended the other thread that writes the flag.
    return !m_failed;
}

void PrefetchFeed::run()
{
    QVarLengthArray<QByteArrayView, 4> texts(m_columns);
    qsizetype row = 0;
    for (;;) {
        Block block;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopped || m_failed || m_ended || !m_blocks.empty(); });
            // After m_ended the blocks still queued are followed first; a stop or a failure leaves
            // them.
            if (m_stopped || m_failed || m_blocks.empty())
                return;
            block = std::move(m_blocks.front());
            m_blocks.pop_front();
        }
        try {
            if (block.room)
                m_follower.takeRoom(std::move(block.room));
            for (const char *in = block.rows, *end = block.rows + block.bytes; in < end; ++row) {
                in = PrefetchedColumns::readRow(in, m_columns, texts.data());
                m_follower.follow(row, texts.data());
            }
        } catch (...) {
            // Whatever the follower could not take (no memory, a text past its limits), the rows are still
            // there to be taken the ordinary way.
            const std::lock_guard lock(m_mutex);
            m_failed = true;
            return;
        }
    }
}
