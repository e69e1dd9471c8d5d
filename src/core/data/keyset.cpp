#include "keyset.h"

#include <QScopeGuard>
#include <QVarLengthArray>

#include <algorithm>

Keyset::Keyset(CompactNumbers ids, std::unique_ptr<PrefetchedColumns> prefetched, std::vector<std::uint32_t> prefetchedRows,
               std::unique_ptr<RowFollower> follower)
    : m_ids(std::move(ids))
    , m_prefetched(std::move(prefetched))
    , m_prefetchedRows(std::move(prefetchedRows))
    , m_follower(std::move(follower))
{
}

Keyset::~Keyset() = default;

QByteArrayView Keyset::prefetchedText(qsizetype position, int slot) const
{
    return m_prefetched->text(prefetchedRowOf(position), slot);
}

void Keyset::releasePrefetched()
{
    m_follower.reset();
    m_prefetched.reset();
    // Assigning {} would keep the capacity; the places of every row go back to the system with the names.
    std::vector<std::uint32_t>().swap(m_prefetchedRows);
}

void Keyset::takePrefetched(const std::function<void(qsizetype position, const QByteArrayView *texts)> &visit)
{
    // Whatever stops the walk, the texts it gave back in part are not read again.
    const auto release = qScopeGuard([this] { releasePrefetched(); });
    QVarLengthArray<QByteArrayView, 4> texts(m_prefetched->columns().size());
    for (qsizetype position = 0; position < size(); ++position) {
        m_prefetched->take(prefetchedRowOf(position), texts.data());
        visit(position, texts.data());
    }
}

void Keyset::append(qint64 id)
{
    m_ids.push_back(id);
    releasePrefetched();
    // A new number above the others (as SQLite gives them) extends the table of positions instead of a rebuild.
    const bool dense = m_positionsValid && !m_positionById.empty() && id >= m_lowestId;
    if (dense && quint64(id) - quint64(m_lowestId) < 4 * quint64(m_ids.size()) + 1024) {
        const auto slot = size_t(quint64(id) - quint64(m_lowestId));
        if (slot >= m_positionById.size())
            m_positionById.resize(slot + 1, -1);
        if (m_positionById[slot] < 0)
            m_positionById.set(slot, size() - 1);
        return;
    }
    m_positionsValid = false;
}

void Keyset::move(qsizetype from, qsizetype to)
{
    if (from == to)
        return;
    m_ids.move(size_t(from), size_t(to));
    releasePrefetched();
    if (!m_positionsValid)
        return;
    // Only the positions between the two places changed.
    for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i) {
        const qint64 id = m_ids[size_t(i)];
        if (!m_positionById.empty()) {
            m_positionById.set(size_t(id - m_lowestId), i);
            continue;
        }
        const auto found = std::lower_bound(m_positions.begin(), m_positions.end(), std::pair<qint64, qsizetype>(id, -1));
        found->second = i;
    }
}

void Keyset::removeAt(qsizetype position)
{
    m_ids.erase(size_t(position));
    releasePrefetched();
    m_positionsValid = false;
}

qsizetype Keyset::positionOf(qint64 id) const
{
    if (!m_positionsValid)
        indexPositions();
    if (!m_positionById.empty() || m_positions.empty()) {
        const qint64 slot = id - m_lowestId;
        if (slot < 0 || slot >= qint64(m_positionById.size()))
            return -1;
        return m_positionById[size_t(slot)];
    }
    const auto found = std::lower_bound(m_positions.begin(), m_positions.end(), std::pair<qint64, qsizetype>(id, -1));
    if (found == m_positions.end() || found->first != id)
        return -1;
    return found->second;
}

void Keyset::indexPositions() const
{
    m_positionById.clear();
    m_positions.clear();
    m_positionsValid = true;
    if (m_ids.empty())
        return;
    qint64 lowest = m_ids[0];
    qint64 highest = m_ids[0];
    for (size_t i = 1; i < m_ids.size(); ++i) {
        lowest = std::min(lowest, m_ids[i]);
        highest = std::max(highest, m_ids[i]);
    }
    m_lowestId = lowest;
    // A table of positions by number costs no sort; it is used while it is no more than a few times the keyset.
    // The difference is taken unsigned, where it cannot overflow; only the full 64-bit range wraps the +1 to 0.
    const quint64 difference = quint64(highest) - quint64(lowest);
    if (difference < 4 * quint64(m_ids.size()) + 1024) {
        const quint64 span = difference + 1;
        m_positionById.assign(size_t(span), -1);
        // Backwards, so that a number held twice (a foreign table may) maps to its first place.
        for (size_t i = m_ids.size(); i-- > 0;)
            m_positionById.set(size_t(m_ids[i] - m_lowestId), qint64(i));
        return;
    }
    m_positions.reserve(m_ids.size());
    for (size_t i = 0; i < m_ids.size(); ++i)
        m_positions.emplace_back(m_ids[i], qsizetype(i));
    std::sort(m_positions.begin(), m_positions.end());
}
