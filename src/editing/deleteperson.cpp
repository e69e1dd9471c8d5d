/*
 * Deletes the person shown in the window after a confirmation and keeps the outline in step with
 * the table. The outline item is worked out while the record can still be read, then the record is
 * deleted, the item removed and a neighbouring record made current. The selection may be a name or
 * the heading above it, and for a heading the item is found through the current record's name.
 */
#include "deleteperson.h"

#include "app/messagebox.h"
#include "app/phonelayout.h"
#include "data/contacttable.h"
#include "data/navigator.h"
#include "data/storeerror.h"
#include "index/outline.h"
#include "index/outlineview.h"

DeletePerson::DeletePerson(QWidget *window, const PhoneControls &controls, Navigator &navigator, Outline &outline)
    : m_window(window)
    , m_controls(controls)
    , m_navigator(navigator)
    , m_outline(outline)
{
}

void DeletePerson::cDeleteClick()
{
    if (m_outline.ListIndex() == -1) {
        MessageBox::show(m_window, QStringLiteral("Cannot delete. No items selected on outline control."),
                         MessageBox::InformationIcon, QStringLiteral("Delete Error"));
        return;
    }
    if (MessageBox::show(m_window, QStringLiteral("Are you sure you want to delete this person?"),
                         MessageBox::YesNo | MessageBox::QuestionIcon, QStringLiteral("Delete person"))
        != MessageBox::Yes)
        return;
    try {
        // This must run before Delete, since it may need the names of the current row, which are
        // gone afterwards.
        const int item = itemOfCurrentPerson();
        Recordset &records = m_navigator.Recordset();
        records.Delete();
        // Only once the row is gone does the person leave the index, so a failed delete hides nobody.
        if (item >= 0)
            m_outline.removeItem(item);
        // MoveNext lands on the row that took the deleted one's place. If the last row was
        // deleted, that is past the end, and MovePrevious goes back to the new last row.
        records.MoveNext();
        if (records.Eof())
            records.MovePrevious();
        m_controls.Outline1->SetFocus();
    } catch (const StoreError &error) {
        if (error.number() == StoreError::NoCurrentRecord)
            MessageBox::beep();
    }
}

int DeletePerson::itemOfCurrentPerson()
{
    // The caller has already ruled out -1, so the selection is a real item.
    const int selected = m_outline.ListIndex();
    if (m_outline.Indent(selected) == 2)
        return selected;
    // The heading is opened first so that its names are items the search can find.
    m_outline.setExpanded(selected, true);
    const Recordset &records = m_navigator.Recordset();
    const auto name = ContactTable::displayName(records.value(ContactTable::LastNameColumn),
                                                records.value(ContactTable::FirstNameColumn));
    // A person with a null name half has no display name to search for; -1 tells the caller to
    // leave the outline alone.
    if (!name)
        return -1;
    // The search may run past the letter's own names to the end of the list.
    const int first = m_outline.findItem(*name);
    if (first < 0 || first >= selected)
        return first;
    // The match found lies above the selected heading, so the scan starts again from the heading:
    // with the heading at 40 and a match at 12, items from 40 on are compared.
    const int count = m_outline.itemCount();
    for (int i = selected; i < count; ++i)
        if (m_outline.itemTextView(i) == *name)
            return i;
    return -1;
}
