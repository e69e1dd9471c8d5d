/*
 * Checks that the name index and the bar of step buttons agree on who is shown, in which order,
 * and which row is selected. Tests fill a phone file, unfold letters by double click or key, pick
 * rows by mouse or keyboard, and compare the caption, the fields and the current row. People
 * listed alike are told apart by their notes, since their captions are equal. A name has a row
 * only while its letter is unfolded, so rows and rectangles are looked up after unfolding.
 */
#include "common/windowfixture.h"

#include "core/index/nameindex.h"
#include "core/index/outline.h"
#include "gui/index/outlinerowgeometry.h"
#include "gui/index/outlineview.h"
#include "gui/window/messagebox.h"
#include "gui/window/multilinetextfield.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using Fixture::Person;

class TestPicking : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clickingANameShowsThatPerson_data();
    void clickingANameShowsThatPerson();
    void everyListedNameCanBePicked_data();
    void everyListedNameCanBePicked();
    void steppingSelectsThePersonOrItsFoldedLetter();
    void emptyTableShowsTheEndOfTableCaption();
    void keysMoveFoldAndJump();
    void arrowKeysWalkPastTwins();
    void foldingByTheMarkerSelectsTheLetter();
    void indexAndBarFollowTheDesktopsLanguage_data();
    void indexAndBarFollowTheDesktopsLanguage();

private:
    void load(const QList<Person> &people);
    QModelIndex rowReading(const QString &text) const { return m_fixture->indexRowReading(text); }
    void clickText(const QString &text) { m_fixture->clickIndexText(text); }
    // Used on a folded letter to unfold it. Indexes and rectangles of rows below it have to be
    // fetched after this call.
    void doubleClickText(const QString &text);
    QString selectedText() const;
    QString caption() const { return m_fixture->control<QLabel>("caption")->text(); }
    // Every caption from the first person on, as the bar steps to the last one.
    QStringList barOrder();
    // The names of the index in its order, letter by letter, every letter unfolded.
    QStringList indexOrder();

    std::unique_ptr<WindowFixture> m_fixture;
    OutlineView *m_view = nullptr;
};

void TestPicking::init()
{
    m_fixture = std::make_unique<WindowFixture>();
}

void TestPicking::cleanup()
{
    // The default locale belongs to the whole process and one test changes it. It is reset first
    // because a failed comparison below leaves the method at once.
    QLocale::setDefault(QLocale::system());
    QCOMPARE(MessageBox::takeShown(), QList<MessageBox::Shown>());
    m_fixture.reset();
}

// Whatever influences the loading, such as the default locale, has to be set before this call.
// m_view is valid only after it.
void TestPicking::load(const QList<Person> &people)
{
    m_fixture->createPhoneFile(people);
    QVERIFY(m_fixture->load());
    m_view = m_fixture->control<OutlineView>("Outline1");
    QVERIFY(m_view);
}

void TestPicking::doubleClickText(const QString &text)
{
    const QModelIndex row = rowReading(text);
    QVERIFY2(row.isValid(), qPrintable(text));
    // The rectangle depends on how far the view is scrolled, so the row is brought into sight
    // before its position is worked out.
    m_view->scrollTo(row);
    const QPoint point = OutlineRowGeometry(m_view->visualRect(row), row.data(Outline::IndentRole).toInt()).text.center();
    // The first click selects the row, as in a real double click; the second event then unfolds
    // it.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, point);
}

QString TestPicking::selectedText() const
{
    // Gives an empty string when nothing is selected.
    return m_view->currentIndex().data().toString();
}

void TestPicking::clickingANameShowsThatPerson_data()
{
    // The column twin is the distance from the first row with the given text: 0 picks that row, 1
    // the one below it, which reads the same.
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("twin");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("notes");
    QTest::newRow("apostrophes") << QStringLiteral("O") << QStringLiteral("O'Brien, D'Arcy") << 0 << QStringLiteral("D'Arcy")
                                 << QStringLiteral("quoted");
    // Splitting this text at its commas could not tell where the last name ends, so the first name
    // field is compared as well.
    QTest::newRow("commas in first name") << QStringLiteral("E") << QStringLiteral("Eve, Ann, Marie") << 0
                                          << QStringLiteral("Ann, Marie") << QStringLiteral("listed");
    QTest::newRow("first of twins shows the first") << QStringLiteral("S") << QStringLiteral("Smith, Jo") << 0
                                                    << QStringLiteral("Jo") << QStringLiteral("first twin");
    QTest::newRow("second of twins shows the second, not the first")
        << QStringLiteral("S") << QStringLiteral("Smith, Jo") << 1 << QStringLiteral("Jo") << QStringLiteral("second twin");
}

// Unfolds the letter, clicks the name and checks caption, first name, selection and notes. For
// twins the caption and the name are equal, so only the row and the notes show that the right one
// was picked.
void TestPicking::clickingANameShowsThatPerson()
{
    QFETCH(QString, letter);
    QFETCH(QString, item);
    QFETCH(int, twin);
    QFETCH(QString, firstName);
    QFETCH(QString, notes);
    load({{QStringLiteral("Adams"), QStringLiteral("Al")},
          {QStringLiteral("O'Brien"), QStringLiteral("D'Arcy"), {{QStringLiteral("Notes"), QStringLiteral("quoted")}}},
          {QStringLiteral("Eve"), QStringLiteral("Ann, Marie"), {{QStringLiteral("Notes"), QStringLiteral("listed")}}},
          {QStringLiteral("Smith"), QStringLiteral("Jo"), {{QStringLiteral("Notes"), QStringLiteral("first twin")}}},
          {QStringLiteral("Smith"), QStringLiteral("Jo"), {{QStringLiteral("Notes"), QStringLiteral("second twin")}}}});
    doubleClickText(letter);
    QModelIndex target = rowReading(item);
    QVERIFY(target.isValid());
    // The search by text finds the first of two equal rows, and the second stands directly below
    // it.
    target = target.siblingAtRow(target.row() + twin);
    // Names are indented by 2 and letters by 1; the text box is worked out from that.
    const OutlineRowGeometry geometry(m_view->visualRect(target), 2);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, geometry.text.center());
    QCOMPARE(caption(), item);
    QCOMPARE(m_fixture->control<QLineEdit>("tFName")->text(), firstName);
    // The selection stays on the item picked, twin or not.
    QCOMPARE(m_view->currentIndex(), target);
    QTest::mouseClick(m_fixture->control<QLabel>("Label3"), Qt::LeftButton);
    QCOMPARE(m_fixture->control<QPlainTextEdit>("tNotes")->toPlainText(), notes);
}

void TestPicking::everyListedNameCanBePicked_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("twin");
    QTest::addColumn<QString>("notes");
    // A missing first name, null or empty, still leaves the comma and the space in the listed
    // text.
    QTest::newRow("null first name") << QStringLiteral("M") << QStringLiteral("Madonna, ") << 0 << QStringLiteral("null first");
    QTest::newRow("empty first name") << QStringLiteral("P") << QStringLiteral("Prince, ") << 0 << QStringLiteral("empty first");
    QTest::newRow("null last name") << QStringLiteral("#") << QStringLiteral(", Cher") << 0 << QStringLiteral("null last");
    QTest::newRow("empty last name") << QStringLiteral("#") << QStringLiteral(", Nobody") << 0 << QStringLiteral("empty last");
    QTest::newRow("leading space, not the name without it")
        << QStringLiteral("#") << QStringLiteral(" Moore, Mo") << 0 << QStringLiteral("leading space");
    // Differs from the row before by one space only, yet is filed under another letter and must
    // lead to another person.
    QTest::newRow("the name without the leading space") << QStringLiteral("M") << QStringLiteral("Moore, Mo") << 0
                                                        << QStringLiteral("plain Moore");
    QTest::newRow("trailing space") << QStringLiteral("T") << QStringLiteral("Trail , Tom") << 0 << QStringLiteral("trailing space");
    QTest::newRow("leading double quote") << QStringLiteral("#") << QStringLiteral("\"Quinn, Q") << 0
                                          << QStringLiteral("leading quote");
    QTest::newRow("invalid UTF-8") << QStringLiteral("#") << QStringLiteral("\ufffdA, Bad") << 0 << QStringLiteral("bad bytes");
    QTest::newRow("accented initial") << QStringLiteral("A") << QStringLiteral("\u00c1vila, Ana") << 0 << QStringLiteral("accent");
    QTest::newRow("other script") << QStringLiteral("#") << QStringLiteral("\u0416\u0443\u043a\u043e\u0432, Ivan") << 0
                                  << QStringLiteral("cyrillic");
    QTest::newRow("digit initial") << QStringLiteral("#") << QStringLiteral("9Lives, Cat") << 0 << QStringLiteral("digit");
    // Found by record number, so the second of two people listed alike is reached too.
    QTest::newRow("quoted first name with a comma, first twin")
        << QStringLiteral("S") << QStringLiteral("Smith, \"Ann, Jr\"") << 0 << QStringLiteral("first quoted twin");
    QTest::newRow("quoted first name with a comma, second twin")
        << QStringLiteral("S") << QStringLiteral("Smith, \"Ann, Jr\"") << 1 << QStringLiteral("second quoted twin");
    QTest::newRow("null first name, second twin")
        << QStringLiteral("M") << QStringLiteral("Madonna, ") << 1 << QStringLiteral("null first twin");
}

// Puts all the unusual names into one file and picks one of them for each row of data. The notes
// are different for each person, so they prove which record was reached even where two listed
// texts are equal.
void TestPicking::everyListedNameCanBePicked()
{
    QFETCH(QString, letter);
    QFETCH(QString, item);
    QFETCH(int, twin);
    QFETCH(QString, notes);
    // Makes the extra fields of a person from a note alone.
    const auto with = [](const char *text) { return QVariantMap{{QStringLiteral("Notes"), QString::fromUtf8(text)}}; };
    // An empty QVariant stands for a null name, as opposed to an empty string. The order gives the
    // IDs, counted from 1, so the person called x is ID 9.
    m_fixture->createPhoneFile({{QStringLiteral("Madonna"), QVariant(), with("null first")},
                                {QStringLiteral("Prince"), QStringLiteral(""), with("empty first")},
                                {QVariant(), QStringLiteral("Cher"), with("null last")},
                                {QStringLiteral(""), QStringLiteral("Nobody"), with("empty last")},
                                {QStringLiteral(" Moore"), QStringLiteral("Mo"), with("leading space")},
                                {QStringLiteral("Moore"), QStringLiteral("Mo"), with("plain Moore")},
                                {QStringLiteral("Trail "), QStringLiteral("Tom"), with("trailing space")},
                                {QStringLiteral("\"Quinn"), QStringLiteral("Q"), with("leading quote")},
                                {QStringLiteral("x"), QStringLiteral("Bad"), with("bad bytes")},
                                {QStringLiteral("\u00c1vila"), QStringLiteral("Ana"), with("accent")},
                                {QStringLiteral("\u0416\u0443\u043a\u043e\u0432"), QStringLiteral("Ivan"), with("cyrillic")},
                                {QStringLiteral("9Lives"), QStringLiteral("Cat"), with("digit")},
                                {QStringLiteral("Smith"), QStringLiteral("\"Ann, Jr\""), with("first quoted twin")},
                                {QStringLiteral("Smith"), QStringLiteral("\"Ann, Jr\""), with("second quoted twin")},
                                {QStringLiteral("Madonna"), QVariant(), with("null first twin")}});
    // The byte FF can never occur in UTF-8, so it is shown as the replacement character and
    // followed by the A of 41. Such text cannot be passed as a QString, so it is written by SQL
    // after the file is made and before the window loads it.
    Fixture::execute(m_fixture->path(), QStringLiteral("UPDATE PhoneList SET LastName = CAST(X'FF41' AS TEXT) WHERE ID = 9"));
    QVERIFY(m_fixture->load());
    m_view = m_fixture->control<OutlineView>("Outline1");
    doubleClickText(letter);
    QModelIndex target = rowReading(item);
    QVERIFY2(target.isValid(), qPrintable(item));
    target = target.siblingAtRow(target.row() + twin);
    // Makes sure that the row one further down really is the twin and not another name.
    QCOMPARE(target.data().toString(), item);
    m_view->scrollTo(target);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {},
                      OutlineRowGeometry(m_view->visualRect(target), 2).text.center());
    QTest::mouseClick(m_fixture->control<QLabel>("Label3"), Qt::LeftButton);
    QCOMPARE(m_fixture->control<QPlainTextEdit>("tNotes")->toPlainText(), notes);
    // The selection follows to the item of the person shown.
    QCOMPARE(selectedText(), item);
    QCOMPARE(m_view->currentIndex(), target);
}

// Steps with the bar and watches the selection in the index. While a letter is folded it stands
// for its people; once it is unfolded, the person's own row is selected.
void TestPicking::steppingSelectsThePersonOrItsFoldedLetter()
{
    load({{QStringLiteral("Adams"), QStringLiteral("Al")},
          {QStringLiteral("adams"), QStringLiteral("Bo")},
          {QStringLiteral("Brown"), QStringLiteral("Cy")}});
    // The first row became current before the index was filled, so nothing is selected yet.
    QCOMPARE(caption(), QStringLiteral("Adams, Al"));
    QVERIFY(!m_view->currentIndex().isValid());
    auto *next = m_fixture->control<QToolButton>("Next");
    QTest::mouseClick(next, Qt::LeftButton);
    // Upper and lower case do not separate the two: both are filed under A, and their first names
    // put Al before Bo.
    QCOMPARE(caption(), QStringLiteral("adams, Bo"));
    QCOMPARE(selectedText(), QStringLiteral("A"));
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(caption(), QStringLiteral("Brown, Cy"));
    QCOMPARE(selectedText(), QStringLiteral("B"));
    // Selecting and unfolding a letter leaves the person alone: Brown is still shown, so Previous
    // leads to adams, Bo.
    doubleClickText(QStringLiteral("A"));
    QTest::mouseClick(m_fixture->control<QToolButton>("Previous"), Qt::LeftButton);
    QCOMPARE(selectedText(), QStringLiteral("adams, Bo"));
    QTest::mouseClick(m_fixture->control<QToolButton>("First"), Qt::LeftButton);
    QCOMPARE(selectedText(), QStringLiteral("Adams, Al"));
}

void TestPicking::emptyTableShowsTheEndOfTableCaption()
{
    load({});
    QCOMPARE(caption(), NameIndex::endOfTableCaption());
    QVERIFY(!m_view->currentIndex().isValid());
    // With nobody to step to, Next must change nothing and raise no message box, which cleanup()
    // would report.
    QTest::mouseClick(m_fixture->control<QToolButton>("Next"), Qt::LeftButton);
    QCOMPARE(caption(), NameIndex::endOfTableCaption());
}

void TestPicking::keysMoveFoldAndJump()
{
    load({{QStringLiteral("Adams"), QStringLiteral("Al")},
          {QStringLiteral("Avery"), QStringLiteral("Jo")},
          {QStringLiteral("Smith"), QStringLiteral("Ann")},
          {QStringLiteral("Smithers"), QStringLiteral("Bob")}});
    clickText(QStringLiteral("A"));
    QCOMPARE(selectedText(), QStringLiteral("A"));
    QTest::keyClick(m_view, Qt::Key_Return);
    // Enter unfolded A, so its two names join the 26 letters.
    QCOMPARE(m_view->model()->rowCount(), 28);
    // The first step leads from the letter to Adams, the second to Avery.
    QTest::keyClick(m_view, Qt::Key_Down);
    QTest::keyClick(m_view, Qt::Key_Down);
    QCOMPARE(selectedText(), QStringLiteral("Avery, Jo"));
    QCOMPARE(caption(), QStringLiteral("Avery, Jo"));
    QTest::keyClick(m_view, Qt::Key_Up);
    QCOMPARE(caption(), QStringLiteral("Adams, Al"));
    // Typing jumps to the first name that starts with the letters, unfolding its letter.
    QTest::keyClicks(m_view, QStringLiteral("smithe"));
    QCOMPARE(selectedText(), QStringLiteral("Smithers, Bob"));
    QCOMPARE(caption(), QStringLiteral("Smithers, Bob"));
    // Left folds the letter of the selected name and selects the letter; Enter unfolds it again.
    QTest::keyClick(m_view, Qt::Key_Up);
    // Smithers is the second name under S, so the first step up reaches Smith, Ann and the second
    // the letter itself.
    QTest::keyClick(m_view, Qt::Key_Up);
    QCOMPARE(selectedText(), QStringLiteral("S"));
    QTest::keyClick(m_view, Qt::Key_Left);
    // A name under a folded letter has no row, so the lookup gives an invalid index.
    QCOMPARE(rowReading(QStringLiteral("Smith, Ann")), QModelIndex());
    QTest::keyClick(m_view, Qt::Key_Return);
    QVERIFY(rowReading(QStringLiteral("Smith, Ann")).isValid());
}

// Walks down and up through three people listed alike. If the selection were found again by its
// text after each step, it would fall back to the first twin and never get past them.
void TestPicking::arrowKeysWalkPastTwins()
{
    const auto with = [](const char *text) { return QVariantMap{{QStringLiteral("Notes"), QString::fromUtf8(text)}}; };
    load({{QStringLiteral("Adams"), QStringLiteral("Al")},
          {QStringLiteral("Smith"), QStringLiteral("Jo"), with("first twin")},
          {QStringLiteral("Smith"), QStringLiteral("Jo"), with("second twin")},
          {QStringLiteral("Smith"), QStringLiteral("Jo"), with("third twin")},
          {QStringLiteral("Smithers"), QStringLiteral("Bob"), with("after the twins")}});
    doubleClickText(QStringLiteral("S"));
    const QModelIndex letter = rowReading(QStringLiteral("S"));
    // The notes are compared at each step because the caption stays "Smith, Jo" for all three
    // twins.
    auto *notes = m_fixture->control<MultiLineTextField>("tNotes");
    for (const char *expected : {"first twin", "second twin", "third twin", "after the twins"}) {
        QTest::keyClick(m_view, Qt::Key_Down);
        QCOMPARE(notes->text(), QString::fromUtf8(expected));
    }
    // The twins are rows 1 to 3 below the letter and Smithers is row 4. Three steps up from there
    // end at row 1, the first twin.
    QCOMPARE(m_view->currentIndex().row(), letter.row() + 4);
    QCOMPARE(caption(), QStringLiteral("Smithers, Bob"));
    for (const char *expected : {"third twin", "second twin", "first twin"}) {
        QTest::keyClick(m_view, Qt::Key_Up);
        QCOMPARE(notes->text(), QString::fromUtf8(expected));
    }
    QCOMPARE(m_view->currentIndex().row(), letter.row() + 1);
}

// Folds a letter while one of its names is selected. The selected row disappears, so the selection
// moves to the letter, but the window goes on showing the same person.
void TestPicking::foldingByTheMarkerSelectsTheLetter()
{
    load({{QStringLiteral("Adams"), QStringLiteral("Al")}, {QStringLiteral("Brown"), QStringLiteral("Bo")}});
    doubleClickText(QStringLiteral("B"));
    clickText(QStringLiteral("Brown, Bo"));
    QCOMPARE(selectedText(), QStringLiteral("Brown, Bo"));
    const QModelIndex letter = rowReading(QStringLiteral("B"));
    // The marker is a separate target from the text: a single click on it folds the letter. The
    // letter's indent of 1 gives its place.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, OutlineRowGeometry(m_view->visualRect(letter), 1).marker.center());
    QVERIFY(!rowReading(QStringLiteral("Brown, Bo")).isValid());
    QCOMPARE(selectedText(), QStringLiteral("B"));
    QCOMPARE(caption(), QStringLiteral("Brown, Bo"));
}

// Walks from First with Next and collects captions until one repeats. People next to each other
// must therefore have different captions, or the walk would end early at a pair of twins.
QStringList TestPicking::barOrder()
{
    QTest::mouseClick(m_fixture->control<QToolButton>("First"), Qt::LeftButton);
    QStringList captions{caption()};
    for (;;) {
        QTest::mouseClick(m_fixture->control<QToolButton>("Next"), Qt::LeftButton);
        // Next on the last person stays there.
        if (caption() == captions.last() || captions.size() > 100)
            return captions;
        captions << caption();
    }
}

QStringList TestPicking::indexOrder()
{
    const QAbstractItemModel *model = m_view->model();
    // Unfolding adds rows below the letter, so the row count is read again on each turn. The names
    // just added have nothing to unfold and are passed over.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex item = model->index(row, 0);
        if (item.data(Outline::HasSubItemsRole).toBool() && !item.data(Outline::ExpandedRole).toBool())
            m_fixture->unfold(item.data().toString());
    }
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data(Outline::IndentRole).toInt() == 2)
            names << model->index(row, 0).data().toString();
    return names;
}

void TestPicking::indexAndBarFollowTheDesktopsLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("afterRename");
    const QString lee = QStringLiteral("Lee, Cy");
    const QString lukasiewicz = QStringLiteral("\u0141ukasiewicz, Jan");
    const QString lutz = QStringLiteral("Lutz, Bo");
    const QString muller = QStringLiteral("Muller, Tom");
    const QString mueller = QStringLiteral("M\u00fcller, Jan");
    const QString murray = QStringLiteral("Murray, Ann");
    const QString zimmerman = QStringLiteral("Zimmerman, Al");
    const QString renamed = QStringLiteral("\u0141ada, Al");
    QTest::newRow("English: barred L among the L names, umlaut between Muller and Murray")
        << QStringLiteral("en_US") << QStringList{lee, lukasiewicz, lutz, muller, mueller, murray, zimmerman}
        << QStringList{renamed, lee, lukasiewicz, lutz, muller, mueller, murray};
    QTest::newRow("German: the same")
        << QStringLiteral("de_DE") << QStringList{lee, lukasiewicz, lutz, muller, mueller, murray, zimmerman}
        << QStringList{renamed, lee, lukasiewicz, lutz, muller, mueller, murray};
    QTest::newRow("Polish: barred L after every L")
        << QStringLiteral("pl_PL") << QStringList{lee, lutz, lukasiewicz, muller, mueller, murray, zimmerman}
        << QStringList{lee, lutz, renamed, lukasiewicz, muller, mueller, murray};
}

// Compares the order of the bar and of the index with the same expected list, after loading and
// again after a rename is saved. This shows that both sort by the same rules.
void TestPicking::indexAndBarFollowTheDesktopsLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, afterRename);
    // Has to come before load(), so that the window sorts by this locale from the start.
    QLocale::setDefault(QLocale(locale));
    load({{QStringLiteral("Zimmerman"), QStringLiteral("Al")},
          {QStringLiteral("\u0141ukasiewicz"), QStringLiteral("Jan")},
          {QStringLiteral("M\u00fcller"), QStringLiteral("Jan")},
          {QStringLiteral("Murray"), QStringLiteral("Ann")},
          {QStringLiteral("Lutz"), QStringLiteral("Bo")},
          {QStringLiteral("Muller"), QStringLiteral("Tom")},
          {QStringLiteral("Lee"), QStringLiteral("Cy")}});
    QCOMPARE(barOrder(), expected);
    QCOMPARE(indexOrder(), expected);

    // Zimmerman becomes Łada: saved, the person moves to the place the language gives, in the bar and the index.
    QTest::mouseClick(m_fixture->control<QToolButton>("Last"), Qt::LeftButton);
    auto *lastName = m_fixture->control<QLineEdit>("tLName");
    lastName->setFocus();
    lastName->selectAll();
    QTest::keyClick(lastName, Qt::Key_Backspace);
    // QTest::keyClicks handles Latin-1 characters only, and the barred L is not one of them. The
    // key events are built by hand instead, with the character as their text.
    for (const QChar character : QStringLiteral("\u0141ada")) {
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(lastName, &typed);
    }
    QTest::mouseClick(m_fixture->control<QPushButton>("cUpdate"), Qt::LeftButton);
    // The person has moved away from the end of the list, yet the window must stay with them
    // rather than show whoever is last now.
    QCOMPARE(caption(), QStringLiteral("\u0141ada, Al"));
    QCOMPARE(barOrder(), afterRename);
    QCOMPARE(indexOrder(), afterRename);
}

QTEST_MAIN(TestPicking)
#include "tst_picking.moc"
