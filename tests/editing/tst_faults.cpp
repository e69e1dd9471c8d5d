/*
 * Makes SQLite refuse a save, either by capping the size of the file or by holding a lock on it,
 * and checks that the window stays in edit mode and the rows stay as they were. Each test then
 * lifts the obstacle and saves again without retyping. Every test starts from a fresh file of two
 * people, whose rows are kept in m_rowsBefore for comparison.
 */
#include "common/windowfixture.h"

#include "app/messagebox.h"
#include "data/navigator.h"
#include "data/sqliteconnection.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using Shown = MessageBox::Shown;

namespace {

// Asked when a new person is saved; saving an edit to an existing person asks nothing.
const Shown CommitChanges{QStringLiteral("Commit Changes?"), 52, QStringLiteral("Quellory")};

}

// Saves the store refuses: a full file and a file another program holds.
class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fullFileRefusesAnEditThenTakesIt();
    void fullFileRefusesANewPersonThenTakesIt();
    void closingWhenTheSaveFailsKeepsTheWindow();
    void busyFileIsWaitedOnBrieflyThenRefused();

private:
    void fillTheFile();
    // SQLite keeps this limit per connection, so it has to be raised on the same connection that
    // fillTheFile lowered it on.
    void makeRoom() { m_fixture->window().findChild<Navigator *>()->connection().execute(QStringLiteral("PRAGMA max_page_count = 1000000")); }
    bool editing() const { return m_fixture->control<QWidget>("cUpdate")->isEnabled(); }
    void click(const char *name) { QTest::mouseClick(m_fixture->control<QWidget>(name), Qt::LeftButton); }
    void typeNotes(const QString &text);

    std::unique_ptr<WindowFixture> m_fixture;
    QList<QVariantMap> m_rowsBefore;
};

void TestFaults::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->createPhoneFile({{QStringLiteral("Adams"), QStringLiteral("Al")}, {QStringLiteral("Brown"), QStringLiteral("Bo")}});
    QVERIFY(m_fixture->load());
    m_rowsBefore = Fixture::rows(m_fixture->path());
}

void TestFaults::cleanup()
{
    m_fixture.reset();
}

void TestFaults::fillTheFile()
{
    // The file may grow no more on the window's own connection: a full disk, as far as the window can tell.
    SqliteConnection &connection = m_fixture->window().findChild<Navigator *>()->connection();
    // The limit becomes the present size, so a save fails once it needs one more page. A short
    // edit could still fit into the pages already there, which is why the tests type 40,000
    // characters.
    const qint64 pages = Fixture::scalar(m_fixture->path(), QStringLiteral("PRAGMA page_count")).toLongLong();
    connection.execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
}

void TestFaults::typeNotes(const QString &text)
{
    click("Label3");
    auto *notes = m_fixture->control<QPlainTextEdit>("tNotes");
    // One real key press starts the edit as a user would, and the rest is inserted in one go
    // behind it. The notes end up as "a" followed by the text.
    QTest::keyClick(notes, Qt::Key_A);
    notes->insertPlainText(text);
    // Leaves Label1 chosen, so a test that looks at the notes afterwards clicks Label3 again.
    click("Label1");
}

void TestFaults::fullFileRefusesAnEditThenTakesIt()
{
    fillTheFile();
    const QString notes = QString(40'000, QLatin1Char('n'));
    typeNotes(notes);
    click("cUpdate");
    // A refused edit is reported by a single beep and no message, unlike a refused new person.
    QCOMPARE(MessageBox::takeBeeps(), 1);
    QVERIFY(MessageBox::takeShown().isEmpty());
    QVERIFY(editing());
    QCOMPARE(Fixture::rows(m_fixture->path()), m_rowsBefore);
    // The text must survive the refusal, because the next click on cUpdate saves it as it stands.
    click("Label3");
    QCOMPARE(m_fixture->control<QPlainTextEdit>("tNotes")->toPlainText(), QStringLiteral("a") + notes);
    makeRoom();
    click("cUpdate");
    QVERIFY(!editing());
    QCOMPARE(Fixture::rows(m_fixture->path()).at(0).value(QStringLiteral("Notes")).toString(), QStringLiteral("a") + notes);
    QCOMPARE(Fixture::scalar(m_fixture->path(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

void TestFaults::fullFileRefusesANewPersonThenTakesIt()
{
    fillTheFile();
    click("cNew");
    QTest::keyClicks(m_fixture->control<QLineEdit>("tLName"), QStringLiteral("Clark"));
    QTest::keyClicks(m_fixture->control<QLineEdit>("tFName"), QStringLiteral("Cy"));
    typeNotes(QString(40'000, QLatin1Char('n')));
    MessageBox::setNextAnswer(MessageBox::Yes);
    click("cUpdate");
    // The order counts: first the question, answered Yes, then the error from the save that this
    // answer set off.
    QCOMPARE(MessageBox::takeShown(),
             (QList<Shown>{CommitChanges, {QStringLiteral("database or disk is full"), 0, QStringLiteral("Quellory")}}));
    QVERIFY(editing());
    QCOMPARE(m_fixture->control<QLineEdit>("tLName")->text(), QStringLiteral("Clark"));
    QCOMPARE(Fixture::rows(m_fixture->path()), m_rowsBefore);
    makeRoom();
    // The person is still unsaved, so the question comes again and needs a new answer.
    MessageBox::setNextAnswer(MessageBox::Yes);
    click("cUpdate");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{CommitChanges});
    QVERIFY(!editing());
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), 3);
    QCOMPARE(m_fixture->control<QLabel>("caption")->text(), QStringLiteral("Clark, Cy"));
}

void TestFaults::closingWhenTheSaveFailsKeepsTheWindow()
{
    fillTheFile();
    typeNotes(QString(40'000, QLatin1Char('n')));
    MessageBox::setNextAnswer(MessageBox::Yes);
    // close returns false when the window declines to close, here because the save it tried first
    // has failed.
    QVERIFY(!m_fixture->window().close());
    const QList<Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).prompt, QStringLiteral("Commit Changes before Closing?"));
    QCOMPARE(shown.at(1).prompt, QStringLiteral("Your changes could not be saved, so the window stays open: "
                                                "The changes could not be saved: database or disk is full"));
    QVERIFY(m_fixture->window().isVisible());
    QVERIFY(editing());
    makeRoom();
    MessageBox::setNextAnswer(MessageBox::Yes);
    QVERIFY(m_fixture->window().close());
    // 40,000 inserted characters and the one typed key make 40,001.
    QCOMPARE(Fixture::rows(m_fixture->path()).at(0).value(QStringLiteral("Notes")).toString().size(), 40'001);
}

void TestFaults::busyFileIsWaitedOnBrieflyThenRefused()
{
    QTest::keyClicks(m_fixture->control<QLineEdit>("tFName"), QStringLiteral("x"));
    QElapsedTimer clock;
    {
        SqliteConnection other(m_fixture->path());
        other.execute(QStringLiteral("BEGIN EXCLUSIVE"));
        clock.start();
        // The click runs on the thread that holds the lock, so the lock cannot go away during the
        // wait and the save has to give up by itself.
        click("cUpdate");
        QVERIFY2(clock.elapsed() < 10'000, "the wait for a busy file is not bounded");
        // The lock must be gone before the second click, which is expected to succeed.
        other.execute(QStringLiteral("ROLLBACK"));
    }
    QCOMPARE(MessageBox::takeBeeps(), 1);
    QVERIFY(editing());
    QCOMPARE(Fixture::rows(m_fixture->path()), m_rowsBefore);
    click("cUpdate");
    QVERIFY(!editing());
    // The key was typed in front of the existing name, so "Al" became "xAl".
    QCOMPARE(Fixture::rows(m_fixture->path()).at(0).value(QStringLiteral("FirstName")).toString(), QStringLiteral("xAl"));
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
