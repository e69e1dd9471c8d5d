/*
 * Checks the main window from start-up to exit: files that cannot be used, the place and look of
 * the controls, keyboard access, stepping through people, and the exit, about and close paths. The
 * fixture starts without a phone file, so a test first writes the file it needs and then calls
 * load, which reports whether the window could start. Message boxes are recorded instead of
 * waiting for a user, and tests read them back as a list of prompt, buttons and title. Answers to
 * questions have to be set before the click that asks them.
 */
#include "common/windowfixture.h"

#include "core/data/sqliteconnection.h"
#include "gui/window/messagebox.h"
#include "gui/window/phone.h"
#include "gui/window/phonelayout.h"
#include "gui/window/windowplacement.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using Shown = MessageBox::Shown;

// Window tests share only the fixture, which is rebuilt for each data row, so the order of the
// slots carries no meaning.
class TestPhone : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileThatCannotBeOpenedEndsTheProgram_data();
    void fileThatCannotBeOpenedEndsTheProgram();
    void fileWithoutTheTableSaysWhyAndEnds();

    void controlsSitWhereTheLayoutPutsThem_data();
    void controlsSitWhereTheLayoutPutsThem();
    void windowIsFixedWithItsFontsAndFocus();
    void placementIsCentredAndWhollyInside_data();
    void placementIsCentredAndWhollyInside();
    void windowOpensCentredOnThePointersScreen();
    void homeKeyAtStartPutsTheCaretAtTheStart();
    void tabOrderFollowsTheLayout();
    void accessKeysPressTheirButtons();

    void navigatorStepsInNameOrder();
    void exitAsksFirst_data();
    void exitAsksFirst();
    void aboutShowsItsText();
    void closingWithNothingPendingAsksNothing();

private:
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestPhone::init()
{
    // No file is written here, because the tests need different contents and one of them needs the
    // file to be absent.
    m_fixture = std::make_unique<WindowFixture>();
}

void TestPhone::cleanup()
{
    m_fixture.reset();
}

// The kind selects how the test prepares the file. "missing" matches no branch there, so the path
// is simply left without a file.
void TestPhone::fileThatCannotBeOpenedEndsTheProgram_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << QStringLiteral("missing");
    QTest::newRow("garbage") << QStringLiteral("garbage");
    QTest::newRow("locked by another program") << QStringLiteral("locked");
}

void TestPhone::fileThatCannotBeOpenedEndsTheProgram()
{
    QFETCH(QString, kind);
    // Declared outside the branches so that the second connection, and with it the lock, lasts
    // until after load has been tried. Inside the branch it would be closed too early.
    std::unique_ptr<SqliteConnection> holder;
    if (kind == QLatin1String("garbage")) {
        // The file object goes out of scope at the end of this branch, which flushes and closes it
        // before load reads the path.
        QFile file(m_fixture->path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\x5a'));
    } else if (kind == QLatin1String("locked")) {
        m_fixture->createPhoneFile({{QStringLiteral("Adams"), QStringLiteral("Al")}});
        holder = std::make_unique<SqliteConnection>(m_fixture->path());
        // The transaction is never committed, so the lock is held until the connection closes at
        // the end of the test.
        holder->execute(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    QVERIFY(!m_fixture->load());
    QVERIFY(!m_fixture->window().isVisible());
    // List comparison checks the order as well: first the reason, then the notice that the program
    // is ending, and nothing more.
    QCOMPARE(MessageBox::takeShown(), (QList<Shown>{{QStringLiteral("Can't open database."), 0, QStringLiteral("Quellory")},
                                                    {QStringLiteral("Exiting...."), 0, QStringLiteral("Quellory")}}));
}

// Here the file is a valid database that lacks only the expected table. That takes a different
// path from a file that cannot be opened: one message, carrying the database engine's own reason.
void TestPhone::fileWithoutTheTableSaysWhyAndEnds()
{
    Fixture::createPhoneFile(m_fixture->folder(), {});
    Fixture::execute(m_fixture->path(), QStringLiteral("DROP TABLE PhoneList; CREATE TABLE Other (x)"));
    QVERIFY(!m_fixture->load());
    const QList<Shown> shown = MessageBox::takeShown();
    // Must come before first(), which needs a list that is not empty. A failed QCOMPARE leaves the
    // function at once.
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().prompt.contains(QStringLiteral("no such table: PhoneList")), qPrintable(shown.first().prompt));
    QVERIFY(!m_fixture->window().isVisible());
}

// Positions are in twips, 1440 to the inch, which makes 15 to a pixel at 96 dots per inch. There
// Outline1 at 120, 120 starts 8 pixels from each edge.
void TestPhone::controlsSitWhereTheLayoutPutsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    // Uses the control name both as the row's title and as its data, so a failure names the
    // control at fault.
    auto row = [](const char *name, int left, int top, int width, int height) {
        QTest::newRow(name) << QString::fromLatin1(name) << QRect(left, top, width, height);
    };
    row("Outline1", 120, 120, 1935, 3615);
    row("Picture2", 2175, 75, 4740, 465);
    row("Picture1", 2250, 600, 5715, 2790);
    row("tNotes", 2250, 600, 5715, 2865);
    row("Data1", 2175, 3525, 5940, 315);
    row("cNew", 375, 3900, 2040, 465);
    row("cUpdate", 3075, 3900, 2190, 465);
    row("cDelete", 5925, 3900, 1965, 465);
    row("cAbout", 800, 4500, 1000, 300);
    row("cExit", 6400, 4500, 1000, 300);
    // The three pTab controls hold the page pictures and lie below the visible window: 5175 twips
    // are 345 pixels at 96 dots per inch, while the window is 329 high.
    row("pTab1", 300, 5175, 4800, 480);
    row("pTab2", 300, 5775, 4800, 480);
    row("pTab3", 300, 6375, 4800, 480);
    // From here on the numbers are small because geometry() counts from the parent widget, not
    // from the window.
    row("Label1", 75, 150, 840, 240);
    row("Label2", 1050, 150, 765, 240);
    row("Label3", 1950, 150, 840, 240);
    row("Label4", 0, 120, 975, 255);
    row("tLName", 1125, 75, 1605, 285);
    row("Label8", 3000, 75, 975, 255);
    row("tFName", 4050, 75, 1515, 285);
    row("Label6", 225, 555, 735, 255);
    row("tAddress", 1110, 555, 4455, 585);
    row("Label9", 525, 1350, 390, 240);
    row("tCity", 1125, 1350, 1515, 285);
    row("Label7", 3600, 1335, 660, 255);
    row("tRegion", 4425, 1335, 1140, 285);
    row("Label10", 225, 1800, 690, 240);
    row("tCountry", 1125, 1800, 1965, 315);
    row("Label11", 3225, 1800, 1140, 240);
    row("tPost", 4425, 1800, 1140, 285);
    row("Label5", 375, 2400, 615, 255);
    row("tPhone", 1125, 2400, 1665, 285);
}

void TestPhone::controlsSitWhereTheLayoutPutsThem()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    m_fixture->createPhoneFile({});
    QVERIFY(m_fixture->load());
    // Converts width and height on their own rather than from the right and bottom edges, so
    // rounding of the position cannot change the size.
    const QRect expected(PhoneLayout::fromTwips(twips.left()), PhoneLayout::fromTwips(twips.top()),
                         PhoneLayout::fromTwips(twips.width()), PhoneLayout::fromTwips(twips.height()));
    // Paired controls must share one rectangle, since the Home and Work fields lie on top of each
    // other. A control without a member 1 ends the loop, but a missing member 0 fails the test.
    for (int member = 0; member < 2; ++member) {
        QWidget *control = m_fixture->control<QWidget>(name.toLatin1().constData(), member);
        if (member == 1 && !control)
            break;
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(control->geometry(), expected);
    }
}

void TestPhone::windowIsFixedWithItsFontsAndFocus()
{
    m_fixture->createPhoneFile({{QStringLiteral("Adams"), QStringLiteral("Al")}});
    QVERIFY(m_fixture->load());
    Phone &window = m_fixture->window();
    QCOMPARE(window.windowTitle(), QStringLiteral("Quellory V2.0"));
    // Equal minimum and maximum sizes are what stop the user from resizing the window.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.size(), QSize(547, 329));
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(window.font().pointSizeF(), 8.25);
    QVERIFY(window.font().bold());
    // Child widgets inherit the window's bold font unless they set their own, as the notes field
    // must.
    QVERIFY(!m_fixture->control<QWidget>("tNotes")->font().bold());
    QCOMPARE(window.palette().color(QPalette::Window), QColor(192, 192, 192));
    QCOMPARE(m_fixture->control<QWidget>("tLName")->palette().color(QPalette::Base), QColor(0, 255, 255));
    QCOMPARE(m_fixture->control<QWidget>("Picture2")->palette().color(QPalette::Window), QColor(128, 255, 255));
    QTRY_COMPARE(QApplication::focusWidget(), m_fixture->control<QWidget>("tLName"));
    QVERIFY(!m_fixture->control<QPushButton>("cUpdate")->isEnabled());
    QVERIFY(m_fixture->control<QPushButton>("cNew")->isEnabled());
    // Every control can be found by screen readers and UI automation, by words rather than its object name.
    for (QWidget *control : window.findChildren<QWidget *>())
        if (!control->objectName().isEmpty() && !control->objectName().startsWith(QLatin1String("qt_"))) {
            QVERIFY2(!control->accessibleName().isEmpty() || qobject_cast<QLabel *>(control), qPrintable(control->objectName()));
            QVERIFY2(control->accessibleName() != control->objectName(), qPrintable(control->objectName()));
        }
    // Every label fits its text in the chosen face.
    for (QLabel *label : window.findChildren<QLabel *>())
        if (label->objectName().startsWith(QLatin1String("Label")))
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), qPrintable(label->objectName()));
}

// Covers the placement arithmetic without opening a window, so screens can be tested that the test
// machine does not have.
void TestPhone::placementIsCentredAndWhollyInside_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("expected");
    // The window is 547 x 329 at 96 dots per inch, and about 30 more with its title bar; scaling divides the screen.
    const QSize frame(549, 361);
    QTest::newRow("100 % on 1920 x 1080 with a panel at the top")
        << QRect(0, 32, 1920, 1048) << frame << QPoint((1920 - 549) / 2, 32 + (1048 - 361) / 2);
    QTest::newRow("150 % on 1366 x 768, the panel at the bottom")
        << QRect(0, 0, 910, 490) << frame << QPoint((910 - 549) / 2, (490 - 361) / 2);
    QTest::newRow("200 % on 1280 x 800, not off the bottom edge")
        << QRect(0, 0, 640, 384) << frame << QPoint((640 - 549) / 2, (384 - 361) / 2);
    QTest::newRow("a second screen to the right, on that screen")
        << QRect(1920, 0, 1280, 1024) << frame << QPoint(1920 + (1280 - 549) / 2, (1024 - 361) / 2);
    QTest::newRow("a screen left of and above the first")
        << QRect(-1280, -200, 1280, 1024) << frame << QPoint(-1280 + (1280 - 549) / 2, -200 + (1024 - 361) / 2);
    QTest::newRow("larger than the area: its top-left corner, so the title bar stays reachable")
        << QRect(10, 20, 500, 300) << frame << QPoint(10, 20);
}

void TestPhone::placementIsCentredAndWhollyInside()
{
    QFETCH(QRect, available);
    QFETCH(QSize, frame);
    QFETCH(QPoint, expected);
    const QPoint corner = WindowPlacement::centredIn(available, frame);
    QCOMPARE(corner, expected);
    // A frame larger than the area cannot lie inside it, so that row checks only the corner.
    if (frame.width() <= available.width() && frame.height() <= available.height())
        QVERIFY(available.contains(QRect(corner, frame)));
}

void TestPhone::windowOpensCentredOnThePointersScreen()
{
    m_fixture->createPhoneFile({{QStringLiteral("Adams"), QStringLiteral("Al")}});
    QVERIFY(m_fixture->load());
    // The expected screen is the one under the pointer, so the test follows the pointer wherever
    // it is when the test runs.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    QVERIFY(screen);
    const QRect available = screen->availableGeometry();
    // The frame includes the title bar and borders, which must fit on the screen as well as the
    // contents.
    const QRect frame = m_fixture->window().frameGeometry();
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    // Two pixels of tolerance absorb the integer rounding, both in the placement and in
    // QRect::center().
    QVERIFY(qAbs(frame.center().x() - available.center().x()) <= 2);
    QVERIFY(qAbs(frame.center().y() - available.center().y()) <= 2);
}

void TestPhone::homeKeyAtStartPutsTheCaretAtTheStart()
{
    m_fixture->createPhoneFile({{QStringLiteral("Adams"), QStringLiteral("Al")}});
    // Builds its own window instead of using the fixture's load, so that the caret can be moved
    // before the event loop first runs. It is destroyed before cleanup removes the fixture.
    Phone window(m_fixture->folder());
    QVERIFY(window.Load());
    window.show();
    window.activateWindow();
    // Showing the name puts the caret at its start; moved away before the window's first turn of the event
    // loop, only the Home key queued at start-up brings it back.
    auto *lastName = window.findChild<QLineEdit *>(QStringLiteral("tLName"));
    lastName->setCursorPosition(lastName->text().size());
    // Five is the length of "Adams", so this proves that the caret really was at the end before
    // the wait below.
    QCOMPARE(lastName->cursorPosition(), 5);
    QTRY_COMPARE(QApplication::focusWidget(), lastName);
    QTRY_COMPARE(lastName->cursorPosition(), 0);
    // Home types nothing, so the window is still browsing.
    QCOMPARE(lastName->text(), QStringLiteral("Adams"));
    QVERIFY(!window.findChild<QPushButton *>(QStringLiteral("cUpdate"))->isEnabled());
}

// Walks Qt's focus chain, which is a ring, from tLName until it comes back there. Hidden and
// disabled widgets stay in the chain, so both members of each pair, the notes and the disabled
// cUpdate are listed whichever page is shown.
void TestPhone::tabOrderFollowsTheLayout()
{
    m_fixture->createPhoneFile({});
    QVERIFY(m_fixture->load());
    QStringList order;
    QWidget *start = m_fixture->control<QWidget>("tLName");
    QWidget *control = start;
    do {
        // Passes over widgets that the Tab key cannot reach. A missing Index property reads as 0,
        // so only a second member gets the suffix (1).
        if (control->focusPolicy() & Qt::TabFocus)
            order << control->objectName() + (control->property("Index").toInt() ? QStringLiteral("(1)") : QString());
        control = control->nextInFocusChain();
    } while (control != start);
    QCOMPARE(order, QStringList({QStringLiteral("tLName"), QStringLiteral("tFName"), QStringLiteral("tAddress"),
                                 QStringLiteral("tAddress(1)"), QStringLiteral("tCity"), QStringLiteral("tCity(1)"),
                                 QStringLiteral("tRegion"), QStringLiteral("tRegion(1)"), QStringLiteral("tCountry"),
                                 QStringLiteral("tCountry(1)"), QStringLiteral("tPost"), QStringLiteral("tPost(1)"),
                                 QStringLiteral("tPhone"), QStringLiteral("tPhone(1)"), QStringLiteral("cNew"),
                                 QStringLiteral("cUpdate"), QStringLiteral("cDelete"), QStringLiteral("tNotes"),
                                 QStringLiteral("Outline1"), QStringLiteral("cExit"), QStringLiteral("cAbout")}));
}

void TestPhone::accessKeysPressTheirButtons()
{
    m_fixture->createPhoneFile({});
    QVERIFY(m_fixture->load());
    QSignalSpy exitPressed(m_fixture->control<QPushButton>("cExit"), &QPushButton::clicked);
    // Sent to the window handle rather than to a widget, so the key goes through Qt's shortcut
    // handling as a real key press would.
    QTest::keyClick(m_fixture->window().windowHandle(), Qt::Key_E, Qt::AltModifier);
    QTRY_COMPARE(exitPressed.count(), 1);
    // The one message is the exit question, which shows that the key ran the button's action and
    // did more than emit a signal.
    QCOMPARE(MessageBox::takeShown().size(), 1);
}

void TestPhone::navigatorStepsInNameOrder()
{
    // The two spellings of Adams count as the same last name, so the first name decides and Al
    // comes before Zed. An order by character code would put Smith between them, as capitals sort
    // before small letters.
    m_fixture->createPhoneFile({{QStringLiteral("Smith"), QStringLiteral("John"), {{QStringLiteral("Notes"), QStringLiteral("plays chess")}}},
                                {QStringLiteral("adams"), QStringLiteral("Zed")},
                                {QStringLiteral("Adams"), QStringLiteral("Al")}});
    QVERIFY(m_fixture->load());
    auto *last = m_fixture->control<QLineEdit>("tLName");
    auto *first = m_fixture->control<QLineEdit>("tFName");
    auto *caption = m_fixture->control<QLabel>("caption");
    auto *next = m_fixture->control<QToolButton>("Next");
    QStringList seen{last->text() + QLatin1Char('|') + first->text() + QLatin1Char('|') + caption->text()};
    // With three people the third click goes past the end, and the last two entries must therefore
    // be the same.
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(next, Qt::LeftButton);
        seen << last->text() + QLatin1Char('|') + first->text() + QLatin1Char('|') + caption->text();
    }
    // The bar stops at the last person.
    QCOMPARE(seen, QStringList({QStringLiteral("Adams|Al|Adams, Al"), QStringLiteral("adams|Zed|adams, Zed"),
                                QStringLiteral("Smith|John|Smith, John"), QStringLiteral("Smith|John|Smith, John")}));
    // Opens the notes while Smith is current. The navigator must keep working from that page,
    // where the caption still tells who is shown.
    QTest::mouseClick(m_fixture->control<QLabel>("Label3"), Qt::LeftButton);
    QCOMPARE(m_fixture->control<QPlainTextEdit>("tNotes")->toPlainText(), QStringLiteral("plays chess"));
    QTest::mouseClick(m_fixture->control<QToolButton>("First"), Qt::LeftButton);
    QCOMPARE(caption->text(), QStringLiteral("Adams, Al"));
    QTest::mouseClick(m_fixture->control<QToolButton>("Last"), Qt::LeftButton);
    QTest::mouseClick(m_fixture->control<QToolButton>("Previous"), Qt::LeftButton);
    QCOMPARE(caption->text(), QStringLiteral("adams, Zed"));
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestPhone::exitAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("ends");
    QTest::newRow("No stays") << MessageBox::No << false;
    QTest::newRow("Yes ends") << MessageBox::Yes << true;
}

void TestPhone::exitAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, ends);
    m_fixture->createPhoneFile({{QStringLiteral("Adams"), QStringLiteral("Al")}});
    QVERIFY(m_fixture->load());
    QSignalSpy ended(&m_fixture->window(), &Phone::programEnded);
    // The answer has to be waiting before the click, because the question is asked and answered
    // while the click is handled.
    MessageBox::setNextAnswer(answer);
    QTest::mouseClick(m_fixture->control<QPushButton>("cExit"), Qt::LeftButton);
    QCOMPARE(MessageBox::takeShown(),
             (QList<Shown>{{QStringLiteral("Are you sure you want to quit?"), 36, QStringLiteral("Zandrel V2.0")}}));
    QCOMPARE(ended.count(), ends ? 1 : 0);
    // The signal carries the exit status, which is read only when it was emitted, since first()
    // needs an entry in the list.
    if (ends)
        QCOMPARE(ended.first().first().toInt(), 0);
    // Holds for Yes too: the window announces the end through programEnded and does not close
    // itself.
    QVERIFY(m_fixture->window().isVisible());
}

void TestPhone::aboutShowsItsText()
{
    m_fixture->createPhoneFile({});
    QVERIFY(m_fixture->load());
    QTest::mouseClick(m_fixture->control<QPushButton>("cAbout"), Qt::LeftButton);
    const QList<Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, QStringLiteral("About Quellory V2.0"));
    QCOMPARE(shown.first().buttons, 0);
    // The macro must be defined by the build as a string literal, because QStringLiteral accepts
    // nothing else.
    const QString address = QStringLiteral(QUELLORY_CONTACT_EMAIL_FOR_TESTS);
    QVERIFY(shown.first().prompt.startsWith(QStringLiteral("Quellory keeps the people you know")));
    // The padding is part of the expected text: exactly 10 spaces before the address and 16 after
    // it, so trimming the prompt would fail here.
    QVERIFY(shown.first().prompt.endsWith(QString(10, QLatin1Char(' ')) + address + QString(16, QLatin1Char(' '))));
    QVERIFY(!shown.first().prompt.contains(QLatin1Char('\n')));
}

void TestPhone::closingWithNothingPendingAsksNothing()
{
    m_fixture->createPhoneFile({{QStringLiteral("Adams"), QStringLiteral("Al")}});
    QVERIFY(m_fixture->load());
    // close() returns true only if the window accepted the close event, so a refusal would fail
    // here.
    QVERIFY(m_fixture->window().close());
    QVERIFY(MessageBox::takeShown().isEmpty());
    // Reads the file directly to confirm that closing neither added a person nor removed the one
    // stored.
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), 1);
}

QTEST_MAIN(TestPhone)
#include "tst_phone.moc"
