#pragma once

#include "recordset.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BoundField;
class NameOrder;
class SqliteConnection;

// What to do before the current row is left: go on or stay, and save the changed fields first or drop them.
struct LeavingDecision {
    bool proceed = true;
    bool save = false;
};

// The bound-data navigator: keeps a current row of a record set and shows it in the fields bound to it.
// The bar that steps through the rows is a view of this object.
class Navigator : public QObject, private RecordsetListener
{
    Q_OBJECT

public:
    explicit Navigator(QObject *parent = nullptr);
    ~Navigator() override;

    void setDatabaseName(const QString &path) { m_databaseName = path; }
    void setRecordSource(const QString &query) { m_recordSource = query; }
    // Columns read along with the record numbers at each refresh, for a scan that follows it at once.
    void setPrefetchColumns(const QStringList &columns) { m_prefetchColumns = columns; }
    // Orders the rows by the first two prefetched columns, last and first name, as the order says.
    void setNameOrder(std::shared_ptr<const NameOrder> order) { m_nameOrder = std::move(order); }
    // What each refresh builds from the prefetched rows while it reads them (see Recordset::takeFollower).
    void setFollowerMaker(KeysetScan::FollowerMaker maker) { m_makeFollower = std::move(maker); }
    // Asked before every move, find, add, update, delete and close, with whether a bound field was changed.
    // Without one the navigator goes on and saves what was changed.
    using LeavingHandler = std::function<LeavingDecision(LeavingAction action, bool changed)>;
    void setLeavingHandler(LeavingHandler handler) { m_leavingHandler = std::move(handler); }

    // Opens the file on first use, runs the query again and makes the first row current.
    void Refresh();
    // Valid after the first Refresh.
    class Recordset &Recordset();
    SqliteConnection &connection() { return *m_connection; }
    bool hasRecordset() const { return m_recordset != nullptr; }

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    // EditNone with nothing pending, EditInProgress when a bound field was changed, EditAdd with a new row pending.
    Recordset::EditMode editMode() const;
    // Whether something was typed into a bound field since the row was shown.
    bool fieldsChanged() const;

    // Shows the current row in the field from now on; throws when the record set has no such column.
    void bind(BoundField *field);

    // Writes the bound fields into the current (or pending new) row and saves it without asking.
    void CommitFields();
    // Shows the current row's stored values again, dropping what was typed.
    void ReloadFields() { showCurrentRow(); }
    // Closes the record set as the window goes; false when the handler cancelled, throws when a save it asked
    // for failed.
    bool Close();

signals:
    void RecordMoved();
    // The rows were read again from the file because another program changed them; RecordMoved follows.
    void Reread();
    void captionChanged(const QString &caption);
    // A row was saved to the file or deleted from it by this navigator's record set.
    void RowWritten(qint64 id);

private:
    bool recordLeaving(LeavingAction action) override;
    LeavingDecision askLeaving(LeavingAction action, bool changed) const;
    void recordMoved() override;
    void newRowStarted() override;
    void recordsReread() override;
    void rowWritten(qint64 id) override { emit RowWritten(id); }

    // By their place among the bound fields.
    void copyFieldsIntoRow(const std::vector<size_t> &fields);
    std::vector<size_t> allFields() const;
    void saveFields();
    void showCurrentRow();
    void lookUpFieldColumns();

    QString m_databaseName;
    QString m_recordSource;
    QStringList m_prefetchColumns;
    std::shared_ptr<const NameOrder> m_nameOrder;
    KeysetScan::FollowerMaker m_makeFollower;
    QString m_caption;
    LeavingHandler m_leavingHandler;
    std::unique_ptr<SqliteConnection> m_connection;
    std::unique_ptr<class Recordset> m_recordset;
    std::vector<BoundField *> m_fields;
    // Each bound field's column in the current record set, looked up once a refresh.
    std::vector<int> m_fieldColumns;
    // The record set's row generation the fields show untouched, none when they show something else.
    std::optional<quint64> m_shownGeneration;
};
