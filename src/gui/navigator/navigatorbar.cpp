/*
 * Builds a row of four arrow buttons around a caption and turns their clicks into moves of the
 * navigator's recordset. Each button captures its Step, and move checks that step against the
 * current position and the record count before it calls the recordset. The bar does not update the
 * caption after a move: the text arrives through the navigator's captionChanged signal.
 */
#include "navigatorbar.h"

#include "core/data/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {

// A small black triangle, with a bar on its pointed side for the first and last buttons.
QIcon arrowIcon(bool pointsLeft, bool withBar)
{
    QPixmap picture(12, 12);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Pointing left, the tip is at 2.5 and the bar spans 1 to 2.5; pointing right, the tip is at
    // 9.5 and the bar spans 9.5 to 11, so bar and tip touch.
    const qreal tip = pointsLeft ? 2.5 : 9.5;
    const qreal base = pointsLeft ? 8.5 : 3.5;
    painter.drawPolygon(QPolygonF{QPointF(tip, 6), QPointF(base, 2), QPointF(base, 10)});
    if (withBar)
        painter.drawRect(QRectF(pointsLeft ? 1 : 9.5, 2, 1.5, 8));
    return QIcon(picture);
}

}

NavigatorBar::NavigatorBar(Navigator &navigator, StoreErrorReporter reportError, QWidget *parent)
    : QWidget(parent)
    , m_navigator(navigator)
    , m_reportError(std::move(reportError))
    , m_caption(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(addButton(Step::First, QStringLiteral("First"), tr("First record")));
    layout->addWidget(addButton(Step::Previous, QStringLiteral("Previous"), tr("Previous record")));
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setFrameShape(QFrame::Panel);
    m_caption->setFrameShadow(QFrame::Sunken);
    // Keeps a caption that contains markup characters from being drawn as rich text.
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setMinimumWidth(0);
    // The caption's own width is ignored, so a long one cannot widen the bar; the stretch of 1
    // below gives it the space the buttons leave.
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_caption, 1);
    layout->addWidget(addButton(Step::Next, QStringLiteral("Next"), tr("Next record")));
    layout->addWidget(addButton(Step::Last, QStringLiteral("Last"), tr("Last record")));

    // The signal reports only later changes, so the present caption is set by hand.
    m_caption->setText(navigator.caption());
    connect(&navigator, &Navigator::captionChanged, m_caption, &QLabel::setText);
}

QToolButton *NavigatorBar::addButton(Step step, const QString &name, const QString &description)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setAccessibleName(description);
    button->setToolTip(description);
    // A click leaves the keyboard focus in the field being edited.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(false);
    button->setIcon(arrowIcon(step == Step::First || step == Step::Previous, step == Step::First || step == Step::Last));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    button->setFixedWidth(22);
    connect(button, &QToolButton::clicked, this, [this, step] { move(step); });
    return button;
}

void NavigatorBar::move(Step step)
{
    if (!m_navigator.hasRecordset())
        return;
    Recordset &records = m_navigator.Recordset();
    const qsizetype position = records.absolutePosition();
    // With no records this is -1, so First, Next and Last do nothing.
    const qsizetype last = records.recordCount() - 1;
    try {
        // The bar stops at the first and the last row rather than stepping off the ends.
        switch (step) {
        case Step::First:
            if (last >= 0)
                records.MoveFirst();
            break;
        // A negative position means no current row: Previous then goes to the first record and
        // Next to the last.
        case Step::Previous:
            if (position > 0)
                records.MovePrevious();
            else if (position < 0 && last >= 0)
                records.MoveFirst();
            break;
        // With three records last is 2, so Next moves from 1 to 2 and does nothing at 2.
        case Step::Next:
            if (position >= 0 && position < last)
                records.MoveNext();
            else if (position < 0 && last >= 0)
                records.MoveLast();
            break;
        case Step::Last:
            if (last >= 0)
                records.MoveLast();
            break;
        }
    } catch (const StoreError &error) {
        m_reportError(error);
    }
}
