#pragma once

#include <QtGlobal>

#include <utility>
#include <vector>

// The ordered record numbers of a query, shared by a record set and its clones.
class Keyset
{
public:
    explicit Keyset(std::vector<qint64> ids);

    qsizetype size() const { return qsizetype(m_ids.size()); }
    qint64 at(qsizetype position) const { return m_ids[size_t(position)]; }

    void append(qint64 id);
    void removeAt(qsizetype position);

    // The position of a record number, or -1 when the keyset does not hold it.
    qsizetype positionOf(qint64 id) const;

private:
    std::vector<qint64> m_ids;
    // Record numbers sorted with their positions, built on the first look-up after a change.
    mutable std::vector<std::pair<qint64, qsizetype>> m_positions;
    mutable bool m_positionsValid = false;
};
