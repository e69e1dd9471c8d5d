#include "prefetchfeed.h"

#include "prefetchedcolumns.h"
#include "rowfollower.h"

#include <QVarLengthArray>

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
    makeRoom();
    {
        const std::lock_guard lock(m_mutex);
        m_blocks.emplace_back(rows, bytes);
    }
    m_changed.notify_all();
}

void PrefetchFeed::makeRoom()
{
    if (m_rowsGiven <= m_rowsRoom && m_bytesGiven <= m_bytesRoom)
        return;
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_failed || (!m_busy && m_blocks.empty()); });
    if (m_failed)
        return;
    // Twice what is known, so that the room grows a few times in all and each time copies what is there.
    m_rowsRoom = 2 * m_rowsGiven;
    m_bytesRoom = 2 * m_bytesGiven;
    try {
        m_follower.reserve(m_rowsRoom, m_bytesRoom);
    } catch (...) {
        m_failed = true;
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
    return !m_failed;
}

void PrefetchFeed::run()
{
    QVarLengthArray<QByteArrayView, 4> texts(m_columns);
    qsizetype row = 0;
    for (;;) {
        std::pair<const char *, size_t> block;
        {
            std::unique_lock lock(m_mutex);
            m_busy = false;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_stopped || m_failed || m_ended || !m_blocks.empty(); });
            if (m_stopped || m_failed || m_blocks.empty())
                return;
            block = m_blocks.front();
            m_blocks.pop_front();
            m_busy = true;
        }
        try {
            for (const char *in = block.first, *end = block.first + block.second; in < end; ++row) {
                in = PrefetchedColumns::readRow(in, m_columns, texts.data());
                m_follower.follow(row, texts.data());
            }
        } catch (...) {
            // Whatever the follower could not take (no memory, a text past its limits), the rows are still
            // there to be taken the ordinary way.
            const std::lock_guard lock(m_mutex);
            m_failed = true;
            m_busy = false;
            m_changed.notify_all();
            return;
        }
    }
}
