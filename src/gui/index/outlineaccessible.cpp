#include "outlineaccessible.h"

#include "core/index/outline.h"
#include "outlineview.h"

#include <QPointer>
#include <QWidget>

namespace {

// One visible row of the outline.
class OutlineItemAccessible : public QAccessibleInterface
{
public:
    OutlineItemAccessible(OutlineView *view, int row)
        : m_view(view)
        , m_row(row)
    {
    }

    bool isValid() const override { return m_view && m_row < m_view->model()->rowCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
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
        const QRect place = m_view->visualRect(index());
        return QRect(m_view->viewport()->mapToGlobal(place.topLeft()), place.size());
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
        state.selected = m_view->currentIndex() == item;
        state.focused = state.selected && m_view->hasFocus();
        if (item.data(Outline::HasSubItemsRole).toBool()) {
            state.expandable = true;
            const bool expanded = item.data(Outline::ExpandedRole).toBool();
            state.expanded = expanded;
            state.collapsed = !expanded;
        }
        return state;
    }

private:
    QModelIndex index() const { return m_view->model()->index(m_row, 0); }

    QPointer<OutlineView> m_view;
    int m_row;
};

QAccessibleInterface *outlineFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("OutlineView") && object && object->isWidgetType())
        return new OutlineAccessible(static_cast<OutlineView *>(object));
    return nullptr;
}

}

OutlineAccessible::OutlineAccessible(OutlineView *view)
    : QAccessibleWidget(view, QAccessible::Tree)
{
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
    forgetChildren();
}

void OutlineAccessible::install()
{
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
    if (const auto found = m_children.constFind(index); found != m_children.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto *item = new OutlineItemAccessible(view(), index);
    m_children.insert(index, QAccessible::registerAccessibleInterface(item));
    return item;
}

int OutlineAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child));
    for (auto it = m_children.constBegin(); it != m_children.constEnd(); ++it)
        if (it.value() == id)
            return it.key();
    return -1;
}

QAccessibleInterface *OutlineAccessible::childAt(int x, int y) const
{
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
    for (const QAccessible::Id id : std::as_const(m_children))
        QAccessible::deleteAccessibleInterface(id);
    m_children.clear();
}
