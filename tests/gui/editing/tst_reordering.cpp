/*
 * Makes one chosen save or delete at a time through the window's own controls and compares the
 * window with an index built from the file just written. A test loads a list of people, states
 * through canReorderRows() whether a single move or a full read is due, acts through save() or
 * deletePerson(), and ends in compareWithRebuild(). The helpers check caption and file on the way,
 * so a wrong write shows up before the index is compared. Record numbers are the people's
 * positions in the list, counted from 1.
 */
#include "common/rebuiltindex.h"
#include "common/windowfixture.h"

#include "gui/window/messagebox.h"
#include "core/data/contacttable.h"
#include "core/data/navigator.h"
#include "core/data/recordset.h"
#include "core/index/outline.h"
#include "gui/index/outlineview.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using Fixture::Person;

// Lets a list of people be a test data column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<Person>)

namespace {

// Adams is record 1, Brown 2 and Clark 3, so name order and record order agree at the start.
const QList<Person> ThreePeople{{QStringLiteral("Adams"), QStringLiteral("Al")},
                                {QStringLiteral("Brown"), QStringLiteral("Bo")},
                                {QStringLiteral("Clark"), QStringLiteral("Cy")}};
// 9Lives, record 2, is the one person under "#"; moving or deleting that record empties the
// heading.
const QList<Person> WithOtherInitials{{QStringLiteral("Adams"), QStringLiteral("Al")},
                                      {QStringLiteral("9Lives"), QStringLiteral("Cat")},
                                      {QStringLiteral("Brown"), QStringLiteral("Bo")}};
// The two "Brown, Cy" are records 1 and 4, with others numbered between them, so a mix-up of
// namesakes shows in the record numbers although the texts are equal.
const QList<Person> Namesakes{{QStringLiteral("Brown"), QStringLiteral("Cy")},
                              {QStringLiteral("Clark"), QStringLiteral("Cy")},
                              {QStringLiteral("Dunn"), QStringLiteral("Di")},
                              {QStringLiteral("Brown"), QStringLiteral("Cy")}};
// Record number 0 stands for Add.
constexpr qint64 NewPerson = 0;

}

// A save or a delete moves one person in the record set and the index; afterwards the window must show
// exactly what reading the file afresh shows: every item in its order, with its record number, folded and
// selected as a rebuild leaves them, and the records in the same order.
class TestReordering : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveLeavesTheIndexAsARebuild_data();
    void saveLeavesTheIndexAsARebuild();
    void deleteLeavesTheIndexAsARebuild_data();
    void deleteLeavesTheIndexAsARebuild();
    void afterAnotherProgramWroteEverythingIsReadAgain_data();
    void afterAnotherProgramWroteEverythingIsReadAgain();
    void withoutTheNameIndexEverythingIsReadAgain();

private:
    void load(const QList<Person> &people);
    Recordset &records() { return m_fixture->window().findChild<Navigator *>()->Recordset(); }
    void makeCurrent(qint64 id);
    void replaceText(const char *field, const QString &text);
    void save(qint64 id, const QString &lastName, const QString &firstName);
    void deletePerson(qint64 id);
    void compareWithRebuild(bool withFolds);
    QString caption() const { return m_fixture->control<QLabel>("caption")->text(); }

    std::unique_ptr<WindowFixture> m_fixture;
};

void TestReordering::init()
{
    // Qt Test calls init() before each data row, so a row starts with its own window and file and
    // no folds or edits of the one before.
    m_fixture = std::make_unique<WindowFixture>();
}

void TestReordering::cleanup()
{
    m_fixture.reset();
}

void TestReordering::load(const QList<Person> &people)
{
    m_fixture->createPhoneFile(people);
    QVERIFY(m_fixture->load());
}

void TestReordering::makeCurrent(qint64 id)
{
    // As a pick in the index does: the find raises the move that selects the person's letter.
    QVERIFY(records().FindFirst(ContactTable::idCondition(id)));
}

void TestReordering::replaceText(const char *field, const QString &text)
{
    auto *edit = m_fixture->control<QLineEdit>(field);
    // With the old text selected, the first key replaces it; otherwise the new name would be added
    // to the old one.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // Makes sure the field took the keys as sent, so a later difference cannot come from the
    // typing.
    QCOMPARE(edit->text(), text);
}

// Saves through the buttons as a user would. For NewPerson it starts with Add, and for others it
// first makes the person current, which also fills the fields compared below.
void TestReordering::save(qint64 id, const QString &lastName, const QString &firstName)
{
    if (id == NewPerson) {
        QTest::mouseClick(m_fixture->control<QWidget>("cNew"), Qt::LeftButton);
        // Just a new person brings up a question, so an answer is queued in this branch alone.
        MessageBox::setNextAnswer(MessageBox::Yes);
    } else {
        makeCurrent(id);
    }
    auto *notes = m_fixture->control<QPlainTextEdit>("tNotes");
    // When the names are to stay as they are, something else has to change for there to be a save,
    // so text is added to the notes. This is the path of "notes only".
    if (id != NewPerson && lastName == m_fixture->control<QLineEdit>("tLName")->text()
        && firstName == m_fixture->control<QLineEdit>("tFName")->text()) {
        QTest::mouseClick(m_fixture->control<QWidget>("Label3"), Qt::LeftButton);
        QTest::keyClicks(notes, QStringLiteral("more"));
    } else {
        // The label is clicked before typing so that the name fields are the ones in view.
        QTest::mouseClick(m_fixture->control<QWidget>("Label1"), Qt::LeftButton);
        replaceText("tLName", lastName);
        replaceText("tFName", firstName);
    }
    QTest::mouseClick(m_fixture->control<QWidget>("cUpdate"), Qt::LeftButton);
    QCOMPARE(caption(), lastName + QStringLiteral(", ") + firstName);
    QVERIFY(m_fixture->control<QWidget>("cNew")->isEnabled());
    // For a new person the number is known only now, from the record the window stands on after
    // the save.
    const qint64 saved = records().currentId();
    // Asks the file itself, so a caption that is right over a wrong write is caught. The ||
    // operator gives NULL if either name is NULL, so the cases here give both names.
    QCOMPARE(Fixture::scalar(m_fixture->path(), QStringLiteral("SELECT LastName || ', ' || FirstName FROM PhoneList "
                                                               "WHERE ID = %1").arg(saved)).toString(),
             caption());
    // An edit must keep its record number and leave the window on the same person.
    if (id != NewPerson)
        QCOMPARE(saved, id);
}

void TestReordering::deletePerson(qint64 id)
{
    makeCurrent(id);
    // Delete asks first, so the answer has to be there before the click.
    MessageBox::setNextAnswer(MessageBox::Yes);
    QTest::mouseClick(m_fixture->control<QWidget>("cDelete"), Qt::LeftButton);
    QCOMPARE(Fixture::scalar(m_fixture->path(), QStringLiteral("SELECT count(*) FROM PhoneList WHERE ID = %1").arg(id)).toInt(), 0);
}

void TestReordering::compareWithRebuild(bool withFolds)
{
    // Deleting the only person leaves no current row, and the rebuild is then made without a
    // selection.
    const std::optional<qint64> current = records().hasCurrentRow() ? std::optional(records().currentId()) : std::nullopt;
    // Comparing the two as text makes a failure print both.
    QCOMPARE(RebuiltIndex::describe(RebuiltIndex::ofWindow(m_fixture->window()), withFolds),
             RebuiltIndex::describe(RebuiltIndex::fromFile(m_fixture->path(), current), withFolds));
}

void TestReordering::saveLeavesTheIndexAsARebuild_data()
{
    QTest::addColumn<QList<Person>>("people");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<QString>("firstName");
    // Adams goes from first place to last, behind Clark, and from A to Y.
    QTest::newRow("rename to a later letter") << ThreePeople << qint64(1) << QStringLiteral("Young") << QStringLiteral("Al");
    // Baker falls between Adams and Brown, so record 3 moves up one place: 1, 3, 2.
    QTest::newRow("rename to an earlier letter") << ThreePeople << qint64(3) << QStringLiteral("Baker") << QStringLiteral("Cy");
    QTest::newRow("rename within the letter") << ThreePeople << qint64(2) << QStringLiteral("Bz") << QStringLiteral("Bo");
    QTest::newRow("first name only") << ThreePeople << qint64(1) << QStringLiteral("Adams") << QStringLiteral("Zed");
    QTest::newRow("notes only") << ThreePeople << qint64(2) << QStringLiteral("Brown") << QStringLiteral("Bo");
    // A backtick is no letter, so the name belongs under "#". Nobody was there before, so the
    // heading has to appear.
    QTest::newRow("rename into #") << ThreePeople << qint64(2) << QStringLiteral("`Brown") << QStringLiteral("Bo");
    // Record 2 was the last one under "#", so the heading has to go along with the move to N.
    QTest::newRow("rename out of #, its last") << WithOtherInitials << qint64(2) << QStringLiteral("Nine") << QStringLiteral("Cat");
    QTest::newRow("rename within #") << WithOtherInitials << qint64(2) << QStringLiteral("`Nine") << QStringLiteral("Cat");
    // Equal names are ordered by record number, so record 3 has to land between the two Browns: 1,
    // 3, 4, then Clark, 2.
    QTest::newRow("rename to a namesake's name, after it") << Namesakes << qint64(3) << QStringLiteral("Brown") << QStringLiteral("Cy");
    // The other Clark is record 2, so record 1 goes in front of it: 4, 1, 2, 3.
    QTest::newRow("rename to a namesake's name, before it") << Namesakes << qint64(1) << QStringLiteral("Clark") << QStringLiteral("Cy");
    // Record 4 moves to the start while record 1, of the same name, stays: 4, 1, 2, 3.
    QTest::newRow("rename one of two namesakes") << Namesakes << qint64(4) << QStringLiteral("Aa") << QStringLiteral("Cy");
    QTest::newRow("the first person to the end") << ThreePeople << qint64(1) << QStringLiteral("Zz") << QStringLiteral("Al");
    QTest::newRow("the last person to the start") << ThreePeople << qint64(3) << QStringLiteral("Aa") << QStringLiteral("Cy");
    QTest::newRow("the only person") << QList<Person>{{QStringLiteral("Adams"), QStringLiteral("Al")}} << qint64(1)
                                     << QStringLiteral("Brown") << QStringLiteral("Bo");
    // Case does not count in the order, so "adams, al" ties with "Adams, Al" and follows it by
    // record number: 1, 3, 2.
    QTest::newRow("equal but for case") << ThreePeople << qint64(3) << QStringLiteral("adams") << QStringLiteral("al");
    // The same tie the other way round: record 1 now equals record 2 and stays ahead of it.
    QTest::newRow("equal but for case, before") << ThreePeople << qint64(1) << QStringLiteral("brown") << QStringLiteral("BO");
    QTest::newRow("equal but for an accent") << ThreePeople << qint64(3) << QStringLiteral("\u00c1dams") << QStringLiteral("Al");
    QTest::newRow("new person at the start") << ThreePeople << NewPerson << QStringLiteral("Aa") << QStringLiteral("Aa");
    QTest::newRow("new person at the end") << ThreePeople << NewPerson << QStringLiteral("Zz") << QStringLiteral("Zz");
    QTest::newRow("new person into #") << ThreePeople << NewPerson << QStringLiteral("`x") << QStringLiteral("y");
    // The new record gets a higher number than 1 and 4, so it goes behind both Browns.
    QTest::newRow("new namesake") << Namesakes << NewPerson << QStringLiteral("Brown") << QStringLiteral("Cy");
    // There is no row to insert next to and no current person before the save.
    QTest::newRow("new person in an empty book") << QList<Person>{} << NewPerson << QStringLiteral("Adams") << QStringLiteral("Al");
}

void TestReordering::saveLeavesTheIndexAsARebuild()
{
    QFETCH(QList<Person>, people);
    QFETCH(qint64, id);
    QFETCH(QString, lastName);
    QFETCH(QString, firstName);
    load(people);
    // A letter unfolded by hand, an empty one among them, is folded again as a rebuild folds it.
    auto *outline = static_cast<Outline *>(m_fixture->control<OutlineView>("Outline1")->model());
    outline->setExpanded(outline->findItem(QStringLiteral("A")), true);
    outline->setExpanded(outline->findItem(QStringLiteral("Q")), true);
    // Without this precondition the window might read everything again, and the comparison would
    // pass without a single move having been made.
    QVERIFY(records().canReorderRows());
    save(id, lastName, firstName);
    compareWithRebuild(true);
    // And once more, from the state the first save left.
    save(id == NewPerson ? NewPerson : records().currentId(), QStringLiteral("Mid"), firstName);
    // In the edit cases the same person now moves on to M; in the others a second new person is
    // added beside the first.
    compareWithRebuild(true);
    // A refused save beeps, so silence confirms that both went through.
    QCOMPARE(MessageBox::takeBeeps(), 0);
}

void TestReordering::deleteLeavesTheIndexAsARebuild_data()
{
    QTest::addColumn<QList<Person>>("people");
    QTest::addColumn<qint64>("id");
    QTest::newRow("the first person") << ThreePeople << qint64(1);
    QTest::newRow("the last person") << ThreePeople << qint64(3);
    QTest::newRow("one in the middle") << ThreePeople << qint64(2);
    QTest::newRow("the only person") << QList<Person>{{QStringLiteral("Adams"), QStringLiteral("Al")}} << qint64(1);
    QTest::newRow("the last under #") << WithOtherInitials << qint64(2);
    QTest::newRow("the first of two namesakes") << Namesakes << qint64(1);
    // Record 4 goes and record 1, with the same text, must stay.
    QTest::newRow("the second of two namesakes") << Namesakes << qint64(4);
}

void TestReordering::deleteLeavesTheIndexAsARebuild()
{
    QFETCH(QList<Person>, people);
    QFETCH(qint64, id);
    load(people);
    // Makes sure the delete takes the way that removes one person from the rows at hand.
    QVERIFY(records().canReorderRows());
    deletePerson(id);
    // Delete leaves the letters folded or not as they were, so only the items and the order are compared.
    compareWithRebuild(false);
}

void TestReordering::afterAnotherProgramWroteEverythingIsReadAgain_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("update") << QStringLiteral("update");
    QTest::newRow("new person") << QStringLiteral("new");
    QTest::newRow("delete") << QStringLiteral("delete");
}

void TestReordering::afterAnotherProgramWroteEverythingIsReadAgain()
{
    QFETCH(QString, action);
    load(ThreePeople);
    // Brown is current before the other program writes, and neither write touches record 2, so the
    // save or delete that follows meets no conflict.
    makeCurrent(2);
    // The other program adds a person and renames another; nothing the window did reads either.
    Fixture::execute(m_fixture->path(), QStringLiteral("INSERT INTO PhoneList (LastName, FirstName) VALUES ('Xavier', 'Xi');"
                                                       "UPDATE PhoneList SET LastName = 'Young' WHERE ID = 1"));
    // The foreign write has to be noticed before the window's own action, since moving one person
    // within rows that are out of date would miss Xavier and Young.
    QVERIFY(!records().canReorderRows());
    if (action == QLatin1String("update"))
        save(2, QStringLiteral("Dunn"), QStringLiteral("Bo"));
    else if (action == QLatin1String("new"))
        save(NewPerson, QStringLiteral("Evans"), QStringLiteral("Ed"));
    else
        deletePerson(2);
    QVERIFY(m_fixture->indexRowReading(QStringLiteral("X")).isValid());
    auto *outline = static_cast<Outline *>(m_fixture->control<OutlineView>("Outline1")->model());
    // Neither of these came from the window, so finding them shows that the file was read again;
    // the old "Adams, Al" must be gone for the same reason.
    QVERIFY(outline->findItem(QStringLiteral("Xavier, Xi")) >= 0);
    QVERIFY(outline->findItem(QStringLiteral("Young, Al")) >= 0);
    QCOMPARE(outline->findItem(QStringLiteral("Adams, Al")), -1);
    // Folds are left out for the delete, which keeps them as they were, while a save folds as a
    // rebuild does.
    compareWithRebuild(action != QLatin1String("delete"));
    // The file as read is the keyset's again, so the next save moves one person.
    QVERIFY(records().canReorderRows());
}

void TestReordering::withoutTheNameIndexEverythingIsReadAgain()
{
    // SQLite then sorts the rows itself and promises no order among namesakes, so nobody is moved by hand.
    m_fixture->createPhoneFile(Namesakes);
    // Dropped before load(), so the window opens the file without the index.
    Fixture::execute(m_fixture->path(), QStringLiteral("DROP INDEX PhoneListByName"));
    QVERIFY(m_fixture->load());
    QVERIFY(!records().canReorderRows());
    // Turns Dunn into a third "Brown, Cy", the case where the order among equal names matters.
    save(3, QStringLiteral("Brown"), QStringLiteral("Cy"));
    compareWithRebuild(true);
    // Also covers a new person, and shows that the first save left the window able to go on
    // without the index.
    save(NewPerson, QStringLiteral("Aa"), QStringLiteral("Aa"));
    compareWithRebuild(true);
}

QTEST_MAIN(TestReordering)
#include "tst_reordering.moc"
