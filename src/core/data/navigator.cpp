#include "navigator.h"

#include "boundfield.h"
#include "dbengine.h"
#include "storeerror.h"

namespace {

void requireColumn(const Recordset &recordset, const QString &column)
{
    if (recordset.columnIndex(column) < 0)
        throw StoreError(StoreError::ColumnNotFound, Recordset::tr("The column %1 is not in the table.").arg(column));
}

// An emptied field stores nothing rather than an empty text.
QVariant storedValue(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

}

Navigator::Navigator(QObject *parent)
    : QObject(parent)
{
}

Navigator::~Navigator() = default;

void Navigator::Refresh()
{
    if (!m_connection)
        m_connection = DBEngine::OpenDatabase(m_databaseName);
    // The last refresh is the best guess at the size of this one.
    auto recordset = Recordset::open(*m_connection, m_recordSource, m_prefetchColumns,
                                     m_recordset ? m_recordset->recordCount() + 16 : 0, m_nameOrder);
    for (const BoundField *field : m_fields)
        requireColumn(*recordset, field->dataField());
    m_recordset = std::move(recordset);
    m_recordset->setListener(this);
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

int Navigator::editMode() const
{
    if (m_recordset && m_recordset->editMode() == Recordset::EditAdd)
        return Recordset::EditAdd;
    return fieldsChanged() ? Recordset::EditInProgress : Recordset::EditNone;
}

void Navigator::bind(BoundField *field)
{
    if (m_recordset)
        requireColumn(*m_recordset, field->dataField());
    m_fields.push_back(field);
    if (!m_recordset)
        return;
    lookUpFieldColumns();
    const bool current = m_recordset->hasCurrentRow() && m_recordset->editMode() != Recordset::EditAdd;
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

void Navigator::ReloadFields()
{
    showCurrentRow();
}

bool Navigator::Close()
{
    if (!m_recordset)
        return true;
    const LeavingDecision leaving = askLeaving(LeavingAction::Close);
    if (!leaving.proceed)
        return false;
    if (leaving.save)
        CommitFields();
    m_recordset.reset();
    return true;
}

LeavingDecision Navigator::askLeaving(LeavingAction action) const
{
    // As for every action, there is something to save only when a bound field was changed.
    const bool changed = fieldsChanged();
    return m_leavingHandler ? m_leavingHandler(action, changed) : LeavingDecision{true, changed};
}

bool Navigator::recordLeaving(LeavingAction action)
{
    const LeavingDecision leaving = askLeaving(action);
    if (!leaving.proceed)
        return false;
    if (action == LeavingAction::Update) {
        // The record set saves the pending row itself once it has the fields.
        if (leaving.save)
            copyFieldsIntoRow(false);
        return true;
    }
    if (leaving.save)
        CommitFields();
    return true;
}

void Navigator::recordMoved()
{
    showCurrentRow();
    emit RecordMoved();
}

void Navigator::newRowStarted()
{
    for (BoundField *field : m_fields)
        field->showValue(QVariant());
}

void Navigator::keysetReread()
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

void Navigator::copyFieldsIntoRow(bool changedOnly)
{
    for (BoundField *field : m_fields)
        if (!changedOnly || field->isChanged())
            m_recordset->setValue(field->dataField(), storedValue(field->text()));
}

void Navigator::saveFields()
{
    if (m_recordset->editMode() == Recordset::EditAdd) {
        copyFieldsIntoRow(false);
    } else {
        if (!fieldsChanged())
            return;
        m_recordset->Edit();
        // Only what was typed is written, so columns the window never showed keep their values.
        copyFieldsIntoRow(true);
    }
    m_recordset->commit();
    showCurrentRow();
}

void Navigator::showCurrentRow()
{
    if (!m_recordset)
        return;
    const bool current = m_recordset->hasCurrentRow() && m_recordset->editMode() != Recordset::EditAdd;
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->showValue(current ? m_recordset->value(m_fieldColumns[i]) : QVariant());
}
