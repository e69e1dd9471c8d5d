/*
 * Paints the rows of the index and shows tooltips for names that do not fit. The model's roles say
 * how deep a row is and whether it is open, and OutlineRowGeometry turns the row's rectangle and
 * depth into boxes for marker, picture and text. Painting and tooltip work out the text box in the
 * same way, so a tooltip appears just where the text was cut; a change to the inset in one has to
 * be made in the other.
 */
#include "outlinedelegate.h"

#include "core/index/outline.h"
#include "outlinerowgeometry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QPainter>

void OutlineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int indent = index.data(Outline::IndentRole).toInt();
    const bool hasSubItems = index.data(Outline::HasSubItemsRole).toBool();
    const bool expanded = index.data(Outline::ExpandedRole).toBool();
    const OutlineRowGeometry geometry(option.rect, indent);

    // The view uses one painter for many rows, so the pen, brush and font set here must not carry
    // over.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        QRect highlight = geometry.text;
        // Covers the text and two pixels on either side, but no more than its box: in a box of
        // 150, a name 60 wide gets 64 and one 200 wide gets 150.
        highlight.setWidth(std::min(option.fontMetrics.horizontalAdvance(index.data().toString()) + 4, highlight.width()));
        painter->fillRect(highlight, option.palette.highlight());
    }
    if (hasSubItems)
        paintMarker(painter, geometry.marker, expanded);
    paintPicture(painter, geometry.picture, indent == 1, expanded && hasSubItems);

    painter->setFont(option.font);
    painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    const QRect textBox = geometry.text.adjusted(2, 0, 0, 0);
    painter->drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textBox.width()));
    if (option.state & QStyle::State_HasFocus) {
        // An outline only: the marker's white fill would cover the text.
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(option.palette.text().color(), 1, Qt::DotLine));
        // With a one-pixel pen drawRect reaches one pixel past the rectangle's right and bottom
        // edges, hence the smaller rectangle.
        painter->drawRect(geometry.text.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

bool OutlineDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // A name cut at the right edge shows whole in its tooltip; one that fits shows none.
    const QString text = index.data().toString();
    const QRect textBox = OutlineRowGeometry(option.rect, index.data(Outline::IndentRole).toInt()).text.adjusted(2, 0, 0, 0);
    if (option.fontMetrics.horizontalAdvance(text) <= textBox.width()) {
        // Takes away a tooltip still showing for another row. Returning true marks the event as
        // handled.
        QToolTip::hideText();
        return true;
    }
    // The row's rectangle makes the tooltip vanish once the mouse leaves the row.
    QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
    return true;
}

QSize OutlineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Only the height matters here: the taller of text and picture, plus two pixels.
    return QSize(0, std::max(option.fontMetrics.height() + 2, OutlineRowGeometry::PictureSize + 2));
}

void OutlineDelegate::paintMarker(QPainter *painter, const QRect &box, bool expanded) const
{
    painter->setPen(Qt::darkGray);
    painter->setBrush(Qt::white);
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    painter->setPen(Qt::black);
    // In a box nine pixels wide from x = 0 the middle is 4, and the stroke runs from 2 to 6.
    const QPoint middle = box.center();
    painter->drawLine(middle.x() - 2, middle.y(), middle.x() + 2, middle.y());
    // The upright stroke turns the minus of an open letter into the plus of a closed one.
    if (!expanded)
        painter->drawLine(middle.x(), middle.y() - 2, middle.x(), middle.y() + 2);
}

void OutlineDelegate::paintPicture(QPainter *painter, const QRect &box, bool letter, bool expanded) const
{
    // A letter is a folder that opens with it; a person is a card.
    const QStyle *style = QApplication::style();
    // Whether the row is expanded counts for letters only; a person gets the same picture either
    // way.
    const QStyle::StandardPixmap picture = letter ? (expanded ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon)
                                                  : QStyle::SP_FileIcon;
    style->standardIcon(picture).paint(painter, box);
}
