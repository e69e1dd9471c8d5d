#pragma once

#include "keyset.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class NameOrder;
class SqliteConnection;

// The ordered pass over a query that gives a record set its keyset: the record numbers in the query's order,
// with the columns the first scan shows read in the same pass. Knows when another program wrote since.
class KeysetScan
{
public:
    // A keyset read again, and the position in it of the row to make current.
    struct Reread {
        std::shared_ptr<Keyset> keyset;
        qsizetype position = 0;
    };

    // Makes what each read builds from the prefetched rows while it reads them (see RowFollower).
    using FollowerMaker = std::function<std::unique_ptr<RowFollower>()>;

    // With a name order, the rows are put into it by the first two prefetched columns, last and first name.
    // With a follower maker, each read's prefetched rows are also given to a new follower as they are read.
    KeysetScan(SqliteConnection &connection, const QString &query, const QStringList &prefetch,
               std::shared_ptr<const NameOrder> nameOrder = {}, FollowerMaker makeFollower = {});

    SqliteConnection &connection() const { return m_connection; }
    const QString &query() const { return m_query; }
    const QStringList &prefetch() const { return m_prefetch; }
    const NameOrder *nameOrder() const { return m_nameOrder.get(); }

    // Runs the query reduced to its record numbers and the prefetched columns; throws StoreError when it
    // cannot run. expectedRows sizes the keyset up front.
    std::shared_ptr<Keyset> read(qsizetype expectedRows);
    // Reads the keyset again and finds in it the row nearest to from in the old one that lives, looking in
    // the direction of travel first; with none of the old rows left, the row now at the same place.
    Reread reread(const Keyset &old, qsizetype from, bool forward, const std::function<bool(qint64)> &lives);
    // Whether another connection wrote the file since the keyset was read.
    bool changedElsewhere() const;
    // The ORDER BY terms of the index the keyset is read along, with the record number last; empty when
    // SQLite sorts the rows itself, so that the order of ties is not known.
    QString order() const;

private:
    QString sql() const;

    SqliteConnection &m_connection;
    QString m_query;
    QStringList m_prefetch;
    std::shared_ptr<const NameOrder> m_nameOrder;
    FollowerMaker m_makeFollower;
    qint64 m_dataVersion = 0;
};
