#include "recordset.h"

#include "contacttable.h"
#include "nameorder.h"
#include "sqliteconnection.h"
#include "sqlitestatement.h"
#include "sqlnames.h"
#include "storeerror.h"
#include "transaction.h"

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

StoreError personChangedElsewhere()
{
    return StoreError(StoreError::ChangedElsewhere,
                      Recordset::tr("This person was changed by another program. Your changes are still here; copy "
                                    "what you need, then pick the person again."));
}

// Values read from the same column compare by type as well, so that 1 and '1' are told apart as SQLite does.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.typeId() == b.typeId() && a == b;
}

struct RecordNumbering {
    bool uniqueKey = false;
    // SQLite numbers new rows itself only when ID is the table's rowid.
    bool rowid = false;
};

RecordNumbering recordNumberingOf(SqliteConnection &connection, const QString &table)
{
    RecordNumbering numbering;
    SqliteStatement key(connection, QStringLiteral("SELECT count(*), sum(pk = 1 AND name = 'ID' COLLATE NOCASE "
                                                   "AND upper(type) = 'INTEGER') FROM pragma_table_info(?) WHERE pk > 0"));
    key.start({table});
    if (key.step() && key.int64(0) == 1 && key.int64(1) == 1) {
        SqliteStatement withRowid(connection, QStringLiteral("SELECT count(*) FROM pragma_table_list(?) WHERE wr = 0"));
        withRowid.start({table});
        numbering.rowid = withRowid.step() && withRowid.int64(0) > 0;
    }
    if (numbering.rowid) {
        numbering.uniqueKey = true;
        return numbering;
    }
    // A unique index on ID alone, over a column that holds no null, keys the rows as well.
    SqliteStatement unique(connection, QStringLiteral(
        "SELECT count(*) FROM pragma_index_list(?1) AS list WHERE list.\"unique\" = 1 AND list.partial = 0 "
        "AND (SELECT count(*) FROM pragma_index_info(list.name)) = 1 "
        "AND (SELECT name FROM pragma_index_info(list.name)) = 'ID' COLLATE NOCASE"));
    unique.start({table});
    if (!unique.step() || unique.int64(0) == 0)
        return numbering;
    SqliteStatement nulls(connection, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IS NULL")
                                          .arg(quotedIdentifier(table), quotedIdentifier(IdColumn)));
    nulls.start();
    numbering.uniqueKey = nulls.step() && nulls.int64(0) == 0;
    return numbering;
}

}

std::unique_ptr<Recordset> Recordset::open(SqliteConnection &connection, const QString &query,
                                           const QStringList &prefetch, qsizetype expectedRows,
                                           std::shared_ptr<const NameOrder> nameOrder)
{
    KeysetScan scan(connection, query, prefetch, std::move(nameOrder));
    std::shared_ptr<Keyset> keyset = scan.read(expectedRows);
    auto records = std::unique_ptr<Recordset>(new Recordset(scan, std::move(keyset), QStringList()));
    // Ties in the order are told apart by record number only where that is the rowid the index ends in.
    if (records->m_idIsRowid)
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

void Recordset::placeCurrentRow()
{
    requireCurrentRow();
    const qint64 id = m_keyset->at(m_position);
    // The first place, among the other rows, whose row does not come before this one.
    const auto other = [this](qsizetype place) { return m_keyset->at(place < m_position ? place : place + 1); };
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

void Recordset::Requery()
{
    rereadKeyset(m_position, true);
    notifyMoved();
}

void Recordset::rereadKeyset(qsizetype from, bool forward)
{
    const auto lives = [this](qint64 id) {
        m_rowStatement->start({id});
        const bool there = m_rowStatement->step();
        m_rowStatement->start();
        return there;
    };
    KeysetScan::Reread reread = m_scan.reread(*m_keyset, from, forward, lives);
    m_keyset = std::move(reread.keyset);
    m_position = reread.position;
    m_currentDeleted = false;
    m_stream.reset();
    if (m_listener)
        m_listener->keysetReread();
    loadCurrentRow();
}

Recordset::Recordset(const KeysetScan &scan, std::shared_ptr<Keyset> keyset, const QStringList &projection)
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
    if (tables.size() == 1 && !tables.first().isEmpty())
        m_table = tables.first();
    if (!m_table.isEmpty() && projection.isEmpty()) {
        const RecordNumbering numbering = recordNumberingOf(m_connection, m_table);
        m_idIsKey = numbering.uniqueKey;
        m_idIsRowid = numbering.rowid;
    }

    loadCurrentRow();
}

Recordset::~Recordset() = default;

std::unique_ptr<Recordset> Recordset::Clone(const QStringList &columns) const
{
    auto clone = std::unique_ptr<Recordset>(new Recordset(m_scan, m_keyset, columns));
    // The table was looked at once, for the record set that the clone copies.
    clone->m_idIsKey = m_idIsKey;
    clone->m_idIsRowid = m_idIsRowid;
    return clone;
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
    m_position = std::clamp<qsizetype>(position, -1, m_keyset->size());
    m_currentDeleted = false;
    try {
        loadCurrentRow();
    } catch (const StoreError &error) {
        // Another program deleted the row the move landed on: the file is read again.
        if (error.number() != StoreError::RecordDeleted)
            throw;
        rereadKeyset(m_position, action != LeavingAction::MovePrevious && action != LeavingAction::MoveLast);
    }
    notifyMoved();
}

bool Recordset::leave(LeavingAction action)
{
    if (m_listener && !m_listener->recordLeaving(action))
        return false;
    // Whatever the listener did not save is dropped with the row it belonged to.
    m_editMode = EditNone;
    if (!m_buffer.isEmpty())
        m_buffer.clear();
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
    qsizetype first = firstPositionFound(*statement, bound);
    if (first < 0 && changedElsewhere()) {
        // What was looked for may be gone, or new, since the keyset was read: read it again, keeping the
        // current row when it lives, and look once more.
        rereadKeyset(m_position, true);
        first = firstPositionFound(*statement, bound);
    }
    if (first >= 0) {
        m_position = first;
        m_currentDeleted = false;
        loadCurrentRow();
    }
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

void Recordset::AddNew()
{
    if (!leave(LeavingAction::AddNew))
        return;
    m_editMode = EditAdd;
    if (m_listener)
        m_listener->newRowStarted();
}

void Recordset::Edit()
{
    requireCurrentRow();
    m_editMode = EditInProgress;
    m_buffer.clear();
}

void Recordset::setValue(const QString &column, const QVariant &value)
{
    if (m_editMode == EditNone)
        throw StoreError(StoreError::UpdateWithoutEdit, tr("Update or CancelUpdate without AddNew or Edit."));
    const int index = columnIndex(column);
    if (index < 0)
        throw StoreError(StoreError::ColumnNotFound, tr("The column %1 is not in the table.").arg(column));
    m_buffer.insert(index, value);
}

bool Recordset::Update()
{
    if (m_editMode == EditNone)
        throw StoreError(StoreError::UpdateWithoutEdit, tr("Update or CancelUpdate without AddNew or Edit."));
    const bool newRow = m_editMode == EditAdd;
    if (m_listener && !m_listener->recordLeaving(LeavingAction::Update))
        return false;
    commit();
    if (newRow)
        notifyMoved();
    return true;
}

void Recordset::commit()
{
    if (m_editMode == EditNone)
        return;
    requireUpdatable();
    if (m_editMode == EditAdd)
        commitNewRow();
    else
        commitEdit();
    m_editMode = EditNone;
    m_buffer.clear();
}

void Recordset::commitNewRow()
{
    Transaction transaction(m_connection, Transaction::Mode::Immediate);
    QStringList names;
    QStringList placeholders;
    QVariantList values;
    for (auto it = m_buffer.cbegin(); it != m_buffer.cend(); ++it) {
        if (it.key() == m_idColumn)
            continue;
        names << quotedIdentifier(m_columns.at(it.key()));
        placeholders << QStringLiteral("?");
        values << it.value();
    }
    qint64 newId = 0;
    if (!m_idIsRowid) {
        // A record number that is not the rowid is never given by SQLite: take the next after the highest.
        SqliteStatement highest(m_connection, QStringLiteral("SELECT max(%1) FROM %2")
                                                  .arg(quotedIdentifier(IdColumn), quotedIdentifier(m_table)));
        highest.start();
        highest.step();
        const QVariant top = highest.value(0);
        if (top.isValid() && top.typeId() != QMetaType::LongLong)
            throw StoreError(StoreError::NotUpdatable,
                             tr("The record numbers of this address book are not whole numbers."));
        if (top.isValid() && top.toLongLong() == std::numeric_limits<qint64>::max())
            throw StoreError(StoreError::NotUpdatable,
                             tr("The address book has no record number left for a new person."));
        newId = top.isValid() ? top.toLongLong() + 1 : 1;
        names << quotedIdentifier(IdColumn);
        placeholders << QStringLiteral("?");
        values << newId;
    }
    const QString sql = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedIdentifier(m_table))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(quotedIdentifier(m_table), names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
    SqliteStatement insert(m_connection, sql);
    insert.execute(values);
    if (m_idIsRowid)
        newId = m_connection.lastInsertId();
    transaction.commit();

    // The saved row stays last until the next refresh; the row shown before AddNew is current again.
    const bool wasAtEnd = Eof();
    m_keyset->append(newId);
    if (wasAtEnd)
        m_position = m_keyset->size();
    loadCurrentRow();
}

void Recordset::commitEdit()
{
    requireCurrentRow();
    if (m_buffer.isEmpty())
        return;
    Transaction transaction(m_connection, Transaction::Mode::Immediate);
    requireRowAsShown(m_buffer.keys());
    QStringList assignments;
    QVariantList values;
    for (auto it = m_buffer.cbegin(); it != m_buffer.cend(); ++it) {
        assignments << quotedIdentifier(m_columns.at(it.key())) + QStringLiteral(" = ?");
        values << it.value();
    }
    values << m_keyset->at(m_position);
    SqliteStatement update(m_connection, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                             .arg(quotedIdentifier(m_table), assignments.join(QStringLiteral(", ")),
                                                  quotedIdentifier(IdColumn)));
    update.execute(values);
    transaction.commit();
    loadCurrentRow();
}

void Recordset::requireRowAsShown(const QList<int> &changedColumns)
{
    // The values the window showed, read before the statement is run again.
    value(0);
    const QVector<QVariant> shown = m_values;
    QList<int> compared = changedColumns;
    for (const QString &name : {ContactTable::LastNameColumn, ContactTable::FirstNameColumn})
        if (const int column = columnIndex(name); column >= 0 && !compared.contains(column))
            compared << column;
    bool found = false;
    try {
        m_rowStatement->start({m_keyset->at(m_position)});
        found = m_rowStatement->step();
    } catch (const StoreError &error) {
        throw StoreError(StoreError::ColumnNotFound,
                         tr("The table was changed by another program and no longer holds every column "
                            "shown here (%1). Nothing was saved.")
                             .arg(error.text()));
    }
    if (!found) {
        m_rowStatement->start();
        throw StoreError(StoreError::RecordDeleted,
                         tr("This person was deleted by another program. Your changes are still here; "
                            "copy what you need, then pick a person again."));
    }
    bool same = true;
    for (const int column : std::as_const(compared))
        same = same && sameValue(m_rowStatement->value(column), shown.at(column));
    m_rowStatement->start();
    if (!same)
        throw personChangedElsewhere();
}

void Recordset::CancelUpdate()
{
    if (m_editMode == EditNone)
        throw StoreError(StoreError::UpdateWithoutEdit, tr("Update or CancelUpdate without AddNew or Edit."));
    m_editMode = EditNone;
    m_buffer.clear();
}

void Recordset::Delete()
{
    requireCurrentRow();
    requireUpdatable();
    if (!leave(LeavingAction::Delete))
        return;
    Transaction transaction(m_connection, Transaction::Mode::Immediate);
    try {
        // Whoever holds the record number now must still be the person shown, or somebody else would go.
        requireRowAsShown({});
    } catch (const StoreError &error) {
        if (error.number() != StoreError::RecordDeleted)
            throw;
    }
    SqliteStatement remove(m_connection,
                           QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quotedIdentifier(m_table), quotedIdentifier(IdColumn)));
    remove.execute({m_keyset->at(m_position)});
    transaction.commit();
    m_keyset->removeAt(m_position);
    m_currentDeleted = true;
    m_values.clear();
}

bool Recordset::Updatable() const
{
    return !m_table.isEmpty() && m_idIsKey && !m_connection.isReadOnly();
}

QString Recordset::whyNotUpdatable() const
{
    if (m_table.isEmpty())
        return tr("The rows do not come from one table.");
    if (!m_idIsKey)
        return tr("The record numbers (column ID) of this address book are not a unique key, so one "
                  "person cannot be told from another: it is opened for browsing only.");
    if (m_connection.isReadOnly())
        return tr("The address book cannot be changed: it is read-only.");
    return {};
}

void Recordset::loadCurrentRow()
{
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

void Recordset::requireUpdatable() const
{
    if (!Updatable())
        throw StoreError(StoreError::NotUpdatable, whyNotUpdatable());
}

void Recordset::notifyMoved()
{
    if (m_listener)
        m_listener->recordMoved();
}
