/*
 * Each action draws from m_random to pick a key press, an index click or a button, and discards
 * the messages and beeps it caused. When an edit ends or a row disappears, checkEverything
 * rebuilds the index lines from the file and compares them with those the window holds. The seed
 * fixes the whole session, so a failure can be repeated from its seed and action number as long as
 * the order and number of draws stay the same.
 */
#include "common/windowfixture.h"

#include "app/messagebox.h"
#include "data/contacttable.h"
#include "data/navigator.h"
#include "data/sqliteconnection.h"
#include "data/sqlitestatement.h"
#include "index/nameindex.h"
#include "index/outline.h"
#include "index/outlinerowgeometry.h"
#include "index/outlineview.h"

#include <QLabel>
#include <QtTest>

#include <random>

using Fixture::Person;

// Drives the real window through thousands of random user actions, seeded, and checks after every save and
// delete that the file, the index and the caption still agree.
class TestRandomSession : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_fixture.reset(); }
    void randomActionsKeepIndexCaptionAndFileInStep_data();
    void randomActionsKeepIndexCaptionAndFileInStep();

private:
    void act();
    void typeIntoAField();
    void clickAnIndexRow(bool twice);
    void clickButton(const char *name, int answer = MessageBox::No);
    void checkEverything();
    QStringList expectedIndex() const;
    QStringList actualIndex() const;
    // cNew being enabled is taken to mean that no edit is open.
    bool browsing() const { return m_fixture->control<QWidget>("cNew")->isEnabled(); }

    std::unique_ptr<WindowFixture> m_fixture;
    // The standard fixes the numbers this generator yields for a seed, so a session draws the same
    // values on every platform. Choices are made with a plain remainder because the standard
    // distributions give no such promise.
    std::mt19937 m_random;
    int m_checks = 0;
};

void TestRandomSession::randomActionsKeepIndexCaptionAndFileInStep_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("actions");
    QTest::newRow("seed 1") << 1u << 5000;
    QTest::newRow("seed 2") << 2u << 5000;
}

void TestRandomSession::randomActionsKeepIndexCaptionAndFileInStep()
{
    QFETCH(quint32, seed);
    QFETCH(int, actions);
    m_random.seed(seed);
    m_checks = 0;
    // Assignment alone would build the new window while an old one still existed.
    m_fixture.reset();
    m_fixture = std::make_unique<WindowFixture>();
    // The names cover letter case, exact duplicates, quotes, a comma, an accent, a leading digit
    // and a null first name. "9Lives" and "Kent" are not filed, so the index starts with 26
    // letters and 7 names, 33 lines.
    m_fixture->createPhoneFile({{QStringLiteral("Adams"), QStringLiteral("Al")},
                                {QStringLiteral("adams"), QStringLiteral("Bo")},
                                {QStringLiteral("Brown"), QStringLiteral("Cy")},
                                {QStringLiteral("Brown"), QStringLiteral("Cy")},
                                {QStringLiteral("O'Hara"), QStringLiteral("D'Arcy")},
                                {QStringLiteral("Eve"), QStringLiteral("Ann, Marie")},
                                {QStringLiteral("9Lives"), QStringLiteral("Cat")},
                                {QStringLiteral("Kent"), QVariant()},
                                {QStringLiteral("Zed"), QStringLiteral("Zo\u00eb")}});
    QVERIFY(m_fixture->load());
    for (int i = 0; i < actions; ++i) {
        act();
        // A failed QCOMPARE in a helper returns only from that helper, so the loop has to ask and
        // stop here.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("after action %1 of seed %2").arg(i).arg(seed)));
    }
    checkEverything();
    qInfo("%d actions, %d checks after saves and deletes", actions, m_checks);
    // A session that hardly ever saved or deleted would pass without proving much.
    QVERIFY(m_checks > 50);
    m_fixture.reset();
}

void TestRandomSession::act()
{
    // An earlier action may have queued an answer that no question used up.
    MessageBox::discardAnswers();
    const int yesOrNo = m_random() % 2 ? MessageBox::Yes : MessageBox::No;
    // The case labels set the weights: typing gets 5 of 16 draws, cUpdate 2 and cDelete 1.
    switch (m_random() % 16) {
    case 0: case 1: case 2: case 3: case 4:
        typeIntoAField();
        break;
    case 5: case 6:
        clickAnIndexRow(false);
        break;
    case 7:
        clickAnIndexRow(true);
        break;
    case 8:
        clickButton(std::array{"Label1", "Label2", "Label3"}[m_random() % 3]);
        break;
    case 9:
        clickButton(std::array{"First", "Previous", "Next", "Last"}[m_random() % 4]);
        break;
    case 10:
        clickButton("cNew");
        break;
    case 11: case 12: {
        const bool wasBrowsing = browsing();
        clickButton("cUpdate", yesOrNo);
        // Only a click that ended an edit is checked, since during an edit the window may rightly
        // differ from the file.
        if (!wasBrowsing && browsing())
            checkEverything();
        break;
    }
    case 13:
        if (browsing()) {
            const qint64 before = Fixture::scalar(m_fixture->path(), QStringLiteral("SELECT count(*) FROM PhoneList")).toLongLong();
            clickButton("cDelete", yesOrNo);
            // The row count tells whether the delete went through; after the answer No it is
            // unchanged.
            if (Fixture::scalar(m_fixture->path(), QStringLiteral("SELECT count(*) FROM PhoneList")).toLongLong() != before)
                checkEverything();
        }
        break;
    case 14:
        clickButton("cExit", MessageBox::No);
        break;
    default:
        QTest::keyClick(m_fixture->control<QWidget>("Outline1"), std::array{Qt::Key_Up, Qt::Key_Down, Qt::Key_Return}[m_random() % 3]);
        break;
    }
    MessageBox::takeShown();
    MessageBox::takeBeeps();
}

void TestRandomSession::typeIntoAField()
{
    QList<QWidget *> shown;
    // Each name is tried with two member numbers, and those that do not exist or are hidden are
    // passed over. What can be typed into thus depends on what the window shows at the moment.
    for (const char *name : {"tLName", "tFName", "tNotes", "tPhone", "tAddress", "tCity", "tRegion", "tCountry", "tPost"})
        for (int member = 0; member < 2; ++member)
            if (QWidget *field = m_fixture->control<QWidget>(name, member); field && field->isVisible())
                shown << field;
    if (shown.isEmpty())
        return;
    QWidget *field = shown.at(int(m_random() % quint32(shown.size())));
    // A digit or an accented letter at the front of a last name takes the person out of the index,
    // and a plain letter brings them back.
    static const QString characters = QStringLiteral("abcxyzQRS `-'7 \u00e9");
    const QChar character = characters.at(int(m_random() % quint32(characters.size())));
    if (m_random() % 8 == 0) {
        QTest::keyClick(field, Qt::Key_Backspace);
        return;
    }
    // The event carries the character as its text, so the accented letter goes the same way as the
    // others.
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
    // The row must be in view before its rectangle is read, or the click would land outside the
    // viewport.
    view->scrollTo(row);
    const OutlineRowGeometry geometry(view->visualRect(row), row.data(Outline::IndentRole).toInt());
    if (twice)
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, geometry.text.center());
    else
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, geometry.text.center());
}

void TestRandomSession::clickButton(const char *name, int answer)
{
    QWidget *button = m_fixture->control<QWidget>(name);
    // Checked before an answer is queued, so a button that cannot be clicked leaves none behind.
    if (!button->isEnabled() || !button->isVisible())
        return;
    // Must come before the click, because the question is asked and answered while the click is
    // being handled.
    MessageBox::setNextAnswer(answer);
    QTest::mouseClick(button, Qt::LeftButton);
}

QStringList TestRandomSession::expectedIndex() const
{
    // Filed as the index files them: upper-cased initial A to Z, both names present, in the window's order.
    QMap<QChar, QStringList> byLetter;
    SqliteConnection connection(m_fixture->path());
    SqliteStatement select(connection, ContactTable::Query);
    select.start();
    const int last = 1;
    const int first = 2;
    while (select.step()) {
        const QString lastName = select.value(last).toString();
        // An empty first name is not skipped, only a null one: "Kent" with an empty first name
        // gives "Kent, ".
        if (select.value(last).isNull() || select.value(first).isNull() || lastName.isEmpty())
            continue;
        // Only the filing letter is upper-cased: "adams" goes under A but keeps its spelling.
        const QChar initial = lastName.at(0).toUpper();
        if (initial >= QLatin1Char('A') && initial <= QLatin1Char('Z'))
            byLetter[initial] << lastName + QStringLiteral(", ") + select.value(first).toString();
    }
    QStringList lines;
    // Every letter gets a line, even with no names under it.
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
        lines << QString(QChar(letter));
        for (const QString &name : byLetter.value(QChar(letter)))
            lines << QStringLiteral("  ") + name;
    }
    return lines;
}

QStringList TestRandomSession::actualIndex() const
{
    // The cast is unchecked, so the view's model has to be the Outline itself and not a proxy
    // around it.
    const auto *outline = static_cast<const Outline *>(m_fixture->control<OutlineView>("Outline1")->model());
    QStringList lines;
    // Items at indent 2 get the same two leading spaces as the names in expectedIndex, so a name
    // filed at the wrong level shows up as a difference.
    for (int i = 0; i < outline->itemCount(); ++i)
        lines << (outline->Indent(i) == 2 ? QStringLiteral("  ") : QString()) + outline->itemText(i);
    return lines;
}

void TestRandomSession::checkEverything()
{
    ++m_checks;
    QCOMPARE(Fixture::scalar(m_fixture->path(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const QStringList actual = actualIndex();
    const QStringList expected = expectedIndex();
    // Prints both lists in full, as QCOMPARE reports only where they first differ.
    if (actual != expected)
        qWarning("index after %d checks:\n%s\nexpected:\n%s", m_checks, qPrintable(actual.join(QLatin1Char('|'))),
                 qPrintable(expected.join(QLatin1Char('|'))));
    QCOMPARE(actual, expected);
    // The caption is compared with the window's current record, not with the file.
    const Recordset &records = m_fixture->window().findChild<Navigator *>()->Recordset();
    QCOMPARE(m_fixture->control<QLabel>("caption")->text(), NameIndex::captionFor(records));
}

QTEST_MAIN(TestRandomSession)
#include "tst_randomsession.moc"
