/*
 * Drives the address book window through saves, steps and deletes that its SQLite file refuses,
 * delays or has had changed underneath it. Each test gets a new window and file from the fixture,
 * acts through clicks and key presses, and plays the other program through a second connection.
 * Results are checked on three sides: the message boxes recorded by MessageBox, the widgets, and
 * the rows read back from the file. The tests of refused saves mostly continue past the failure:
 * the typed text must survive, the obstacle is removed, and the same button must then succeed.
 */
#include "common/windowfixture.h"

#include "core/data/navigator.h"
#include "core/data/sqliteconnection.h"
#include "core/index/nameindex.h"
#include "core/index/outline.h"
#include "gui/index/outlineview.h"
#include "gui/window/messagebox.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include <thread>

#include <sys/resource.h>

using Shown = MessageBox::Shown;

namespace {

// The question belongs to saving a new person. Saving an edit to an existing one asks nothing, so
// the edit tests expect either no box at all or just the refusal.
const Shown CommitChanges{QStringLiteral("Commit Changes?"), 52, QStringLiteral("Quellory")};
const QString NotSaved = QStringLiteral("The changes could not be saved: ");
const QString ChangedElsewhere = QStringLiteral("This person was changed by another program. Your changes are still "
                                                "here; copy what you need, then pick the person again.");

// The whole box is compared, not just its text, so a changed title or number fails the test too.
// The reason may be SQLite's own error text or a sentence from the program.
Shown refusal(const QString &why)
{
    return {NotSaved + why, 0, QStringLiteral("Quellory")};
}

// Another program's rebuild of the table with every column but ID in the opposite order.
void rebuildWithColumnsReversed(const QString &path)
{
    // The keys of a QVariantMap come sorted by name, so prepending them gives reverse name order.
    // The names are taken from the first row, so the table must hold at least one person.
    QStringList columns;
    for (const QString &column : Fixture::rows(path).first().keys())
        if (column != QLatin1String("ID"))
            columns.prepend(column);
    const QString list = columns.join(QLatin1Char(','));
    // The same list fills all three places of %1, so INSERT and SELECT pair the columns by name
    // and every value stays under its own heading. ID is copied as well, which keeps each person's
    // record number. The transaction lets other connections see the old table or the finished one,
    // never the gap between DROP and RENAME.
    Fixture::execute(path, QStringLiteral("BEGIN; CREATE TABLE Rebuilt (ID INTEGER PRIMARY KEY, %1);"
                                          "INSERT INTO Rebuilt (ID,%1) SELECT ID,%1 FROM PhoneList;"
                                          "DROP TABLE PhoneList; ALTER TABLE Rebuilt RENAME TO PhoneList; COMMIT")
                               .arg(list));
}

}

// Saves the store refuses: a full file and a file another program holds.
class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init and cleanup around every test function and also around every data row, so
    // no row sees what an earlier one did to the file.
    void init();
    void cleanup();

    void fullFileRefusesAnEditThenTakesIt();
    void fullFileRefusesANewPersonThenTakesIt();
    void closingWhenTheSaveFailsKeepsTheWindow();
    void fileSizeLimitRefusesTheSaveLikeAFullDisk();
    void busyFileIsWaitedOnBrieflyThenRefused();
    void lockHeldForAMomentDelaysTheSave();
    void stepOnAFileHeldElsewhereSaysSoInTheWindowsWords();
    // QtTest pairs a slot with the one of the same name ending in _data and runs it once for each
    // row made there. Renaming one without the other breaks the pair.
    void anotherProgramWritesWhileTheWindowShowsAPerson_data();
    void anotherProgramWritesWhileTheWindowShowsAPerson();
    void deleteOfAPersonChangedElsewhere_data();
    void deleteOfAPersonChangedElsewhere();
    void movesLandOnTheNearestLivingPerson_data();
    void movesLandOnTheNearestLivingPerson();

private:
    void fillTheFile();
    // The limit belongs to a connection, not to the file, so it has to be lifted on the same
    // Navigator connection that fillTheFile() limited.
    void makeRoom() { m_fixture->window().findChild<Navigator *>()->connection().execute(QStringLiteral("PRAGMA max_page_count = 1000000")); }
    // The Update button is enabled while there is something unsaved, so this tells a refused save
    // (still true) from one that went through (false).
    bool editing() const { return m_fixture->control<QWidget>("cUpdate")->isEnabled(); }
    void click(const char *name) { QTest::mouseClick(m_fixture->control<QWidget>(name), Qt::LeftButton); }
    void typeNotes(const QString &text);

    std::unique_ptr<WindowFixture> m_fixture;
    // Snapshot of the file taken by init(). Comparing whole rows against it proves that a refused
    // save left no partial write in any column.
    QList<QVariantMap> m_rowsBefore;
};

// Adams comes first, is the person shown after loading, and has ID 1, which the SQL in the data
// rows relies on. Brown is there to step to and to be shown after Adams is deleted.
void TestFaults::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->createPhoneFile(
        {{QStringLiteral("Adams"), QStringLiteral("Al"),
          {{QStringLiteral("WorkPhone"), QStringLiteral("555-1")}, {QStringLiteral("WorkCity"), QStringLiteral("Avon")}}},
         {QStringLiteral("Brown"), QStringLiteral("Bo"),
          {{QStringLiteral("WorkPhone"), QStringLiteral("555-2")}, {QStringLiteral("WorkCity"), QStringLiteral("Bath")}}}});
    QVERIFY(m_fixture->load());
    m_rowsBefore = Fixture::rows(m_fixture->path());
}

void TestFaults::cleanup()
{
    // Assigning a new fixture in init() would build it before destroying the old one. Resetting
    // here ends the old window first.
    m_fixture.reset();
}

void TestFaults::fillTheFile()
{
    // The file may grow no more on the window's own connection: a full disk, as far as the window can tell.
    SqliteConnection &connection = m_fixture->window().findChild<Navigator *>()->connection();
    // SQLite does not lower the limit below the present size, so the current page count is the
    // tightest setting. Changes that fit into existing pages still succeed, which is why the tests
    // type 40,000 characters: those need new pages.
    const qint64 pages = Fixture::scalar(m_fixture->path(), QStringLiteral("PRAGMA page_count")).toLongLong();
    connection.execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
}

// Leaves "a" followed by the text in notes that were empty, since the key press types its letter
// before the insertion. 40,000 characters therefore become 40,001 in the file, and the tests
// compare against "a" plus the text.
void TestFaults::typeNotes(const QString &text)
{
    click("Label3");
    auto *notes = m_fixture->control<QPlainTextEdit>("tNotes");
    QTest::keyClick(notes, Qt::Key_A);
    notes->insertPlainText(text);
    click("Label1");
}

void TestFaults::fullFileRefusesAnEditThenTakesIt()
{
    fillTheFile();
    const QString notes = QString(40'000, QLatin1Char('n'));
    typeNotes(notes);
    click("cUpdate");
    QCOMPARE(MessageBox::takeBeeps(), 1);
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{refusal(QStringLiteral("database or disk is full"))});
    QVERIFY(editing());
    // The rows are read through the path rather than from the window, so this shows what really
    // reached the file.
    QCOMPARE(Fixture::rows(m_fixture->path()), m_rowsBefore);
    click("Label3");
    QCOMPARE(m_fixture->control<QPlainTextEdit>("tNotes")->toPlainText(), QStringLiteral("a") + notes);
    makeRoom();
    click("cUpdate");
    QVERIFY(!editing());
    QCOMPARE(Fixture::rows(m_fixture->path()).at(0).value(QStringLiteral("Notes")).toString(), QStringLiteral("a") + notes);
    // The failed write had to be rolled back before the second one. The integrity check shows that
    // neither left the file's structure damaged.
    QCOMPARE(Fixture::scalar(m_fixture->path(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

void TestFaults::fullFileRefusesANewPersonThenTakesIt()
{
    fillTheFile();
    click("cNew");
    QTest::keyClicks(m_fixture->control<QLineEdit>("tLName"), QStringLiteral("Clark"));
    QTest::keyClicks(m_fixture->control<QLineEdit>("tFName"), QStringLiteral("Cy"));
    typeNotes(QString(40'000, QLatin1Char('n')));
    // The answer has to be set before the click, because the click does not return until the box
    // has been dealt with.
    MessageBox::setNextAnswer(MessageBox::Yes);
    click("cUpdate");
    // Two boxes in this order: the question, then the failure. Here the reason stands alone,
    // without the NotSaved prefix that edits get, so refusal() does not fit.
    QCOMPARE(MessageBox::takeShown(),
             (QList<Shown>{CommitChanges, {QStringLiteral("database or disk is full"), 0, QStringLiteral("Quellory")}}));
    QVERIFY(editing());
    QCOMPARE(m_fixture->control<QLineEdit>("tLName")->text(), QStringLiteral("Clark"));
    QCOMPARE(Fixture::rows(m_fixture->path()), m_rowsBefore);
    makeRoom();
    MessageBox::setNextAnswer(MessageBox::Yes);
    click("cUpdate");
    // takeShown() emptied the record above, so this list holds just the box from the second
    // attempt.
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
    // close() returns false when the window turns the close event down, which it must do here
    // because the save it was told to make has failed.
    QVERIFY(!m_fixture->window().close());
    const QList<Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).prompt, QStringLiteral("Commit Changes before Closing?"));
    // The close message wraps the ordinary one: its own sentence, then the NotSaved prefix, then
    // SQLite's reason.
    QCOMPARE(shown.at(1).prompt, QStringLiteral("Your changes could not be saved, so the window stays open: "
                                                "The changes could not be saved: database or disk is full"));
    QVERIFY(m_fixture->window().isVisible());
    QVERIFY(editing());
    makeRoom();
    // The question comes again on the second close, so it needs a new answer.
    MessageBox::setNextAnswer(MessageBox::Yes);
    QVERIFY(m_fixture->window().close());
    QCOMPARE(Fixture::rows(m_fixture->path()).at(0).value(QStringLiteral("Notes")).toString().size(), 40'001);
}

// Unlike the page limit, this makes the operating system refuse the write. SQLite reports a lack
// of disk space as "database or disk is full" but other write errors as "disk I/O error", hence
// the different text. A write beyond the limit also raises SIGXFSZ, which by default ends the
// process, so the test needs that signal ignored or handled.
void TestFaults::fileSizeLimitRefusesTheSaveLikeAFullDisk()
{
    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered later. The hard one stays as it was, so the process may raise
    // the soft limit again without special rights.
    const rlimit before = limit;
    const QString notes = QString(40'000, QLatin1Char('n'));
    typeNotes(notes);
    // No file of this process may grow past the size the address book has now.
    limit.rlim_cur = rlim_t(QFileInfo(m_fixture->path()).size());
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    click("cUpdate");
    // Restored before anything is checked. A failing QCOMPARE returns from the function at once,
    // and the limit would then stay in force for every file the later tests write.
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &before), 0);
    QCOMPARE(MessageBox::takeBeeps(), 1);
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{refusal(QStringLiteral("disk I/O error"))});
    QVERIFY(editing());
    QCOMPARE(Fixture::rows(m_fixture->path()), m_rowsBefore);
    click("cUpdate");
    QVERIFY(!editing());
    QCOMPARE(Fixture::rows(m_fixture->path()).at(0).value(QStringLiteral("Notes")).toString(), QStringLiteral("a") + notes);
    QCOMPARE(Fixture::scalar(m_fixture->path(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

void TestFaults::busyFileIsWaitedOnBrieflyThenRefused()
{
    // The key lands in front of the existing text, so "Al" becomes "xAl", the value expected once
    // the save goes through.
    QTest::keyClicks(m_fixture->control<QLineEdit>("tFName"), QStringLiteral("x"));
    QElapsedTimer clock;
    {
        SqliteConnection other(m_fixture->path());
        other.execute(QStringLiteral("BEGIN EXCLUSIVE"));
        // Started once the lock is held, so it measures the save alone.
        clock.start();
        click("cUpdate");
        // The store waits about three seconds for the other program before it gives up.
        QVERIFY2(clock.elapsed() >= 2'500, "the save did not wait for the busy file");
        QVERIFY2(clock.elapsed() < 10'000, "the wait for a busy file is not bounded");
        // The lock has to go before the rows are read below, since it keeps readers out as well as
        // writers.
        other.execute(QStringLiteral("ROLLBACK"));
    }
    QCOMPARE(MessageBox::takeBeeps(), 1);
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{refusal(QStringLiteral("database is locked"))});
    QVERIFY(editing());
    QCOMPARE(Fixture::rows(m_fixture->path()), m_rowsBefore);
    click("cUpdate");
    QVERIFY(!editing());
    QCOMPARE(Fixture::rows(m_fixture->path()).at(0).value(QStringLiteral("FirstName")).toString(), QStringLiteral("xAl"));
}

// A step only reads, yet the exclusive lock stops it too. The window answers with its own sentence
// instead of SQLite's "database is locked", and without a beep, because no typed change is at
// stake.
void TestFaults::stepOnAFileHeldElsewhereSaysSoInTheWindowsWords()
{
    QCOMPARE(m_fixture->control<QLabel>("caption")->text(), QStringLiteral("Adams, Al"));
    {
        SqliteConnection other(m_fixture->path());
        other.execute(QStringLiteral("BEGIN EXCLUSIVE"));
        click("Next");
        other.execute(QStringLiteral("ROLLBACK"));
    }
    const Shown busy{QStringLiteral("Another program is changing the address book right now. Try again in a moment."),
                     0, QStringLiteral("Quellory")};
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{busy});
    QCOMPARE(MessageBox::takeBeeps(), 0);
    // Nothing else changed: the same person, browsing, and the next step goes through.
    QCOMPARE(m_fixture->control<QLabel>("caption")->text(), QStringLiteral("Adams, Al"));
    QCOMPARE(m_fixture->control<QLineEdit>("tFName")->text(), QStringLiteral("Al"));
    QCOMPARE(m_fixture->control<QLineEdit>("tPhone")->text(), QStringLiteral("555-1"));
    QVERIFY(!editing());
    QCOMPARE(Fixture::rows(m_fixture->path()), m_rowsBefore);
    click("Next");
    QCOMPARE(m_fixture->control<QLabel>("caption")->text(), QStringLiteral("Brown, Bo"));
    QCOMPARE(m_fixture->control<QLineEdit>("tPhone")->text(), QStringLiteral("555-2"));
    // The earlier box was taken above, so an empty list means that the second step showed none.
    QCOMPARE(MessageBox::takeShown(), QList<Shown>());
}

// The counterpart of the busy test: the lock lasts 300 ms, far less than the roughly three seconds
// the store waits, so the save succeeds late but without a beep or a box.
void TestFaults::lockHeldForAMomentDelaysTheSave()
{
    QTest::keyClicks(m_fixture->control<QLineEdit>("tFName"), QStringLiteral("x"));
    SqliteConnection other(m_fixture->path());
    other.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    // The other program lets go while the window's save is already waiting on the lock.
    std::thread release([&other] {
        // The click blocks the main thread, so the release has to come from another one. The two
        // threads use the connection in turn: the main thread leaves it alone from here until the
        // join.
        QThread::msleep(300);
        other.execute(QStringLiteral("ROLLBACK"));
    });
    click("cUpdate");
    // Joined before any check, because a failing check returns and destroying a thread that was
    // not joined ends the program. The lambda also holds a reference to the local connection,
    // which must outlive it.
    release.join();
    QCOMPARE(MessageBox::takeBeeps(), 0);
    QCOMPARE(MessageBox::takeShown(), QList<Shown>());
    QVERIFY(!editing());
    QCOMPARE(Fixture::rows(m_fixture->path()).at(0).value(QStringLiteral("FirstName")).toString(), QStringLiteral("xAl"));
}

// Each row gives the other program's SQL, the field the user types into and the expected reason
// for refusal. A row without a reason expects the save to succeed.
void TestFaults::anotherProgramWritesWhileTheWindowShowsAPerson_data()
{
    QTest::addColumn<QString>("otherProgram");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("refusedBecause");
    // The window still shows 555-1 while the file holds 999. Saving the notes must leave 999
    // alone, so a save may write only the fields that were typed into.
    QTest::newRow("phone changed elsewhere, notes typed: the phone is not written back")
        << QStringLiteral("UPDATE PhoneList SET WorkPhone = '999' WHERE ID = 1") << QStringLiteral("tNotes") << QString();
    QTest::newRow("same field changed elsewhere")
        << QStringLiteral("UPDATE PhoneList SET WorkPhone = '999' WHERE ID = 1") << QStringLiteral("tPhone")
        << ChangedElsewhere;
    QTest::newRow("person renamed elsewhere")
        << QStringLiteral("UPDATE PhoneList SET FirstName = 'Alan' WHERE ID = 1") << QStringLiteral("tNotes")
        << ChangedElsewhere;
    // A rename that differs only in case still counts as a change, so the names must be compared
    // exactly.
    QTest::newRow("last name changed in letter case only")
        << QStringLiteral("UPDATE PhoneList SET LastName = 'ADAMS' WHERE ID = 1") << QStringLiteral("tNotes")
        << ChangedElsewhere;
    // Record number 1 exists again but belongs to Zorn. Finding a row with the right ID is not
    // enough; the name has to match as well.
    QTest::newRow("person deleted and the record number given to a newcomer")
        << QStringLiteral("DELETE FROM PhoneList WHERE ID = 1; INSERT INTO PhoneList (ID, LastName, FirstName) VALUES (1, 'Zorn', 'Zed')")
        << QStringLiteral("tNotes") << ChangedElsewhere;
    QTest::newRow("person deleted elsewhere")
        << QStringLiteral("DELETE FROM PhoneList WHERE ID = 1") << QStringLiteral("tNotes")
        << QStringLiteral("This person was deleted by another program. Your changes are still here; copy what you "
                          "need, then pick a person again.");
    // The text given to RAISE becomes the error message of the failed UPDATE, and the window must
    // pass it on unchanged.
    QTest::newRow("a trigger refuses every change")
        << QStringLiteral("CREATE TRIGGER Frozen BEFORE UPDATE ON PhoneList BEGIN SELECT RAISE(ABORT, 'the list is frozen'); END")
        << QStringLiteral("tNotes") << QStringLiteral("the list is frozen");
    // The word is not SQL but a marker that makes the test call rebuildWithColumnsReversed(). A
    // save that went by column position would put the phone number under another heading.
    QTest::newRow("table rebuilt with its columns in another order")
        << QStringLiteral("rebuild") << QStringLiteral("tPhone") << QString();
    // Only the notes are typed, but WorkCity is shown in the window too, so its loss is enough to
    // refuse the save.
    QTest::newRow("a bound column dropped")
        << QStringLiteral("ALTER TABLE PhoneList DROP COLUMN WorkCity") << QStringLiteral("tNotes")
        << QStringLiteral("The table was changed by another program and no longer holds every column shown here "
                          "(no such column: WorkCity). Nothing was saved.");
}

void TestFaults::anotherProgramWritesWhileTheWindowShowsAPerson()
{
    QFETCH(QString, otherProgram);
    QFETCH(QString, field);
    QFETCH(QString, refusedBecause);
    const QString path = m_fixture->path();
    if (otherProgram == QLatin1String("rebuild")) {
        rebuildWithColumnsReversed(path);
        // A step away and back reads the person again from the rebuilt table.
        click("Next");
        click("Previous");
        QCOMPARE(m_fixture->control<QLineEdit>("tPhone")->text(), QStringLiteral("555-1"));
        QCOMPARE(m_fixture->control<QLineEdit>("tCity")->text(), QStringLiteral("Avon"));
    } else {
        Fixture::execute(path, otherProgram);
    }
    // Taken after the other program's change and before the save, so the final comparison also
    // catches a save that undoes that change.
    QList<QVariantMap> expected = Fixture::rows(path);
    QString typed;
    QString column;
    if (field == QLatin1String("tNotes")) {
        typeNotes(QStringLiteral("new notes"));
        // Read back from the widget instead of being spelled out, so the expectation holds
        // wherever the cursor stood.
        typed = m_fixture->control<QPlainTextEdit>("tNotes")->toPlainText();
        column = QStringLiteral("Notes");
    } else {
        QTest::keyClicks(m_fixture->control<QLineEdit>("tPhone"), QStringLiteral("0"));
        typed = m_fixture->control<QLineEdit>("tPhone")->text();
        column = QStringLiteral("WorkPhone");
    }
    click("cUpdate");
    if (refusedBecause.isEmpty()) {
        QCOMPARE(MessageBox::takeShown(), QList<Shown>());
        QVERIFY(!editing());
        // Row 0 is Adams in every case that reaches this branch. The rows that delete or replace
        // Adams all expect a refusal and leave the list untouched.
        expected[0][column] = typed;
    } else {
        QCOMPARE(MessageBox::takeBeeps(), 1);
        QCOMPARE(MessageBox::takeShown(), QList<Shown>{refusal(refusedBecause)});
        QVERIFY(editing());
        click("Label3");
        const QString kept = field == QLatin1String("tNotes") ? m_fixture->control<QPlainTextEdit>("tNotes")->toPlainText()
                                                              : m_fixture->control<QLineEdit>("tPhone")->text();
        QCOMPARE(kept, typed);
    }
    // Whatever the window did, it wrote the one field it was given, or nothing.
    QCOMPARE(Fixture::rows(path), expected);
}

// What decides is whether the record still carries the name that was shown: a new name refuses the
// delete, a new city does not. A person who is already gone counts as deleted, without complaint.
void TestFaults::deleteOfAPersonChangedElsewhere_data()
{
    QTest::addColumn<QString>("otherProgram");
    QTest::addColumn<bool>("refused");
    QTest::newRow("renamed elsewhere: refused")
        << QStringLiteral("UPDATE PhoneList SET FirstName = 'Alan' WHERE ID = 1") << true;
    QTest::newRow("record number given to a newcomer: refused, the newcomer stays")
        << QStringLiteral("DELETE FROM PhoneList WHERE ID = 1; INSERT INTO PhoneList (ID, LastName, FirstName) VALUES (1, 'Zorn', 'Zed')")
        << true;
    QTest::newRow("another field changed elsewhere: deleted")
        << QStringLiteral("UPDATE PhoneList SET WorkCity = 'Ayr' WHERE ID = 1") << false;
    QTest::newRow("already deleted elsewhere: gone either way")
        << QStringLiteral("DELETE FROM PhoneList WHERE ID = 1") << false;
}

void TestFaults::deleteOfAPersonChangedElsewhere()
{
    QFETCH(QString, otherProgram);
    QFETCH(bool, refused);
    // The click comes before the other program's write, so the window goes into the delete with
    // what it read earlier.
    m_fixture->clickIndexText(QStringLiteral("A"));
    Fixture::execute(m_fixture->path(), otherProgram);
    const QList<QVariantMap> before = Fixture::rows(m_fixture->path());
    MessageBox::setNextAnswer(MessageBox::Yes);
    click("cDelete");
    const Shown sure{QStringLiteral("Are you sure you want to delete this person?"), 36, QStringLiteral("Delete person")};
    if (refused) {
        QCOMPARE(MessageBox::takeShown(), (QList<Shown>{sure, {ChangedElsewhere, 0, QStringLiteral("Quellory")}}));
        QCOMPARE(Fixture::rows(m_fixture->path()), before);
    } else {
        QCOMPARE(MessageBox::takeShown(), QList<Shown>{sure});
        // Drops Adams from the expectation only if the other program left that record. With the
        // city changed, the list is Adams and Brown, and mid(1) leaves Brown. With Adams already
        // deleted, the first ID is not 1, and mid(0) keeps the whole list.
        QCOMPARE(Fixture::rows(m_fixture->path()), before.mid(before.first().value(QStringLiteral("ID")).toInt() == 1 ? 1 : 0));
        QCOMPARE(m_fixture->control<QLabel>("caption")->text(), QStringLiteral("Brown, Bo"));
    }
}

// The names to delete are ready-quoted for an SQL IN list. The action is either a button's name
// or, if it contains a comma, the caption of an index entry. It is repeated once for each caption
// expected.
void TestFaults::movesLandOnTheNearestLivingPerson_data()
{
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("next person gone") << QStringLiteral("'Brown'") << QStringLiteral("First") << QStringLiteral("Next")
                                      << QStringList{QStringLiteral("Clark, Cy"), QStringLiteral("Dunn, Di")};
    // From Adams, Next skips both missing people to Dunn. The second Next finds nobody further on
    // and stays there.
    QTest::newRow("next two gone") << QStringLiteral("'Brown','Clark'") << QStringLiteral("First") << QStringLiteral("Next")
                                   << QStringList{QStringLiteral("Dunn, Di"), QStringLiteral("Dunn, Di")};
    QTest::newRow("everyone after gone") << QStringLiteral("'Brown','Clark','Dunn'") << QStringLiteral("First")
                                         << QStringLiteral("Next") << QStringList{QStringLiteral("Adams, Al"), QStringLiteral("Adams, Al")};
    // Skipping works in the direction of travel: from Dunn, Previous passes over the missing Clark
    // to Brown, then goes on to Adams.
    QTest::newRow("previous person gone") << QStringLiteral("'Clark'") << QStringLiteral("Last") << QStringLiteral("Previous")
                                          << QStringList{QStringLiteral("Brown, Bo"), QStringLiteral("Adams, Al")};
    QTest::newRow("last person gone") << QStringLiteral("'Dunn'") << QStringLiteral("First") << QStringLiteral("Last")
                                      << QStringList{QStringLiteral("Clark, Cy"), QStringLiteral("Clark, Cy")};
    // A click on someone who is gone lands on the next living person, Clark. There is just one
    // step, since the rebuilt index no longer has a Brown to click.
    QTest::newRow("clicked person gone") << QStringLiteral("'Brown'") << QStringLiteral("First") << QStringLiteral("Brown, Bo")
                                         << QStringList{QStringLiteral("Clark, Cy")};
}

void TestFaults::movesLandOnTheNearestLivingPerson()
{
    QFETCH(QString, deleted);
    QFETCH(QString, start);
    QFETCH(QString, action);
    QFETCH(QStringList, shown);
    // Replaces the two-person fixture from init(), because skipping over two neighbours and then
    // landing on somebody takes four people.
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->createPhoneFile({{QStringLiteral("Adams"), QStringLiteral("Al")}, {QStringLiteral("Brown"), QStringLiteral("Bo")},
                                {QStringLiteral("Clark"), QStringLiteral("Cy")}, {QStringLiteral("Dunn"), QStringLiteral("Di")}});
    QVERIFY(m_fixture->load());
    click(start.toLatin1().constData());
    // For "Brown, Bo" this clicks "B" and presses Return while Brown is still in the file. The
    // later click then hits an index entry whose person has since been deleted.
    if (action.contains(QLatin1Char(','))) {
        m_fixture->clickIndexText(action.left(1));
        QTest::keyClick(m_fixture->control<QWidget>("Outline1"), Qt::Key_Return);
    }
    Fixture::execute(m_fixture->path(), QStringLiteral("DELETE FROM PhoneList WHERE LastName IN (%1)").arg(deleted));
    for (const QString &caption : shown) {
        if (action.contains(QLatin1Char(',')))
            m_fixture->clickIndexText(action);
        else
            click(action.toLatin1().constData());
        // Landing on a neighbour is silent: a missing person is passed over without a box, at
        // every step.
        QCOMPARE(MessageBox::takeShown(), QList<Shown>());
        QCOMPARE(m_fixture->control<QLabel>("caption")->text(), caption);
        // The last name field must follow the caption, so "Clark, Cy" requires "Clark". The
        // end-of-table caption names nobody and goes with an empty field.
        QCOMPARE(m_fixture->control<QLineEdit>("tLName")->text(), caption == NameIndex::endOfTableCaption() ? QString() : caption.section(QLatin1Char(','), 0, 0));
    }
    // The index was built again from the file: it lists the living and nobody else.
    const auto *outline = static_cast<const Outline *>(m_fixture->control<OutlineView>("Outline1")->model());
    QStringList listed;
    // Only entries at indent 2 are people; the other levels are left out of the comparison.
    for (int i = 0; i < outline->itemCount(); ++i)
        if (outline->Indent(i) == 2)
            listed << outline->itemText(i);
    QStringList living;
    for (const QVariantMap &row : Fixture::rows(m_fixture->path()))
        living << row.value(QStringLiteral("LastName")).toString() + QStringLiteral(", ") + row.value(QStringLiteral("FirstName")).toString();
    // Order counts here as well. The four people were created in alphabetical order, so the file
    // and the index list them alike.
    QCOMPARE(listed, living);
}

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// after it. Without that the test slots could not be found or linked.
QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
