#pragma once

#include "keyset.h"
#include "keysetscan.h"
#include "nameorder.h"
#include "rowwriter.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class NameOrder;
class SqliteConnection;
class SqliteStatement;

// Why the current row is about to be left or saved.
enum class LeavingAction : int {
    MoveFirst = 1,
    MovePrevious = 2,
    MoveNext = 3,
    MoveLast = 4,
    AddNew = 5,
    Update = 6,
    Delete = 7,
    Find = 8,
    Close = 10,
};

// What a record set tells the navigator that owns it; clones tell nobody.
class RecordsetListener
{
public:
    virtual ~RecordsetListener() = default;
    // Before the row is left or a pending row saved; false cancels the operation.
    virtual bool recordLeaving(LeavingAction action) = 0;
    // After another row became current, none did, or a pending row was dropped.
    virtual void recordMoved() = 0;
    // After AddNew made a blank row pending.
    virtual void newRowStarted() = 0;
    // After the record numbers were read again because another program changed the rows; a move follows.
    virtual void recordsReread() = 0;
    // After the row with this record number was written to the file, or deleted from it.
    virtual void rowWritten(qint64 id) = 0;
};

// A keyset cursor over a query: the record numbers (column ID) in the query's order, each row read when it
// becomes current. Clones share the keyset and keep their own position.
class Recordset
{
    Q_DECLARE_TR_FUNCTIONS(Recordset)

public:
    using EditMode = RowWriter::EditMode;
    using enum RowWriter::EditMode;

    // Runs the query reduced to its record numbers; throws StoreError when it cannot run. The prefetched
    // columns are read in the same pass, for the first clone that scans them. With a name order, the rows
    // follow it by the first two prefetched columns (last and first name) instead of the query's order.
    // With a follower maker, a follower is given the prefetched rows as they are read (see takeFollower).
    static std::unique_ptr<Recordset> open(SqliteConnection &connection, const QString &query,
                                           const QStringList &prefetch = {}, qsizetype expectedRows = 0,
                                           std::shared_ptr<const NameOrder> nameOrder = {},
                                           KeysetScan::FollowerMaker makeFollower = {});
    ~Recordset();

    // A cursor at the first row. Given columns, it reads only those, streaming them while it steps forward.
    std::unique_ptr<Recordset> Clone(const QStringList &columns = {}) const;
    void setListener(RecordsetListener *listener) { m_listener = listener; }

    qsizetype recordCount() const { return m_keyset->size(); }
    bool Eof() const { return m_position >= m_keyset->size(); }
    bool Bof() const { return m_keyset->size() == 0 || m_position < 0; }
    bool hasCurrentRow() const { return !m_currentDeleted && m_position >= 0 && m_position < m_keyset->size(); }
    // The current row's position in the order, -1 when no row is current.
    qsizetype absolutePosition() const { return hasCurrentRow() ? m_position : -1; }
    // The current row's record number, read from the keyset without loading the row.
    qint64 currentId() const { return requireCurrentRow(), m_keyset->at(m_position); }

    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    // Makes the first row in the query's order that meets the condition current; false when none does.
    bool FindFirst(const QString &condition, const QVariantList &values = {});

    const QStringList &columns() const { return m_columns; }
    int columnIndex(const QString &column) const;
    QVariant value(const QString &column) const;
    // By position in columns(), for loops that look the index up once.
    const QVariant &value(int columnIndex) const;
    // The current row's value as UTF-8 text, null for a null value; valid until the cursor moves.
    // Scans read names this way without making a string of every column.
    QByteArrayView utf8(int columnIndex) const;
    // For a clone at its first row: gives visit the record number and two columns' UTF-8 texts (null for a
    // null value) of every row in order, as they were read with the keyset, which lets them go on the way, and
    // ends past the last row. False, with nothing visited, when those columns were not read with the keyset.
    bool takePrefetched(int firstColumn, int secondColumn,
                        const std::function<void(qint64 id, QByteArrayView first, QByteArrayView second)> &visit);
    // For a clone at its first row: gives visit the follower that saw every prefetched row as the keyset was read,
    // with the keyset (record numbers, and the prefetched row of each position), then lets the prefetched rows go
    // and ends past the last row. False when there is no such follower, the keyset changed since, or visit
    // returned false to say it cannot use this follower; nothing changes then.
    bool takeFollower(const std::function<bool(RowFollower &follower, const Keyset &keyset)> &visit);
    // Changes whenever another row becomes current or the current row's values change, so that whoever shows
    // the row can tell that what it shows is still the current row as it is.
    quint64 rowGeneration() const { return m_rowGeneration; }

    EditMode editMode() const { return m_writer->editMode(); }
    void AddNew();
    void Edit();
    void setValue(const QString &column, const QVariant &value);
    // By position in columns(); needs AddNew or Edit first.
    void setValue(int columnIndex, const QVariant &value);
    // Saves the pending row after the navigator agreed to it; false when it did not, and nothing was saved.
    bool Update();
    // Saves the pending row without asking anybody.
    void commit();
    void CancelUpdate();
    void Delete();
    bool Updatable() const;
    // Whether another connection wrote the file since the keyset was read.
    bool changedElsewhere() const { return m_scan.changedElsewhere(); }
    // Counts the times the keyset was read again, as a find that misses does when another connection wrote the
    // file since it was read.
    quint64 rereadCount() const { return m_rereadCount; }
    // Whether a saved row can be moved to its position in the keyset instead of reading the keyset again: the
    // order is that of an index SQLite walks, ties by record number, and nobody else wrote the file meanwhile.
    bool canReorderRows() const { return !m_orderBy.isEmpty() && !changedElsewhere(); }
    // Whether row a comes before row b in the query's order, as the file holds them now; needs canReorderRows().
    bool comesBefore(qint64 a, qint64 b) const;
    // Whether a person with names a (UTF-8, null for none) comes before one with names b in the records' order,
    // compared in memory: by the name order the records were read in, else as SQLite's NOCASE orders them.
    bool namesComeBefore(const NameOrder::Names &a, const NameOrder::Names &b) const;
    // Moves the current row to where the query's order puts it now and keeps it current; needs canReorderRows().
    void reorderCurrentRow();
    // Reads the keyset again, keeping the current row or the nearest one that lives, and says the row moved.
    void Reread();
    // Why rows cannot be changed, empty when they can.
    QString whyNotUpdatable() const;

private:
    // Without numbering the table's is looked up, for a record set of every column.
    Recordset(const KeysetScan &scan, std::shared_ptr<Keyset> keyset, const QStringList &projection,
              std::optional<RecordNumbering> numbering = std::nullopt);

    // Reads the keyset again and makes current the row nearest to the given position that still lives.
    void rereadFrom(qsizetype from, bool forward);
    void moveTo(qsizetype position, LeavingAction action);
    // The first position in the keyset of the record numbers the statement finds, -1 when it finds none there.
    qsizetype firstPositionFound(SqliteStatement &statement, const QVariantList &values) const;
    bool leave(LeavingAction action);
    void loadCurrentRow();
    bool readStreamedRow(qint64 id);
    bool readPrefetchedRow();
    void takeRow(const SqliteStatement &statement) const;
    void requireCurrentRow() const;
    void commitNewRow();
    void commitEdit();
    void notifyMoved();
    void notifyWritten(qint64 id);

    KeysetScan m_scan;
    SqliteConnection &m_connection;
    std::shared_ptr<Keyset> m_keyset;
    QStringList m_projection;
    QStringList m_columns;
    QHash<QString, int> m_columnByName;
    int m_idColumn = -1;
    std::unique_ptr<RowWriter> m_writer;

    std::unique_ptr<SqliteStatement> m_rowStatement;
    std::unique_ptr<SqliteStatement> m_stream;
    qsizetype m_streamPosition = -1;
    std::map<QString, std::unique_ptr<SqliteStatement>> m_findStatements;
    QString m_orderBy;
    mutable std::unique_ptr<SqliteStatement> m_orderStatement;
    mutable std::unique_ptr<SqliteStatement> m_namesStatement;

    qsizetype m_position = 0;
    bool m_currentDeleted = false;
    // A row from the stream is read out of the statement only when a value is asked for.
    bool m_rowInStream = false;
    // For a clone whose columns were all read with the keyset: each column's slot there, -1 for the ID.
    std::vector<int> m_prefetchSlots;
    bool m_rowInPrefetch = false;
    mutable QVector<QVariant> m_values;
    mutable QList<QByteArray> m_utf8;
    quint64 m_rowGeneration = 0;
    quint64 m_rereadCount = 0;

    RecordsetListener *m_listener = nullptr;
};
