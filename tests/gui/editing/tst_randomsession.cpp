/*
 * Plays seeded random clicks and keystrokes against a window and compares the outcome with a model
 * kept in m_expected. act() may first let the second connection write, then performs one action.
 * noteWhatIsShown() must follow it, because the texts it keeps are what refusalExpected() later
 * holds against the model to tell whether a save or delete should be refused. update() and
 * deletePerson() read the window before they click, work out the answer from that, correct the
 * model, and then compare file, index and a freshly built index with it.
 */
#include "common/rebuiltindex.h"
#include "common/windowfixture.h"

#include "core/data/boundfield.h"
#include "core/data/contacttable.h"
#include "core/data/navigator.h"
#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"
#include "core/index/nameindex.h"
#include "core/index/outline.h"
#include "gui/index/outlinerowgeometry.h"
#include "gui/index/outlineview.h"
#include "gui/window/messagebox.h"
#include "gui/window/multilinetextfield.h"
#include "gui/window/textfield.h"

#include <QCollator>
#include <QLabel>
#include <QtTest>

#include <optional>
#include <random>

using Fixture::Person;
using Shown = MessageBox::Shown;

namespace {

const QString Title = QStringLiteral("Quellory");
const Shown CommitChanges{QStringLiteral("Commit Changes?"), 52, Title};
const Shown NamesNeeded{QStringLiteral("First and last name must have a value"), 0, Title};
const Shown SureToDelete{QStringLiteral("Are you sure you want to delete this person?"), 36, QStringLiteral("Delete person")};
const Shown NoSelection{QStringLiteral("Cannot delete. No items selected on outline control."), 64, QStringLiteral("Delete Error")};
const Shown SureToQuit{QStringLiteral("Are you sure you want to quit?"), 36, QStringLiteral("Zandrel V2.0")};
const QString ChangedElsewhere = QStringLiteral("This person was changed by another program. Your changes are still "
                                                "here; copy what you need, then pick the person again.");
const QString DeletedElsewhere = QStringLiteral("This person was deleted by another program. Your changes are still "
                                                "here; copy what you need, then pick a person again.");
const QString NotSaved = QStringLiteral("The changes could not be saved: ");

// The random edits by the other program count on the order here: positions 0 and 1 are taken for
// the two name columns, 2 and up for the rest.
const QStringList &Columns = ContactTable::columnNames();

using Row = QVariantMap;
using Table = QMap<qint64, Row>;

// The one place that says where the index files a person: the letter and the item text. Everyone is listed,
// a missing half of the name as empty text, under the base letter of the last name's first character, or
// under "#" when it has none.
std::pair<QChar, QString> indexEntry(const QVariant &lastName, const QVariant &firstName)
{
    // These letters have no canonical decomposition, so the normalization below leaves them whole
    // and they need a base letter by hand. The keys are capitals because the lookup comes after
    // toUpper(); ß is its own upper case as a single character.
    static const QHash<QChar, QChar> undecomposed{{u'Ø', u'O'}, {u'Ł', u'L'}, {u'Đ', u'D'}, {u'Æ', u'A'},
                                                  {u'Œ', u'O'}, {u'Þ', u'T'}, {u'ß', u'S'}};
    const QString last = lastName.toString();
    QChar initial = QLatin1Char('#');
    if (!last.isEmpty()) {
        // Decomposing splits an accent off its letter: "émile" gives "é", then "e" plus a
        // combining accent, and at(0) is the "e", which becomes "E". The test for an empty name
        // above is what makes at(0) valid.
        const QChar first = last.left(1).normalized(QString::NormalizationForm_D).at(0).toUpper();
        const QChar base = undecomposed.value(first, first);
        // "9Lives" comes here with "9", which lies outside the range, so the initial stays "#".
        if (base >= QLatin1Char('A') && base <= QLatin1Char('Z'))
            initial = base;
    }
    // A null name turns into empty text but the comma stays: Kent without a first name reads
    // "Kent, ".
    return {initial, last + QStringLiteral(", ") + firstName.toString()};
}

// Empty text is expected in the file as NULL. A field emptied with Backspace therefore goes into
// the model as the same invalid QVariant that unfilled columns start with.
QVariant stored(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

}

// Drives the real window through thousands of random user actions, seeded, while a second connection plays
// another program that inserts, deletes, edits and renames people in between. The test keeps its own table
// of what the file must hold, from what it did itself, and checks the file against it after every save and
// delete, with the index and every question asked.
class TestRandomSession : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void randomActionsKeepIndexCaptionAndFileInStep_data();
    void randomActionsKeepIndexCaptionAndFileInStep();

private:
    void act();
    void noteWhatIsShown();
    std::optional<QString> refusalExpected(qint64 id, const QSet<QString> &typed) const;
    void otherProgramWrites();
    void typeIntoAField();
    void clickAnIndexRow(bool twice);
    bool clickButton(const char *name, int answer = MessageBox::No);
    void update(int answer);
    void deletePerson(int answer);
    void checkFileIsExpected();
    void checkIndexAndCaption();
    void checkAsRebuilt(bool withFolds);
    QStringList expectedIndex();
    QStringList actualIndex() const;
    Table fileRows() const;
    std::optional<qint64> currentId() const;
    QList<BoundField *> boundFields() const;
    // Add being enabled is the test's sign that neither an edit nor a new person is pending.
    bool browsing() const { return m_fixture->control<QWidget>("cNew")->isEnabled(); }
    QString caption() const { return m_fixture->control<QLabel>("caption")->text(); }
    QString randomName();

    // Declared before m_other, so that on destruction, which runs in reverse order, the second
    // connection closes before the fixture goes.
    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<SqliteConnection> m_other;
    // The standard fixes the output of mt19937 but not that of the distributions, so the code
    // takes plain remainders to keep a seed's session repeatable. One draw more or less anywhere
    // shifts the whole rest of the session.
    std::mt19937 m_random;
    // Record number to row, each row holding the "ID" and the entries of Columns by name.
    Table m_expected;
    // What the window showed of its current person in each field before it was typed into.
    std::optional<qint64> m_shownId;
    // Keyed by the column a field is bound to.
    QHash<QString, QString> m_shown;
    int m_saves = 0;
    // Counts refused saves; a refused delete is not added.
    int m_refusals = 0;
    // Includes deletes of a person the other program had already removed.
    int m_deletes = 0;
    int m_otherWrites = 0;
    // Saves and deletes that moved one person, and those that read the file again after another program wrote it.
    int m_reordered = 0;
    // What canReorderRows() said just before the click. It has to be kept, because once the window
    // has read the file again the answer may be different.
    bool m_reorderable = false;
    int m_reread = 0;
};

void TestRandomSession::cleanup()
{
    // The second connection is open on the fixture's file, so it is closed first.
    m_other.reset();
    m_fixture.reset();
}

void TestRandomSession::randomActionsKeepIndexCaptionAndFileInStep_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("actions");
    // The suffix in 1u matters: Qt Test checks the type of the value against the column's, and a
    // plain 1 would be an int.
    QTest::newRow("seed 1") << 1u << 5000;
    QTest::newRow("seed 2") << 2u << 5000;
}

void TestRandomSession::randomActionsKeepIndexCaptionAndFileInStep()
{
    QFETCH(quint32, seed);
    QFETCH(int, actions);
    m_random.seed(seed);
    // Qt Test runs the data rows on one object, so counts and notes of the previous seed would
    // otherwise carry over.
    m_saves = m_refusals = m_deletes = m_otherWrites = m_reordered = m_reread = 0;
    m_shownId.reset();
    m_shown.clear();
    m_other.reset();
    m_fixture = std::make_unique<WindowFixture>();
    // The people cover the awkward cases from the start: names equal but for case, two identical
    // ones, apostrophes, a comma inside a first name ("Eve, Ann, Marie" in the index), a digit as
    // initial, a null first name and a non-ASCII letter.
    const QList<Person> people{{QStringLiteral("Adams"), QStringLiteral("Al")},
                               {QStringLiteral("adams"), QStringLiteral("Bo")},
                               {QStringLiteral("Brown"), QStringLiteral("Cy")},
                               {QStringLiteral("Brown"), QStringLiteral("Cy")},
                               {QStringLiteral("O'Hara"), QStringLiteral("D'Arcy")},
                               {QStringLiteral("Eve"), QStringLiteral("Ann, Marie")},
                               {QStringLiteral("9Lives"), QStringLiteral("Cat")},
                               {QStringLiteral("Kent"), QVariant()},
                               {QStringLiteral("Zed"), QStringLiteral("Zo\u00eb")}};
    m_fixture->createPhoneFile(people);
    m_expected.clear();
    // Takes it that the fixture numbers people from 1 in list order, so Adams is record 1 and Zed
    // record 9. The first checkFileIsExpected() below confirms it.
    for (qsizetype i = 0; i < people.size(); ++i) {
        Row row;
        // Every column gets an entry, null or not, because comparing two maps compares their keys
        // as well: a missing key is not equal to a key with a null value.
        for (const QString &column : Columns)
            row.insert(column, QVariant());
        row.insert(QStringLiteral("ID"), qint64(i + 1));
        row.insert(QStringLiteral("LastName"), people.at(i).lastName);
        row.insert(QStringLiteral("FirstName"), people.at(i).firstName);
        m_expected.insert(i + 1, row);
    }
    QVERIFY(m_fixture->load());
    m_other = std::make_unique<SqliteConnection>(m_fixture->path());
    checkFileIsExpected();
    // Needed before the first action, since a field may be typed into right away and its original
    // text would then be lost.
    noteWhatIsShown();
    for (int i = 0; i < actions; ++i) {
        act();
        noteWhatIsShown();
        // A failed QCOMPARE in a helper returns from that helper alone. Without this check the
        // loop would go on from a broken state and the action that failed would not be named.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("after action %1 of seed %2").arg(i).arg(seed)));
    }
    checkFileIsExpected();
    qInfo("%d actions: %d saves, %d refused, %d deletes, %d writes by the other program; %d saves and deletes reordered "
          "one person, %d read everything again", actions, m_saves, m_refusals, m_deletes, m_otherWrites, m_reordered, m_reread);
    // The lower bounds make sure the session really reached each path; a window that ignored the
    // clicks would otherwise pass. With one action in five preceded by a foreign write, 5000
    // actions give about 1000 of them, well above the 200 asked for.
    QVERIFY(m_saves > 50);
    QVERIFY(m_deletes >= 5);
    QVERIFY(m_refusals > 0);
    QVERIFY(m_otherWrites > 200);
    QVERIFY(m_reordered > 20);
    QVERIFY(m_reread > 20);
    cleanup();
}

void TestRandomSession::act()
{
    // Answers can be left over, since clickButton() sets one even when the click asks nothing.
    // Left in place, such an answer would go to a later question, and old boxes would be counted
    // against this action.
    MessageBox::discardAnswers();
    MessageBox::takeShown();
    MessageBox::takeBeeps();
    // The write comes before the action and the window is not told, so the action may work on a
    // person who has just been changed, renamed or deleted.
    if (m_random() % 5 == 0)
        otherProgramWrites();
    const int yesOrNo = m_random() % 2 ? MessageBox::Yes : MessageBox::No;
    // Picking and folding while browsing ask nothing; while editing, what a pick asks is the leaving rule's.
    const bool wasBrowsing = browsing();
    // The number of cases sets the weights: typing has 5 chances in 18, stepping 3, saving 2. The
    // default is reached by 15 alone.
    switch (m_random() % 18) {
    case 0: case 1: case 2: case 3: case 4:
        typeIntoAField();
        QCOMPARE(MessageBox::takeShown(), QList<Shown>());
        break;
    case 5: case 6:
        clickAnIndexRow(false);
        if (wasBrowsing)
            QCOMPARE(MessageBox::takeShown(), QList<Shown>());
        break;
    case 7:
        clickAnIndexRow(true);
        if (wasBrowsing)
            QCOMPARE(MessageBox::takeShown(), QList<Shown>());
        break;
    case 8:
        clickButton(std::array{"Label1", "Label2", "Label3"}[m_random() % 3]);
        QCOMPARE(MessageBox::takeShown(), QList<Shown>());
        break;
    case 9: case 16: case 17:
        // A disabled button gives false, and then there is nothing to check.
        if (clickButton(std::array{"First", "Previous", "Next", "Last"}[m_random() % 4]))
            QCOMPARE(MessageBox::takeShown(), QList<Shown>());
        break;
    case 10:
        if (clickButton("cNew")) {
            QCOMPARE(MessageBox::takeShown(), QList<Shown>());
            // This caption is how noteWhatIsShown() and update() recognise a pending new person
            // later on.
            QCOMPARE(caption(), QStringLiteral("New Record"));
        }
        break;
    case 11: case 12:
        update(yesOrNo);
        break;
    case 13:
        deletePerson(yesOrNo);
        break;
    case 14:
        // With something typed Exit ends the window either way, as closing does; its own test covers that.
        if (m_fixture->window().findChild<Navigator *>()->fieldsChanged())
            break;
        // Answering No keeps the window open for the actions that follow.
        if (clickButton("cExit", MessageBox::No))
            QCOMPARE(MessageBox::takeShown(), QList<Shown>{SureToQuit});
        break;
    default:
        QTest::keyClick(m_fixture->control<QWidget>("Outline1"), std::array{Qt::Key_Up, Qt::Key_Down, Qt::Key_Return}[m_random() % 3]);
        if (wasBrowsing)
            QCOMPARE(MessageBox::takeShown(), QList<Shown>());
        break;
    }
}

void TestRandomSession::noteWhatIsShown()
{
    // A pending new person shows blanks that belong to nobody.
    if (caption() == QLatin1String("New Record"))
        return;
    const std::optional<qint64> id = currentId();
    // Another person is current, so the noted texts belong to somebody else and are dropped. Two
    // empty ids compare equal, which keeps the notes while there is no current row.
    if (id != m_shownId) {
        m_shown.clear();
        m_shownId = id;
    }
    // Typed fields are skipped, so the note keeps the text from before the typing: with "Brown"
    // shown and "Brownx" typed, the entry stays "Brown". After a save the field counts as
    // unchanged again and the note is renewed.
    for (const BoundField *field : boundFields())
        if (!field->isChanged())
            m_shown.insert(field->dataField(), field->text());
}

// m_expected already holds the other program's writes, so it stands for the file as the save will
// find it. Null means the save or delete should go through.
std::optional<QString> TestRandomSession::refusalExpected(qint64 id, const QSet<QString> &typed) const
{
    // The rule: the person must still be there under the same names, and every typed field must still hold
    // what the window showed in it.
    if (!m_expected.contains(id))
        return DeletedElsewhere;
    // A foreign edit in a column that is neither typed nor a name is no conflict: with Notes typed
    // here and the phone changed elsewhere, the save goes through and both survive. A delete
    // passes an empty set, which leaves the two names.
    QSet<QString> compared = typed;
    compared << QStringLiteral("LastName") << QStringLiteral("FirstName");
    // Goes through stored() so that an empty field matches a NULL column.
    for (const QString &column : std::as_const(compared))
        if (m_expected.value(id).value(column) != stored(m_shown.value(column)))
            return ChangedElsewhere;
    return std::nullopt;
}

QString TestRandomSession::randomName()
{
    // With just eight names, namesakes and shared letters keep turning up. Among them are a
    // lower-case initial, an accented one and an apostrophe.
    static const QStringList names{QStringLiteral("Adams"), QStringLiteral("Brown"), QStringLiteral("cole"),
                                   QStringLiteral("Dunn"),  QStringLiteral("\u00c9mile"), QStringLiteral("Ng"),
                                   QStringLiteral("O'Neil"), QStringLiteral("Young")};
    return names.at(int(m_random() % quint32(names.size())));
}

void TestRandomSession::otherProgramWrites()
{
    ++m_otherWrites;
    const QList<qint64> ids = m_expected.keys();
    // Of ten draws 0 to 3 insert, 4 and 5 delete, 6 and 7 edit an ordinary column, 8 and 9 a name.
    // With nobody left it has to be an insert, as there is no id to pick.
    const quint32 kind = ids.isEmpty() ? 0 : m_random() % 10;
    qint64 id = ids.isEmpty() ? 0 : ids.at(int(m_random() % quint32(ids.size())));
    // Now and then an edit goes to the window's own person, and half the time a delete to the one next to
    // it in name order, where a step lands next.
    const std::optional<qint64> current = currentId();
    // The window may still stand on a person already deleted from the file. Choosing that one
    // would make m_expected[id] below create a row the file does not have.
    if (current && kind >= 6 && m_random() % 8 == 0 && m_expected.contains(*current))
        id = *current;
    if (current && kind >= 4 && kind < 6 && m_random() % 2) {
        QList<qint64> order;
        // Read through the second connection, so the order is that of the file now, not of the
        // rows the window read earlier.
        SqliteStatement select(*m_other, QStringLiteral("SELECT ID FROM (%1)").arg(ContactTable::Query));
        select.start();
        while (select.step())
            order << select.int64(0);
        // At either end the step can leave the list: from position 0 back gives -1, and the random
        // id drawn above stays. A current person missing from the file has index -1, giving 0 or
        // -2, which the range check also settles.
        const qsizetype at = order.indexOf(*current) + (m_random() % 2 ? 1 : -1);
        if (at >= 0 && at < order.size())
            id = order.at(at);
    }
    if (kind < 4) {
        const QString last = randomName();
        const QString first = QStringLiteral("Other%1").arg(m_random() % 100);
        SqliteStatement insert(*m_other, QStringLiteral("INSERT INTO PhoneList (LastName, FirstName) VALUES (?, ?)"));
        insert.execute({last, first});
        Row row;
        for (const QString &column : Columns)
            row.insert(column, QVariant());
        // SQLite keeps the last insert id per connection, so it has to be asked of m_other, which
        // did the insert.
        row.insert(QStringLiteral("ID"), m_other->lastInsertId());
        row.insert(QStringLiteral("LastName"), last);
        row.insert(QStringLiteral("FirstName"), first);
        m_expected.insert(m_other->lastInsertId(), row);
    } else if (kind < 6) {
        SqliteStatement remove(*m_other, QStringLiteral("DELETE FROM PhoneList WHERE ID = ?"));
        remove.execute({id});
        m_expected.remove(id);
    } else {
        // An edit of any column, the names among them now and then.
        const QString column = kind < 8 ? Columns.at(2 + int(m_random() % quint32(Columns.size() - 2)))
                                        : Columns.at(int(m_random() % 2));
        // A last name comes from the short list, so renames keep producing namesakes; other
        // columns get text that is easy to tell from what the window types.
        const QString value = column == QLatin1String("LastName") ? randomName() : QStringLiteral("else%1").arg(m_random() % 1000);
        // A column name cannot be a bound parameter in SQL, so it is put into the text, while
        // value and id are bound.
        SqliteStatement edit(*m_other, QStringLiteral("UPDATE PhoneList SET %1 = ? WHERE ID = ?").arg(column));
        edit.execute({value, id});
        m_expected[id][column] = value;
    }
}

void TestRandomSession::typeIntoAField()
{
    QList<QWidget *> shown;
    // Names are tried with members 0 and 1; a null result is skipped, and so is a field out of
    // view, which a user could not type into either.
    for (const char *name : {"tLName", "tFName", "tNotes", "tPhone", "tAddress", "tCity", "tRegion", "tCountry", "tPost"})
        for (int member = 0; member < 2; ++member)
            if (QWidget *field = m_fixture->control<QWidget>(name, member); field && field->isVisible())
                shown << field;
    if (shown.isEmpty())
        return;
    QWidget *field = shown.at(int(m_random() % quint32(shown.size())));
    // Has a quote, a backtick, a digit, a space and an accented letter among plain ones, so names
    // can end up under "#" and in need of quoting.
    static const QString characters = QStringLiteral("abcxyzQRS `-'7 \u00e9");
    const QChar character = characters.at(int(m_random() % quint32(characters.size())));
    if (m_random() % 8 == 0) {
        QTest::keyClick(field, Qt::Key_Backspace);
        return;
    }
    // The character travels as the event's text without a key code, so "é" goes in the same way as
    // "a". sendEvent() delivers at once, so the field has taken it by the time act() looks for
    // message boxes.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(field, &press);
}

void TestRandomSession::clickAnIndexRow(bool twice)
{
    auto *view = m_fixture->control<OutlineView>("Outline1");
    const int rows = view->model()->rowCount();
    if (rows == 0)
        return;
    const QModelIndex row = view->model()->index(int(m_random() % quint32(rows)), 0);
    // visualRect() is in viewport coordinates, so the row has to be scrolled into view before its
    // rectangle is taken, or the click could land outside.
    view->scrollTo(row);
    // Aims at the middle of the row's text, whose place depends on the indent.
    const OutlineRowGeometry geometry(view->visualRect(row), row.data(Outline::IndentRole).toInt());
    if (twice)
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, geometry.text.center());
    else
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, geometry.text.center());
}

// Tells whether the click was made. A button that is disabled or hidden is left alone, and no
// answer is queued for it.
bool TestRandomSession::clickButton(const char *name, int answer)
{
    QWidget *button = m_fixture->control<QWidget>(name);
    if (!button->isEnabled() || !button->isVisible())
        return false;
    // The question comes up while the click is being handled, so its answer has to be waiting
    // beforehand.
    MessageBox::setNextAnswer(answer);
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

void TestRandomSession::update(int answer)
{
    if (!m_fixture->control<QWidget>("cUpdate")->isEnabled())
        return;
    // Caption, record, texts and changed marks are read now because the save alters them.
    const bool newRecord = caption() == QLatin1String("New Record");
    const std::optional<qint64> shownId = currentId();
    // What the window holds before the save: each bound column's text and whether it was typed into.
    QHash<QString, QString> texts;
    QSet<QString> typed;
    for (const BoundField *field : boundFields()) {
        texts.insert(field->dataField(), field->text());
        if (field->isChanged())
            typed.insert(field->dataField());
    }
    // The texts are not trimmed: a name of one space counts as present.
    const bool namesPresent = !texts.value(QStringLiteral("LastName")).isEmpty() && !texts.value(QStringLiteral("FirstName")).isEmpty();
    m_reorderable = m_fixture->window().findChild<Navigator *>()->Recordset().canReorderRows();
    clickButton("cUpdate", answer);
    const QList<Shown> shown = MessageBox::takeShown();
    // Missing names are reported before anything else: no commit question, no look at what the
    // other program did, and the edit stays open.
    if (!namesPresent) {
        QCOMPARE(shown, QList<Shown>{NamesNeeded});
        QVERIFY(!browsing());
        checkFileIsExpected();
        return;
    }
    // A new person is confirmed first, while an edit is saved without a question. No drops the new
    // person and returns to browsing with the file as it was.
    if (newRecord) {
        QCOMPARE(shown, QList<Shown>{CommitChanges});
        QVERIFY(browsing());
        if (answer != MessageBox::Yes) {
            checkFileIsExpected();
            return;
        }
        // The one record number the file holds that the test has not seen is the new person's, with every field.
        const Table file = fileRows();
        QList<qint64> added;
        for (auto it = file.cbegin(); it != file.cend(); ++it)
            if (!m_expected.contains(it.key()))
                added << it.key();
        QCOMPARE(added.size(), 1);
        Row row{{QStringLiteral("ID"), added.first()}};
        // A column without a field in the window has no entry in texts, reads as empty and is
        // expected as NULL.
        for (const QString &column : Columns)
            row.insert(column, stored(texts.value(column)));
        m_expected.insert(added.first(), row);
        ++m_saves;
    } else {
        QVERIFY(shownId.has_value());
        // With nothing typed no refusal is expected, even if the person was changed or deleted
        // meanwhile, and the loop over typed columns below then changes nothing in the model.
        const std::optional<QString> refusal = typed.isEmpty() ? std::nullopt : refusalExpected(*shownId, typed);
        if (refusal) {
            // A refusal shows one box, beeps once and leaves the edit open, with model and file
            // untouched.
            QCOMPARE(shown, (QList<Shown>{Shown{NotSaved + *refusal, 0, Title}}));
            QCOMPARE(MessageBox::takeBeeps(), 1);
            QVERIFY(!browsing());
            ++m_refusals;
            checkFileIsExpected();
            return;
        }
        QCOMPARE(shown, QList<Shown>());
        QVERIFY(browsing());
        // Just the typed columns are updated, so what the other program put into the rest must
        // still be in the file. The row is there: a missing one was refused above.
        for (const QString &column : std::as_const(typed))
            m_expected[*shownId][column] = stored(texts.value(column));
        ++m_saves;
    }
    checkFileIsExpected();
    checkIndexAndCaption();
    checkAsRebuilt(true);
}

void TestRandomSession::deletePerson(int answer)
{
    if (!browsing())
        return;
    const auto *outline = static_cast<const Outline *>(m_fixture->control<OutlineView>("Outline1")->model());
    // Delete goes by the selection in the index; without one it reports an error instead of
    // asking.
    const bool selected = outline->ListIndex() != -1;
    const std::optional<qint64> shownId = currentId();
    m_reorderable = m_fixture->window().findChild<Navigator *>()->Recordset().canReorderRows();
    clickButton("cDelete", answer);
    const QList<Shown> shown = MessageBox::takeShown();
    if (!selected) {
        QCOMPARE(shown, QList<Shown>{NoSelection});
        return;
    }
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.first(), SureToDelete);
    // With a row selected but no current record the question is still asked, and Yes then deletes
    // nobody.
    if (answer != MessageBox::Yes || !shownId) {
        QCOMPARE(shown.size(), 1);
        checkFileIsExpected();
        return;
    }
    // Refused when another program renamed the person; a person already gone is simply gone.
    if (const std::optional<QString> refusal = refusalExpected(*shownId, {}); refusal == ChangedElsewhere) {
        // The confirmation comes first and the refusal after it, so both boxes are expected in
        // that order.
        QCOMPARE(shown, (QList<Shown>{SureToDelete, {ChangedElsewhere, 0, Title}}));
    } else {
        QCOMPARE(shown.size(), 1);
        // Does nothing for a person the other program had already removed from the model.
        m_expected.remove(*shownId);
        ++m_deletes;
        checkAsRebuilt(false);
    }
    checkFileIsExpected();
}

std::optional<qint64> TestRandomSession::currentId() const
{
    const Recordset &records = m_fixture->window().findChild<Navigator *>()->Recordset();
    // There may be no current row, as in an empty book, and then there is no ID to read.
    if (!records.hasCurrentRow())
        return std::nullopt;
    return records.value(ContactTable::IdColumn).toLongLong();
}

QList<BoundField *> TestRandomSession::boundFields() const
{
    QList<BoundField *> fields;
    // findChildren() also returns hidden fields, so text typed into a field that has since gone
    // out of view is still seen by update().
    for (TextField *field : m_fixture->window().findChildren<TextField *>())
        fields << field;
    for (MultiLineTextField *field : m_fixture->window().findChildren<MultiLineTextField *>())
        fields << field;
    return fields;
}

Table TestRandomSession::fileRows() const
{
    // Read by path and not from the window's record set, which may be behind the file.
    Table table;
    for (const QVariantMap &row : Fixture::rows(m_fixture->path()))
        table.insert(row.value(QStringLiteral("ID")).toLongLong(), row);
    return table;
}

void TestRandomSession::checkFileIsExpected()
{
    const Table file = fileRows();
    // QVERIFY prints just its expression, so the rows at fault are named first. A row the model
    // does not know compares with an empty one and is reported as differing.
    if (file != m_expected) {
        for (auto it = file.cbegin(); it != file.cend(); ++it)
            if (m_expected.value(it.key()) != it.value())
                qWarning("row %lld differs", static_cast<long long>(it.key()));
        for (auto it = m_expected.cbegin(); it != m_expected.cend(); ++it)
            if (!file.contains(it.key()))
                qWarning("row %lld is missing", static_cast<long long>(it.key()));
    }
    QVERIFY(file == m_expected);
}

QStringList TestRandomSession::expectedIndex()
{
    // The people filed under each letter, in the window's order: last name, then first name, as the desktop's
    // language compares them without letter case, a missing name first, then record number.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto compare = [&](const QVariant &a, const QVariant &b) {
        // With a null and b not, this is 0 - 1 = -1, so the missing name sorts first; two nulls
        // give 0 and the next criterion decides.
        if (a.isNull() || b.isNull())
            return int(b.isNull()) - int(a.isNull());
        return collator.compare(a.toString(), b.toString());
    };
    QList<qint64> order = m_expected.keys();
    // "Adams, Al" and "adams, Bo" tie on the last name and are settled by Al before Bo. The two
    // "Brown, Cy" tie on both, and the record number puts 3 before 4.
    std::stable_sort(order.begin(), order.end(), [&](qint64 a, qint64 b) {
        const Row first = m_expected.value(a);
        const Row second = m_expected.value(b);
        if (const int byLast = compare(first.value(QStringLiteral("LastName")), second.value(QStringLiteral("LastName"))))
            return byLast < 0;
        if (const int byFirst = compare(first.value(QStringLiteral("FirstName")), second.value(QStringLiteral("FirstName"))))
            return byFirst < 0;
        return a < b;
    });
    QMap<QChar, QStringList> byLetter;
    for (const qint64 id : std::as_const(order)) {
        const Row row = m_expected.value(id);
        const auto [letter, item] = indexEntry(row.value(QStringLiteral("LastName")), row.value(QStringLiteral("FirstName")));
        // People are appended in sorted order, so each letter's list needs no sorting of its own.
        byLetter[letter] << item;
    }
    QStringList lines;
    // The letters A to Z are listed even when nobody is under them; "#" comes last and only when
    // it has someone.
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
        lines << QString(QChar(letter));
        for (const QString &name : byLetter.value(QChar(letter)))
            lines << QStringLiteral("  ") + name;
    }
    if (byLetter.contains(QLatin1Char('#'))) {
        lines << QStringLiteral("#");
        for (const QString &name : byLetter.value(QLatin1Char('#')))
            lines << QStringLiteral("  ") + name;
    }
    return lines;
}

QStringList TestRandomSession::actualIndex() const
{
    // Goes by items, so people under a folded letter are listed as well, as expectedIndex() lists
    // them.
    const auto *outline = static_cast<const Outline *>(m_fixture->control<OutlineView>("Outline1")->model());
    QStringList lines;
    for (int i = 0; i < outline->itemCount(); ++i)
        lines << (outline->Indent(i) == 2 ? QStringLiteral("  ") : QString()) + outline->itemText(i);
    return lines;
}

void TestRandomSession::checkIndexAndCaption()
{
    // SQLite answers a single "ok" when tables and indexes agree, so this also catches a save that
    // left an index of the file out of step.
    QCOMPARE(Fixture::scalar(m_fixture->path(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // After a save the window has read the file again: the index lists exactly the table.
    const QStringList actual = actualIndex();
    const QStringList expected = expectedIndex();
    if (actual != expected)
        qWarning("index:\n%s\nexpected:\n%s", qPrintable(actual.join(QLatin1Char('|'))), qPrintable(expected.join(QLatin1Char('|'))));
    QCOMPARE(actual, expected);
    const Recordset &records = m_fixture->window().findChild<Navigator *>()->Recordset();
    // Ties the caption to the record the window now stands on, which a moved row could have
    // shifted.
    QCOMPARE(caption(), NameIndex::captionFor(records));
}

void TestRandomSession::checkAsRebuilt(bool withFolds)
{
    // Relies on the caller having set m_reorderable before its click. The two counts later show
    // that both ways of updating were tried.
    ++(m_reorderable ? m_reordered : m_reread);
    // Whether the window moved one person or read everything again, it must show what a rebuild shows.
    const QString window = RebuiltIndex::describe(RebuiltIndex::ofWindow(m_fixture->window()), withFolds);
    // The rebuild is given the window's current person, so that both sides have the same one
    // selected.
    const QString rebuilt = RebuiltIndex::describe(RebuiltIndex::fromFile(m_fixture->path(), currentId()), withFolds);
    if (window != rebuilt)
        qWarning("window:\n%s\nrebuilt:\n%s", qPrintable(window), qPrintable(rebuilt));
    QCOMPARE(window, rebuilt);
}

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because a Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestRandomSession)
#include "tst_randomsession.moc"
