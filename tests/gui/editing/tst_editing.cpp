/*
 * Drives a phone book window with simulated keys and mouse clicks, then checks what it shows, asks
 * and stores when a person is edited, added, deleted or left with changes pending. A test fills a
 * phone file, opens the window on it, acts on controls found by name, and compares captions,
 * fields and index rows with rows read back from the file. Answers to questions must be queued
 * with setNextAnswer before the action that asks, because the question comes up inside that
 * action. takeShown and takeBeeps hand over what has gathered since they were last called, so an
 * untaken question turns up in the next comparison. Slots ending in _data supply the rows for the
 * slot of the same name.
 */
#include "common/windowfixture.h"

#include "core/data/sqliteconnection.h"
#include "core/index/nameindex.h"
#include "core/index/outline.h"
#include "gui/index/outlinerowgeometry.h"
#include "gui/index/outlineview.h"
#include "gui/window/messagebox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using Fixture::Person;
using Shown = MessageBox::Shown;

namespace {

// Asked when a new person is saved with Update, and when a name is picked in the index with a
// change pending. Update of a person already stored saves without it.
const Shown CommitChanges{QStringLiteral("Commit Changes?"), 52, QStringLiteral("Quellory")};
// Takes the place of CommitChanges when the window is closed or Exit is clicked with a change
// pending.
const Shown CommitBeforeClosing{QStringLiteral("Commit Changes before Closing?"), 52, QStringLiteral("Quellory")};
// Asked by Escape in a field during editing. Yes brings the stored values back, No leaves the
// typing and the editing state as they were.
const Shown DiscardChanges{QStringLiteral("Discard changes?"), 36, QStringLiteral("Quellory")};
// Asked by the Delete button and by the Delete key in the index, once something is selected there.
// It comes before the check for a current person, so it is asked even when the table is empty.
const Shown SureToDelete{QStringLiteral("Are you sure you want to delete this person?"), 36, QStringLiteral("Delete person")};

}

// Qt Test runs the private slots in the order they are declared and calls init and cleanup around
// each data row. A row therefore gets its own window, and no test may count on what an earlier one
// left behind.
class TestEditing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typingStartsEditing_data();
    void typingStartsEditing();
    void keysThatTypeNothingKeepBrowsing();
    void lastNameAdmitsLettersOnly_data();
    void lastNameAdmitsLettersOnly();
    void backspaceInTheLastNameEditsIt();
    void namesPeopleHaveAreTypedWhole();

    void addThenUpdate_data();
    void addThenUpdate();
    void addOnAnEmptyTableAnsweredNo();
    void typingIntoAnEmptyBookStartsANewPerson_data();
    void typingIntoAnEmptyBookStartsANewPerson();
    void addFromTheNotesPageTypesIntoTheLastName();
    void addPastRecordNumber32767();
    void updateNeedsBothNames();
    void updateOfAShownPersonAsksNothing();
    void phoneTypedOnTheHomePageIsTheWorkPhone();
    void findFromTheIndexWhileEditingDropsTheChange();
    void pickFromTheIndexWhileEditing_data();
    void pickFromTheIndexWhileEditing();
    void newRecordThatCannotBeSavedKeepsEverything();

    void closingWithAPendingChange_data();
    void closingWithAPendingChange();
    void exitAsksWhatClosingAsks_data();
    void exitAsksWhatClosingAsks();
    void escapeSettlesNoCommitQuestion_data();
    void escapeSettlesNoCommitQuestion();
    void closingAfterAnUntouchedAddAsksNothing();
    void closingWithANameMissingKeepsTheWindow_data();
    void closingWithANameMissingKeepsTheWindow();

    void ctrlSSavesAsUpdateDoes();
    void ctrlNIsAdd();
    void escapeWhileEditingAsksDiscardChanges_data();
    void escapeWhileEditingAsksDiscardChanges();
    void deleteKeyInTheIndexIsDelete();

    void undoDeleteBringsThePersonBackOnce();
    void deleteNeedsASelection();
    void deleteAnsweredNoChangesNothing();
    void deleteWithANameSelected_data();
    void deleteWithANameSelected();
    void deleteWithALetterSelected();
    void deleteTheOnlyPerson();
    void deleteThatFailsKeepsThePersonListed();
    void deleteTakesOutTheCurrentPersonsItemWhateverIsSelected_data();
    void deleteTakesOutTheCurrentPersonsItemWhateverIsSelected();
    void deletingTheLastPersonUnderOtherInitialsTakesTheItemAway_data();
    void deletingTheLastPersonUnderOtherInitialsTakesTheItemAway();

private:
    void load(const QList<Person> &people = {});
    bool editing() const;
    bool browsing() const;
    QString caption() const { return m_fixture->control<QLabel>("caption")->text(); }
    // Controls can share a name and are told apart by member: tPhone 0 is on the page of Label1,
    // tPhone 1 on the page of Label2.
    QLineEdit *lineEdit(const char *name, int member = 0) const { return m_fixture->control<QLineEdit>(name, member); }
    // Looks the control up as a plain QWidget because the page labels are clicked through here as
    // well as the buttons.
    void click(const char *button) { QTest::mouseClick(m_fixture->control<QWidget>(button), Qt::LeftButton); }
    // Gives an invalid index when no row reads like this, which is how the delete tests prove that
    // an item is gone.
    QModelIndex rowReading(const QString &text) const { return m_fixture->indexRowReading(text); }
    void clickItem(const QString &text) { m_fixture->clickIndexText(text); }
    void unfold(const QString &letter) { m_fixture->unfold(letter); }
    QStringList shownNames() const;
    QVariant stored(qint64 id, const char *column) const;

    // Owns the window under test and knows the path of its file. It is null between tests.
    std::unique_ptr<WindowFixture> m_fixture;
    // Borrowed from the window, not owned. Only load sets it, so the tests that create an empty
    // file themselves must not use it.
    OutlineView *m_view = nullptr;
};

void TestEditing::init()
{
    m_fixture = std::make_unique<WindowFixture>();
}

// Qt Test calls this after a failed test too, so the window goes away either way. m_view points at
// nothing valid from here until the next load.
void TestEditing::cleanup()
{
    m_fixture.reset();
}

// Writes the file first and then opens the window on it. An empty list means the three default
// people, stored as records 1 Adams, 2 Brown and 3 Clark, so a test that needs an empty table has
// to call createPhoneFile({}) itself.
void TestEditing::load(const QList<Person> &people)
{
    m_fixture->createPhoneFile(people.isEmpty() ? QList<Person>{{QStringLiteral("Adams"), QStringLiteral("Al")},
                                                                {QStringLiteral("Brown"), QStringLiteral("Bo")},
                                                                {QStringLiteral("Clark"), QStringLiteral("Cy")}}
                                                : people);
    QVERIFY(m_fixture->load());
    m_view = m_fixture->control<OutlineView>("Outline1");
}

// True only for the full editing pattern: Update on, and Add, Delete and the record bar off. One
// control in the wrong state makes it false.
bool TestEditing::editing() const
{
    return m_fixture->control<QWidget>("cUpdate")->isEnabled() && !m_fixture->control<QWidget>("cNew")->isEnabled()
        && !m_fixture->control<QWidget>("cDelete")->isEnabled() && !m_fixture->control<QWidget>("Data1")->isEnabled();
}

// The exact mirror of editing, not its negation. A half-switched window makes both false, which is
// why tests ask for the state they expect instead of negating the other one.
bool TestEditing::browsing() const
{
    return !m_fixture->control<QWidget>("cUpdate")->isEnabled() && m_fixture->control<QWidget>("cNew")->isEnabled()
        && m_fixture->control<QWidget>("cDelete")->isEnabled() && m_fixture->control<QWidget>("Data1")->isEnabled();
}

// Collects the names listed in the index, in row order. A folded letter's names have no row in the
// model, which has 26 rows when all is folded, so a test must unfold a letter before it can expect
// names from it.
QStringList TestEditing::shownNames() const
{
    QStringList names;
    // Letters and names are rows of one flat model; the indent level tells them apart, and names
    // are at level 2.
    for (int row = 0; row < m_view->model()->rowCount(); ++row)
        if (m_view->model()->index(row, 0).data(Outline::IndentRole).toInt() == 2)
            names << m_view->model()->index(row, 0).data().toString();
    return names;
}

// Reads one column of one record from the file, not from the window, so it shows what was really
// saved. The result is null both for a NULL column and for a record that does not exist. The
// column name is pasted into the SQL text, so it must be the plain name of a column.
QVariant TestEditing::stored(qint64 id, const char *column) const
{
    return Fixture::scalar(m_fixture->path(), QStringLiteral("SELECT %1 FROM PhoneList WHERE ID = %2").arg(QLatin1String(column)).arg(id));
}

// Escape, Enter, Backspace and space are among the rows because their key events carry text as a
// letter's does, and so start editing too. Each row names the page label to click, since a field
// is visible only with its page in front; member 1 picks the Work fields.
void TestEditing::typingStartsEditing_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("member");
    QTest::addColumn<int>("key");
    QTest::newRow("a letter in the first name") << QStringLiteral("Label1") << QStringLiteral("tFName") << 0 << int(Qt::Key_X);
    QTest::newRow("Escape in the first name") << QStringLiteral("Label1") << QStringLiteral("tFName") << 0 << int(Qt::Key_Escape);
    QTest::newRow("Enter in the first name") << QStringLiteral("Label1") << QStringLiteral("tFName") << 0 << int(Qt::Key_Return);
    QTest::newRow("a lower-case letter in the last name") << QStringLiteral("Label1") << QStringLiteral("tLName") << 0 << int(Qt::Key_Q);
    QTest::newRow("a digit in the Home phone") << QStringLiteral("Label1") << QStringLiteral("tPhone") << 0 << int(Qt::Key_5);
    QTest::newRow("a space in the Work address") << QStringLiteral("Label2") << QStringLiteral("tAddress") << 1 << int(Qt::Key_Space);
    QTest::newRow("Backspace in the Work city") << QStringLiteral("Label2") << QStringLiteral("tCity") << 1 << int(Qt::Key_Backspace);
    QTest::newRow("a letter in the notes") << QStringLiteral("Label3") << QStringLiteral("tNotes") << 0 << int(Qt::Key_N);
}

void TestEditing::typingStartsEditing()
{
    QFETCH(QString, page);
    QFETCH(QString, field);
    QFETCH(int, member);
    QFETCH(int, key);
    load();
    // The bytes made by toLatin1 live until the end of the statement, long enough for the lookup
    // inside it.
    QTest::mouseClick(m_fixture->control<QWidget>(page.toLatin1().constData()), Qt::LeftButton);
    QVERIFY(browsing());
    QWidget *target = m_fixture->control<QWidget>(field.toLatin1().constData(), member);
    // Guards against a row that names the wrong page, where the key would go to a hidden field.
    QVERIFY(target->isVisible());
    QTest::keyClick(target, Qt::Key(key));
    QVERIFY(editing());
    // Editing has to start silently, with neither a beep nor a question.
    QCOMPARE(MessageBox::takeBeeps(), 0);
    QVERIFY(MessageBox::takeShown().isEmpty());
}

// Cursor keys and Delete send no text, so none of them may switch the window to editing.
void TestEditing::keysThatTypeNothingKeepBrowsing()
{
    load();
    for (const char *name : {"tLName", "tFName", "tPhone"}) {
        QWidget *field = m_fixture->control<QWidget>(name);
        // In this order the keys leave the text alone. With "Adams" the cursor goes to 0, 5, 4 and
        // 5, and Delete at the end has nothing to remove.
        for (const Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Right, Qt::Key_Delete})
            QTest::keyClick(field, key);
    }
    QVERIFY(browsing());
    // Delete changes the first name without typing a character, so it goes unnoticed.
    QTest::keyClick(lineEdit("tFName"), Qt::Key_Home);
    // With the cursor at 0 there is a letter to remove, so "Al" becomes "l".
    QTest::keyClick(lineEdit("tFName"), Qt::Key_Delete);
    QCOMPARE(lineEdit("tFName")->text(), QStringLiteral("l"));
    QVERIFY(browsing());
    QCOMPARE(MessageBox::takeBeeps(), 0);
}

// The rows sit on the edges of the admitted ranges. The backquote, just before a, is admitted,
// while the at sign just before A, the bracket just after Z and the brace just after z are
// refused.
void TestEditing::lastNameAdmitsLettersOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("admitted");
    for (const char *admitted : {"A", "Z", "a", "z", "`", "q"})
        QTest::newRow(admitted) << QString::fromLatin1(admitted) << true;
    // Letters beyond A to Z are letters of real names.
    const QList<std::pair<const char *, QString>> letters{
        {"accented letter", QStringLiteral("\u00e9")}, {"umlaut", QStringLiteral("\u00fc")},
        {"stroked l", QStringLiteral("\u0142")},       {"sharp s", QStringLiteral("\u00df")},
        {"Cyrillic letter", QStringLiteral("\u0416")}, {"ideograph", QStringLiteral("\u674e")},
        {"plane-2 ideograph, two halves of one letter", QStringLiteral("\U00020000")},
        {"space, as in van der Berg", QStringLiteral(" ")}, {"hyphen, as in Smith-Jones", QStringLiteral("-")},
        {"apostrophe, as in O'Brien", QStringLiteral("'")}, {"typographic apostrophe", QStringLiteral("\u2019")}};
    for (const auto &[name, text] : letters)
        QTest::newRow(name) << text << true;
    // The comma has to stay out because captions and index items read "Last, First". The emoji
    // takes two UTF-16 units, as does the plane-2 ideograph admitted above, so the two units must
    // be judged together as one character: looking at the halves alone could not tell the two rows
    // apart.
    const QList<std::pair<const char *, QString>> refused{
        {"comma, which ends the last name in the index", QStringLiteral(",")}, {"en dash", QStringLiteral("\u2013")},
        {"left single quotation mark", QStringLiteral("\u2018")}, {"digit", QStringLiteral("7")}, {"at sign, just before A", QStringLiteral("@")},
        {"bracket, just after Z", QStringLiteral("[")}, {"brace, just after z", QStringLiteral("{")},
        {"underscore", QStringLiteral("_")}, {"full stop", QStringLiteral(".")},
        {"emoji", QStringLiteral("\U0001F600")}, {"tab character", QStringLiteral("\t")}};
    for (const auto &[name, text] : refused)
        QTest::newRow(name) << text << false;
}

void TestEditing::lastNameAdmitsLettersOnly()
{
    QFETCH(QString, typed);
    QFETCH(bool, admitted);
    load();
    auto *field = lineEdit("tLName");
    // Puts admitted text in front of the name, so that a hyphen, for example, gives "-Adams".
    field->setCursorPosition(0);
    // The event is built by hand so that its text can be any string, even one character of two
    // units. Key_unknown leaves the text as the one thing the field can judge by.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
    QCoreApplication::sendEvent(field, &press);
    QCOMPARE(field->text(), admitted ? typed + QStringLiteral("Adams") : QStringLiteral("Adams"));
    QCOMPARE(editing(), admitted);
    // A refused character costs one beep, leaves the name alone and does not start editing.
    QCOMPARE(MessageBox::takeBeeps(), admitted ? 0 : 1);
}

// Backspace must get past the filter that admits only name characters, and it counts as an edit.
void TestEditing::backspaceInTheLastNameEditsIt()
{
    load();
    auto *field = lineEdit("tLName");
    // Position 5 is the end of "Adams", so Backspace takes the s and leaves the cursor at 4, where
    // the accented letter then goes.
    field->setCursorPosition(5);
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), QStringLiteral("Adam"));
    QCOMPARE(MessageBox::takeBeeps(), 0);
    QVERIFY(editing());
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u00e9"));
    QCoreApplication::sendEvent(field, &accented);
    click("cUpdate");
    // The accented letter has to survive the way to the file and not just show in the field.
    QCOMPARE(stored(1, "LastName").toString(), QStringLiteral("Adam\u00e9"));
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestEditing::namesPeopleHaveAreTypedWhole()
{
    load();
    auto *field = lineEdit("tLName");
    // Selecting all and pressing Delete empties the field, so the name typed next replaces "Adams"
    // instead of going in front of it. The typing that follows is what starts editing.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, QStringLiteral("O'Neil-Smith van der Berg"));
    QCOMPARE(field->text(), QStringLiteral("O'Neil-Smith van der Berg"));
    QCOMPARE(MessageBox::takeBeeps(), 0);
    click("cUpdate");
    QCOMPARE(stored(1, "LastName").toString(), QStringLiteral("O'Neil-Smith van der Berg"));
    // The caption is built from both names, and the first name was not touched.
    QCOMPARE(caption(), QStringLiteral("O'Neil-Smith van der Berg, Al"));
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestEditing::addThenUpdate_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes saves") << MessageBox::Yes;
    QTest::newRow("No drops") << MessageBox::No;
}

// Follows a new person from Add to Update with both answers. Yes stores the record and shows it;
// No returns to the person who was shown before Add.
void TestEditing::addThenUpdate()
{
    QFETCH(int, answer);
    load();
    // Moves off the first person, so that coming back to Brown after No proves the place was
    // remembered and not merely reset to the start.
    click("Next");
    QCOMPARE(caption(), QStringLiteral("Brown, Bo"));
    click("cNew");
    QCOMPARE(caption(), QStringLiteral("New Record"));
    QVERIFY(editing());
    QCOMPARE(lineEdit("tLName")->text(), QString());
    // Focus may arrive only after events have been processed, so the check is retried until it
    // holds or times out.
    QTRY_COMPARE(QApplication::focusWidget(), lineEdit("tLName"));
    // Typed in lower case: the name is stored and shown as typed, yet it is filed under the
    // capital D.
    QTest::keyClicks(lineEdit("tLName"), QStringLiteral("dunn"));
    QTest::keyClicks(lineEdit("tFName"), QStringLiteral("Di"));
    QTest::keyClicks(lineEdit("tPhone"), QStringLiteral("555-0123"));
    MessageBox::setNextAnswer(answer);
    click("cUpdate");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{CommitChanges});
    QVERIFY(browsing());
    const auto rows = Fixture::rows(m_fixture->path());
    if (answer == MessageBox::Yes) {
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.last().value(QStringLiteral("LastName")).toString(), QStringLiteral("dunn"));
        // What is typed into the phone field of the first page goes to WorkPhone.
        QCOMPARE(rows.last().value(QStringLiteral("WorkPhone")).toString(), QStringLiteral("555-0123"));
        QCOMPARE(caption(), QStringLiteral("dunn, Di"));
        // The index was rebuilt and folded, with the new person's letter selected.
        QCOMPARE(m_view->model()->rowCount(), 26);
        // The new person's own item is still folded away here, so the letter is what can be
        // selected.
        QCOMPARE(m_view->currentIndex().data().toString(), QStringLiteral("D"));
        unfold(QStringLiteral("D"));
        QCOMPARE(shownNames(), QStringList{QStringLiteral("dunn, Di")});
    } else {
        QCOMPARE(rows.size(), 3);
        QCOMPARE(caption(), QStringLiteral("Brown, Bo"));
        QCOMPARE(lineEdit("tLName")->text(), QStringLiteral("Brown"));
    }
    // Update hands the focus to the index after either answer.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_view));
    QCOMPARE(MessageBox::takeBeeps(), 0);
}

void TestEditing::addOnAnEmptyTableAnsweredNo()
{
    // Called directly because load would take an empty list as a request for the default three
    // people.
    m_fixture->createPhoneFile({});
    QVERIFY(m_fixture->load());
    click("cNew");
    QTest::keyClicks(lineEdit("tLName"), QStringLiteral("Ng"));
    QTest::keyClicks(lineEdit("tFName"), QStringLiteral("Lan"));
    MessageBox::setNextAnswer(MessageBox::No);
    click("cUpdate");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{CommitChanges});
    // There was no person before Add to go back to, so the window shows the caption for the end of
    // the table.
    QCOMPARE(caption(), NameIndex::endOfTableCaption());
    QVERIFY(browsing());
    QVERIFY(Fixture::rows(m_fixture->path()).isEmpty());
}

void TestEditing::typingIntoAnEmptyBookStartsANewPerson_data()
{
    QTest::addColumn<QString>("firstField");
    QTest::addColumn<int>("answer");
    QTest::newRow("last name first, the first letter kept") << QStringLiteral("tLName") << MessageBox::Yes;
    QTest::newRow("first name first, the first letter kept") << QStringLiteral("tFName") << MessageBox::Yes;
    QTest::newRow("answered No, nothing saved and browsing again") << QStringLiteral("tLName") << MessageBox::No;
}

// With nobody in the table, the first character typed must do what Add does and still end up in
// its field. The danger is that clearing the fields for the new record swallows that character.
void TestEditing::typingIntoAnEmptyBookStartsANewPerson()
{
    QFETCH(QString, firstField);
    QFETCH(int, answer);
    m_fixture->createPhoneFile({});
    QVERIFY(m_fixture->load());
    const bool lastNameFirst = firstField == QLatin1String("tLName");
    // Given a char, keyClick types that character, so one key is both the trigger for the new
    // record and the first letter of the name.
    QTest::keyClick(lineEdit(lastNameFirst ? "tLName" : "tFName"), lastNameFirst ? 'N' : 'L');
    QCOMPARE(caption(), QStringLiteral("New Record"));
    QVERIFY(editing());
    QCOMPARE(lineEdit(lastNameFirst ? "tLName" : "tFName")->text(), lastNameFirst ? QStringLiteral("N") : QStringLiteral("L"));
    // Both orders end in "Ng, Lan". Last name first types N, then g, then Lan; first name first
    // types L, then Ng, then an. A lost first letter would show up as "g" or "an" in the stored
    // row.
    QTest::keyClicks(lineEdit("tLName"), lastNameFirst ? QStringLiteral("g") : QStringLiteral("Ng"));
    QTest::keyClicks(lineEdit("tFName"), lastNameFirst ? QStringLiteral("Lan") : QStringLiteral("an"));
    MessageBox::setNextAnswer(answer);
    click("cUpdate");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{CommitChanges});
    QVERIFY(browsing());
    const auto rows = Fixture::rows(m_fixture->path());
    if (answer == MessageBox::No) {
        QVERIFY(rows.isEmpty());
        QCOMPARE(caption(), NameIndex::endOfTableCaption());
        return;
    }
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(QStringLiteral("LastName")).toString(), QStringLiteral("Ng"));
    QCOMPARE(rows.first().value(QStringLiteral("FirstName")).toString(), QStringLiteral("Lan"));
    QCOMPARE(caption(), QStringLiteral("Ng, Lan"));
}

// The last name field is not on the notes page, so Add has to bring its page to the front before
// that field can take the focus.
void TestEditing::addFromTheNotesPageTypesIntoTheLastName()
{
    load();
    click("Label3");
    click("cNew");
    QVERIFY(lineEdit("tLName")->isVisible());
    QVERIFY(!m_fixture->control<QWidget>("tNotes")->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), lineEdit("tLName"));
    QVERIFY(MessageBox::takeShown().isEmpty());
}

// Record numbers must stay 64 bits wide all the way from Add back to the person shown before it.
// 40000 is too big for 16 bits and 5,000,000,000 for 32: cut to 32 bits it leaves 5,000,000,000 -
// 4,294,967,296 = 705,032,704, which is Zed's number.
void TestEditing::addPastRecordNumber32767()
{
    // Zed's record number is Brown's cut to 32 bits, so a narrow SavedId comes back to Zed instead.
    load({{QStringLiteral("Adams"), QStringLiteral("Al"), {{QStringLiteral("ID"), 40000}}},
          {QStringLiteral("Brown"), QStringLiteral("Bo"), {{QStringLiteral("ID"), 5'000'000'000LL}}},
          {QStringLiteral("Zed"), QStringLiteral("Zo"), {{QStringLiteral("ID"), 705'032'704LL}}}});
    click("cNew");
    QTest::keyClicks(lineEdit("tLName"), QStringLiteral("Young"));
    QTest::keyClicks(lineEdit("tFName"), QStringLiteral("Yu"));
    MessageBox::setNextAnswer(MessageBox::Yes);
    click("cUpdate");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{CommitChanges});
    QCOMPARE(caption(), QStringLiteral("Young, Yu"));
    // The new record gets the highest number in the table plus one.
    QCOMPARE(stored(5'000'000'001LL, "LastName").toString(), QStringLiteral("Young"));
    // And back from a refused Add to the person with the large record number.
    click("Previous");
    QCOMPARE(caption(), QStringLiteral("Brown, Bo"));
    // This Add starts from Brown, so answering No has to find record 5,000,000,000 again.
    click("cNew");
    QTest::keyClicks(lineEdit("tLName"), QStringLiteral("Zed"));
    QTest::keyClicks(lineEdit("tFName"), QStringLiteral("Zo"));
    MessageBox::setNextAnswer(MessageBox::No);
    click("cUpdate");
    QCOMPARE(caption(), QStringLiteral("Brown, Bo"));
    QVERIFY(browsing());
}

// Update looks at the names before it asks anything: the one message is about the missing name,
// and no answer is queued. A pick from the index or a close asks first and checks the names after
// a Yes.
void TestEditing::updateNeedsBothNames()
{
    load();
    click("cNew");
    QTest::keyClicks(lineEdit("tLName"), QStringLiteral("Ng"));
    click("cUpdate");
    QCOMPARE(MessageBox::takeShown(),
             (QList<Shown>{{QStringLiteral("First and last name must have a value"), 0, QStringLiteral("Quellory")}}));
    // The refusal keeps the window editing with the typing in place, so the missing name can still
    // be filled in.
    QVERIFY(editing());
    QCOMPARE(lineEdit("tLName")->text(), QStringLiteral("Ng"));
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), 3);
}

void TestEditing::updateOfAShownPersonAsksNothing()
{
    load();
    click("Next");
    // Without this the letter would go in front, giving "bBo" instead of "Bob".
    lineEdit("tFName")->end(false);
    QTest::keyClicks(lineEdit("tFName"), QStringLiteral("b"));
    QVERIFY(editing());
    click("cUpdate");
    QVERIFY(MessageBox::takeShown().isEmpty());
    QCOMPARE(stored(2, "FirstName").toString(), QStringLiteral("Bob"));
    QCOMPARE(caption(), QStringLiteral("Brown, Bob"));
    QCOMPARE(lineEdit("tFName")->text(), QStringLiteral("Bob"));
    // Saving leaves the person's letter selected in the index, not the name.
    QCOMPARE(m_view->currentIndex().data().toString(), QStringLiteral("B"));
    QVERIFY(browsing());
}

// The first page's phone field belongs to the WorkPhone column for reading and for writing.
// HomePhone must stay NULL, and the second page's phone field must stay empty.
void TestEditing::phoneTypedOnTheHomePageIsTheWorkPhone()
{
    load();
    QTest::keyClicks(lineEdit("tPhone", 0), QStringLiteral("555-0100"));
    click("cUpdate");
    QCOMPARE(stored(1, "WorkPhone").toString(), QStringLiteral("555-0100"));
    QVERIFY(stored(1, "HomePhone").isNull());
    QCOMPARE(lineEdit("tPhone", 0)->text(), QStringLiteral("555-0100"));
    click("Label2");
    QCOMPARE(lineEdit("tPhone", 1)->text(), QString());
}

// Picking another name with a change pending asks first. No drops the change and the pick still
// goes ahead.
void TestEditing::findFromTheIndexWhileEditingDropsTheChange()
{
    load();
    QTest::keyClicks(lineEdit("tFName"), QStringLiteral("zz"));
    // Unfolding a letter during editing asks nothing; the single question expected below comes
    // from clicking the name.
    unfold(QStringLiteral("C"));
    MessageBox::setNextAnswer(MessageBox::No);
    clickItem(QStringLiteral("Clark, Cy"));
    QCOMPARE(caption(), QStringLiteral("Clark, Cy"));
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{CommitChanges});
    QCOMPARE(stored(1, "FirstName").toString(), QStringLiteral("Al"));
    // Nothing is pending any more, so the window browses again.
    QVERIFY(browsing());
    QCOMPARE(lineEdit("tFName")->text(), QStringLiteral("Cy"));
}

// Each row gives the kind of edit, the answer, the prompts expected in order, and the state
// afterwards. A prompt of "*" means that a message must appear there but its wording is not
// checked.
void TestEditing::pickFromTheIndexWhileEditing_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QString>("storedFirstName");
    QTest::addColumn<QString>("shownCaption");
    QTest::addColumn<bool>("stillEditing");
    const QString commit = CommitChanges.prompt;
    // A field just filled from the file has its cursor at the start, so typing zz gives "zzAl".
    QTest::newRow("Yes saves the change, then shows the pick")
        << QStringLiteral("type") << MessageBox::Yes << QStringList{commit} << QStringLiteral("zzAl")
        << QStringLiteral("Clark, Cy") << false;
    // The answer goes to the commit question. The name check then turns the save down, and the
    // pick is given up with it.
    QTest::newRow("a missing name refuses the save and stays editing")
        << QStringLiteral("erase") << MessageBox::Yes
        << QStringList{commit, QStringLiteral("First and last name must have a value")} << QStringLiteral("Al")
        << QStringLiteral("Adams, Al") << true;
    QTest::newRow("a refused save stays editing with everything typed")
        << QStringLiteral("refuse") << MessageBox::Yes << QStringList{commit, QStringLiteral("*")} << QStringLiteral("Al")
        << QStringLiteral("Adams, Al") << true;
    // Escape starts editing here without changing a field, so there is nothing to save and the
    // pick goes straight through.
    QTest::newRow("editing with nothing changed asks nothing and browses")
        << QStringLiteral("escape") << MessageBox::Yes << QStringList{} << QStringLiteral("Al") << QStringLiteral("Clark, Cy")
        << false;
    // The expected first name is that of record 1, which adding someone else must not touch.
    QTest::newRow("a new person typed is saved on Yes")
        << QStringLiteral("add") << MessageBox::Yes << QStringList{commit} << QStringLiteral("Al")
        << QStringLiteral("Clark, Cy") << false;
}

void TestEditing::pickFromTheIndexWhileEditing()
{
    QFETCH(QString, edit);
    QFETCH(int, answer);
    QFETCH(QStringList, prompts);
    QFETCH(QString, storedFirstName);
    QFETCH(QString, shownCaption);
    QFETCH(bool, stillEditing);
    load();
    unfold(QStringLiteral("C"));
    // The trigger aborts each UPDATE on PhoneList, so the save fails inside the database after the
    // window has accepted both names.
    if (edit == QLatin1String("refuse"))
        Fixture::execute(m_fixture->path(), QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON PhoneList "
                                                           "BEGIN SELECT RAISE(ABORT, 'not now'); END"));
    if (edit == QLatin1String("erase")) {
        // With the cursor at the end, two Backspaces take away both letters of "Al".
        QTest::keyClick(lineEdit("tFName"), Qt::Key_End);
        QTest::keyClick(lineEdit("tFName"), Qt::Key_Backspace);
        QTest::keyClick(lineEdit("tFName"), Qt::Key_Backspace);
    } else if (edit == QLatin1String("escape")) {
        QTest::keyClick(lineEdit("tFName"), Qt::Key_Escape);
    } else if (edit == QLatin1String("add")) {
        click("cNew");
        QTest::keyClicks(lineEdit("tLName"), QStringLiteral("Ng"));
        QTest::keyClicks(lineEdit("tFName"), QStringLiteral("Lan"));
    } else {
        QTest::keyClicks(lineEdit("tFName"), QStringLiteral("zz"));
    }
    QVERIFY(editing());
    // Kept for the refused saves, which must leave exactly this text: empty after the erasing,
    // "zzAl" after the trigger's refusal.
    const QString typed = lineEdit("tFName")->text();
    MessageBox::setNextAnswer(answer);
    clickItem(QStringLiteral("Clark, Cy"));
    QStringList asked;
    // The number of prompts gathered so far is the position of the one being added. With "*"
    // expected at position 1, the second message is recorded as "*" and so matches whatever it
    // says. The first is recorded as it reads, and a message beyond the expected ones keeps its
    // own text and fails the comparison.
    for (const Shown &shown : MessageBox::takeShown())
        asked << (asked.isEmpty() || prompts.value(asked.size()) != QLatin1String("*") ? shown.prompt : QStringLiteral("*"));
    QCOMPARE(asked, prompts);
    QCOMPARE(stored(1, "FirstName").toString(), storedFirstName);
    QCOMPARE(caption(), shownCaption);
    QCOMPARE(editing(), stillEditing);
    // Checked as well as editing, because a window stuck halfway would make both false.
    QCOMPARE(browsing(), !stillEditing);
    if (stillEditing) {
        // The edited person is still shown with what was typed, and Update can still save it.
        QCOMPARE(lineEdit("tFName")->text(), typed);
        QCOMPARE(lineEdit("tLName")->text(), QStringLiteral("Adams"));
        // The selection is back on the edited person's folded letter.
        QCOMPARE(m_view->currentIndex().data().toString(), QStringLiteral("A"));
        return;
    }
    QCOMPARE(lineEdit("tFName")->text(), QStringLiteral("Cy"));
    if (edit == QLatin1String("add")) {
        QCOMPARE(Fixture::rows(m_fixture->path()).size(), 4);
        // The default people are records 1 to 3, so the new person is record 4.
        QCOMPARE(stored(4, "LastName").toString(), QStringLiteral("Ng"));
        // The index was rebuilt with the new person in it.
        unfold(QStringLiteral("N"));
        QVERIFY(rowReading(QStringLiteral("Ng, Lan")).isValid());
    }
}

// A save that fails on a locked file must lose nothing: the message appears, the typing stays, and
// the same Update works once the lock is gone.
void TestEditing::newRecordThatCannotBeSavedKeepsEverything()
{
    load();
    click("cNew");
    QTest::keyClicks(lineEdit("tLName"), QStringLiteral("Dunn"));
    QTest::keyClicks(lineEdit("tFName"), QStringLiteral("Di"));
    {
        // A second connection stands in for another program using the file. The block keeps it
        // open just for the failing attempt.
        SqliteConnection other(m_fixture->path());
        // An exclusive transaction stops the window's connection from writing until it ends.
        other.execute(QStringLiteral("BEGIN EXCLUSIVE"));
        MessageBox::setNextAnswer(MessageBox::Yes);
        click("cUpdate");
        // The lock has to go before the row count below, which reads the same file.
        other.execute(QStringLiteral("ROLLBACK"));
    }
    const QList<Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0), CommitChanges);
    QCOMPARE(shown.at(1).prompt, QStringLiteral("database is locked"));
    // The commit question was answered Yes, but a failed save must not be taken for a finished
    // one.
    QVERIFY(editing());
    QCOMPARE(lineEdit("tLName")->text(), QStringLiteral("Dunn"));
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), 3);
    // Once the other program lets go, the same Update goes through.
    MessageBox::setNextAnswer(MessageBox::Yes);
    click("cUpdate");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{CommitChanges});
    QCOMPARE(caption(), QStringLiteral("Dunn, Di"));
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), 4);
}

void TestEditing::closingWithAPendingChange_data()
{
    QTest::addColumn<bool>("newRecord");
    QTest::addColumn<int>("answer");
    QTest::newRow("edit, Yes saves") << false << MessageBox::Yes;
    QTest::newRow("edit, No drops") << false << MessageBox::No;
    QTest::newRow("new person, Yes saves") << true << MessageBox::Yes;
    QTest::newRow("new person, No drops") << true << MessageBox::No;
}

// Closing with a change pending asks once, and both answers let the window close. Yes saves first,
// No leaves the file as it was.
void TestEditing::closingWithAPendingChange()
{
    QFETCH(bool, newRecord);
    QFETCH(int, answer);
    load();
    if (newRecord) {
        click("cNew");
        QTest::keyClicks(lineEdit("tLName"), QStringLiteral("Dunn"));
    }
    QTest::keyClicks(lineEdit("tFName"), QStringLiteral("Di"));
    MessageBox::setNextAnswer(answer);
    // close returns true only if the window accepted it; the row below where a name is missing is
    // the one that gets false.
    QVERIFY(m_fixture->window().close());
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{CommitBeforeClosing});
    const auto rows = Fixture::rows(m_fixture->path());
    const bool saved = answer == MessageBox::Yes;
    // Only a new person who was saved adds a row; a saved edit changes one of the three.
    QCOMPARE(rows.size(), newRecord && saved ? 4 : 3);
    if (newRecord && saved)
        QCOMPARE(rows.last().value(QStringLiteral("LastName")).toString(), QStringLiteral("Dunn"));
    if (!newRecord)
        QCOMPARE(rows.first().value(QStringLiteral("FirstName")).toString(), saved ? QStringLiteral("DiAl") : QStringLiteral("Al"));
}

void TestEditing::escapeSettlesNoCommitQuestion_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("answerAfterEscape");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<QString>("firstNameAfter");
    // Escape does nothing on a commit question; only the Yes or No after it decides.
    QTest::newRow("Update of a new person, then Yes") << QStringLiteral("add") << MessageBox::Yes << 4 << QStringLiteral("Al");
    QTest::newRow("closing, then Yes") << QStringLiteral("close") << MessageBox::Yes << 3 << QStringLiteral("DiAl");
    QTest::newRow("a pick from the index, then Yes") << QStringLiteral("pick") << MessageBox::Yes << 3 << QStringLiteral("DiAl");
    // On the delete question Escape is No.
    QTest::newRow("delete, Escape alone") << QStringLiteral("delete") << MessageBox::Yes << 3 << QStringLiteral("Al");
}

// Two answers are queued, Escape and then a real one. On a commit question Escape leaves the
// question open and the second answer settles it; on the delete question Escape settles it and the
// second answer is left over.
void TestEditing::escapeSettlesNoCommitQuestion()
{
    QFETCH(QString, action);
    QFETCH(int, answerAfterEscape);
    QFETCH(int, rowsAfter);
    QFETCH(QString, firstNameAfter);
    load();
    MessageBox::setNextAnswer(MessageBox::Escape);
    MessageBox::setNextAnswer(answerAfterEscape);
    // One entry, because the question is recorded once even though it takes two answers.
    QList<Shown> asked{CommitChanges};
    if (action == QLatin1String("add")) {
        click("cNew");
        QTest::keyClicks(lineEdit("tLName"), QStringLiteral("Dunn"));
        QTest::keyClicks(lineEdit("tFName"), QStringLiteral("Di"));
        click("cUpdate");
    } else if (action == QLatin1String("delete")) {
        // Delete needs something selected in the index before it asks its question.
        clickItem(QStringLiteral("A"));
        click("cDelete");
        asked = {SureToDelete};
    } else {
        QTest::keyClicks(lineEdit("tFName"), QStringLiteral("Di"));
        if (action == QLatin1String("pick")) {
            unfold(QStringLiteral("C"));
            clickItem(QStringLiteral("Clark, Cy"));
        } else {
            QVERIFY(m_fixture->window().close());
            asked = {CommitBeforeClosing};
        }
    }
    QCOMPARE(MessageBox::takeShown(), asked);
    // After the delete row a Yes is still waiting in the queue. It must not be left for the next
    // test to use up.
    MessageBox::discardAnswers();
    // For the delete row, three rows left prove that the queued Yes was not taken as the answer.
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), rowsAfter);
    QCOMPARE(stored(1, "FirstName").toString(), firstNameAfter);
}

// With something typed, Exit asks the closing question instead of its own. In the two rows about
// typing in the first name, Yes and No both end the program, and only the stored first name tells
// them apart.
void TestEditing::exitAsksWhatClosingAsks_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<QString>("firstNameAfter");
    const Shown sureToQuit{QStringLiteral("Are you sure you want to quit?"), 36, QStringLiteral("Zandrel V2.0")};
    const Shown namesMissing{QStringLiteral("First and last name must have a value"), 0, QStringLiteral("Quellory")};
    QTest::addColumn<QList<Shown>>("asked");
    QTest::newRow("typed, Yes saves the typing, not drops it")
        << QStringLiteral("first name") << MessageBox::Yes << true << 3 << QStringLiteral("DiAl") << QList<Shown>{CommitBeforeClosing};
    QTest::newRow("typed, No drops the typing and ends")
        << QStringLiteral("first name") << MessageBox::No << true << 3 << QStringLiteral("Al") << QList<Shown>{CommitBeforeClosing};
    QTest::newRow("new person typed, Yes adds them")
        << QStringLiteral("new person") << MessageBox::Yes << true << 4 << QStringLiteral("Al") << QList<Shown>{CommitBeforeClosing};
    // The one row where Yes does not end the program: the save it asks for is turned down because
    // a name is missing.
    QTest::newRow("a name erased, Yes keeps the window, not ends it")
        << QStringLiteral("last name erased") << MessageBox::Yes << false << 3 << QStringLiteral("Al")
        << QList<Shown>{CommitBeforeClosing, namesMissing};
    QTest::newRow("nothing typed keeps Exit's own question, Yes")
        << QStringLiteral("none") << MessageBox::Yes << true << 3 << QStringLiteral("Al") << QList<Shown>{sureToQuit};
    QTest::newRow("nothing typed keeps Exit's own question, No")
        << QStringLiteral("none") << MessageBox::No << false << 3 << QStringLiteral("Al") << QList<Shown>{sureToQuit};
    // Add by itself puts the window in the editing state, but with nothing typed there is no
    // change to ask about.
    QTest::newRow("untouched Add keeps Exit's own question")
        << QStringLiteral("untouched add") << MessageBox::Yes << true << 3 << QStringLiteral("Al") << QList<Shown>{sureToQuit};
}

void TestEditing::exitAsksWhatClosingAsks()
{
    QFETCH(QString, change);
    QFETCH(int, answer);
    QFETCH(bool, ends);
    QFETCH(int, rowsAfter);
    QFETCH(QString, firstNameAfter);
    QFETCH(QList<Shown>, asked);
    load();
    if (change == QLatin1String("first name")) {
        QTest::keyClicks(lineEdit("tFName"), QStringLiteral("Di"));
    } else if (change == QLatin1String("new person") || change == QLatin1String("untouched add")) {
        click("cNew");
        if (change == QLatin1String("new person")) {
            QTest::keyClicks(lineEdit("tLName"), QStringLiteral("Dunn"));
            QTest::keyClicks(lineEdit("tFName"), QStringLiteral("Di"));
        }
    } else if (change == QLatin1String("last name erased")) {
        lineEdit("tLName")->selectAll();
        // Delete sends no text, yet the closing question is expected. What counts is whether the
        // fields were changed, not whether a key started editing.
        QTest::keyClick(lineEdit("tLName"), Qt::Key_Delete);
    }
    // The spy must be listening before the click, since the signal comes during it.
    QSignalSpy ended(&m_fixture->window(), &Phone::programEnded);
    MessageBox::setNextAnswer(answer);
    click("cExit");
    QCOMPARE(MessageBox::takeShown(), asked);
    QCOMPARE(ended.count(), ends ? 1 : 0);
    if (!ends)
        QVERIFY(m_fixture->window().isVisible());
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), rowsAfter);
    QCOMPARE(stored(1, "FirstName").toString(), firstNameAfter);
    if (rowsAfter == 4)
        QCOMPARE(stored(4, "LastName").toString(), QStringLiteral("Dunn"));
}

// After Add the window is editing a record with empty fields. Closing then must not ask, and must
// not store an empty person.
void TestEditing::closingAfterAnUntouchedAddAsksNothing()
{
    load();
    click("cNew");
    QVERIFY(m_fixture->window().close());
    QVERIFY(MessageBox::takeShown().isEmpty());
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), 3);
}

void TestEditing::closingWithANameMissingKeepsTheWindow_data()
{
    QTest::addColumn<bool>("newRecord");
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<QString>("firstName");
    QTest::newRow("new person with a first name only") << true << QString() << QStringLiteral("Di");
    QTest::newRow("new person with a last name only") << true << QStringLiteral("Dunn") << QString();
    QTest::newRow("last name erased from a shown person") << false << QString() << QStringLiteral("Al");
}

// Yes to the closing question has to save, and a save needs both names, so the window refuses to
// close and keeps all that was typed. A No afterwards gets out without saving.
void TestEditing::closingWithANameMissingKeepsTheWindow()
{
    QFETCH(bool, newRecord);
    QFETCH(QString, lastName);
    QFETCH(QString, firstName);
    load();
    // Whole rows are compared, so a change to any column would be noticed, not just a different
    // number of people.
    const auto before = Fixture::rows(m_fixture->path());
    if (newRecord) {
        click("cNew");
        // An empty string types nothing, so the same two lines serve both new-person rows.
        QTest::keyClicks(lineEdit("tLName"), lastName);
        QTest::keyClicks(lineEdit("tFName"), firstName);
    } else {
        // The last-name field takes no Backspace; a selection and Delete erase it.
        lineEdit("tLName")->selectAll();
        QTest::keyClick(lineEdit("tLName"), Qt::Key_Delete);
    }
    QCOMPARE(lineEdit("tLName")->text(), lastName);
    // Erasing with Delete does not start editing, so the state differs between the rows. It is
    // recorded here, and the refused close must leave it unchanged.
    const bool wasEditing = editing();
    MessageBox::setNextAnswer(MessageBox::Yes);
    QVERIFY(!m_fixture->window().close());
    QCOMPARE(MessageBox::takeShown(),
             (QList<Shown>{CommitBeforeClosing, {QStringLiteral("First and last name must have a value"), 0, QStringLiteral("Quellory")}}));
    QVERIFY(m_fixture->window().isVisible());
    QCOMPARE(editing(), wasEditing);
    QCOMPARE(lineEdit("tLName")->text(), lastName);
    QCOMPARE(lineEdit("tFName")->text(), firstName);
    QCOMPARE(Fixture::rows(m_fixture->path()), before);
    // Answered No, the close drops the change and goes.
    MessageBox::setNextAnswer(MessageBox::No);
    QVERIFY(m_fixture->window().close());
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{CommitBeforeClosing});
    QCOMPARE(Fixture::rows(m_fixture->path()), before);
}

void TestEditing::ctrlSSavesAsUpdateDoes()
{
    load();
    // Browsing, there is nothing to save and nothing happens.
    QTest::keyClick(lineEdit("tFName"), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(browsing());
    QTest::keyClicks(lineEdit("tFName"), QStringLiteral("Di"));
    // The shown person is saved without a question, as with the Update button.
    QTest::keyClick(lineEdit("tFName"), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(browsing());
    QCOMPARE(stored(1, "FirstName").toString(), QStringLiteral("DiAl"));
    QVERIFY(MessageBox::takeShown().isEmpty());
    // A new person is asked about, as Update asks.
    click("cNew");
    QTest::keyClicks(lineEdit("tLName"), QStringLiteral("Dunn"));
    QTest::keyClicks(lineEdit("tFName"), QStringLiteral("Di"));
    MessageBox::setNextAnswer(MessageBox::Yes);
    QTest::keyClick(lineEdit("tFName"), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{CommitChanges});
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), 4);
    QCOMPARE(caption(), QStringLiteral("Dunn, Di"));
}

// The shortcut works from the index and leads to the same empty record, with the cursor in the
// last name, as the Add button.
void TestEditing::ctrlNIsAdd()
{
    load();
    QTest::keyClick(m_view, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(caption(), QStringLiteral("New Record"));
    QVERIFY(editing());
    QTRY_COMPARE(QApplication::focusWidget(), lineEdit("tLName"));
    QCOMPARE(lineEdit("tLName")->text(), QString());
    // While editing Add is off, and so is its key.
    QTest::keyClicks(lineEdit("tLName"), QStringLiteral("Dunn"));
    // Nothing may happen here: no letter added to "Dunn", no second new record and no question.
    QTest::keyClick(lineEdit("tLName"), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(lineEdit("tLName")->text(), QStringLiteral("Dunn"));
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestEditing::escapeWhileEditingAsksDiscardChanges_data()
{
    QTest::addColumn<bool>("newPerson");
    QTest::addColumn<int>("answer");
    QTest::newRow("an edit, Yes puts the stored values back") << false << MessageBox::Yes;
    QTest::newRow("an edit, No keeps the typing") << false << MessageBox::No;
    QTest::newRow("a new person, Yes shows the person before Add") << true << MessageBox::Yes;
    QTest::newRow("a new person, No keeps the typing") << true << MessageBox::No;
}

// Escape during editing asks before it throws anything away, and neither answer writes to the
// file.
void TestEditing::escapeWhileEditingAsksDiscardChanges()
{
    QFETCH(bool, newPerson);
    QFETCH(int, answer);
    load();
    const auto before = Fixture::rows(m_fixture->path());
    if (newPerson) {
        click("cNew");
        QTest::keyClicks(lineEdit("tLName"), QStringLiteral("Dunn"));
    } else {
        QTest::keyClicks(lineEdit("tFName"), QStringLiteral("Di"));
    }
    MessageBox::setNextAnswer(answer);
    // Sent to the field that was typed in, as that is where the user would press it.
    QTest::keyClick(lineEdit(newPerson ? "tLName" : "tFName"), Qt::Key_Escape);
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{DiscardChanges});
    QCOMPARE(Fixture::rows(m_fixture->path()), before);
    if (answer == MessageBox::No) {
        QVERIFY(editing());
        QCOMPARE(lineEdit(newPerson ? "tLName" : "tFName")->text(), newPerson ? QStringLiteral("Dunn") : QStringLiteral("DiAl"));
        return;
    }
    QVERIFY(browsing());
    // Adams was shown both before the edit and before Add, so one set of checks covers both kinds
    // of change.
    QCOMPARE(caption(), QStringLiteral("Adams, Al"));
    QCOMPARE(lineEdit("tLName")->text(), QStringLiteral("Adams"));
    QCOMPARE(lineEdit("tFName")->text(), QStringLiteral("Al"));
    // Browsing again, Escape in a field is a character typed, which starts editing and asks nothing.
    QTest::keyClick(lineEdit("tFName"), Qt::Key_Escape);
    QVERIFY(editing());
    QVERIFY(MessageBox::takeShown().isEmpty());
    // The update that follows saves nothing new, and the person is still there once.
    click("cUpdate");
    QCOMPARE(Fixture::rows(m_fixture->path()), before);
}

// In the index the Delete key does what the button does, question included. In a field it must
// stay an ordinary editing key and never reach the person.
void TestEditing::deleteKeyInTheIndexIsDelete()
{
    load();
    unfold(QStringLiteral("B"));
    clickItem(QStringLiteral("Brown, Bo"));
    MessageBox::setNextAnswer(MessageBox::No);
    QTest::keyClick(m_view, Qt::Key_Delete);
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{SureToDelete});
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), 3);
    MessageBox::setNextAnswer(MessageBox::Yes);
    QTest::keyClick(m_view, Qt::Key_Delete);
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{SureToDelete});
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), 2);
    QCOMPARE(caption(), QStringLiteral("Clark, Cy"));
    // In a field the key edits the text, as it always did.
    QTest::keyClick(lineEdit("tFName"), Qt::Key_Delete);
    QCOMPARE(lineEdit("tFName")->text(), QStringLiteral("y"));
    QVERIFY(MessageBox::takeShown().isEmpty());
}

// Ctrl+Z in the index brings back the last deleted person, once, and no longer after another
// change has been saved. In a field it belongs to the text.
void TestEditing::undoDeleteBringsThePersonBackOnce()
{
    // Brown gets values in several columns, so a person brought back with just the names would not
    // match the rows taken before the delete.
    load({{QStringLiteral("Adams"), QStringLiteral("Al")},
          {QStringLiteral("Brown"), QStringLiteral("Bo"),
           {{QStringLiteral("Notes"), QStringLiteral("kept notes")}, {QStringLiteral("WorkPhone"), QStringLiteral("555-2")},
            {QStringLiteral("HomeCity"), QStringLiteral("Bath")}}},
          {QStringLiteral("Clark"), QStringLiteral("Cy")}});
    const auto before = Fixture::rows(m_fixture->path());
    unfold(QStringLiteral("B"));
    clickItem(QStringLiteral("Brown, Bo"));
    MessageBox::setNextAnswer(MessageBox::Yes);
    click("cDelete");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{SureToDelete});
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), 2);
    // The key goes to the index, since in a field it would undo typing instead.
    QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
    // The same record number and every column, listed and shown again.
    QCOMPARE(Fixture::rows(m_fixture->path()), before);
    QCOMPARE(caption(), QStringLiteral("Brown, Bo"));
    QCOMPARE(lineEdit("tPhone")->text(), QStringLiteral("555-2"));
    unfold(QStringLiteral("B"));
    QVERIFY(rowReading(QStringLiteral("Brown, Bo")).isValid());
    QVERIFY(browsing());
    QVERIFY(MessageBox::takeShown().isEmpty());
    // Once: a second Ctrl+Z brings nobody else back.
    QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Fixture::rows(m_fixture->path()), before);
    // Until the next save: after one, the delete stays.
    clickItem(QStringLiteral("Brown, Bo"));
    MessageBox::setNextAnswer(MessageBox::Yes);
    click("cDelete");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{SureToDelete});
    QCOMPARE(caption(), QStringLiteral("Clark, Cy"));
    // Typed in front of "Cy" and then saved, this is the save that ends the chance to bring Brown
    // back.
    QTest::keyClicks(lineEdit("tFName"), QStringLiteral("x"));
    click("cUpdate");
    QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
    // Two rows mean that Brown stayed deleted, and the saved "xCy" shows that the key did not undo
    // the save either.
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), 2);
    QCOMPARE(stored(3, "FirstName").toString(), QStringLiteral("xCy"));
    // In a field being edited Ctrl+Z undoes the typing, as it always did.
    QTest::keyClicks(lineEdit("tLName"), QStringLiteral("q"));
    QTest::keyClick(lineEdit("tLName"), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(lineEdit("tLName")->text(), QStringLiteral("Clark"));
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestEditing::deleteNeedsASelection()
{
    load();
    // Nothing is selected when the window opens, although Adams is already shown as the current
    // person.
    QCOMPARE(m_view->currentIndex(), QModelIndex());
    // The missing selection is found before the question, so no answer is queued and one message
    // is expected.
    click("cDelete");
    QCOMPARE(MessageBox::takeShown(),
             (QList<Shown>{{QStringLiteral("Cannot delete. No items selected on outline control."), 64,
                            QStringLiteral("Delete Error")}}));
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), 3);
}

void TestEditing::deleteAnsweredNoChangesNothing()
{
    load();
    // A letter is enough of a selection for Delete; it need not be a name.
    clickItem(QStringLiteral("A"));
    MessageBox::setNextAnswer(MessageBox::No);
    click("cDelete");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{SureToDelete});
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), 3);
    // Still 26 rows: after No the letter has not been unfolded.
    QCOMPARE(m_view->model()->rowCount(), 26);
}

void TestEditing::deleteWithANameSelected_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("the next person becomes current") << QStringLiteral("Brown, Bo") << QStringLiteral("Clark, Cy");
    QTest::newRow("the last person: the one before") << QStringLiteral("Clark, Cy") << QStringLiteral("Brown, Bo");
}

// Deleting moves on to the next person, or to the one before when the last was deleted. The file,
// the index and the caption must all agree on it.
void TestEditing::deleteWithANameSelected()
{
    QFETCH(QString, name);
    QFETCH(QString, shownAfter);
    load();
    // All three letters are opened so that shownNames lists everybody and can show that just one
    // name went.
    for (const QString &letter : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        unfold(letter);
    clickItem(name);
    QCOMPARE(caption(), name);
    MessageBox::setNextAnswer(MessageBox::Yes);
    click("cDelete");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{SureToDelete});
    QCOMPARE(caption(), shownAfter);
    QStringList expected{QStringLiteral("Adams, Al"), QStringLiteral("Brown, Bo"), QStringLiteral("Clark, Cy")};
    expected.removeOne(name);
    QCOMPARE(shownNames(), expected);
    // The letter stays with no names left under it.
    QVERIFY(rowReading(name.left(1)).isValid());
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), 2);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_view));
    QCOMPARE(MessageBox::takeBeeps(), 0);
}

// Next selects the folded letter of the person it moves to, so Delete starts without a name
// selected and has to find the item of the current person itself.
void TestEditing::deleteWithALetterSelected()
{
    load();
    click("Next");
    QCOMPARE(m_view->currentIndex().data().toString(), QStringLiteral("B"));
    MessageBox::setNextAnswer(MessageBox::Yes);
    click("cDelete");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{SureToDelete});
    // The letter was unfolded and the current person's item taken out of it.
    QVERIFY(rowReading(QStringLiteral("B")).data(Outline::ExpandedRole).toBool());
    QVERIFY(!rowReading(QStringLiteral("Brown, Bo")).isValid());
    QCOMPARE(caption(), QStringLiteral("Clark, Cy"));
    // The lookup gives null because record 2 no longer exists.
    QVERIFY(stored(2, "LastName").isNull());
}

// Deletes the last remaining person and then tries once more, to see how Delete behaves with no
// current person.
void TestEditing::deleteTheOnlyPerson()
{
    load({{QStringLiteral("Adams"), QStringLiteral("Al")}});
    clickItem(QStringLiteral("A"));
    MessageBox::setNextAnswer(MessageBox::Yes);
    click("cDelete");
    QCOMPARE(caption(), NameIndex::endOfTableCaption());
    QCOMPARE(m_view->model()->rowCount(), 26);
    QVERIFY(Fixture::rows(m_fixture->path()).isEmpty());
    // Stepping back after the delete finds no one before it either: that is the beep for no current row.
    QCOMPARE(MessageBox::takeBeeps(), 1);
    // Again, with nobody left: asked, the letter unfolds, and a beep says there is no one to delete.
    clickItem(QStringLiteral("A"));
    MessageBox::setNextAnswer(MessageBox::Yes);
    click("cDelete");
    // The first question was not taken after the first delete, so both are handed over here.
    QCOMPARE(MessageBox::takeShown(), (QList<Shown>{SureToDelete, SureToDelete}));
    QCOMPARE(MessageBox::takeBeeps(), 1);
}

// The item may leave the index only after the record has left the file. With the file locked, the
// person must stay listed, current and stored, and the failure is told by a message and not a
// beep.
void TestEditing::deleteThatFailsKeepsThePersonListed()
{
    load();
    unfold(QStringLiteral("B"));
    clickItem(QStringLiteral("Brown, Bo"));
    {
        SqliteConnection other(m_fixture->path());
        other.execute(QStringLiteral("BEGIN EXCLUSIVE"));
        MessageBox::setNextAnswer(MessageBox::Yes);
        click("cDelete");
        // Ends the lock before the file is read for the row count.
        other.execute(QStringLiteral("ROLLBACK"));
    }
    QCOMPARE(MessageBox::takeShown(), (QList<Shown>{SureToDelete, {QStringLiteral("database is locked"), 0, QStringLiteral("Quellory")}}));
    QCOMPARE(MessageBox::takeBeeps(), 0);
    QVERIFY(rowReading(QStringLiteral("Brown, Bo")).isValid());
    QCOMPARE(caption(), QStringLiteral("Brown, Bo"));
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), 3);
}

// Starting from Adams, steps says how many times Next is clicked, and so who is current. The
// selected letter need not be that person's.
void TestEditing::deleteTakesOutTheCurrentPersonsItemWhateverIsSelected_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QStringList>("namesAfter");
    // Stepping to a person without a first name selects that person's folded letter.
    QTest::newRow("the folded letter of a person without a first name")
        << QStringLiteral("B") << 1
        << QStringList{QStringLiteral("Adams, Al"), QStringLiteral("Clark, Cy"), QStringLiteral("Young, Yu")};
    // Two steps make Clark current while Y is selected, so it is Clark who must go. Brown is still
    // stored but not among the expected names, as the test never unfolds B.
    QTest::newRow("a letter after the person's")
        << QStringLiteral("Y") << 2 << QStringList{QStringLiteral("Adams, Al"), QStringLiteral("Young, Yu")};
}

void TestEditing::deleteTakesOutTheCurrentPersonsItemWhateverIsSelected()
{
    QFETCH(QString, selected);
    QFETCH(int, steps);
    QFETCH(QStringList, namesAfter);
    load({{QStringLiteral("Adams"), QStringLiteral("Al")},
          {QStringLiteral("Brown"), QVariant()},
          {QStringLiteral("Clark"), QStringLiteral("Cy")},
          {QStringLiteral("Young"), QStringLiteral("Yu")}});
    for (const QString &letter : {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("Y")})
        unfold(letter);
    clickItem(QStringLiteral("Adams, Al"));
    for (int i = 0; i < steps; ++i)
        click("Next");
    // Clicking a letter moves the selection but leaves the current person as it is, which is how
    // the two come to differ.
    if (selected.size() == 1)
        clickItem(selected);
    QCOMPARE(m_view->currentIndex().data().toString(), selected);
    MessageBox::setNextAnswer(MessageBox::Yes);
    click("cDelete");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{SureToDelete});
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), 3);
    QCOMPARE(shownNames(), namesAfter);
}

void TestEditing::deletingTheLastPersonUnderOtherInitialsTakesTheItemAway_data()
{
    QTest::addColumn<bool>("letterSelected");
    QTest::addColumn<int>("others");
    QTest::newRow("the name selected, nobody else under #") << false << 0;
    QTest::newRow("# selected, nobody else under it") << true << 0;
    QTest::newRow("somebody else still under #") << false << 1;
}

// The "#" item exists only while somebody is filed under it, unlike A to Z, which stay in the
// index when empty. Deleting the last such person must take it away, whether the name or "#"
// itself was selected.
void TestEditing::deletingTheLastPersonUnderOtherInitialsTakesTheItemAway()
{
    QFETCH(bool, letterSelected);
    QFETCH(int, others);
    QList<Person> people{{QStringLiteral("9Lives"), QStringLiteral("Cat")}, {QStringLiteral("Adams"), QStringLiteral("Al")}};
    if (others > 0)
        people << Person{QStringLiteral("_Under"), QStringLiteral("Score")};
    load(people);
    // The digit sorts first, so the person shown at start is the one under "#".
    QCOMPARE(caption(), QStringLiteral("9Lives, Cat"));
    m_view->scrollToBottom();
    unfold(QStringLiteral("#"));
    clickItem(letterSelected ? QStringLiteral("#") : QStringLiteral("9Lives, Cat"));
    MessageBox::setNextAnswer(MessageBox::Yes);
    click("cDelete");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{SureToDelete});
    // Exactly one person goes, whichever item was selected.
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), people.size() - 1);
    QCOMPARE(rowReading(QStringLiteral("#")).isValid(), others > 0);
    // The 26 letters remain. With somebody else there, the unfolded "#" and that one name make it
    // 28 rows; otherwise it is back to 26.
    QCOMPARE(m_view->model()->rowCount(), 26 + (others > 0 ? 2 : 0));
    // The next person in the bar's order is shown.
    QCOMPARE(caption(), others > 0 ? QStringLiteral("_Under, Score") : QStringLiteral("Adams, Al"));
}

// Supplies a main that creates the QApplication the window needs. The moc file is included after
// it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestEditing)
#include "tst_editing.moc"
