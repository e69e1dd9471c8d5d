/*
 * Opens the phone window on a temporary folder and works its name index with simulated mouse
 * clicks. The fixture must exist before the window does, as its constructor moves the cache folder
 * and starts the recording. createPhoneFile() fills the folder, load() builds and shows the
 * window, and only then can the index methods find their control.
 */
#include "windowfixture.h"

#include "core/index/outline.h"
#include "gui/index/outlinerowgeometry.h"
#include "gui/index/outlineview.h"
#include "gui/window/messagebox.h"
#include "gui/window/phone.h"

#include <QDir>
#include <QFile>
#include <QTest>

WindowFixture::WindowFixture()
{
    // The window's find index goes into the user's cache folder; here, into the test's own.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(QDir(m_folder.path()).filePath(QStringLiteral("cache"))));
    MessageBox::startRecording();
}

WindowFixture::~WindowFixture()
{
    // The window goes first, so that a message box it raises while closing is still recorded.
    m_window.reset();
    MessageBox::stopRecording();
}

QString WindowFixture::path() const
{
    return QDir(m_folder.path()).filePath(QStringLiteral("phone.mdb"));
}

QString WindowFixture::createPhoneFile(const QList<Fixture::Person> &people)
{
    return Fixture::createPhoneFile(m_folder.path(), people);
}

bool WindowFixture::load()
{
    m_window = std::make_unique<Phone>(m_folder.path());
    if (!m_window->Load())
        return false;
    m_window->show();
    m_window->activateWindow();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return false;
    QCoreApplication::processEvents();
    return true;
}

QModelIndex WindowFixture::indexRowReading(const QString &text) const
{
    const QAbstractItemModel *model = control<OutlineView>("Outline1")->model();
    // With no such row match() gives an empty list, and value(0) makes that an invalid index,
    // which the clicking methods check for.
    return model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchCaseSensitive).value(0);
}

void WindowFixture::clickIndexText(const QString &text)
{
    auto *view = control<OutlineView>("Outline1");
    const QModelIndex row = indexRowReading(text);
    QVERIFY2(row.isValid(), qPrintable(text));
    const OutlineRowGeometry geometry(view->visualRect(row), row.data(Outline::IndentRole).toInt());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, geometry.text.center());
}

void WindowFixture::unfold(const QString &letter)
{
    auto *view = control<OutlineView>("Outline1");
    const QModelIndex row = indexRowReading(letter);
    QVERIFY2(row.isValid(), qPrintable(letter));
    // A letter that is already open gets no click.
    if (!row.data(Outline::ExpandedRole).toBool())
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, OutlineRowGeometry(view->visualRect(row), 1).marker.center());
}
