#pragma once

#include "recordnumbering.h"

#include <QCoreApplication>
#include <QMap>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <map>
#include <memory>

class SqliteConnection;
class SqliteStatement;

// Writes a record set's rows back to their one table: the pending new row, the typed columns of the current
// row and its delete, each only while the file still holds the person as shown.
class RowWriter
{
    Q_DECLARE_TR_FUNCTIONS(RowWriter)

public:
    enum EditMode { EditNone = 0, EditInProgress = 1, EditAdd = 2 };

    // table is empty when the rows do not come straight from one table, and then nothing is written.
    RowWriter(SqliteConnection &connection, const QString &table, const QStringList &columns,
              RecordNumbering numbering);
    ~RowWriter();

    const RecordNumbering &numbering() const { return m_numbering; }
    bool updatable() const;
    // Why rows cannot be changed, empty when they can.
    QString whyNotUpdatable() const;
    void requireUpdatable() const;

    EditMode editMode() const { return m_editMode; }
    void startNew() { m_editMode = EditAdd; m_buffer.clear(); }
    void startEdit() { m_editMode = EditInProgress; m_buffer.clear(); }
    // By position in the record set's columns.
    void setValue(int column, const QVariant &value);
    void drop();
    void requireEditing() const;

    // Inserts the pending new row in one write transaction and gives its record number.
    qint64 saveNew();
    // Writes the typed columns of the row with this record number in one write transaction, once the file is
    // seen to hold what row shows in them and in the names; row then holds what the file holds. rowReader reads
    // a row by record number, in the record set's columns. False when nothing was typed, and nothing was written.
    bool saveEdit(qint64 id, QVector<QVariant> &row, SqliteStatement &rowReader);
    // Deletes the row with this record number when it still carries the names shown; a row already gone is
    // no failure.
    void remove(qint64 id, const QVector<QVariant> &shown, SqliteStatement &rowReader);

private:
    // Throws unless the row in the file still holds what was shown in these columns and the names.
    void requireRowAsShown(qint64 id, const QVector<QVariant> &shown, QList<int> compared,
                           SqliteStatement &rowReader) const;
    qint64 nextRecordNumber() const;
    SqliteStatement &statement(const QString &sql);

    SqliteConnection &m_connection;
    QString m_table;
    QStringList m_columns;
    int m_idColumn = -1;
    QList<int> m_nameColumns;
    RecordNumbering m_numbering;

    EditMode m_editMode = EditNone;
    QMap<int, QVariant> m_buffer;
    // By their text: a save of the same columns, as every save of one field is, prepares nothing.
    std::map<QString, std::unique_ptr<SqliteStatement>> m_statements;
};
