/*
 * Drives a NavigatorBar with mouse clicks over a phone file of two people and checks which person
 * a bound text field then shows. Each test gets a newly made file, window, Navigator, field and
 * bar from init, and cleanup takes the window down again, so no test inherits another's position
 * or edits. Errors that the bar passes to its callback gather in m_reported, which stays empty in
 * the tests where stepping is meant to succeed.
 */
#include "common/fixture.h"

#include "core/data/contacttable.h"
#include "core/data/navigator.h"
#include "core/data/storeerror.h"
#include "gui/navigator/navigatorbar.h"
#include "gui/window/textfield.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

class TestNavigatorBar : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function, and around each data row of
    // stopsAtBothEnds.
    void init();
    void cleanup();

    void stepsThroughThePeople();
    void stopsAtBothEnds_data();
    void stopsAtBothEnds();
    void aFailedStepGoesToTheReporter();

private:
    void click(const char *button);

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    std::unique_ptr<QWidget> m_window;
    // The window owns these three as its children, so the pointers dangle from cleanup until the
    // next init sets them again.
    Navigator *m_navigator = nullptr;
    TextField *m_first = nullptr;
    NavigatorBar *m_bar = nullptr;
    QList<StoreError> m_reported;
};

void TestNavigatorBar::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_path = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Adams"), QStringLiteral("Al")},
                                                         {QStringLiteral("Brown"), QStringLiteral("Bo")}});
    m_window = std::make_unique<QWidget>();
    m_navigator = new Navigator(m_window.get());
    m_navigator->setDatabaseName(m_path);
    m_navigator->setRecordSource(ContactTable::Query);
    m_first = new TextField(QStringLiteral("tFName"), ContactTable::FirstNameColumn, m_window.get());
    m_navigator->bind(m_first);
    m_reported.clear();
    m_bar = new NavigatorBar(*m_navigator, [this](const StoreError &error) { m_reported.append(error); }, m_window.get());
    // Refresh comes once the file, query, field and bar are all in place; each test then starts on
    // Al Adams, the first of the two.
    m_navigator->Refresh();
    m_window->show();
}

void TestNavigatorBar::cleanup()
{
    // Deleting the window deletes its child widgets and the Navigator, before the next init
    // replaces the temporary folder that holds their file.
    m_window.reset();
}

void TestNavigatorBar::click(const char *button)
{
    auto *found = m_bar->findChild<QToolButton *>(QLatin1String(button));
    // A missing button fails the test but returns from this helper only.
    QVERIFY2(found, button);
    QTest::mouseClick(found, Qt::LeftButton);
}

void TestNavigatorBar::stepsThroughThePeople()
{
    click("Next");
    QCOMPARE(m_first->text(), QStringLiteral("Bo"));
    click("First");
    QCOMPARE(m_first->text(), QStringLiteral("Al"));
    QVERIFY(m_reported.isEmpty());
}

void TestNavigatorBar::stopsAtBothEnds_data()
{
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("Previous on the first stays on the first")
        << QStringList{QStringLiteral("Previous"), QStringLiteral("Previous")} << QStringList{QStringLiteral("Al"), QStringLiteral("Al")};
    QTest::newRow("Next on the last stays on the last")
        << QStringList{QStringLiteral("Next"), QStringLiteral("Next"), QStringLiteral("Next")}
        << QStringList{QStringLiteral("Bo"), QStringLiteral("Bo"), QStringLiteral("Bo")};
    QTest::newRow("Last, then Next stays, then Previous steps back")
        << QStringList{QStringLiteral("Last"), QStringLiteral("Next"), QStringLiteral("Previous")}
        << QStringList{QStringLiteral("Bo"), QStringLiteral("Bo"), QStringLiteral("Al")};
    QTest::newRow("First on the first and Last on the last stay")
        << QStringList{QStringLiteral("First"), QStringLiteral("Last"), QStringLiteral("Last"), QStringLiteral("First")}
        << QStringList{QStringLiteral("Al"), QStringLiteral("Bo"), QStringLiteral("Bo"), QStringLiteral("Al")};
}

void TestNavigatorBar::stopsAtBothEnds()
{
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, shown);
    // Entry i of shown is the text expected after click i. For Next, Next, Next the first click
    // moves from Al to Bo, and the other two must leave Bo in place.
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        click(qPrintable(buttons.at(i)));
        QCOMPARE(m_first->text(), shown.at(i));
        // Never off either end: a person is always current.
        QVERIFY(m_navigator->Recordset().hasCurrentRow());
    }
    QVERIFY(m_reported.isEmpty());
}

void TestNavigatorBar::aFailedStepGoesToTheReporter()
{
    // The step first saves what was typed, which the file refuses; the person stays, and so does the text.
    Fixture::execute(m_path, QStringLiteral("CREATE TRIGGER Frozen BEFORE UPDATE ON PhoneList "
                                            "BEGIN SELECT RAISE(ABORT, 'the list is frozen'); END"));
    // The cursor goes behind "Al" without selecting it, so typing "an" gives "Alan" and not
    // "anAl".
    m_first->end(false);
    QTest::keyClicks(m_first, QStringLiteral("an"));
    click("Next");
    QCOMPARE(m_reported.size(), 1);
    QCOMPARE(m_reported.first().number(), StoreError::CommitFailed);
    QVERIFY2(m_reported.first().text().contains(QStringLiteral("the list is frozen")), qPrintable(m_reported.first().text()));
    QCOMPARE(m_first->text(), QStringLiteral("Alan"));
}

QTEST_MAIN(TestNavigatorBar)
#include "tst_navigatorbar.moc"
