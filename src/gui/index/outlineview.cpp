/*
 * Shows an outline as a list and keeps the list's current row and the outline's list index in
 * step. A user's move reaches the outline through currentChanged; a change in the outline comes
 * back through showListIndex, whose flag stops it from echoing. Rows count places in the list
 * while items are the outline's own numbers, so handlers convert before they call the outline.
 * Mouse handlers share partAt for hit testing, and toggle does the folding for mouse and keys.
 */
#include "outlineview.h"

#include "core/index/outline.h"
#include "outlineaccessible.h"
#include "outlinedelegate.h"
#include "outlinerowgeometry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

OutlineView::OutlineView(Outline &outline, QWidget *parent)
    : QListView(parent)
    , m_outline(outline)
{
    OutlineAccessible::install();
    setModel(&outline);
    // The view does not own its delegate, so the parent is what deletes it.
    setItemDelegate(new OutlineDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    connect(&outline, &Outline::listIndexChanged, this, &OutlineView::showListIndex);
    // Folding shifts rows while the item number stands, so the current row is looked up again
    // after such changes.
    connect(&outline, &Outline::modelReset, this, [this] { showListIndex(m_outline.ListIndex()); });
    connect(&outline, &Outline::rowsInserted, this, [this] { showListIndex(m_outline.ListIndex()); });
    connect(&outline, &Outline::rowsRemoved, this, [this] { showListIndex(m_outline.ListIndex()); });
}

// Leaves *item untouched when it returns None.
OutlineView::Part OutlineView::partAt(const QPoint &point, int *item) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return Part::None;
    *item = m_outline.itemOfRow(index.row());
    const OutlineRowGeometry geometry(visualRect(index), m_outline.Indent(*item));
    // The marker's 9 pixels are widened to 13 each way to be easier to hit; on an item without
    // sub-items that spot counts as text.
    if (m_outline.hasSubItems(*item) && geometry.marker.adjusted(-2, -2, 2, 2).contains(point))
        return Part::Marker;
    if (geometry.picture.contains(point))
        return Part::Picture;
    return Part::Text;
}

void OutlineView::toggle(int item)
{
    // Read before the change, because Collapse is raised only for folding and only once the
    // outline is folded.
    const bool collapsing = m_outline.isExpanded(item);
    m_outline.setExpanded(item, !collapsing);
    if (collapsing)
        emit Collapse(item);
}

void OutlineView::mousePressEvent(QMouseEvent *event)
{
    int item = -1;
    m_pressedOnMarker = event->button() == Qt::LeftButton && partAt(event->position().toPoint(), &item) == Part::Marker;
    if (m_pressedOnMarker) {
        // The marker folds and unfolds without selecting.
        toggle(item);
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void OutlineView::mouseReleaseEvent(QMouseEvent *event)
{
    // Ends a press that already toggled the marker; clearing the flag here lets the next release
    // count as a click again.
    if (std::exchange(m_pressedOnMarker, false)) {
        event->accept();
        return;
    }
    int item = -1;
    // Tested before the base class handles the release, so the answer reflects the rows as they
    // were under the pointer.
    const bool onItem = partAt(event->position().toPoint(), &item) != Part::None;
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && onItem)
        emit Click();
}

void OutlineView::mouseDoubleClickEvent(QMouseEvent *event)
{
    int item = -1;
    switch (event->button() == Qt::LeftButton ? partAt(event->position().toPoint(), &item) : Part::None) {
    case Part::Marker:
        toggle(item);
        break;
    case Part::Picture:
        // A double click on the picture raises both signals, the specific one first.
        emit PictureDblClick(item);
        emit DblClick();
        break;
    case Part::Text:
        emit DblClick();
        break;
    case Part::None:
        break;
    }
    event->accept();
}

void OutlineView::keyPressEvent(QKeyEvent *event)
{
    if (!event->text().isEmpty()) {
        int code = event->text().at(0).unicode();
        emit KeyPress(code);
    }
    const QModelIndex current = currentIndex();
    if (current.isValid() && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        // Left folds a letter, Right unfolds it, as in any tree.
        const int item = m_outline.itemOfRow(current.row());
        // Left acts only on an expanded item and Right only on a folded one; otherwise the key is
        // swallowed without effect.
        if (m_outline.hasSubItems(item) && m_outline.isExpanded(item) == (event->key() == Qt::Key_Left))
            toggle(item);
        event->accept();
        return;
    }
    // Return has been reported through KeyPress by now; the base class would also activate the
    // item.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // The base class moves the current row within this call, so currentChanged sees the flag and
    // raises Click.
    m_movedByKeyboard = true;
    QListView::keyPressEvent(event);
    m_movedByKeyboard = false;
}

void OutlineView::keyboardSearch(const QString &search)
{
    // Typing jumps to the first item, folded or not, that starts with what was typed in quick succession.
    if (!m_sinceLastTyped.isValid() || m_sinceLastTyped.elapsed() > QApplication::keyboardInputInterval())
        m_typedSoFar.clear();
    m_typedSoFar += search;
    // Restarted at each key, so the interval runs from the last key and not from the first.
    m_sinceLastTyped.start();
    const int item = m_outline.findItemStartingWith(m_typedSoFar);
    if (item < 0)
        return;
    // An item inside a folded parent has no row to select, so its parents are unfolded before the
    // index is set.
    if (!m_outline.isItemVisible(item))
        for (int parent = m_outline.parentOf(item); parent >= 0; parent = m_outline.parentOf(parent))
            m_outline.setExpanded(parent, true);
    m_outline.setListIndex(item);
    emit Click();
}

void OutlineView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    if (m_showingListIndex || !current.isValid())
        return;
    m_outline.setListIndex(m_outline.itemOfRow(current.row()));
    // Moving with the keys shows the person, as a click does.
    if (m_movedByKeyboard)
        emit Click();
}

void OutlineView::showListIndex(int index)
{
    const int row = index >= 0 ? m_outline.rowOfItem(index) : -1;
    // Makes currentChanged return early, so showing the index neither writes it back nor raises
    // Click.
    m_showingListIndex = true;
    if (row >= 0) {
        const QModelIndex shown = m_outline.index(row);
        setCurrentIndex(shown);
        scrollTo(shown);
    } else {
        clearSelection();
        setCurrentIndex({});
    }
    m_showingListIndex = false;
}
