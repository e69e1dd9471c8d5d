/*
 * Searches the book as the user types and hands the chosen person's record number out through
 * personChosen. Every path to the list goes through listMatches, which rebuilds it from the
 * current text whenever that text changes, the box is opened or the finder becomes ready. The
 * arrow keys typed in the line are passed to the list, so Enter in the line and activation in the
 * list both end in choose, which takes the list's current row.
 */
#include "finddialog.h"

#include "core/search/bookfinder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// More than a screenful says little; a longer text narrows it.
constexpr int ListedAtMost = 200;

}

FindDialog::FindDialog(BookFinder &finder, QWidget *parent)
    : QDialog(parent)
    , m_finder(finder)
    , m_text(new QLineEdit(this))
    , m_matches(new QListWidget(this))
    , m_status(new QLabel(this))
{
    setWindowTitle(tr("Find"));
    setObjectName(QStringLiteral("FindDialog"));
    m_text->setObjectName(QStringLiteral("tFind"));
    m_text->setPlaceholderText(tr("Any part of a name, number, address or note"));
    m_text->setClearButtonEnabled(true);
    m_matches->setObjectName(QStringLiteral("lFound"));
    m_matches->setUniformItemSizes(true);
    m_status->setObjectName(QStringLiteral("lFindStatus"));
    m_status->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_matches);
    layout->addWidget(m_status);
    resize(360, 320);

    m_text->installEventFilter(this);
    connect(m_text, &QLineEdit::textChanged, this, &FindDialog::listMatches);
    connect(m_text, &QLineEdit::returnPressed, this, &FindDialog::choose);
    connect(m_matches, &QListWidget::itemActivated, this, &FindDialog::choose);
    // The index may become ready while the box is open; what was typed meanwhile is then searched
    // without another key press.
    connect(&m_finder, &BookFinder::ready, this, &FindDialog::listMatches);
    connect(&m_finder, &BookFinder::failed, this, [this](const QString &text) {
        m_matches->clear();
        m_status->setText(tr("The find index could not be built: %1").arg(text));
    });
    listMatches();
}

void FindDialog::startTyping()
{
    m_text->setFocus(Qt::OtherFocusReason);
    m_text->selectAll();
    // The index may have fallen behind another program's writes while the box was closed.
    m_finder.checkCurrent();
    // Selecting the text does not emit textChanged, so the list is refreshed here by hand.
    listMatches();
}

bool FindDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The arrows move through the list while the caret stays in the line.
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
            // The list handles the same event at once; returning true then keeps it from the line
            // as well.
            QApplication::sendEvent(m_matches, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FindDialog::listMatches()
{
    // Cleared before the early returns, so that no match of an earlier text stays behind to be
    // chosen.
    m_matches->clear();
    const QString text = m_text->text();
    if (!m_finder.isReady()) {
        m_status->setText(m_finder.isBuilding() ? tr("The find index is being built; the matches appear when it is ready.")
                                                : QString());
        return;
    }
    if (text.trimmed().isEmpty()) {
        m_status->clear();
        return;
    }
    // Asks for one more than is listed, to tell a full list from a cut one: 200 matches read
    // "People found: 200", while a 201st is not listed and only brings up the "More than 200"
    // text.
    const QList<FindMatch> matches = m_finder.find(text, ListedAtMost + 1);
    for (qsizetype i = 0; i < matches.size() && i < ListedAtMost; ++i) {
        const FindMatch &match = matches.at(i);
        // The city and number tell people of one name apart.
        QString text = match.lastName + QStringLiteral(", ") + match.firstName;
        if (!match.detail.isEmpty())
            text += QStringLiteral(" \u2014 ") + match.detail;
        // Giving the list as parent appends the item and makes the list its owner, so clear()
        // deletes it.
        auto *item = new QListWidgetItem(text, m_matches);
        item->setData(Qt::UserRole, match.id);
    }
    // Makes the first match current, so Enter works without an arrow key. In an empty list there
    // is still no current item, and choose does nothing.
    m_matches->setCurrentRow(0);
    if (matches.isEmpty())
        m_status->setText(tr("Nobody matches."));
    else if (matches.size() > ListedAtMost)
        m_status->setText(tr("More than %1 people match; type more to narrow the list.").arg(ListedAtMost));
    else
        m_status->setText(tr("People found: %1").arg(matches.size()));
}

void FindDialog::choose()
{
    const QListWidgetItem *item = m_matches->currentItem();
    if (!item)
        return;
    // The box closes before the signal goes out, so the receiver moves the window with the box
    // already gone. The item stays valid, as closing does not clear the list.
    accept();
    emit personChosen(item->data(Qt::UserRole).toLongLong());
}
