/*
 * Drives the find box with key presses in a loaded window and checks which people it lists and
 * whom the window shows once one is picked. Each test starts from a fresh phone file made from the
 * same six people. Ctrl+F is pressed through openFindBox, which stores the box in m_box; the
 * helpers for its line and list read that pointer, so opening comes first. Expected lists are
 * polled, as the list need not be filled when the key presses return.
 */
#include "common/windowfixture.h"

#include "gui/index/outlineview.h"
#include "gui/window/messagebox.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using Fixture::Person;
using Shown = MessageBox::Shown;

class TestFindBox : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typingListsMatchesAndEnterShowsThePerson_data();
    void typingListsMatchesAndEnterShowsThePerson();
    void aChangedFieldIsAskedAboutFirst();
    void theWindowsOwnSaveIsFoundAtOnce();
    void anotherProgramsWriteIsFoundAfterTheIndexIsBuiltAgain();

private:
    QDialog *openFindBox();
    // Like matches() and listed(), this dereferences m_box, so openFindBox() must have returned a
    // box first.
    QLineEdit *findLine() const { return m_box->findChild<QLineEdit *>(QStringLiteral("tFind")); }
    QListWidget *matches() const { return m_box->findChild<QListWidget *>(QStringLiteral("lFound")); }
    QStringList listed() const;
    QString caption() const { return m_fixture->control<QLabel>("caption")->text(); }

    std::unique_ptr<WindowFixture> m_fixture;
    // Not owned: the box is found among the window's children and goes with the fixture, so init()
    // clears the pointer left from the test before.
    QDialog *m_box = nullptr;
};

namespace {

// The order matters, as record IDs count from 1 in it: Adams is ID 1 and Carter ID 3 in the SQL
// further down. The two Smiths differ in notes and city only, so a test can tell which of them was
// picked.
const QList<Person> People{
    {QStringLiteral("Adams"), QStringLiteral("Al"), {{QStringLiteral("HomeCity"), QStringLiteral("Berlin")}}},
    {QStringLiteral("Baker"), QStringLiteral("Bea"), {{QStringLiteral("WorkPhone"), QStringLiteral("(030) 555-1234")}}},
    {QStringLiteral("Carter"), QStringLiteral("Cy"), {{QStringLiteral("Notes"), QStringLiteral("loves jazz")}}},
    {QStringLiteral("Smith"), QStringLiteral("Jo"),
     {{QStringLiteral("Notes"), QStringLiteral("first twin")}, {QStringLiteral("HomeCity"), QStringLiteral("Leeds")}}},
    {QStringLiteral("Smith"), QStringLiteral("Jo"),
     {{QStringLiteral("Notes"), QStringLiteral("second twin, saxophone")}, {QStringLiteral("HomeCity"), QStringLiteral("York")}}},
    {QStringLiteral("Müller"), QStringLiteral("Jürgen"), {{QStringLiteral("HomeCity"), QStringLiteral("Köln")}}},
};

}

void TestFindBox::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->createPhoneFile(People);
    QVERIFY(m_fixture->load());
    m_box = nullptr;
}

void TestFindBox::cleanup()
{
    // A message box that a test did not expect fails it here. A test that does expect one has to
    // take it from the list itself.
    QCOMPARE(MessageBox::takeShown(), QList<Shown>());
    m_fixture.reset();
}

QDialog *TestFindBox::openFindBox()
{
    // As a user comes back to the window from the box before pressing Ctrl+F there.
    m_fixture->window().activateWindow();
    // The shortcut is meant for the active window, so no key is pressed if the window fails to
    // come to the front; the null result then fails the caller's QVERIFY.
    if (!QTest::qWaitForWindowActive(&m_fixture->window()))
        return nullptr;
    QTest::keyClick(&m_fixture->window(), Qt::Key_F, Qt::ControlModifier);
    m_box = m_fixture->window().findChild<QDialog *>(QStringLiteral("FindDialog"));
    if (m_box)
        [[maybe_unused]] const bool shown = QTest::qWaitForWindowExposed(m_box);
    return m_box;
}

QStringList TestFindBox::listed() const
{
    QStringList texts;
    for (int row = 0; row < matches()->count(); ++row)
        texts << matches()->item(row)->text();
    return texts;
}

void TestFindBox::typingListsMatchesAndEnterShowsThePerson_data()
{
    // The column downs is both the number of Down presses and the index in matches of the person
    // picked. An empty notes column leaves the notes unchecked.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("matches");
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("notes");
    QTest::newRow("part of a first name") << QStringLiteral("bea") << QStringList{QStringLiteral("Baker, Bea \u2014 (030) 555-1234")} << 0 << QString();
    QTest::newRow("phone digits without the punctuation")
        << QStringLiteral("5551234") << QStringList{QStringLiteral("Baker, Bea \u2014 (030) 555-1234")} << 0 << QString();
    QTest::newRow("a city") << QStringLiteral("berl") << QStringList{QStringLiteral("Adams, Al \u2014 Berlin")} << 0 << QString();
    QTest::newRow("a word of the notes") << QStringLiteral("jazz") << QStringList{QStringLiteral("Carter, Cy")} << 0
                                         << QStringLiteral("loves jazz");
    QTest::newRow("the second of two namesakes, by a word") << QStringLiteral("saxo") << QStringList{QStringLiteral("Smith, Jo \u2014 York")}
                                                            << 0 << QStringLiteral("second twin, saxophone");
    QTest::newRow("two namesakes told apart by their cities")
        << QStringLiteral("smith") << QStringList{QStringLiteral("Smith, Jo \u2014 Leeds"), QStringLiteral("Smith, Jo \u2014 York")} << 1
        << QStringLiteral("second twin, saxophone");
    // Neither case nor accents count, and the two words may come from different fields: MULLER
    // from the last name, koln from the city.
    QTest::newRow("typed without accents, listed as spelled")
        << QStringLiteral("MULLER koln") << QStringList{QStringLiteral("Müller, Jürgen \u2014 Köln")} << 0 << QString();
    // The letter may stand inside a word: the Smith from York is listed for the a in "saxophone",
    // while the Smith from Leeds and Müller have no a in their names, cities or notes.
    QTest::newRow("one letter, the arrow to the second match")
        << QStringLiteral("a")
        << QStringList{QStringLiteral("Adams, Al \u2014 Berlin"), QStringLiteral("Baker, Bea \u2014 (030) 555-1234"),
                       QStringLiteral("Carter, Cy"), QStringLiteral("Smith, Jo \u2014 York")}
        << 1 << QString();
}

void TestFindBox::typingListsMatchesAndEnterShowsThePerson()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, matches);
    QFETCH(int, downs);
    QFETCH(QString, notes);
    QVERIFY(openFindBox());
    QTest::keyClicks(findLine(), typed);
    QTRY_COMPARE(listed(), matches);
    // The arrow goes to the find line, not to the list, because the focus stays where the user
    // types.
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(findLine(), Qt::Key_Down);
    // The list shows a city or number after the name; the window, the name.
    const QString chosen = matches.at(downs).section(QStringLiteral(" \u2014 "), 0, 0);
    QTest::keyClick(findLine(), Qt::Key_Return);
    QTRY_VERIFY(!m_box->isVisible());
    QCOMPARE(caption(), chosen);
    QCOMPARE(m_fixture->control<QLineEdit>("tLName")->text() + QStringLiteral(", ")
                 + m_fixture->control<QLineEdit>("tFName")->text(),
             chosen);
    // The index follows the person shown as it follows a step: the person, or their letter while it is folded.
    const QString selected = m_fixture->control<OutlineView>("Outline1")->currentIndex().data().toString();
    QVERIFY2(selected == chosen || selected == chosen.left(1), qPrintable(selected));
    QTest::mouseClick(m_fixture->control<QLabel>("Label3"), Qt::LeftButton);
    if (!notes.isEmpty())
        QCOMPARE(m_fixture->control<QPlainTextEdit>("tNotes")->toPlainText(), notes);
    // The window's layout is as it was: the box is a window of its own.
    QVERIFY(m_box->isWindow());
}

void TestFindBox::aChangedFieldIsAskedAboutFirst()
{
    QTest::keyClicks(m_fixture->control<QLineEdit>("tFName"), QStringLiteral("x"));
    QVERIFY(openFindBox());
    QTest::keyClicks(findLine(), QStringLiteral("jazz"));
    QTRY_COMPARE(listed(), (QStringList{QStringLiteral("Carter, Cy")}));
    // The answer has to be set before Enter, since the question comes up while that key press is
    // handled.
    MessageBox::setNextAnswer(MessageBox::No);
    QTest::keyClick(findLine(), Qt::Key_Return);
    // Taking the question here also empties the list that cleanup() compares. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(MessageBox::takeShown(), (QList<Shown>{{QStringLiteral("Commit Changes?"), 52, QStringLiteral("Quellory")}}));
    QCOMPARE(caption(), QStringLiteral("Carter, Cy"));
    // After No the move to Carter goes ahead, but the typed x must not reach the file: ID 1 still
    // reads "Al".
    QCOMPARE(Fixture::scalar(m_fixture->path(), QStringLiteral("SELECT FirstName FROM PhoneList WHERE ID = 1")).toString(),
             QStringLiteral("Al"));
}

void TestFindBox::theWindowsOwnSaveIsFoundAtOnce()
{
    QVERIFY(openFindBox());
    QTest::keyClicks(findLine(), QStringLiteral("berlin"));
    QTRY_COMPARE(listed(), (QStringList{QStringLiteral("Adams, Al \u2014 Berlin")}));
    QTest::keyClick(findLine(), Qt::Key_Escape);
    QTRY_VERIFY(!m_box->isVisible());
    auto *city = m_fixture->control<QLineEdit>("tCity");
    city->selectAll();
    QTest::keyClicks(city, QStringLiteral("Zwickau"));
    QTest::mouseClick(m_fixture->control<QPushButton>("cUpdate"), Qt::LeftButton);
    // Adams was created with a HomeCity only, while this field is saved as WorkCity, so Zwickau is
    // text that no earlier search could have found.
    QCOMPARE(Fixture::scalar(m_fixture->path(), QStringLiteral("SELECT WorkCity FROM PhoneList WHERE ID = 1")).toString(),
             QStringLiteral("Zwickau"));
    QVERIFY(openFindBox());
    // The box was last left with "berlin" in its line. The new letters must replace it, as
    // "berlinzwick" would match nobody.
    QTest::keyClicks(findLine(), QStringLiteral("zwick"));
    QTRY_COMPARE(listed(), (QStringList{QStringLiteral("Adams, Al \u2014 Zwickau")}));
}

void TestFindBox::anotherProgramsWriteIsFoundAfterTheIndexIsBuiltAgain()
{
    QVERIFY(openFindBox());
    QTest::keyClicks(findLine(), QStringLiteral("oboe"));
    // Waiting for this text makes sure that a search has finished before the file changes, so the
    // later match cannot come from what was read the first time.
    QTRY_COMPARE(m_box->findChild<QLabel *>(QStringLiteral("lFindStatus"))->text(), QStringLiteral("Nobody matches."));
    QTest::keyClick(findLine(), Qt::Key_Escape);
    QTRY_VERIFY(!m_box->isVisible());
    Fixture::execute(m_fixture->path(), QStringLiteral("UPDATE PhoneList SET Notes = 'plays the oboe' WHERE ID = 3"));
    QVERIFY(openFindBox());
    // Nothing is typed after reopening: the box still holds "oboe" and must search again by
    // itself.
    QTRY_COMPARE(listed(), (QStringList{QStringLiteral("Carter, Cy")}));
}

QTEST_MAIN(TestFindBox)
#include "tst_findbox.moc"
