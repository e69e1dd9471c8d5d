#include "recordset.h"

#include "contacttable.h"
#include "nameorder.h"
#include "recordnumbering.h"
#include "sqliteconnection.h"
#include "sqlitestatement.h"
#include "sqlnames.h"
#include "storeerror.h"
#include "transaction.h"

#include <QScopeGuard>
#include <QRegularExpression>

#include <optional>

using ContactTable::IdColumn;
using SqlNames::quotedIdentifier;
using SqlNames::selectList;

namespace {

const QString BoundIdCondition = QStringLiteral("ID = ?");

// The record number of a condition that reads "ID = 42" (any case, spaces, sign or leading zeros); none for
// any other condition, or a number beyond 64 bits, which SQLite compares as a real.
std::optional<qint64> recordNumberIn(const QString &condition)
{
    static const QRegularExpression form(QStringLiteral("^\\s*ID\\s*=\\s*([+-]?[0-9]+)\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(condition);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 id = match.capturedView(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

StoreError noCurrentRecord()
{
    return StoreError(StoreError::NoCurrentRecord, Recordset::tr("No current record."));
}

}

std::unique_ptr<Recordset> Recordset::open(SqliteConnection &connection, const QString &query,
                                           const QStringList &prefetch, qsizetype expectedRows,
                                           std::shared_ptr<const NameOrder> nameOrder,
                                           KeysetScan::FollowerMaker makeFollower)
{
    KeysetScan scan(connection, query, prefetch, std::move(nameOrder), std::move(makeFollower));
    std::shared_ptr<Keyset> keyset = scan.read(expectedRows);
    auto records = std::unique_ptr<Recordset>(new Recordset(scan, std::move(keyset), QStringList()));
    // Ties in the order are told apart by record number only where that is the rowid the index ends in.
    if (records->m_writer->numbering().rowid)
        records->m_orderBy = scan.order();
    return records;
}

bool Recordset::comesBefore(qint64 a, qint64 b) const
{
    if (const NameOrder *order = m_scan.nameOrder()) {
        if (!m_namesStatement)
            m_namesStatement = std::make_unique<SqliteStatement>(
                m_connection, QStringLiteral("SELECT %1 FROM (%2) WHERE %3 = ?")
                                  .arg(selectList(m_scan.prefetch().mid(0, 2)), m_scan.query(), quotedIdentifier(IdColumn)));
        struct Stored {
            std::optional<QByteArray> lastName, firstName;
        };
        const auto read = [this](qint64 id) {
            Stored stored;
            m_namesStatement->start({id});
            const auto copied = [](QByteArrayView text) {
                return text.isNull() ? std::nullopt : std::optional<QByteArray>(text.toByteArray());
            };
            if (m_namesStatement->step()) {
                stored.lastName = copied(m_namesStatement->utf8(0));
                stored.firstName = copied(m_namesStatement->utf8(1));
            }
            m_namesStatement->start();
            return stored;
        };
        const auto names = [](const Stored &stored, qint64 id) {
            const auto view = [](const std::optional<QByteArray> &text) { return text ? QByteArrayView(*text) : QByteArrayView(); };
            return NameOrder::Names{view(stored.lastName), view(stored.firstName), id};
        };
        const Stored first = read(a);
        const Stored second = read(b);
        return order->comesBefore(names(first, a), names(second, b));
    }
    if (!m_orderStatement)
        m_orderStatement = std::make_unique<SqliteStatement>(
            m_connection, QStringLiteral("SELECT %1 FROM (%2) WHERE %1 IN (?, ?) ORDER BY %3 LIMIT 1")
                              .arg(quotedIdentifier(IdColumn), m_scan.query(), m_orderBy));
    m_orderStatement->start({a, b});
    const bool before = m_orderStatement->step() && m_orderStatement->int64(0) == a && a != b;
    m_orderStatement->start();
    return before;
}

bool Recordset::namesComeBefore(const NameOrder::Names &a, const NameOrder::Names &b) const
{
    if (const NameOrder *order = m_scan.nameOrder())
        return order->comesBefore(a, b);
    // NOCASE compares the bytes with the ASCII letters folded to lower case; a null name comes first.
    const auto compare = [](QByteArrayView x, QByteArrayView y) {
        if (x.isNull() || y.isNull())
            return int(y.isNull()) - int(x.isNull());
        const auto folded = [](char byte) {
            const auto value = static_cast<unsigned char>(byte);
            return value >= 'A' && value <= 'Z' ? value + ('a' - 'A') : int(value);
        };
        const qsizetype common = std::min(x.size(), y.size());
        for (qsizetype i = 0; i < common; ++i)
            if (const int difference = folded(x[i]) - folded(y[i]); difference != 0)
                return difference;
        return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
    };
    if (const int byLast = compare(a.lastName, b.lastName); byLast != 0)
        return byLast < 0;
    if (const int byFirst = compare(a.firstName, b.firstName); byFirst != 0)
        return byFirst < 0;
    return a.id < b.id;
}

void Recordset::reorderCurrentRow()
{
    requireCurrentRow();
    const qint64 id = m_keyset->at(m_position);
    // The first position, among the other rows, whose row does not come before this one.
    const auto other = [this](qsizetype position) { return m_keyset->at(position < m_position ? position : position + 1); };
    qsizetype low = 0;
    qsizetype high = m_keyset->size() - 1;
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (comesBefore(other(middle), id))
            low = middle + 1;
        else
            high = middle;
    }
    m_keyset->move(m_position, low);
    m_position = low;
    m_stream.reset();
}

void Recordset::Reread()
{
    rereadFrom(m_position, true);
    notifyMoved();
}

void Recordset::rereadFrom(qsizetype from, bool forward)
{
    const auto lives = [this](qint64 id) {
        m_rowStatement->start({id});
        const bool there = m_rowStatement->step();
        m_rowStatement->start();
        return there;
    };
    KeysetScan::Reread reread = m_scan.reread(*m_keyset, from, forward, lives);
    m_keyset = std::move(reread.keyset);
    ++m_rereadCount;
    m_position = reread.position;
    m_currentDeleted = false;
    m_stream.reset();
    if (m_listener)
        m_listener->recordsReread();
    loadCurrentRow();
}

Recordset::Recordset(const KeysetScan &scan, std::shared_ptr<Keyset> keyset, const QStringList &projection,
                     std::optional<RecordNumbering> numbering)
    : m_scan(scan)
    , m_connection(scan.connection())
    , m_keyset(std::move(keyset))
    , m_projection(projection)
{
    QStringList wanted = projection;
    if (!wanted.isEmpty() && !wanted.contains(IdColumn, Qt::CaseInsensitive))
        wanted.prepend(IdColumn);
    m_projection = wanted;

    const auto rowStatement = [this](const QStringList &columns) {
        return std::make_unique<SqliteStatement>(
            m_connection, QStringLiteral("SELECT %1 FROM (%2) WHERE %3 = ?")
                              .arg(selectList(columns), m_scan.query(), quotedIdentifier(IdColumn)));
    };
    m_rowStatement = rowStatement(wanted);
    // Named rather than "*": when another program rebuilds the table, SQLite prepares the statement again and
    // each column is still found by its name, or the read fails when one is gone.
    if (wanted.isEmpty()) {
        QStringList named;
        for (int i = 0; i < m_rowStatement->columnCount(); ++i)
            named << m_rowStatement->columnName(i);
        m_rowStatement = rowStatement(named);
    }

    QStringList tables;
    for (int i = 0; i < m_rowStatement->columnCount(); ++i) {
        const QString name = m_rowStatement->columnName(i);
        m_columns << name;
        m_columnByName.insert(name.toCaseFolded(), i);
        const QString table = m_rowStatement->columnTableName(i);
        if (!tables.contains(table))
            tables << table;
    }
    m_idColumn = columnIndex(IdColumn);
    if (const PrefetchedColumns *prefetched = m_keyset->prefetched(); prefetched && !projection.isEmpty()) {
        for (const QString &column : std::as_const(m_columns))
            m_prefetchSlots.push_back(column.compare(IdColumn, Qt::CaseInsensitive) == 0 ? -1 : prefetched->slotOf(column));
        if (std::count(m_prefetchSlots.begin(), m_prefetchSlots.end(), -1) != 1)
            m_prefetchSlots.clear();
    }
    // Rows can be written back only when every column comes straight from one table.
    const QString table = tables.size() == 1 ? tables.first() : QString();
    if (!numbering && !table.isEmpty() && projection.isEmpty())
        numbering = RecordNumbering::of(m_connection, table);
    m_writer = std::make_unique<RowWriter>(m_connection, table, m_columns, numbering.value_or(RecordNumbering{}));

    loadCurrentRow();
}

Recordset::~Recordset() = default;

std::unique_ptr<Recordset> Recordset::Clone(const QStringList &columns) const
{
    // The table was looked at once, for the record set that the clone copies.
    return std::unique_ptr<Recordset>(new Recordset(m_scan, m_keyset, columns, m_writer->numbering()));
}

void Recordset::MoveFirst()
{
    moveTo(0, LeavingAction::MoveFirst);
}

void Recordset::MoveNext()
{
    if (Eof() && !m_currentDeleted)
        throw noCurrentRecord();
    // After a delete the row that followed the deleted one has taken its position.
    moveTo(m_currentDeleted ? m_position : m_position + 1, LeavingAction::MoveNext);
}

void Recordset::MovePrevious()
{
    if (Bof())
        throw noCurrentRecord();
    moveTo(m_position - 1, LeavingAction::MovePrevious);
}

void Recordset::MoveLast()
{
    moveTo(m_keyset->size() - 1, LeavingAction::MoveLast);
}

void Recordset::moveTo(qsizetype position, LeavingAction action)
{
    if (!leave(action))
        return;
    const qsizetype from = m_position;
    const bool fromDeleted = m_currentDeleted;
    m_position = std::clamp<qsizetype>(position, -1, m_keyset->size());
    m_currentDeleted = false;
    try {
        loadCurrentRow();
    } catch (const StoreError &error) {
        if (error.number() != StoreError::RecordDeleted) {
            // A move that could not read its row (another program holds the file) did not happen: the row
            // before stays current, read again as far as the file lets it be.
            m_position = from;
            m_currentDeleted = fromDeleted;
            m_stream.reset();
            try {
                loadCurrentRow();
            } catch (const StoreError &) {
                // Until the file lets go, the row before reads as no current row, which any change is refused on.
            }
            throw;
        }
        // Another program deleted the row the move landed on: the file is read again.
        rereadFrom(m_position, action != LeavingAction::MovePrevious && action != LeavingAction::MoveLast);
    }
    notifyMoved();
}

bool Recordset::leave(LeavingAction action)
{
    if (m_listener && !m_listener->recordLeaving(action))
        return false;
    // Whatever the listener did not save is dropped with the row it belonged to.
    m_writer->drop();
    return true;
}

bool Recordset::FindFirst(const QString &condition, const QVariantList &values)
{
    if (!leave(LeavingAction::Find))
        return false;
    // Every find by record number shares one statement with the number bound, instead of one each.
    const std::optional<qint64> id = values.isEmpty() ? recordNumberIn(condition) : std::nullopt;
    const QString &text = id ? BoundIdCondition : condition;
    const QVariantList &bound = id ? QVariantList{*id} : values;
    auto &statement = m_findStatements[text];
    if (!statement)
        statement = std::make_unique<SqliteStatement>(
            m_connection, QStringLiteral("SELECT %1 FROM (%2) WHERE %3").arg(quotedIdentifier(IdColumn), m_scan.query(), text));
    // The look-up and the row it finds are read in one read transaction, under one lock of the file.
    std::optional<Transaction> reading;
    if (!m_connection.inTransaction())
        reading.emplace(m_connection);
    qsizetype first = firstPositionFound(*statement, bound);
    if (first < 0 && changedElsewhere()) {
        // What was looked for may be gone, or new, since the keyset was read: read it again, keeping the
        // current row when it lives, and look once more.
        rereadFrom(m_position, true);
        first = firstPositionFound(*statement, bound);
    }
    if (first >= 0) {
        // The current row found again is kept as read, unless another program may have written it since.
        const bool kept = first == m_position && hasCurrentRow() && !m_values.isEmpty() && !changedElsewhere();
        m_position = first;
        m_currentDeleted = false;
        if (!kept)
            loadCurrentRow();
    }
    if (reading)
        reading->commit();
    notifyMoved();
    return first >= 0;
}

qsizetype Recordset::firstPositionFound(SqliteStatement &statement, const QVariantList &values) const
{
    std::vector<qint64> found;
    statement.start(values);
    while (statement.step())
        found.push_back(statement.int64(0));
    statement.start();
    // The current row found alone (as after a save) needs no look-up, which a changed keyset would rebuild.
    if (found.size() == 1 && m_position >= 0 && m_position < m_keyset->size() && m_keyset->at(m_position) == found.front())
        return m_position;
    // Rows that tie in the order come back in no promised order, so take the match the keyset meets first.
    qsizetype first = -1;
    for (const qint64 id : found) {
        const qsizetype position = m_keyset->positionOf(id);
        if (position >= 0 && (first < 0 || position < first))
            first = position;
    }
    return first;
}

int Recordset::columnIndex(const QString &column) const
{
    return m_columnByName.value(column.toCaseFolded(), -1);
}

QVariant Recordset::value(const QString &column) const
{
    const int index = columnIndex(column);
    if (index < 0)
        throw StoreError(StoreError::ColumnNotFound, tr("The column %1 is not in the table.").arg(column));
    return value(index);
}

const QVariant &Recordset::value(int columnIndex) const
{
    requireCurrentRow();
    if (m_rowInStream && m_values.isEmpty())
        takeRow(*m_stream);
    if (m_rowInPrefetch && m_values.isEmpty()) {
        for (int column = 0; column < m_columns.size(); ++column) {
            const int slot = m_prefetchSlots[size_t(column)];
            const QByteArrayView text = slot < 0 ? QByteArrayView() : m_keyset->prefetchedText(m_position, slot);
            m_values.append(slot < 0 ? QVariant(m_keyset->at(m_position))
                                     : text.isNull() ? QVariant() : QVariant(QString::fromUtf8(text)));
        }
    }
    return m_values.at(columnIndex);
}

QByteArrayView Recordset::utf8(int columnIndex) const
{
    requireCurrentRow();
    if (m_rowInStream)
        return m_stream->utf8(columnIndex);
    if (m_rowInPrefetch && m_prefetchSlots[size_t(columnIndex)] >= 0)
        return m_keyset->prefetchedText(m_position, m_prefetchSlots[size_t(columnIndex)]);
    const QVariant &stored = value(columnIndex);
    if (stored.isNull())
        return {};
    if (m_utf8.isEmpty())
        m_utf8.resize(m_columns.size());
    m_utf8[columnIndex] = stored.toString().toUtf8();
    return m_utf8.at(columnIndex);
}

bool Recordset::takePrefetched(int firstColumn, int secondColumn,
                               const std::function<void(qint64 id, QByteArrayView first, QByteArrayView second)> &visit)
{
    const PrefetchedColumns *prefetched = m_keyset->prefetched();
    if (m_position != 0 || !m_rowInPrefetch || !prefetched || prefetched->rowCount() != m_keyset->size())
        return false;
    const int firstSlot = m_prefetchSlots.at(size_t(firstColumn));
    const int secondSlot = m_prefetchSlots.at(size_t(secondColumn));
    if (firstSlot < 0 || secondSlot < 0)
        return false;
    // However the walk ends, the texts are gone, and so is the row it started on.
    const auto pastTheEnd = qScopeGuard([this] {
        m_position = m_keyset->size();
        loadCurrentRow();
    });
    m_keyset->takePrefetched([&](qsizetype position, const QByteArrayView *texts) {
        visit(m_keyset->at(position), texts[firstSlot], texts[secondSlot]);
    });
    return true;
}

bool Recordset::takeFollower(const std::function<bool(RowFollower &follower, const Keyset &keyset)> &visit)
{
    RowFollower *follower = m_keyset->follower();
    if (m_position != 0 || !follower)
        return false;
    // Once visit has begun, however it ends, the rows are gone, and so is the row it started on.
    bool taken = true;
    const auto pastTheEnd = qScopeGuard([&] {
        if (!taken)
            return;
        m_keyset->releasePrefetched();
        m_position = m_keyset->size();
        loadCurrentRow();
    });
    taken = visit(*follower, *m_keyset);
    return taken;
}

void Recordset::AddNew()
{
    if (!leave(LeavingAction::AddNew))
        return;
    m_writer->startNew();
    if (m_listener)
        m_listener->newRowStarted();
}

void Recordset::Edit()
{
    requireCurrentRow();
    m_writer->startEdit();
}

void Recordset::setValue(const QString &column, const QVariant &value)
{
    m_writer->requireEditing();
    const int index = columnIndex(column);
    if (index < 0)
        throw StoreError(StoreError::ColumnNotFound, tr("The column %1 is not in the table.").arg(column));
    m_writer->setValue(index, value);
}

void Recordset::setValue(int columnIndex, const QVariant &value)
{
    m_writer->setValue(columnIndex, value);
}

bool Recordset::Update()
{
    m_writer->requireEditing();
    const bool newRow = editMode() == EditAdd;
    if (m_listener && !m_listener->recordLeaving(LeavingAction::Update))
        return false;
    commit();
    if (newRow)
        notifyMoved();
    return true;
}

void Recordset::commit()
{
    if (editMode() == EditNone)
        return;
    m_writer->requireUpdatable();
    if (editMode() == EditAdd)
        commitNewRow();
    else
        commitEdit();
}

void Recordset::commitNewRow()
{
    const qint64 newId = m_writer->saveNew();
    notifyWritten(newId);
    // The saved row stays last until the next refresh; the row shown before AddNew is current again.
    const bool wasAtEnd = Eof();
    m_keyset->append(newId);
    if (wasAtEnd)
        m_position = m_keyset->size();
    try {
        loadCurrentRow();
    } catch (const StoreError &error) {
        // The new row is saved: a person shown before whom another program deleted stays marked as gone, and
        // must not make the save look failed, where a second Update would save the person twice.
        if (error.number() != StoreError::RecordDeleted)
            throw;
    }
}

void Recordset::commitEdit()
{
    // The values the window showed, read out of the stream or the prefetched names first.
    value(0);
    if (m_writer->saveEdit(m_keyset->at(m_position), m_values, *m_rowStatement)) {
        if (!m_utf8.isEmpty())
            m_utf8.clear();
        ++m_rowGeneration;
        notifyWritten(m_keyset->at(m_position));
    }
}

void Recordset::CancelUpdate()
{
    m_writer->requireEditing();
    m_writer->drop();
}

void Recordset::Delete()
{
    requireCurrentRow();
    m_writer->requireUpdatable();
    if (!leave(LeavingAction::Delete))
        return;
    value(0);
    m_writer->remove(m_keyset->at(m_position), m_values, *m_rowStatement);
    notifyWritten(m_keyset->at(m_position));
    m_keyset->removeAt(m_position);
    m_currentDeleted = true;
    m_values.clear();
    ++m_rowGeneration;
}

bool Recordset::Updatable() const
{
    return m_writer->updatable();
}

QString Recordset::whyNotUpdatable() const
{
    return m_writer->whyNotUpdatable();
}

void Recordset::loadCurrentRow()
{
    ++m_rowGeneration;
    if (!m_values.isEmpty())
        m_values.clear();
    if (!m_utf8.isEmpty())
        m_utf8.clear();
    m_rowInStream = false;
    m_rowInPrefetch = false;
    if (!hasCurrentRow()) {
        // Past the end a stream has nothing more to give; resetting it lets other programs write again.
        m_stream.reset();
        // A scan that used the prefetched columns has no more need of them.
        if (!m_prefetchSlots.empty() && m_position >= m_keyset->size())
            m_keyset->releasePrefetched();
        return;
    }
    if (readPrefetchedRow())
        return;
    const qint64 id = m_keyset->at(m_position);
    if (readStreamedRow(id))
        return;
    m_rowStatement->start({id});
    if (!m_rowStatement->step()) {
        m_currentDeleted = true;
        throw StoreError(StoreError::RecordDeleted, tr("The record has been deleted."));
    }
    takeRow(*m_rowStatement);
    m_rowStatement->start();
}

bool Recordset::readPrefetchedRow()
{
    const PrefetchedColumns *prefetched = m_keyset->prefetched();
    m_rowInPrefetch = !m_prefetchSlots.empty() && prefetched && m_position < prefetched->rowCount();
    return m_rowInPrefetch;
}

bool Recordset::readStreamedRow(qint64 id)
{
    if (m_projection.isEmpty())
        return false;
    if (m_position == 0 && !m_stream) {
        m_stream = std::make_unique<SqliteStatement>(m_connection,
                                                     QStringLiteral("SELECT %1 FROM (%2)").arg(selectList(m_projection), m_scan.query()));
        m_stream->start();
        m_streamPosition = -1;
    }
    // The stream serves only a walk forward one row at a time over an unchanged table.
    if (!m_stream || m_streamPosition != m_position - 1 || !m_stream->step() || m_stream->int64(m_idColumn) != id) {
        m_stream.reset();
        return false;
    }
    m_streamPosition = m_position;
    m_rowInStream = true;
    return true;
}

void Recordset::takeRow(const SqliteStatement &statement) const
{
    m_values.resize(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        m_values[i] = statement.value(i);
}

void Recordset::requireCurrentRow() const
{
    if (!hasCurrentRow() || (m_values.isEmpty() && !m_rowInStream && !m_rowInPrefetch))
        throw noCurrentRecord();
}

void Recordset::notifyWritten(qint64 id)
{
    if (m_listener)
        m_listener->rowWritten(id);
}

void Recordset::notifyMoved()
{
    if (m_listener)
        m_listener->recordMoved();
}
