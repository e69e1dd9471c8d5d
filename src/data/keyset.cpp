/*
 * Keeps record numbers in query order and finds a number's position by binary search in a sorted
 * copy, which positionOf builds when it is out of date.
 */
#include "keyset.h"

#include <algorithm>

Keyset::Keyset(std::vector<qint64> ids)
    : m_ids(std::move(ids))
{
}

void Keyset::append(qint64 id)
{
    m_ids.push_back(id);
    if (m_positionsValid) {
        const std::pair<qint64, qsizetype> entry(id, size() - 1);
        m_positions.insert(std::lower_bound(m_positions.begin(), m_positions.end(), entry), entry);
    }
}

void Keyset::removeAt(qsizetype position)
{
    m_ids.erase(m_ids.begin() + position);
    // Every position after the removed one drops by one, so the sorted pairs are rebuilt at the
    // next look-up.
    m_positionsValid = false;
}

qsizetype Keyset::positionOf(qint64 id) const
{
    if (!m_positionsValid) {
        m_positions.clear();
        m_positions.reserve(m_ids.size());
        for (size_t i = 0; i < m_ids.size(); ++i)
            m_positions.emplace_back(m_ids[i], qsizetype(i));
        std::sort(m_positions.begin(), m_positions.end());
        m_positionsValid = true;
    }
    // Stored positions start at 0, so the -1 sorts before them and the search lands on the lowest
    // position of this id.
    const auto found = std::lower_bound(m_positions.begin(), m_positions.end(), std::pair<qint64, qsizetype>(id, -1));
    if (found == m_positions.end() || found->first != id)
        return -1;
    return found->second;
}
