#include "findbox.h"

#include "finddialog.h"

#include "core/data/navigator.h"
#include "core/search/bookfinder.h"

#include <QShortcut>
#include <QTimer>
#include <QWidget>

FindBox::FindBox(QWidget *window, std::function<void(qint64)> showPerson)
    : QObject(window)
    , m_window(window)
    , m_showPerson(std::move(showPerson))
{
    connect(new QShortcut(QKeySequence::Find, window), &QShortcut::activated, this, &FindBox::open);
}

FindBox::~FindBox() = default;

void FindBox::follow(Navigator &navigator, const QString &bookPath)
{
    m_finder = new BookFinder(bookPath, FindIndex::pathFor(bookPath), this);
    // After the save has returned and the window shows it, so a save never waits for the index.
    connect(&navigator, &Navigator::RowWritten, m_finder, &BookFinder::personWritten, Qt::QueuedConnection);
    connect(&navigator, &Navigator::Reread, m_finder, &BookFinder::checkCurrent);
    // Start-up does not wait for the index: it is opened, or its build begun, once the window is up.
    QTimer::singleShot(0, m_finder, &BookFinder::start);
}

void FindBox::open()
{
    if (!m_finder)
        return;
    if (!m_dialog) {
        m_dialog = new FindDialog(*m_finder, m_window);
        connect(m_dialog, &FindDialog::personChosen, this, [this](qint64 id) { m_showPerson(id); });
    }
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
    m_dialog->startTyping();
}
