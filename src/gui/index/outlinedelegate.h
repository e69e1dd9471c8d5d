#pragma once

#include <QStyledItemDelegate>

// Paints an outline row: a fold marker on items that have children, a picture and the text; a text cut at
// the right edge shows whole as a tooltip.
class OutlineDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    void paintMarker(QPainter *painter, const QRect &box, bool expanded) const;
    void paintPicture(QPainter *painter, const QRect &box, bool letter, bool expanded) const;
};
