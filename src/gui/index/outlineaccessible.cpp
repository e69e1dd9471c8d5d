/*
 * Presents the outline view to accessibility clients as a tree with one child for each model row.
 * Items are made on demand by child(), registered with Qt's accessibility cache, which owns them,
 * and remembered by id in a table the items share. An item knows only its row number, so a change
 * in the model's rows throws all of them away instead of renumbering them. When the view's
 * interface goes, the shared view pointer becomes null, and items still alive must check it before
 * they touch the view.
 */
#include "outlineaccessible.h"

#include "core/index/outline.h"
#include "outlineview.h"

#include <QHash>
#include <QWidget>

#include <utility>

// Shared by the index's interface and its items: the cache may delete an item before or after the index's
// interface, so each item takes itself out of byRow, and none reaches the view once it is going.
struct OutlineItems {
    // Null once the index's interface has been destroyed.
    OutlineView *view;
    // Holds ids and not pointers, because the cache owns the interfaces and may delete one at any
    // time.
    QHash<int, QAccessible::Id> byRow;
};

namespace {

// One visible row of the outline.
class OutlineItemAccessible : public QAccessibleInterface
{
public:
    OutlineItemAccessible(std::shared_ptr<OutlineItems> items, int row)
        : m_items(std::move(items))
        , m_row(row)
    {
    }

    // The row alone is not enough to go by: after the table was emptied, a new item may stand for
    // the same row, and an old one going late must leave that entry alone.
    ~OutlineItemAccessible() override
    {
        // An id freed by the cache may go to another interface, which the index must then not delete.
        if (const auto found = m_items->byRow.constFind(m_row); found != m_items->byRow.constEnd() && *found == m_id)
            m_items->byRow.erase(found);
    }

    void setId(QAccessible::Id id) { m_id = id; }

    // The view is tested first, since the model can be reached only through it. A row past the
    // end, left over from a longer list, is invalid too.
    bool isValid() const override { return view() && m_row < view()->model()->rowCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return view() ? view()->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return view() ? QAccessible::queryAccessibleInterface(view()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid() || kind != QAccessible::Name)
            return {};
        return index().data(Qt::AccessibleTextRole).toString();
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The view gives the place in viewport coordinates, while accessibility clients expect
        // screen coordinates.
        const QRect place = view()->visualRect(index());
        return QRect(view()->viewport()->mapToGlobal(place.topLeft()), place.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QModelIndex item = index();
        state.selectable = true;
        state.focusable = true;
        // Selection is read from the view's current row; focus needs the keyboard focus on the
        // view besides.
        state.selected = view()->currentIndex() == item;
        state.focused = state.selected && view()->hasFocus();
        // Rows without sub-items get none of these flags, so they are not announced as something
        // that can be opened.
        if (item.data(Outline::HasSubItemsRole).toBool()) {
            state.expandable = true;
            const bool expanded = item.data(Outline::ExpandedRole).toBool();
            state.expanded = expanded;
            state.collapsed = !expanded;
        }
        return state;
    }

private:
    OutlineView *view() const { return m_items->view; }
    QModelIndex index() const { return view()->model()->index(m_row, 0); }

    std::shared_ptr<OutlineItems> m_items;
    int m_row;
    QAccessible::Id m_id = 0;
};

QAccessibleInterface *outlineFactory(const QString &className, QObject *object)
{
    // Qt asks with the object's class name and then those of its base classes, so a class derived
    // from the view is matched as well. Null leaves the object to other factories.
    if (className == QLatin1String("OutlineView") && object && object->isWidgetType())
        return new OutlineAccessible(static_cast<OutlineView *>(object));
    return nullptr;
}

}

OutlineAccessible::OutlineAccessible(OutlineView *view)
    : QAccessibleWidget(view, QAccessible::Tree)
    , m_items(std::make_shared<OutlineItems>(OutlineItems{view, {}}))
{
    // The view must have its model by now, as the connections are made once, here. This interface
    // is no QObject, so the view is their context and they are kept for the destructor to cut;
    // otherwise a later model signal would call into a deleted interface.
    QAbstractItemModel *model = view->model();
    const auto forget = [this] { forgetChildren(); };
    m_connections << QObject::connect(model, &QAbstractItemModel::modelReset, view, forget)
                  << QObject::connect(model, &QAbstractItemModel::rowsInserted, view, forget)
                  << QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, forget)
                  << QObject::connect(model, &QAbstractItemModel::layoutChanged, view, forget);
}

OutlineAccessible::~OutlineAccessible()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    // Called while the view is being destroyed: items the cache still holds answer as invalid from here on.
    m_items->view = nullptr;
    forgetChildren();
}

void OutlineAccessible::install()
{
    // The static local runs the installation once, however often this is called.
    static const bool installed = [] {
        QAccessible::installFactory(outlineFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

OutlineView *OutlineAccessible::view() const
{
    return static_cast<OutlineView *>(widget());
}

int OutlineAccessible::childCount() const
{
    return view()->model()->rowCount();
}

QAccessibleInterface *OutlineAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // A row asked for again gets the same interface, so clients can compare items and indexOfChild
    // can find them.
    if (const auto found = m_items->byRow.constFind(index); found != m_items->byRow.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto *item = new OutlineItemAccessible(m_items, index);
    // Registering gives the item to the cache and yields its id, which the item needs to recognise
    // its own entry when it is deleted.
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(item);
    item->setId(id);
    m_items->byRow.insert(index, id);
    return item;
}

int OutlineAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    // The table is keyed by row, so an id is looked for by walking it. An interface that child()
    // did not hand out, or one since forgotten, gives -1.
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child));
    for (auto it = m_items->byRow.constBegin(); it != m_items->byRow.constEnd(); ++it)
        if (it.value() == id)
            return it.key();
    return -1;
}

QAccessibleInterface *OutlineAccessible::childAt(int x, int y) const
{
    // The point comes in screen coordinates; one that lies on no row gives an invalid index and so
    // no child.
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface *OutlineAccessible::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
}

void OutlineAccessible::forgetChildren()
{
    // Each item takes itself out of the table as it goes, so the table is emptied before any is deleted.
    const QHash<int, QAccessible::Id> items = std::exchange(m_items->byRow, {});
    for (const QAccessible::Id id : items)
        QAccessible::deleteAccessibleInterface(id);
}
