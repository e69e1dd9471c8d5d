/*
 * Turns the values typed into one row of a record set into an INSERT or UPDATE on the table it
 * came from, and deletes rows there. Typed values collect in a buffer keyed by column position;
 * saveNew or saveEdit writes them out and drops the buffer once its transaction has committed, so
 * a save that throws leaves buffer and edit mode as they were. saveEdit and remove first read the
 * row again inside their write transaction and compare it with what was shown. The saves and
 * remove check neither updatability nor edit mode themselves, so requireUpdatable and
 * requireEditing belong before them.
 */
#include "rowwriter.h"

#include "contacttable.h"
#include "sqliteconnection.h"
#include "sqlitestatement.h"
#include "sqlnames.h"
#include "storeerror.h"
#include "transaction.h"

#include <limits>

using ContactTable::IdColumn;
using SqlNames::quotedIdentifier;
using SqlNames::selectList;

namespace {

// Values read from the same column compare by type as well, so that 1 and '1' are told apart as SQLite does.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // A null equals only another null, whatever type either carries, so a column that went from
    // null to a value counts as changed.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.typeId() == b.typeId() && a == b;
}

}

RowWriter::RowWriter(SqliteConnection &connection, const QString &table, const QStringList &columns,
                     RecordNumbering numbering)
    : m_connection(connection)
    , m_table(table)
    , m_columns(columns)
    , m_numbering(numbering)
{
    // Positions are looked up once, ignoring case as SQLite does for column names. Without an ID
    // column m_idColumn stays -1.
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString &name = m_columns.at(i);
        if (name.compare(IdColumn, Qt::CaseInsensitive) == 0)
            m_idColumn = i;
        else if (name.compare(ContactTable::LastNameColumn, Qt::CaseInsensitive) == 0
                 || name.compare(ContactTable::FirstNameColumn, Qt::CaseInsensitive) == 0)
            m_nameColumns << i;
    }
}

RowWriter::~RowWriter() = default;

bool RowWriter::updatable() const
{
    // The same three conditions as in whyNotUpdatable(), which must stay in step:
    // requireUpdatable() tests here and throws the text from there.
    return !m_table.isEmpty() && m_numbering.uniqueKey && !m_connection.isReadOnly();
}

QString RowWriter::whyNotUpdatable() const
{
    if (m_table.isEmpty())
        return tr("The rows do not come from one table.");
    if (!m_numbering.uniqueKey)
        return tr("The record numbers (column ID) of this address book are not a unique key, so one "
                  "person cannot be told from another: it is opened for browsing only.");
    if (m_connection.isReadOnly())
        return tr("The address book cannot be changed: it is read-only.");
    return {};
}

void RowWriter::requireUpdatable() const
{
    if (!updatable())
        throw StoreError(StoreError::NotUpdatable, whyNotUpdatable());
}

void RowWriter::setValue(int column, const QVariant &value)
{
    requireEditing();
    // Typing a column again replaces its value. The map sorts by position, so typing column 5 and
    // then 2 gives the same SQL text as 2 and then 5, and the kept statement is found again.
    m_buffer.insert(column, value);
}

void RowWriter::drop()
{
    m_editMode = EditNone;
    if (!m_buffer.isEmpty())
        m_buffer.clear();
}

void RowWriter::requireEditing() const
{
    if (m_editMode == EditNone)
        throw StoreError(StoreError::UpdateWithoutEdit, tr("Update or CancelUpdate without AddNew or Edit."));
}

qint64 RowWriter::saveNew()
{
    // Immediate takes the write lock at once, so no other connection can insert between reading
    // the highest number and using it.
    Transaction transaction(m_connection, Transaction::Mode::Immediate);
    QStringList names;
    QVariantList values;
    for (auto it = m_buffer.cbegin(); it != m_buffer.cend(); ++it) {
        // A typed ID is left out: the number comes from SQLite or from nextRecordNumber().
        if (it.key() == m_idColumn)
            continue;
        names << quotedIdentifier(m_columns.at(it.key()));
        values << it.value();
    }
    qint64 newId = 0;
    if (!m_numbering.rowid) {
        newId = nextRecordNumber();
        names << quotedIdentifier(IdColumn);
        values << newId;
    }
    // SQL has no INSERT with an empty column list, so a row with nothing typed takes DEFAULT
    // VALUES. Two columns give VALUES (?, ?).
    const QString sql = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedIdentifier(m_table))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(quotedIdentifier(m_table), names.join(QStringLiteral(", ")),
                   QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    statement(sql).execute(values);
    if (m_numbering.rowid)
        newId = m_connection.lastInsertId();
    transaction.commit();
    drop();
    return newId;
}

qint64 RowWriter::nextRecordNumber() const
{
    // A record number that is not the rowid is never given by SQLite: take the next after the highest.
    SqliteStatement highest(m_connection, QStringLiteral("SELECT max(%1) FROM %2")
                                              .arg(quotedIdentifier(IdColumn), quotedIdentifier(m_table)));
    highest.start();
    highest.step();
    // max() gives one row even for an empty table, holding null, and numbering then starts at 1; a
    // highest of 41 gives 42. SQLite ranks text and blobs above numbers, so a single one among the
    // IDs comes out as the maximum and is refused.
    const QVariant top = highest.value(0);
    if (top.isValid() && top.typeId() != QMetaType::LongLong)
        throw StoreError(StoreError::NotUpdatable, tr("The record numbers of this address book are not whole numbers."));
    if (top.isValid() && top.toLongLong() == std::numeric_limits<qint64>::max())
        throw StoreError(StoreError::NotUpdatable, tr("The address book has no record number left for a new person."));
    return top.isValid() ? top.toLongLong() + 1 : 1;
}

bool RowWriter::saveEdit(qint64 id, QVector<QVariant> &row, SqliteStatement &rowReader)
{
    if (m_buffer.isEmpty()) {
        drop();
        return false;
    }
    Transaction transaction(m_connection, Transaction::Mode::Immediate);
    // Only typed columns and names are compared, so a change made elsewhere to another column does
    // not stop the save; RETURNING brings it into the row.
    requireRowAsShown(id, row, m_buffer.keys(), rowReader);
    QStringList assignments;
    QVariantList values;
    for (auto it = m_buffer.cbegin(); it != m_buffer.cend(); ++it) {
        assignments << quotedIdentifier(m_columns.at(it.key())) + QStringLiteral(" = ?");
        values << it.value();
    }
    // Bound last, because the WHERE placeholder follows those of SET.
    values << id;
    // The row comes back as the file now holds it, the column types applied to what was written, so it need
    // not be read again.
    SqliteStatement &update = statement(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ? RETURNING %4")
                                            .arg(quotedIdentifier(m_table), assignments.join(QStringLiteral(", ")),
                                                 quotedIdentifier(IdColumn), selectList(m_columns)));
    update.start(values);
    QVector<QVariant> saved = row;
    if (update.step())
        for (int i = 0; i < m_columns.size(); ++i)
            saved[i] = update.value(i);
    // Ends the kept statement's run before the commit, which SQLite refuses while a writing
    // statement is unfinished.
    update.start();
    transaction.commit();
    // Only a save that went through changes what the row shows.
    row = std::move(saved);
    drop();
    return true;
}

void RowWriter::remove(qint64 id, const QVector<QVariant> &shown, SqliteStatement &rowReader)
{
    Transaction transaction(m_connection, Transaction::Mode::Immediate);
    try {
        // Whoever holds the record number now must still be the person shown, or somebody else would go.
        requireRowAsShown(id, shown, {}, rowReader);
    } catch (const StoreError &error) {
        // A row already gone passes, and the DELETE then matches nothing; other errors leave
        // before it runs.
        if (error.number() != StoreError::RecordDeleted)
            throw;
    }
    statement(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quotedIdentifier(m_table), quotedIdentifier(IdColumn)))
        .execute({id});
    transaction.commit();
}

void RowWriter::requireRowAsShown(qint64 id, const QVector<QVariant> &shown, QList<int> compared,
                                  SqliteStatement &rowReader) const
{
    // With column 4 typed and names in 1 and 2, columns 4, 1 and 2 are compared.
    for (const int column : m_nameColumns)
        if (!compared.contains(column))
            compared << column;
    bool found = false;
    try {
        rowReader.start({id});
        found = rowReader.step();
    } catch (const StoreError &error) {
        throw StoreError(StoreError::ColumnNotFound,
                         tr("The table was changed by another program and no longer holds every column "
                            "shown here (%1). Nothing was saved.")
                             .arg(error.text()));
    }
    if (!found) {
        rowReader.start();
        throw StoreError(StoreError::RecordDeleted,
                         tr("This person was deleted by another program. Your changes are still here; "
                            "copy what you need, then pick a person again."));
    }
    // The result is kept until rowReader has been started afresh, so the shared statement is not
    // left on this row when the mismatch throws.
    bool same = true;
    for (const int column : std::as_const(compared))
        same = same && sameValue(rowReader.value(column), shown.at(column));
    rowReader.start();
    if (!same)
        throw StoreError(StoreError::ChangedElsewhere,
                         tr("This person was changed by another program. Your changes are still here; copy "
                            "what you need, then pick the person again."));
}

SqliteStatement &RowWriter::statement(const QString &sql)
{
    // The first use of a text makes an empty slot, filled below; if preparing throws, the slot
    // stays empty and the next call tries again.
    auto &kept = m_statements[sql];
    if (!kept)
        kept = std::make_unique<SqliteStatement>(m_connection, sql);
    return *kept;
}
