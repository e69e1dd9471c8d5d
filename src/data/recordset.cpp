/*
 * Walks, searches and edits the rows of a query through a list of their record numbers. open reads
 * the numbers once, and each move then loads the row at the new position from the prefetched
 * columns, from a running forward select or by its number. Moves, finds, AddNew and Delete first
 * pass through leave, where the listener can refuse and unsaved changes are dropped. Edits gather
 * in a buffer until commit writes them as one INSERT or UPDATE. Clones share the keyset, so a row
 * added or deleted through one changes the positions seen by the others.
 */
#include "recordset.h"

#include "sqliteconnection.h"
#include "sqlitestatement.h"
#include "storeerror.h"

namespace {

const QString IdColumn = QStringLiteral("ID");

// Doubling the inner quotes keeps the name one SQL identifier: a"b becomes "a""b".
QString quotedIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString selectList(const QStringList &projection)
{
    if (projection.isEmpty())
        return QStringLiteral("*");
    QStringList quoted;
    for (const QString &column : projection)
        quoted << quotedIdentifier(column);
    return quoted.join(QStringLiteral(", "));
}

StoreError noCurrentRecord()
{
    return StoreError(StoreError::NoCurrentRecord, QStringLiteral("No current record."));
}

}

// The record number is selected first, so it is column 0 and the prefetched columns begin at 1.
// expectedRows only reserves memory; a wrong estimate does not change the result. The record set
// returned has an empty projection and so shows all columns of the query.
std::unique_ptr<Recordset> Recordset::open(SqliteConnection &connection, const QString &query,
                                           const QStringList &prefetch, qsizetype expectedRows)
{
    // The query's own ORDER BY serves the keyset; SQLite flattens the wrapping select onto the table's name index.
    SqliteStatement keys(connection, QStringLiteral("SELECT %1 FROM (%2)").arg(selectList(QStringList{IdColumn} + prefetch), query));
    std::vector<qint64> ids;
    ids.reserve(size_t(expectedRows));
    auto prefetched = prefetch.isEmpty() ? nullptr : std::make_unique<PrefetchedColumns>(prefetch, expectedRows);
    keys.start();
    while (keys.step()) {
        ids.push_back(keys.int64(0));
        if (prefetched)
            prefetched->append(keys, 1);
    }
    return std::unique_ptr<Recordset>(new Recordset(
        connection, query, std::make_shared<Keyset>(std::move(ids), std::move(prefetched)), QStringList()));
}

Recordset::Recordset(SqliteConnection &connection, const QString &query, std::shared_ptr<Keyset> keyset,
                     const QStringList &projection)
    : m_connection(connection)
    , m_query(query)
    , m_keyset(std::move(keyset))
    , m_projection(projection)
{
    // The record number is added to a projection that lacks it, because readStreamedRow compares
    // it with the keyset to notice a changed table.
    QStringList wanted = projection;
    if (!wanted.isEmpty() && !wanted.contains(IdColumn, Qt::CaseInsensitive))
        wanted.prepend(IdColumn);
    m_projection = wanted;

    m_rowStatement = std::make_unique<SqliteStatement>(
        connection,
        QStringLiteral("SELECT %1 FROM (%2) WHERE %3 = ?").arg(selectList(wanted), query, quotedIdentifier(IdColumn)));

    QStringList tables;
    for (int i = 0; i < m_rowStatement->columnCount(); ++i) {
        const QString name = m_rowStatement->columnName(i);
        m_columns << name;
        // Names are stored case-folded and columnIndex folds its argument too, so "lastname" finds
        // LastName.
        m_columnByName.insert(name.toCaseFolded(), i);
        const QString table = m_rowStatement->columnTableName(i);
        if (!tables.contains(table))
            tables << table;
    }
    m_idColumn = columnIndex(IdColumn);
    if (const PrefetchedColumns *prefetched = m_keyset->prefetched(); prefetched && !projection.isEmpty()) {
        for (const QString &column : std::as_const(m_columns))
            m_prefetchSlots.push_back(column.compare(IdColumn, Qt::CaseInsensitive) == 0 ? -1 : prefetched->slotOf(column));
        // The record number comes from the keyset and always has slot -1. A second -1 means some
        // other column was not prefetched, and then the prefetched rows cannot serve this record
        // set at all.
        if (std::count(m_prefetchSlots.begin(), m_prefetchSlots.end(), -1) != 1)
            m_prefetchSlots.clear();
    }
    // Rows can be written back only when every column comes straight from one table.
    if (tables.size() == 1 && !tables.first().isEmpty())
        m_table = tables.first();

    // This comes last because loading a row uses the row statement, the column positions and the
    // prefetch slots set up above.
    loadCurrentRow();
}

Recordset::~Recordset() = default;

// The clone runs no query for the record numbers; it takes the shared keyset and starts with its
// own position, statements and edit buffer.
std::unique_ptr<Recordset> Recordset::Clone(const QStringList &columns) const
{
    return std::unique_ptr<Recordset>(new Recordset(m_connection, m_query, m_keyset, columns));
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
    // Position -1 stands before the first row and size() past the last one. In an empty keyset
    // MoveFirst therefore ends at 0, which is past the end, and MoveLast at -1.
    m_position = std::clamp<qsizetype>(position, -1, m_keyset->size());
    m_currentDeleted = false;
    loadCurrentRow();
    notifyMoved();
}

// Returns false when the listener refuses, and the callers then stop with position and pending
// edit as they were. The listener is asked before the buffer is cleared, so it can still call for
// a save.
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

// The condition becomes part of the SQL text, while the values are bound to its placeholders. When
// nothing matches, the position stays and false is returned, but a pending edit has already been
// dropped by leave and the listener still hears of a move.
bool Recordset::FindFirst(const QString &condition, const QVariantList &values)
{
    if (!leave(LeavingAction::Find))
        return false;
    // The prepared statement is kept under its condition text, so the same search with other
    // values does not prepare it again.
    auto &statement = m_findStatements[condition];
    if (!statement)
        statement = std::make_unique<SqliteStatement>(
            m_connection, QStringLiteral("SELECT %1 FROM (%2) WHERE %3").arg(quotedIdentifier(IdColumn), m_query, condition));
    // Rows that tie in the order come back in no promised order, so take the match the keyset meets first.
    qsizetype first = -1;
    statement->start(values);
    while (statement->step()) {
        // A match the keyset does not hold, such as a row added by another program since the query
        // ran, gives -1 and is passed over. Matches at positions 7 and 4 give 4, whichever comes
        // first.
        const qsizetype position = m_keyset->positionOf(statement->int64(0));
        if (position >= 0 && (first < 0 || position < first))
            first = position;
    }
    statement->start();
    if (first >= 0) {
        m_position = first;
        m_currentDeleted = false;
        loadCurrentRow();
    }
    notifyMoved();
    return first >= 0;
}

int Recordset::columnIndex(const QString &column) const
{
    return m_columnByName.value(column.toCaseFolded(), -1);
}

QVariant Recordset::value(const QString &column) const
{
    const int index = columnIndex(column);
    if (index < 0)
        throw StoreError(StoreError::ColumnNotFound, QStringLiteral("The column %1 is not in the table.").arg(column));
    return value(index);
}

const QVariant &Recordset::value(int columnIndex) const
{
    requireCurrentRow();
    // Moving to a streamed or prefetched row copies nothing; the values are built here at the
    // first request and kept until another row is loaded. A scan that reads only utf8 skips this
    // work.
    if (m_rowInStream && m_values.isEmpty())
        takeRow(*m_stream);
    if (m_rowInPrefetch && m_values.isEmpty()) {
        for (int column = 0; column < m_columns.size(); ++column) {
            const int slot = m_prefetchSlots[size_t(column)];
            // Slot -1 can only be the record number here, since the constructor drops any other
            // mix, so its value comes from the keyset.
            const QByteArrayView text = slot < 0 ? QByteArrayView() : m_keyset->prefetched()->text(m_position, slot);
            m_values.append(slot < 0 ? QVariant(m_keyset->at(m_position))
                                     : text.isNull() ? QVariant() : QVariant(QString::fromUtf8(text)));
        }
    }
    return m_values.at(columnIndex);
}

QByteArrayView Recordset::utf8(int columnIndex) const
{
    requireCurrentRow();
    // Text is taken straight from the stream or the prefetched buffer when the row lies there,
    // without building a QString.
    if (m_rowInStream)
        return m_stream->utf8(columnIndex);
    if (m_rowInPrefetch && m_prefetchSlots[size_t(columnIndex)] >= 0)
        return m_keyset->prefetched()->text(m_position, m_prefetchSlots[size_t(columnIndex)]);
    const QVariant &stored = value(columnIndex);
    if (stored.isNull())
        return {};
    if (m_utf8.isEmpty())
        m_utf8.resize(m_columns.size());
    // The converted bytes are stored in the record set because the caller gets only a view of
    // them.
    m_utf8[columnIndex] = stored.toString().toUtf8();
    return m_utf8.at(columnIndex);
}

void Recordset::AddNew()
{
    // leave resets the edit mode, so it has to run before EditAdd is set. The position does not
    // change, which is how the earlier row can be shown again after a save or a cancel.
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
        throw StoreError(StoreError::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    const int index = columnIndex(column);
    if (index < 0)
        throw StoreError(StoreError::ColumnNotFound, QStringLiteral("The column %1 is not in the table.").arg(column));
    // The value waits under its column index and reaches the table only through commit; value()
    // goes on returning the stored one.
    m_buffer.insert(index, value);
}

void Recordset::Update()
{
    if (m_editMode == EditNone)
        throw StoreError(StoreError::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    const bool newRow = m_editMode == EditAdd;
    // A refusal returns before anything is written and leaves the edit mode and buffer to the
    // listener.
    if (m_listener && !m_listener->recordLeaving(LeavingAction::Update))
        return;
    commit();
    if (newRow)
        notifyMoved();
}

void Recordset::commit()
{
    // The listener may already have ended the edit by the time Update gets here, and then nothing
    // is left to write.
    if (m_editMode == EditNone)
        return;
    requireUpdatable();
    if (m_editMode == EditAdd)
        commitNewRow();
    else
        commitEdit();
    // Mode and buffer are reset only after the write has succeeded, so an exception leaves the
    // edit open with its values.
    m_editMode = EditNone;
    m_buffer.clear();
}

void Recordset::commitNewRow()
{
    QStringList names;
    QStringList placeholders;
    QVariantList values;
    for (auto it = m_buffer.cbegin(); it != m_buffer.cend(); ++it) {
        names << quotedIdentifier(m_columns.at(it.key()));
        placeholders << QStringLiteral("?");
        values << it.value();
    }
    // SQLite does not accept an empty column list, so a row with nothing set needs the DEFAULT
    // VALUES form.
    const QString sql = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedIdentifier(m_table))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(quotedIdentifier(m_table), names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
    SqliteStatement insert(m_connection, sql);
    insert.execute(values);

    // The saved row stays last until the next refresh; the row shown before AddNew is current again.
    const bool wasAtEnd = Eof();
    // Eof has to be read before this append makes the keyset longer. With 5 rows and position 5,
    // the new row would take position 5 and become current; moving to 6 keeps the record set past
    // the end.
    m_keyset->append(m_connection.lastInsertId());
    if (wasAtEnd)
        m_position = m_keyset->size();
    loadCurrentRow();
}

void Recordset::commitEdit()
{
    requireCurrentRow();
    if (m_buffer.isEmpty())
        return;
    QStringList assignments;
    QVariantList values;
    for (auto it = m_buffer.cbegin(); it != m_buffer.cend(); ++it) {
        assignments << quotedIdentifier(m_columns.at(it.key())) + QStringLiteral(" = ?");
        values << it.value();
    }
    // The record number is bound last, matching the placeholder in the WHERE clause after those of
    // the assignments.
    values << m_keyset->at(m_position);
    SqliteStatement update(m_connection, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                             .arg(quotedIdentifier(m_table), assignments.join(QStringLiteral(", ")),
                                                  quotedIdentifier(IdColumn)));
    update.execute(values);
    loadCurrentRow();
}

void Recordset::CancelUpdate()
{
    if (m_editMode == EditNone)
        throw StoreError(StoreError::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    m_editMode = EditNone;
    m_buffer.clear();
}

void Recordset::Delete()
{
    requireCurrentRow();
    requireUpdatable();
    if (!leave(LeavingAction::Delete))
        return;
    SqliteStatement remove(m_connection,
                           QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quotedIdentifier(m_table), quotedIdentifier(IdColumn)));
    // The row leaves the table before the keyset, so a failed DELETE keeps its number in the list.
    // Afterwards the position already belongs to the following row, and m_currentDeleted tells
    // MoveNext not to step over it.
    remove.execute({m_keyset->at(m_position)});
    m_keyset->removeAt(m_position);
    m_currentDeleted = true;
    m_values.clear();
}

bool Recordset::Updatable() const
{
    // m_table is empty when the columns come from several tables or from an expression, and there
    // is then no table to write to.
    return !m_table.isEmpty() && !m_connection.isReadOnly();
}

void Recordset::loadCurrentRow()
{
    if (!m_values.isEmpty())
        m_values.clear();
    if (!m_utf8.isEmpty())
        m_utf8.clear();
    m_rowInStream = false;
    m_rowInPrefetch = false;
    // The sources are tried from cheapest to dearest: prefetched columns, then the forward stream,
    // then a select by record number.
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
    // The keyset still lists the number but the table no longer has the row, so it is marked
    // deleted before the error is thrown and MoveNext can go on from here.
    if (!m_rowStatement->step()) {
        m_currentDeleted = true;
        throw StoreError(StoreError::RecordDeleted, QStringLiteral("The record has been deleted."));
    }
    takeRow(*m_rowStatement);
    m_rowStatement->start();
}

bool Recordset::readPrefetchedRow()
{
    const PrefetchedColumns *prefetched = m_keyset->prefetched();
    // Rows saved after the prefetch lie beyond its row count: with 100 prefetched rows, a new one
    // at position 100 is read another way.
    m_rowInPrefetch = !m_prefetchSlots.empty() && prefetched && m_position < prefetched->rowCount();
    return m_rowInPrefetch;
}

bool Recordset::readStreamedRow(qint64 id)
{
    if (m_projection.isEmpty())
        return false;
    // A stream opens only at the first row. Its position starts at -1, so that row passes the "one
    // step ahead" test below like any later one.
    if (m_position == 0 && !m_stream) {
        m_stream = std::make_unique<SqliteStatement>(m_connection,
                                                     QStringLiteral("SELECT %1 FROM (%2)").arg(selectList(m_projection), m_query));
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
    // Empty values alone do not mean that no row is loaded, because streamed and prefetched rows
    // fill them only on request.
    if (!hasCurrentRow() || (m_values.isEmpty() && !m_rowInStream && !m_rowInPrefetch))
        throw noCurrentRecord();
}

void Recordset::requireUpdatable() const
{
    if (!Updatable())
        throw StoreError(StoreError::NotUpdatable, QStringLiteral("The address book cannot be changed: it is read-only."));
}

void Recordset::notifyMoved()
{
    if (m_listener)
        m_listener->recordMoved();
}
