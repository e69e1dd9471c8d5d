#include "keysetscan.h"

#include "contacttable.h"
#include "freedmemory.h"
#include "namearrangement.h"
#include "nameorder.h"
#include "prefetchfeed.h"
#include "sqliteconnection.h"
#include "sqlitestatement.h"
#include "sqlnames.h"

#include <QRegularExpression>

#include <QVarLengthArray>

#include <algorithm>
#include <optional>

using SqlNames::quotedIdentifier;
using SqlNames::selectList;

KeysetScan::KeysetScan(SqliteConnection &connection, const QString &query, const QStringList &prefetch,
                       std::shared_ptr<const NameOrder> nameOrder, FollowerMaker makeFollower)
    : m_connection(connection)
    , m_query(query)
    , m_prefetch(prefetch)
    , m_nameOrder(m_prefetch.size() >= 2 ? std::move(nameOrder) : nullptr)
    , m_makeFollower(std::move(makeFollower))
{
}

std::shared_ptr<Keyset> KeysetScan::read(qsizetype expectedRows)
{
    m_dataVersion = m_connection.dataVersion();
    SqliteStatement keys(m_connection, sql());
    CompactNumbers ids;
    ids.reserve(size_t(expectedRows));
    auto prefetched = m_prefetch.isEmpty() ? nullptr : std::make_unique<PrefetchedColumns>(m_prefetch, expectedRows);
    // The file's order folds the case of A to Z only; the names' language puts the rest where they belong.
    std::optional<NameArrangement> arrangement;
    if (m_nameOrder)
        arrangement.emplace(*m_nameOrder);
    QVarLengthArray<QByteArrayView, 4> names(m_prefetch.size());
    // The follower works on a thread of its own, a block of rows behind the read; declared after the rows, so
    // that it stops before they go, whatever ends the read.
    std::unique_ptr<RowFollower> follower = prefetched && m_makeFollower ? m_makeFollower() : nullptr;
    std::optional<PrefetchFeed> feed;
    if (follower) {
        feed.emplace(*follower, int(m_prefetch.size()));
        prefetched->feed([&feed](const char *rows, size_t bytes, qsizetype count) { feed->blockWritten(rows, bytes, count); });
    }
    // A follower that failed leaves the rows to be taken the ordinary way.
    const auto followed = [&] {
        if (!feed)
            return std::unique_ptr<RowFollower>();
        prefetched->endFeed();
        if (!feed->finish())
            follower.reset();
        return std::move(follower);
    };
    keys.start();
    while (keys.step()) {
        // A row without a whole record number cannot be read again by it (1.5 or a text would read as another
        // person's number), so only a foreign table's browsing misses it. Asked here, not in the query, where
        // it cost the read of everyone a third more.
        const std::optional<qint64> number = keys.wholeNumber(0);
        if (!number)
            continue;
        const qint64 id = *number;
        ids.push_back(id);
        if (!prefetched)
            continue;
        prefetched->append(keys, 1, arrangement ? names.data() : nullptr);
        if (arrangement)
            arrangement->add({names[0], names[1], id});
    }
    std::optional<NameArrangement::Placement> placement;
    if (arrangement)
        // Meanwhile the follower takes the last rows.
        placement = arrangement->place([&](qsizetype row) {
            return NameOrder::Names{prefetched->text(row, 0), prefetched->text(row, 1), ids[size_t(row)]};
        });
    arrangement.reset();
    std::unique_ptr<RowFollower> built = followed();
    // What the follower made stands in for the rows, which go before anything is built on it, even the list of
    // the rows' order. Their pages go back first: left to the allocator, a large book's order would be mapped
    // afresh beside them.
    if (built) {
        prefetched.reset();
        FreedMemory::handBack();
    }
    std::vector<std::uint32_t> rows = placement ? placement->rows() : std::vector<std::uint32_t>();
    placement.reset();
    if (!rows.empty()) {
        CompactNumbers arranged;
        arranged.reserve(rows.size());
        for (const std::uint32_t row : rows)
            arranged.push_back(ids[row]);
        ids = std::move(arranged);
    }
    return std::make_shared<Keyset>(std::move(ids), std::move(prefetched), std::move(rows), std::move(built));
}

KeysetScan::Reread KeysetScan::reread(const Keyset &old, qsizetype from, bool forward,
                                      const std::function<bool(qint64)> &lives)
{
    // The nearest row from the one that is gone, in the direction of the move and then the other way, that the
    // file still holds; the old order is the name order as it was, so this is the nearest living person.
    qint64 nearest = 0;
    bool found = false;
    const qsizetype start = std::min(std::max<qsizetype>(from, 0), old.size() - 1);
    for (const bool ahead : {forward, !forward}) {
        for (qsizetype i = start; !found && i >= 0 && i < old.size(); i += ahead ? 1 : -1) {
            if (lives(old.at(i))) {
                nearest = old.at(i);
                found = true;
            }
        }
    }
    Reread reread{read(old.size())};
    const qsizetype position = found ? reread.keyset->positionOf(nearest) : -1;
    // With none of the old rows left, the row now at the same place in the order is the nearest.
    reread.position = position >= 0 ? position
                                    : std::min(std::max<qsizetype>(from, 0), std::max<qsizetype>(reread.keyset->size() - 1, 0));
    return reread;
}

bool KeysetScan::changedElsewhere() const
{
    return m_connection.dataVersion() != m_dataVersion;
}

QString KeysetScan::sql() const
{
    // The query's own ORDER BY serves the keyset; SQLite flattens the wrapping select onto the table's name index.
    return QStringLiteral("SELECT %1 FROM (%2)").arg(selectList(QStringList{ContactTable::IdColumn} + m_prefetch), m_query);
}

QString KeysetScan::order() const
{
    SqliteStatement plan(m_connection, QStringLiteral("EXPLAIN QUERY PLAN ") + sql());
    plan.start();
    static const QRegularExpression indexScan(QStringLiteral("^SCAN \\S+ USING (?:COVERING )?INDEX (\\S+)$"));
    QString index;
    int steps = 0;
    while (plan.step()) {
        const QRegularExpressionMatch match = indexScan.match(plan.value(3).toString());
        if (match.hasMatch())
            index = match.captured(1);
        ++steps;
    }
    // One walk along one index and no sort after it: the rows come in the index's order, which ends in the rowid.
    if (steps != 1 || index.isEmpty())
        return {};
    SqliteStatement keys(m_connection, QStringLiteral("SELECT name, coll, \"desc\" FROM pragma_index_xinfo(?) "
                                                      "WHERE key = 1 ORDER BY seqno"));
    keys.start({index});
    QStringList terms;
    while (keys.step()) {
        if (keys.value(0).isNull())
            return {};
        terms << quotedIdentifier(keys.value(0).toString()) + QStringLiteral(" COLLATE ")
                + quotedIdentifier(keys.value(1).toString()) + (keys.int64(2) ? QStringLiteral(" DESC") : QString());
    }
    if (terms.isEmpty())
        return {};
    return terms.join(QStringLiteral(", ")) + QStringLiteral(", ") + quotedIdentifier(ContactTable::IdColumn);
}
