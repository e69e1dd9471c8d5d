/*
 * Keeps a set of bound fields in step with the current row of a record set. Refresh opens the
 * record set and registers the navigator as its listener; from then on the record set asks before
 * a row is left and reports when another becomes current. Typed text goes back through the pending
 * row and is then committed. Two pieces of state tie this together: the column list, which runs
 * parallel to the fields, and the row generation the fields show, which tells whether they need
 * filling again.
 */
#include "navigator.h"

#include "boundfield.h"
#include "contactrows.h"
#include "dbengine.h"
#include "storeerror.h"

#include <numeric>

namespace {

void requireColumn(const Recordset &recordset, const QString &column)
{
    if (recordset.columnIndex(column) < 0)
        throw StoreError(StoreError::ColumnNotFound, Recordset::tr("The column %1 is not in the table.").arg(column));
}

}

Navigator::Navigator(QObject *parent)
    : QObject(parent)
{
}

Navigator::~Navigator() = default;

// The new record set stays in a local until every bound column is found, so a throw leaves the old
// one in place. Its expected size is the old count plus 16, so 1000 rows ask for 1016, or 0 the
// first time.
void Navigator::Refresh()
{
    if (!m_connection)
        m_connection = DBEngine::OpenDatabase(m_databaseName);
    // The last refresh is the best guess at the size of this one.
    auto recordset = Recordset::open(*m_connection, m_recordSource, m_prefetchColumns,
                                     m_recordset ? m_recordset->recordCount() + 16 : 0, m_nameOrder, m_makeFollower);
    for (const BoundField *field : m_fields)
        requireColumn(*recordset, field->dataField());
    m_recordset = std::move(recordset);
    m_recordset->setListener(this);
    // A generation remembered from the old record set says nothing about the new one, so it is
    // dropped to make recordMoved fill the fields. The columns must be looked up before that.
    m_shownGeneration.reset();
    lookUpFieldColumns();
    recordMoved();
}

Recordset &Navigator::Recordset()
{
    return *m_recordset;
}

void Navigator::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    emit captionChanged(caption);
}

Recordset::EditMode Navigator::editMode() const
{
    // A pending new row counts as EditAdd even when nothing has been typed yet.
    if (m_recordset && m_recordset->editMode() == Recordset::EditAdd)
        return Recordset::EditAdd;
    return fieldsChanged() ? Recordset::EditInProgress : Recordset::EditNone;
}

void Navigator::bind(BoundField *field)
{
    // Checked before the field is added, so a throw leaves the list as it was. A field bound
    // before the first Refresh is checked there instead.
    if (m_recordset)
        requireColumn(*m_recordset, field->dataField());
    m_fields.push_back(field);
    if (!m_recordset)
        return;
    lookUpFieldColumns();
    const bool current = m_recordset->hasCurrentRow() && m_recordset->editMode() != Recordset::EditAdd;
    // The lookup has just rebuilt the list in field order, so its last entry belongs to this
    // field.
    field->showValue(current ? m_recordset->value(m_fieldColumns.back()) : QVariant());
}

void Navigator::lookUpFieldColumns()
{
    m_fieldColumns.clear();
    for (const BoundField *field : m_fields)
        m_fieldColumns.push_back(m_recordset->columnIndex(field->dataField()));
}

void Navigator::CommitFields()
{
    try {
        saveFields();
    } catch (const StoreError &error) {
        throw StoreError(StoreError::CommitFailed, tr("The changes could not be saved: ") + error.text());
    }
}

bool Navigator::Close()
{
    if (!m_recordset)
        return true;
    const LeavingDecision leaving = askLeaving(LeavingAction::Close, fieldsChanged());
    if (!leaving.proceed)
        return false;
    if (leaving.save)
        CommitFields();
    // Not reached when the save throws, so the record set stays open with its row.
    m_recordset.reset();
    return true;
}

LeavingDecision Navigator::askLeaving(LeavingAction action, bool changed) const
{
    // As for every action, there is something to save only when a bound field was changed.
    return m_leavingHandler ? m_leavingHandler(action, changed) : LeavingDecision{true, changed};
}

// Returning false keeps the record set on its row.
bool Navigator::recordLeaving(LeavingAction action)
{
    const bool changed = fieldsChanged();
    const LeavingDecision leaving = askLeaving(action, changed);
    if (!leaving.proceed)
        return false;
    // What was typed and is not saved goes, so the fields show the row again even when it stays current.
    if (changed && !leaving.save)
        m_shownGeneration.reset();
    if (action == LeavingAction::Update) {
        // The record set saves the pending row itself once it has the fields.
        if (leaving.save)
            copyFieldsIntoRow(allFields());
        return true;
    }
    if (leaving.save)
        CommitFields();
    return true;
}

// With no generation remembered the comparison always differs, so resetting it is how other
// methods force the fields to be filled.
void Navigator::recordMoved()
{
    // A find that lands on the row just saved and shown leaves the fields as they are.
    if (m_shownGeneration != m_recordset->rowGeneration())
        showCurrentRow();
    emit RecordMoved();
}

void Navigator::newRowStarted()
{
    m_shownGeneration.reset();
    for (BoundField *field : m_fields)
        field->showValue(QVariant());
}

void Navigator::recordsReread()
{
    emit Reread();
}

bool Navigator::fieldsChanged() const
{
    for (const BoundField *field : m_fields)
        if (field->isChanged())
            return true;
    return false;
}

// Takes places in the field list, which serve for the column list too. The row must already be
// open for editing or adding.
void Navigator::copyFieldsIntoRow(const std::vector<size_t> &fields)
{
    for (const size_t i : fields)
        m_recordset->setValue(m_fieldColumns[i], ContactRows::typedValue(m_fields[i]->text()));
}

std::vector<size_t> Navigator::allFields() const
{
    std::vector<size_t> all(m_fields.size());
    std::iota(all.begin(), all.end(), size_t(0));
    return all;
}

// If the commit throws, the fields are not filled again and keep what was typed.
void Navigator::saveFields()
{
    if (m_recordset->editMode() == Recordset::EditAdd) {
        copyFieldsIntoRow(allFields());
    } else {
        // Only what was typed is written, so columns the window never showed keep their values.
        std::vector<size_t> typed;
        for (size_t i = 0; i < m_fields.size(); ++i)
            if (m_fields[i]->isChanged())
                typed.push_back(i);
        // With nothing typed the row is neither opened for editing nor committed.
        if (typed.empty())
            return;
        m_recordset->Edit();
        copyFieldsIntoRow(typed);
    }
    m_recordset->commit();
    // Shows the values as stored and remembers their generation, so a following recordMoved on the
    // same row has nothing to do.
    showCurrentRow();
}

void Navigator::showCurrentRow()
{
    if (!m_recordset)
        return;
    const bool adding = m_recordset->editMode() == Recordset::EditAdd;
    const bool current = m_recordset->hasCurrentRow() && !adding;
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->showValue(current ? m_recordset->value(m_fieldColumns[i]) : QVariant());
    // While a row is being added the fields are blank and match no stored row, so no generation is
    // kept.
    m_shownGeneration = adding ? std::nullopt : std::optional(m_recordset->rowGeneration());
}
