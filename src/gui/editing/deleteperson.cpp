#include "deleteperson.h"

#include "core/data/contacttable.h"
#include "core/data/navigator.h"
#include "core/data/storeerror.h"
#include "core/index/nameindex.h"
#include "core/index/outline.h"
#include "gui/index/outlineview.h"
#include "gui/window/messagebox.h"

DeletePerson::DeletePerson(QWidget *window, OutlineView *Outline1, Navigator &navigator, Outline &outline)
    : m_window(window)
    , m_outlineView(Outline1)
    , m_navigator(navigator)
    , m_outline(outline)
{
}

void DeletePerson::cDeleteClick()
{
    if (m_outline.ListIndex() == -1) {
        MessageBox::show(m_window, tr("Cannot delete. No items selected on outline control."),
                         MessageBox::InformationIcon, tr("Delete Error"));
        return;
    }
    if (!m_navigator.Recordset().Updatable()) {
        MessageBox::show(m_window, tr("Record is not updatable."));
        return;
    }
    if (MessageBox::show(m_window, tr("Are you sure you want to delete this person?"),
                         MessageBox::YesNo | MessageBox::QuestionIcon, tr("Delete person"))
        != MessageBox::Yes)
        return;
    try {
        Recordset &records = m_navigator.Recordset();
        // Taking one person out would keep hiding what another program changed: then everything is read again.
        const bool changedElsewhere = records.changedElsewhere();
        {
            // The unfolding and the removal reach the view as one change, worked out once for the whole list.
            Outline::BulkChange change(m_outline);
            const int item = itemOfCurrentPerson();
            std::optional<DeletedRow> deleted =
                DeletedRow::read(m_navigator.connection(), ContactTable::TableName, records.currentId());
            records.Delete();
            m_deleted = std::move(deleted);
            // Only once the row is gone does the person leave the index, so a failed delete hides nobody.
            if (item >= 0)
                NameIndex::removeName(m_outline, item);
        }
        if (changedElsewhere) {
            records.Reread();
        } else {
            records.MoveNext();
            if (records.Eof())
                records.MovePrevious();
        }
        m_outlineView->SetFocus();
    } catch (const StoreError &error) {
        if (error.number() == StoreError::NoCurrentRecord)
            MessageBox::beep();
        else
            MessageBox::show(m_window, error.text());
    }
}

std::optional<qint64> DeletePerson::undoDelete()
{
    if (!m_deleted)
        return std::nullopt;
    const DeletedRow deleted = *std::exchange(m_deleted, std::nullopt);
    try {
        deleted.restore(m_navigator.connection());
        return deleted.id();
    } catch (const StoreError &error) {
        MessageBox::show(m_window, tr("The person could not be brought back: ") + error.text());
        return std::nullopt;
    }
}

int DeletePerson::itemOfCurrentPerson()
{
    const int selected = m_outline.ListIndex();
    const Recordset &records = m_navigator.Recordset();
    const std::optional<QString> name = NameIndex::listedNameOf(records);
    // Namesakes read alike; the item that goes is the current person's own, which the next save looks for.
    const qint64 id = records.currentId();
    // The outline keeps its texts as UTF-8, so the name is compared as that.
    const QByteArray utf8 = name ? name->toUtf8() : QByteArray();
    // Found by the order within the person's letter, the person's own item is the answer wherever the
    // selection stands, and costs no search by text; a letter selected unfolds all the same.
    const int own = NameIndex::itemOf(m_outline, records, NameIndex::currentNames(records));
    if (own >= 0 && m_outline.itemUtf8(own) == utf8) {
        if (m_outline.Indent(selected) != 2)
            m_outline.setExpanded(selected, true);
        return own;
    }
    if (m_outline.Indent(selected) == 2) {
        if (name && m_outline.itemUtf8(selected) == utf8)
            return namesakeCarrying(selected, id);
    } else {
        m_outline.setExpanded(selected, true);
        // The search may run past the letter's own names to the end of the list; the first item that reads the
        // name anywhere is the answer whenever it lies from the letter on.
        const int first = name ? m_outline.findItem(*name) : -1;
        if (first >= selected)
            return namesakeCarrying(first, id);
        const int count = m_outline.itemCount();
        for (int i = selected; first >= 0 && i < count; ++i)
            if (m_outline.itemUtf8(i) == utf8)
                return namesakeCarrying(i, id);
    }
    // The selection can be left on somebody else (a person without a place in the index was stepped to) or on
    // a letter after the person's: the item to take out is still the one that reads the current person's name.
    return name ? namesakeCarrying(m_outline.findItem(*name), id) : -1;
}

int DeletePerson::namesakeCarrying(int item, qint64 id) const
{
    if (item < 0)
        return item;
    const QByteArray text = m_outline.itemUtf8(item).toByteArray();
    int first = item;
    while (first > 0 && m_outline.itemUtf8(first - 1) == text)
        --first;
    for (int i = first; i < m_outline.itemCount() && m_outline.itemUtf8(i) == text; ++i)
        if (m_outline.itemTag(i) == id)
            return i;
    return item;
}
