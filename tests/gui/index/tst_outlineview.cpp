/*
 * Checks the name index in a loaded window through what a user meets: painted colours, tooltips,
 * accessibility items and typed letters. Each test passes its own people to load(), which writes
 * the phone file, opens it and sets m_view; the row helpers depend on that pointer, so load()
 * comes before them. Most tests then click a letter and press Right to unfold it, because a name
 * has a row only while its letter is unfolded. Unfolding shifts the rows below, so positions are
 * looked up again afterwards.
 */
#include "common/windowfixture.h"

#include "core/index/outline.h"
#include "gui/index/outlinerowgeometry.h"
#include "gui/index/outlineview.h"
#include "gui/window/messagebox.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QtTest>

using Fixture::Person;

// The name index as it is seen, heard and typed at, in the real window.
class TestOutlineView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void selectedLetterCanBeRead_data();
    void selectedLetterCanBeRead();
    void cutNamesShowTheirWholeTextAsATooltip_data();
    void cutNamesShowTheirWholeTextAsATooltip();
    void screenReadersHearExpandedAndCollapsed();
    void anItemTheCacheLetGoIsMadeAgain();
    void typingSearchesFromTheTop();

private:
    void load(const QList<Person> &people);
    QModelIndex rowReading(const QString &text) const { return m_fixture->indexRowReading(text); }
    // The box the row's text is drawn in, in viewport coordinates. It depends on the indent of the
    // row, so a letter and a name get different boxes.
    QRect textRect(const QModelIndex &row) const
    {
        return OutlineRowGeometry(m_view->visualRect(row), row.data(Outline::IndentRole).toInt()).text;
    }

    std::unique_ptr<WindowFixture> m_fixture;
    // Belongs to the window inside m_fixture and is valid from load() until cleanup().
    OutlineView *m_view = nullptr;
};

void TestOutlineView::init()
{
    // The phone file is left to load(), so a test can still change the application's palette
    // before the window is filled.
    m_fixture = std::make_unique<WindowFixture>();
}

void TestOutlineView::cleanup()
{
    m_fixture.reset();
}

void TestOutlineView::load(const QList<Person> &people)
{
    m_fixture->createPhoneFile(people);
    QVERIFY(m_fixture->load());
    m_view = m_fixture->control<OutlineView>("Outline1");
    QVERIFY(m_view);
}

void TestOutlineView::selectedLetterCanBeRead_data()
{
    QTest::addColumn<bool>("activeWindow");
    QTest::newRow("focused, in the active window") << true;
    QTest::newRow("in a window behind another") << false;
}

// Paints the selected letter and looks at its pixels, once with the window in front and once
// behind another. The inactive colours are first made nearly alike, grey 240 against white 255, so
// a view that used them would fail the checks below on any platform.
void TestOutlineView::selectedLetterCanBeRead()
{
    QFETCH(bool, activeWindow);
    // Some platforms paint the selection of an inactive window white on pale grey.
    const QPalette original = QApplication::palette();
    QPalette pale = original;
    pale.setColor(QPalette::Inactive, QPalette::Highlight, QColor(240, 240, 240));
    pale.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    QApplication::setPalette(pale);
    // The palette belongs to the whole application. The guard puts it back even when a failed
    // check leaves the method early.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
    load({{QStringLiteral("Adams"), QStringLiteral("Al")}, {QStringLiteral("Brown"), QStringLiteral("Bo")}});
    m_fixture->clickIndexText(QStringLiteral("B"));
    // Focus is awaited before the other window opens, so the second case is about a view that had
    // the focus and lost its active window.
    QTRY_VERIFY(m_view->hasFocus());
    QWidget other;
    if (!activeWindow) {
        other.show();
        other.activateWindow();
        QTRY_VERIFY(!m_fixture->window().isActiveWindow());
    }
    const QModelIndex row = rowReading(QStringLiteral("B"));
    QCOMPARE(m_view->currentIndex(), row);
    // The viewport is grabbed rather than the whole view because textRect() gives viewport
    // coordinates.
    const QImage image = m_view->viewport()->grab().toImage();
    // Inside the text's box, away from its edge: the letter must stand out from what lies behind it.
    const QRect inside = textRect(row).adjusted(2, 2, -2, -2);
    QSet<QRgb> colours;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            colours.insert(image.pixel(x, y));
    QVERIFY2(colours.size() > 1, "the selected letter is one flat colour");
    // The selection keeps the colours of the active window, whose text stands out from its highlight, also
    // when another window is in front (a question box that has just closed, or another program).
    const QColor highlight = m_view->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor text = m_view->palette().color(QPalette::Active, QPalette::HighlightedText);
    // Makes sure that the colours looked for are far enough apart to be read. On the scale of 0 to
    // 255 the pale pair set above differs by only 15.
    QVERIFY(std::abs(qGray(highlight.rgb()) - qGray(text.rgb())) > 100);
    QVERIFY(colours.contains(highlight.rgb()));
    // Smoothed edges add mixed colours, so the set may hold more than two; the pure text colour
    // must still occur in at least one pixel.
    QVERIFY(colours.contains(text.rgb()));
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestOutlineView::cutNamesShowTheirWholeTextAsATooltip_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("tooltip");
    const QString longName = QStringLiteral("Featherstonehaugh-Cholmondeley, Bartholomew Alexander");
    QTest::newRow("a cut name") << longName << longName;
    QTest::newRow("a name that fits") << QStringLiteral("Fox, Al") << QString();
}

// Unfolds F, so that both names have rows, and asks for the tooltip at the middle of the one under
// test. An empty expected text means that no tooltip may appear.
void TestOutlineView::cutNamesShowTheirWholeTextAsATooltip()
{
    QFETCH(QString, item);
    QFETCH(QString, tooltip);
    load({{QStringLiteral("Featherstonehaugh-Cholmondeley"), QStringLiteral("Bartholomew Alexander")},
          {QStringLiteral("Fox"), QStringLiteral("Al")}});
    m_fixture->clickIndexText(QStringLiteral("F"));
    QTest::keyClick(m_view, Qt::Key_Right);
    const QModelIndex row = rowReading(item);
    QVERIFY(row.isValid());
    const QPoint point = textRect(row).center();
    // The event is built by hand and sent to the viewport, which spares the test from resting a
    // real pointer there. It needs the same point in both viewport and screen coordinates.
    QHelpEvent help(QEvent::ToolTip, point, m_view->viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(m_view->viewport(), &help);
    if (tooltip.isEmpty()) {
        QVERIFY(!QToolTip::isVisible());
    } else {
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tooltip);
    }
    // The tooltip belongs to the application, not to the window, so it is dismissed before another
    // row of data is tried.
    QToolTip::hideText();
}

// Reads the index as a screen reader does. The items form a flat list in row order: a name is a
// child of the index, not of its letter.
void TestOutlineView::screenReadersHearExpandedAndCollapsed()
{
    load({{QStringLiteral("Adams"), QStringLiteral("Al")}, {QStringLiteral("Brown"), QStringLiteral("Bo")}});
    QAccessibleInterface *index = QAccessible::queryAccessibleInterface(m_view);
    QVERIFY(index);
    // One item for each letter while all are folded. Unfolding A adds Adams and makes it 27.
    QCOMPARE(index->childCount(), 26);
    QAccessibleInterface *letterA = index->child(0);
    QVERIFY(letterA);
    QCOMPARE(letterA->text(QAccessible::Name), QStringLiteral("A"));
    QVERIFY(letterA->state().expandable);
    QVERIFY(letterA->state().collapsed);
    QVERIFY(!letterA->state().expanded);
    // A letter nobody is filed under has nothing to unfold.
    QVERIFY(!index->child(2)->state().expandable);
    m_fixture->clickIndexText(QStringLiteral("A"));
    QTest::keyClick(m_view, Qt::Key_Right);
    QCOMPARE(index->childCount(), 27);
    // Fetched again because the rows have changed since the item was first asked for.
    letterA = index->child(0);
    QVERIFY(letterA->state().expanded);
    QVERIFY(!letterA->state().collapsed);
    QAccessibleInterface *adams = index->child(1);
    QCOMPARE(adams->text(QAccessible::Name), QStringLiteral("Adams, Al"));
    QVERIFY(!adams->state().expandable);
    QCOMPARE(index->indexOfChild(adams), 1);
    QCOMPARE(adams->parent(), index);
    QVERIFY(letterA->state().selected);
}

void TestOutlineView::anItemTheCacheLetGoIsMadeAgain()
{
    load({{QStringLiteral("Adams"), QStringLiteral("Al")}, {QStringLiteral("Brown"), QStringLiteral("Bo")}});
    QAccessibleInterface *index = QAccessible::queryAccessibleInterface(m_view);
    QVERIFY(index);
    // Asking for the item makes it, so that there is one to delete in the next step.
    QVERIFY(index->child(1));
    // The cache may delete an item before the index does; the index must neither hand out nor delete its id.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(index->child(1)));
    QAccessibleInterface *letterB = index->child(1);
    QVERIFY(letterB);
    QCOMPARE(letterB->text(QAccessible::Name), QStringLiteral("B"));
    QCOMPARE(index->indexOfChild(letterB), 1);
    // Unfolding A puts Adams at 1 and moves B from 1 to 2, so the items have to follow the rows
    // even after one of them was deleted.
    m_fixture->clickIndexText(QStringLiteral("A"));
    QTest::keyClick(m_view, Qt::Key_Right);
    QCOMPARE(index->child(2)->text(QAccessible::Name), QStringLiteral("B"));
}

// Starts on Cole, below Baker, and types "ba". A search that only ran downwards from the selected
// row would miss Baker, whose letter is also still folded.
void TestOutlineView::typingSearchesFromTheTop()
{
    load({{QStringLiteral("Baker"), QStringLiteral("Bo")}, {QStringLiteral("Cole"), QStringLiteral("Cy")}});
    m_fixture->clickIndexText(QStringLiteral("C"));
    QTest::keyClick(m_view, Qt::Key_Right);
    m_fixture->clickIndexText(QStringLiteral("Cole, Cy"));
    QCOMPARE(m_view->currentIndex().data().toString(), QStringLiteral("Cole, Cy"));
    // Letters typed within this interval count as one search. Waiting a little longer makes "ba"
    // start a new one.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(m_view, QStringLiteral("ba"));
    QCOMPARE(m_view->currentIndex().data().toString(), QStringLiteral("Baker, Bo"));
    // The search does more than move the selection: the window shows the person found.
    QCOMPARE(m_fixture->control<QLabel>("caption")->text(), QStringLiteral("Baker, Bo"));
}

QTEST_MAIN(TestOutlineView)
#include "tst_outlineview.moc"
