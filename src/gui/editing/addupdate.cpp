#include "addupdate.h"

#include "editstate.h"

#include "core/data/contacttable.h"
#include "core/data/navigator.h"
#include "core/data/storeerror.h"
#include "core/index/nameindex.h"
#include "gui/window/detailpages.h"
#include "gui/window/messagebox.h"
#include "gui/window/textfield.h"

#include <QPushButton>

AddUpdate::AddUpdate(QWidget *window, const Controls &controls, Navigator &navigator, NameIndex &nameIndex,
                     EditState &editState, DetailPages &pages)
    : m_window(window)
    , m_controls(controls)
    , m_navigator(navigator)
    , m_nameIndex(nameIndex)
    , m_editState(editState)
    , m_pages(pages)
{
}

void AddUpdate::cNewClick()
{
    if (const std::optional<QString> refusal = notUpdatableRefusal()) {
        MessageBox::show(m_window, *refusal);
        return;
    }
    if (!startNewPerson())
        return;
    // The last name lies on the Home page, which must be showing before it can take the focus.
    m_pages.ShowHomePage();
    m_controls.tLName->setFocus(Qt::OtherFocusReason);
}

void AddUpdate::typingWithNobodyShown()
{
    const Recordset &records = m_navigator.Recordset();
    if (records.Updatable() && records.recordCount() == 0 && records.editMode() != Recordset::EditAdd)
        startNewPerson();
}

bool AddUpdate::startNewPerson()
{
    try {
        try {
            SavedId = m_navigator.Recordset().value(ContactTable::IdColumn).toLongLong();
        } catch (const StoreError &error) {
            // With no current row (an empty table, or past the end) the last saved number stays.
            if (error.number() != StoreError::NoCurrentRecord)
                throw;
        }
        m_navigator.Recordset().AddNew();
        m_navigator.setCaption(tr("New Record"));
        m_editState.BeginEdit();
        return true;
    } catch (const StoreError &error) {
        MessageBox::show(m_window, error.text());
        return false;
    }
}

std::optional<QString> AddUpdate::notUpdatableRefusal() const
{
    if (!m_navigator.Recordset().Updatable())
        return tr("Record is not updatable.");
    return std::nullopt;
}

std::optional<QString> AddUpdate::saveRefusal() const
{
    if (std::optional<QString> refusal = notUpdatableRefusal())
        return refusal;
    return missingNameRefusal();
}

std::optional<QString> AddUpdate::missingNameRefusal() const
{
    if (m_controls.tLName->text().isEmpty() || m_controls.tFName->text().isEmpty())
        return tr("First and last name must have a value");
    return std::nullopt;
}

void AddUpdate::cUpdateClick()
{
    if (const std::optional<QString> refusal = saveRefusal()) {
        MessageBox::show(m_window, *refusal);
        return;
    }
    if (m_navigator.Recordset().editMode() == Recordset::EditAdd)
        saveNewRecord();
    else
        saveShownRecord();
}

void AddUpdate::discardChanges()
{
    if (MessageBox::show(m_window, tr("Discard changes?"), MessageBox::YesNo | MessageBox::QuestionIcon) != MessageBox::Yes)
        return;
    try {
        Recordset &records = m_navigator.Recordset();
        if (records.editMode() == Recordset::EditAdd)
            records.CancelUpdate();
        m_navigator.ReloadFields();
        m_navigator.setCaption(NameIndex::captionFor(records));
        m_editState.EndEdit();
    } catch (const StoreError &error) {
        MessageBox::show(m_window, error.text());
    }
}

void AddUpdate::saveNewRecord()
{
    try {
        Recordset &records = m_navigator.Recordset();
        if (records.Update()) {
            records.MoveLast();
            SavedId = records.value(ContactTable::IdColumn).toLongLong();
            reorderAndFindSaved(std::nullopt);
        } else {
            // The save was refused: this find drops the pending row and shows the person from before Add.
            m_navigator.Recordset().FindFirst(ContactTable::idCondition(SavedId));
        }
        m_editState.EndEdit();
    } catch (const StoreError &error) {
        // Whatever failed, the window stays editing with everything typed still in the fields.
        MessageBox::show(m_window, error.text());
    }
}

void AddUpdate::saveShownRecord()
{
    try {
        const Recordset &records = m_navigator.Recordset();
        const std::optional<QString> shownName =
            records.hasCurrentRow() ? std::optional(NameIndex::listedNameOf(records)) : std::nullopt;
        m_navigator.CommitFields();
        SavedId = m_navigator.Recordset().value(ContactTable::IdColumn).toLongLong();
        reorderAndFindSaved(shownName);
        m_editState.EndEdit();
    } catch (const StoreError &error) {
        // The beep says the save was refused and the message why; the window stays editing with everything typed.
        if (error.number() == StoreError::CommitFailed)
            MessageBox::beep();
        MessageBox::show(m_window, error.text());
    }
}

void AddUpdate::reorderAndFindSaved(const std::optional<QString> &shownName)
{
    if (Recordset &records = m_navigator.Recordset(); records.canReorderRows()) {
        records.reorderCurrentRow();
        m_nameIndex.reorderName(records, shownName);
    } else {
        m_navigator.Refresh();
        m_nameIndex.refill(m_navigator.Recordset(),
                           [this](const StoreError &error) { MessageBox::show(m_window, error.text()); });
    }
    m_navigator.Recordset().FindFirst(ContactTable::idCondition(SavedId));
}

LeavingDecision AddUpdate::Data1RecordLeaving(LeavingAction action, bool changed)
{
    LeavingDecision leaving{true, changed};
    bool &save = leaving.save;
    switch (action) {
    case LeavingAction::Update:
        if (save
            && MessageBox::ask(m_window, tr("Commit Changes?"), MessageBox::YesNo | MessageBox::ExclamationIcon)
                != MessageBox::Yes)
            leaving = {false, false};
        break;
    case LeavingAction::Find:
        if (m_pick == Pick::Asking && save) {
            if (MessageBox::ask(m_window, tr("Commit Changes?"), MessageBox::YesNo | MessageBox::ExclamationIcon)
                != MessageBox::Yes) {
                m_pick = Pick::Dropped;
                save = false;
            } else if (const std::optional<QString> refusal = saveRefusal()) {
                // Yes saves as Update would, with Update's checks, and stays on the edited person when refused.
                MessageBox::show(m_window, *refusal);
                m_pick = Pick::Refused;
            } else {
                m_pick = Pick::Saved;
            }
        }
        if (m_pick == Pick::Refused)
            leaving.proceed = false;
        if (m_pick != Pick::Saved)
            save = false;
        break;
    case LeavingAction::Close:
        if (save
            && MessageBox::ask(m_window, tr("Commit Changes before Closing?"),
                               MessageBox::YesNo | MessageBox::ExclamationIcon)
                != MessageBox::Yes)
            save = false;
        // A person saved without a name would be listed nowhere, so closing waits for both names as Update does.
        if (const std::optional<QString> refusal = save ? missingNameRefusal() : std::nullopt) {
            MessageBox::show(m_window, *refusal);
            leaving = {false, false};
        }
        break;
    default:
        break;
    }
    return leaving;
}

void AddUpdate::pickFromIndex(const std::function<void()> &find)
{
    const bool editing = m_controls.cUpdate->isEnabled();
    m_pick = Pick::Asking;
    try {
        find();
    } catch (const StoreError &error) {
        // The save was refused: the edited person stays, still editing, with everything typed.
        m_pick = Pick::None;
        MessageBox::beep();
        MessageBox::show(m_window, error.text());
        selectShownPerson();
        return;
    }
    const Pick outcome = std::exchange(m_pick, Pick::None);
    if (outcome == Pick::Refused) {
        selectShownPerson();
        return;
    }
    try {
        if (outcome == Pick::Saved) {
            // As after Update: the saved name may belong under another letter now.
            m_navigator.Refresh();
            m_nameIndex.refill(m_navigator.Recordset(),
                               [this](const StoreError &error) { MessageBox::show(m_window, error.text()); });
            find();
        }
    } catch (const StoreError &error) {
        MessageBox::show(m_window, error.text());
    }
    if (editing)
        m_editState.EndEdit();
}

void AddUpdate::selectShownPerson()
{
    // The click moved the selection to the pick; it goes back to the person still being edited.
    const Recordset &records = m_navigator.Recordset();
    if (records.editMode() != Recordset::EditAdd && records.hasCurrentRow())
        m_nameIndex.followCurrent(records);
}
