#pragma once

#include <QAccessibleWidget>
#include <QList>
#include <QMetaObject>

#include <memory>

class OutlineView;
struct OutlineItems;

// What screen readers are told of the name index: a tree whose items are its visible rows, each letter
// saying whether it is expanded or collapsed.
class OutlineAccessible : public QAccessibleWidget
{
public:
    explicit OutlineAccessible(OutlineView *view);
    ~OutlineAccessible() override;

    // Installs the factory that gives every outline view this interface.
    static void install();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

private:
    OutlineView *view() const;
    // Rows move when a letter folds or the index is refilled, so the items are made afresh after any change.
    void forgetChildren();

    std::shared_ptr<OutlineItems> m_items;
    QList<QMetaObject::Connection> m_connections;
};
