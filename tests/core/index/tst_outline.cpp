/*
 * Exercises an `Outline`, a flat list of items with levels that is shown as a foldable list model,
 * through its public calls and its model signals. Each test starts from an empty outline made by
 * `init()`, fills it, often through `addLetters()`, and then checks items by index and shown rows
 * by row number; the two numberings differ as soon as something is folded. Signal spies count how
 * a change is announced: as inserted rows, removed rows or a reset. The last test applies one
 * change to a filled outline and compares the result with a second outline filled from scratch
 * with the same items, levels and fold states.
 */
#include "core/index/outline.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using OutlineChange = std::function<void(Outline &)>;
// Test data columns keep their values as QVariant, so a callable needs a metatype before
// `addColumn` and `QFETCH` can carry it.
Q_DECLARE_METATYPE(OutlineChange)

class TestOutline : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // items left by the one before.
    void init();

    void childrenFollowTheirParentUntilTheNextOfItsLevel();
    void foldingShowsAndHidesOnlyTheRowsBelow();
    void fullPathStartsWithTheLetter();
    void removeItemShiftsLaterItemsAndTheSelection_data();
    void removeItemShiftsLaterItemsAndTheSelection();
    void bulkChangeResetsOnce();
    void badIndexesThrow();
    void arrangeMovesItemsWithTheirTags();
    void textsReadBackAsShown_data();
    void textsReadBackAsShown();
    void findItemStartingWithIgnoresCase_data();
    void findItemStartingWithIgnoresCase();
    void parentsFollowDeeperLevelsAndRemovals();
    void itemsPastTheLimitsThrow();
    void oneItemChangedKeepsRowsAndParentsAsABuildWould_data();
    void oneItemChangedKeepsRowsAndParentsAsABuildWould();

private:
    void addLetters(const QList<QPair<QString, QStringList>> &letters);
    QStringList shownTexts() const;

    std::unique_ptr<Outline> m_outline;
    // Declared after `m_outline`, so it is destroyed first when the test object goes and does not
    // outlive the model it watches.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestOutline::init()
{
    m_outline = std::make_unique<Outline>();
    // The tester listens to the model's signals for the whole test and checks that they agree with
    // its rows. A mismatch counts as a test failure even where the test itself compares nothing.
    m_tester = std::make_unique<QAbstractItemModelTester>(m_outline.get(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
}

// Appends each letter at level 1 and its names at level 2 right after it. Indexes run through both
// kinds: A with two names, then B, gives A 0, the names 1 and 2, and B 3. Tests rely on this
// numbering.
void TestOutline::addLetters(const QList<QPair<QString, QStringList>> &letters)
{
    for (const auto &[letter, names] : letters) {
        m_outline->AddItem(letter);
        // The level is set in a second step, on the item just appended, which is always the last
        // one.
        m_outline->setIndent(m_outline->itemCount() - 1, 1);
        for (const QString &name : names) {
            m_outline->AddItem(name);
            m_outline->setIndent(m_outline->itemCount() - 1, 2);
        }
    }
}

// Reads through the model's rows rather than the items, so names under a folded letter are missing
// from the result.
QStringList TestOutline::shownTexts() const
{
    QStringList texts;
    for (int row = 0; row < m_outline->rowCount(); ++row)
        texts << m_outline->index(row).data().toString();
    return texts;
}

void TestOutline::childrenFollowTheirParentUntilTheNextOfItsLevel()
{
    // Items become A 0, Adams 1, Avery 2, B 3, C 4 and Clark 5.
    addLetters({{QStringLiteral("A"), {QStringLiteral("Adams, Al"), QStringLiteral("Avery, Jo")}},
                {QStringLiteral("B"), {}},
                {QStringLiteral("C"), {QStringLiteral("Clark, Cy")}}});
    QCOMPARE(m_outline->itemCount(), 6);
    QVERIFY(m_outline->hasSubItems(0));
    QVERIFY(!m_outline->hasSubItems(3));
    // Item 5 is the last in the list, so the look for something deeper after it must stop at the
    // end.
    QVERIFY(!m_outline->hasSubItems(5));
    // New items start folded, so only the letters show.
    QCOMPARE(shownTexts(), QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    QVERIFY(!m_outline->isItemVisible(1));
    QVERIFY(m_outline->isItemVisible(3));
    m_outline->setExpanded(0, true);
    QVERIFY(m_outline->isItemVisible(2));
    // With A unfolded nothing above B is hidden, so its row equals its index. While A was folded,
    // B stood in row 1.
    QCOMPARE(m_outline->rowOfItem(3), 3);
    QCOMPARE(m_outline->itemOfRow(3), 3);
}

void TestOutline::foldingShowsAndHidesOnlyTheRowsBelow()
{
    addLetters({{QStringLiteral("A"), {QStringLiteral("Adams, Al"), QStringLiteral("Avery, Jo")}},
                {QStringLiteral("B"), {QStringLiteral("Brown, Bo")}}});
    // The spies are made after the items are added, so they count only what folding causes.
    QSignalSpy inserted(m_outline.get(), &Outline::rowsInserted);
    QSignalSpy removed(m_outline.get(), &Outline::rowsRemoved);
    QSignalSpy reset(m_outline.get(), &Outline::modelReset);
    m_outline->setExpanded(0, true);
    QCOMPARE(shownTexts(), QStringList({QStringLiteral("A"), QStringLiteral("Adams, Al"), QStringLiteral("Avery, Jo"),
                                        QStringLiteral("B")}));
    QCOMPARE(inserted.count(), 1);
    // The signal's arguments are parent, first row and last row. Adams and Avery come in as rows 1
    // to 2, in one signal for both.
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(inserted.at(0).at(2).toInt(), 2);
    m_outline->setExpanded(0, false);
    QCOMPARE(removed.count(), 1);
    // A reset would also give the right texts, but views lose their selection and scroll position
    // on one, so folding has to report exact rows.
    QCOMPARE(reset.count(), 0);
    // Unfolding a hidden item changes no row.
    m_outline->setExpanded(1, true);
    // Still the one insertion from unfolding A: item 1 lies under A, which is folded again.
    QCOMPARE(inserted.count(), 1);
}

void TestOutline::fullPathStartsWithTheLetter()
{
    addLetters({{QStringLiteral("O"), {QStringLiteral("O'Brien, Pat")}}});
    // The path joins the texts from the topmost parent down with a backslash; an item at the top
    // yields just its own text.
    QCOMPARE(m_outline->fullPath(1), QStringLiteral("O\\O'Brien, Pat"));
    QCOMPARE(m_outline->fullPath(0), QStringLiteral("O"));
}

void TestOutline::removeItemShiftsLaterItemsAndTheSelection_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<QStringList>("shownAfter");
    const QStringList withoutAdams{QStringLiteral("A"), QStringLiteral("Avery, Jo"), QStringLiteral("B")};
    // Indexes before the removal are A 0, Adams 1, Avery 2, B 3 and Brown 4. Taking item 1 moves
    // Brown, the selected item, from 4 to 3.
    QTest::newRow("selection after the removed item moves up") << 4 << 1 << 3 << withoutAdams;
    // The selection does not pass to the neighbour that takes over index 1; -1 means that nothing
    // is selected.
    QTest::newRow("removed item was selected") << 1 << 1 << -1 << withoutAdams;
    QTest::newRow("selection before the removed item stays")
        << 0 << 2 << 0 << QStringList{QStringLiteral("A"), QStringLiteral("Adams, Al"), QStringLiteral("B")};
}

void TestOutline::removeItemShiftsLaterItemsAndTheSelection()
{
    QFETCH(int, selected);
    QFETCH(int, removed);
    QFETCH(int, selectedAfter);
    QFETCH(QStringList, shownAfter);
    addLetters({{QStringLiteral("A"), {QStringLiteral("Adams, Al"), QStringLiteral("Avery, Jo")}},
                {QStringLiteral("B"), {QStringLiteral("Brown, Bo")}}});
    // Only A is unfolded, so the removed name is a shown row, while Brown stays hidden under B
    // even in the row that selects it.
    m_outline->setExpanded(0, true);
    m_outline->setListIndex(selected);
    m_outline->removeItem(removed);
    QCOMPARE(m_outline->itemCount(), 4);
    QCOMPARE(m_outline->ListIndex(), selectedAfter);
    QCOMPARE(shownTexts(), shownAfter);
    // The letter keeps its place when its last name goes.
    m_outline->removeItem(1);
    QVERIFY(!m_outline->hasSubItems(0));
    QCOMPARE(shownTexts(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
}

void TestOutline::bulkChangeResetsOnce()
{
    QSignalSpy reset(m_outline.get(), &Outline::modelReset);
    QSignalSpy inserted(m_outline.get(), &Outline::rowsInserted);
    {
        // The change lasts until the end of this block. Signals are counted after the block,
        // because the reset is complete only once the object is destroyed.
        Outline::BulkChange change(*m_outline);
        m_outline->Clear();
        for (int i = 0; i < 1000; ++i) {
            m_outline->AddItem(QString::number(i));
            // Items 0, 10, 20 and so on are at level 1 and the nine after each at level 2, which
            // makes 100 folded parents and so 100 rows.
            m_outline->setIndent(i, i % 10 == 0 ? 1 : 2);
        }
        // Asked inside the bulk change on purpose: the answer must already reflect the new items,
        // where item 5 lies under the folded item 0.
        QVERIFY(!m_outline->isItemVisible(5));
    }
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(m_outline->rowCount(), 100);
}

void TestOutline::badIndexesThrow()
{
    m_outline->AddItem(QStringLiteral("A"));
    // With one item, 0 is the only valid item index, so 1 is the first one past the end.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, m_outline->itemText(1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, m_outline->setListIndex(2));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, m_outline->removeItem(-1));
}

void TestOutline::arrangeMovesItemsWithTheirTags()
{
    // Two cycles (0 2 1, and 3 4) and an item that stays.
    for (const char *text : {"n0", "n1", "n2", "n3", "n4", "n5"}) {
        m_outline->AddItem(QString::fromLatin1(text));
        // The tags are 5,000,000,000 plus the digit in the text, too large for 32 bits, so a tag
        // cut short anywhere would show.
        m_outline->setItemTag(m_outline->itemCount() - 1, 5'000'000'000LL + text[1] - '0');
    }
    m_outline->setIndent(1, 2);
    m_outline->setListIndex(2);
    QSignalSpy resets(m_outline.get(), &Outline::modelReset);
    // Each entry names the old index of the item that goes to that place: place 0 takes old item
    // 2, place 1 takes old item 0, and so on.
    m_outline->arrange({2, 0, 1, 4, 3, 5});
    QCOMPARE(resets.size(), 1);
    QStringList texts;
    QList<qint64> tags;
    for (int i = 0; i < m_outline->itemCount(); ++i) {
        texts << m_outline->itemText(i);
        tags << m_outline->itemTag(i) - 5'000'000'000LL;
    }
    QCOMPARE(texts, (QStringList{QStringLiteral("n2"), QStringLiteral("n0"), QStringLiteral("n1"), QStringLiteral("n4"),
                                 QStringLiteral("n3"), QStringLiteral("n5")}));
    QCOMPARE(tags, (QList<qint64>{2, 0, 1, 4, 3, 5}));
    // The level went with its item, the look-up follows the new places, and nothing is selected.
    QCOMPARE(m_outline->Indent(2), 2);
    QCOMPARE(m_outline->findItem(QStringLiteral("n3")), 4);
    QCOMPARE(m_outline->ListIndex(), -1);
    // A removal keeps each remaining tag with its item.
    m_outline->removeItem(0);
    // After n2 is removed from the front the order is n0, n1, n4, n3, n5.
    QCOMPARE(m_outline->itemText(2), QStringLiteral("n4"));
    QCOMPARE(m_outline->itemTag(2), 5'000'000'004LL);
    // The list must name each of the five items once. The first call repeats 0 and omits 4, the
    // second is too short; both are refused with the order left as it was.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_outline->arrange({0, 0, 1, 2, 3}));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_outline->arrange({0, 1}));
    QCOMPARE(m_outline->itemText(0), QStringLiteral("n0"));
}

void TestOutline::textsReadBackAsShown_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain ASCII") << QByteArray("Adams, Al") << QStringLiteral("Adams, Al");
    QTest::newRow("accented letters") << QByteArray("\xc3\x81vila, Jos\xc3\xa9") << QStringLiteral("Ávila, José");
    QTest::newRow("a letter beyond the first plane") << QByteArray("\xf0\x9d\x94\x84, Al") << QStringLiteral("𝔄, Al");
    // The byte 0xff occurs nowhere in valid UTF-8. The text around it must survive, with one
    // replacement character in its place.
    QTest::newRow("bytes that are no UTF-8 read as the replacement character")
        << QByteArray("Ng\xff, Al") << QStringLiteral("Ng\ufffd, Al");
    QTest::newRow("empty text") << QByteArray() << QString();
}

void TestOutline::textsReadBackAsShown()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QString, shown);
    m_outline->AddItem(QStringLiteral("A"));
    // Items 1, 2 and 3 get the same text in three ways: as one UTF-8 piece, as a QString and as
    // two pieces. Item 4 is that text with one more letter, so it must not be taken for a
    // namesake.
    m_outline->AddItemFromUtf8({utf8});
    m_outline->AddItem(shown);
    // A namesake right after another, given in other pieces, reads as it was given.
    const qsizetype half = utf8.size() / 2;
    m_outline->AddItemFromUtf8({QByteArrayView(utf8).first(half), QByteArrayView(utf8).sliced(half)});
    m_outline->AddItemFromUtf8({utf8, "s"});
    QCOMPARE(m_outline->itemText(1), shown);
    QCOMPARE(m_outline->itemText(2), shown);
    QCOMPARE(m_outline->itemText(3), shown);
    QCOMPARE(m_outline->itemText(4), shown + u's');
    QCOMPARE(m_outline->index(1).data().toString(), shown);
    // What the item shows finds it, and the first of the two is found.
    QCOMPARE(m_outline->findItem(shown), 1);
    // A namesake renamed leaves the others as they read.
    m_outline->moveItem(2, 2, u"Other, Al");
    QCOMPARE(m_outline->itemText(2), QStringLiteral("Other, Al"));
    QCOMPARE(m_outline->itemText(1), shown);
    QCOMPARE(m_outline->itemText(3), shown);
}

void TestOutline::findItemStartingWithIgnoresCase_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("found");
    // Positions count from 0, so "Ngô, Bao" is 2, "ngo, Al" is 3 and the bare "Ng" is 5.
    const QStringList names{QStringLiteral("Adams, Al"), QStringLiteral("Émile, Zo"), QStringLiteral("Ngô, Bao"),
                            QStringLiteral("ngo, Al"), QStringLiteral("𝔄bc, Al"), QStringLiteral("Ng")};
    QTest::newRow("ASCII in the other case") << names << QStringLiteral("aDA") << 0 << 0;
    QTest::newRow("an accented letter in the other case") << names << QStringLiteral("éMI") << 0 << 1;
    // Case is ignored but accents are not: "ngô" finds item 2, and would not match "ngo, Al".
    QTest::newRow("ASCII prefix of a text that goes on in other letters") << names << QStringLiteral("ngô") << 0 << 2;
    // The start item itself is included. From 3 the result is 3, although item 2 also begins with
    // these letters.
    QTest::newRow("the search starts at the given item") << names << QStringLiteral("NG") << 3 << 3;
    QTest::newRow("a letter beyond the first plane") << names << QStringLiteral("𝔄B") << 0 << 4;
    QTest::newRow("a prefix longer than the text") << QStringList{QStringLiteral("Ng")} << QStringLiteral("Ngo") << 0 << -1;
    QTest::newRow("the whole text") << names << QStringLiteral("ng") << 4 << 5;
    // "Zo" occurs inside "Émile, Zo", but only the beginning of a text counts.
    QTest::newRow("nothing starts so") << names << QStringLiteral("Zo") << 0 << -1;
}

void TestOutline::findItemStartingWithIgnoresCase()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, prefix);
    QFETCH(int, from);
    QFETCH(int, found);
    for (const QString &text : std::as_const(texts))
        m_outline->AddItem(text);
    QCOMPARE(m_outline->findItemStartingWith(prefix, from), found);
}

void TestOutline::parentsFollowDeeperLevelsAndRemovals()
{
    // An item's parent is the nearest earlier item with a lower level. Item 4 at level 2 therefore
    // skips items 3, 2 and 1 and gets item 0; items 0 and 5 have no parent and give -1.
    for (const int indent : {1, 2, 3, 3, 2, 1, 2}) {
        m_outline->AddItem(QString::number(m_outline->itemCount()));
        m_outline->setIndent(m_outline->itemCount() - 1, indent);
    }
    const auto parents = [this] {
        QList<int> found;
        for (int i = 0; i < m_outline->itemCount(); ++i)
            found << m_outline->parentOf(i);
        return found;
    };
    QCOMPARE(parents(), (QList<int>{-1, 0, 1, 1, 0, -1, 5}));
    QCOMPARE(m_outline->fullPath(3), QStringLiteral("0\\1\\3"));
    // Without item 1 its children belong to item 0 directly.
    m_outline->removeItem(1);
    // The levels are now 1, 3, 3, 2, 1, 2. The former children keep level 3 directly under level
    // 1, so a parent may be more than one level up, and the last item's parent moves from 5 to 4.
    QCOMPARE(parents(), (QList<int>{-1, 0, 0, 0, -1, 4}));
}

void TestOutline::itemsPastTheLimitsThrow()
{
    m_outline->AddItem(QStringLiteral("A"));
    // Levels from 0 to 127 are the range tested here: 128 and -1 are refused, and 127 must read
    // back unchanged.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, m_outline->setIndent(0, 128));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, m_outline->setIndent(0, -1));
    m_outline->setIndent(0, 127);
    QCOMPARE(m_outline->Indent(0), 127);
    // One text of sixteen megabytes is the most an item holds; past it nothing is added.
    const QByteArray longest(16 * 1024 * 1024 - 1, 'a');
    QVERIFY_THROWS_EXCEPTION(std::length_error, m_outline->AddItemFromUtf8({longest, "a"}));
    QCOMPARE(m_outline->itemCount(), 1);
    m_outline->AddItemFromUtf8({longest});
    QCOMPARE(m_outline->itemUtf8(1).size(), longest.size());
    // An item added after the longest text must still read back, which shows that the long one did
    // not disturb what follows it.
    m_outline->AddItem(QStringLiteral("B"));
    QCOMPARE(m_outline->itemText(2), QStringLiteral("B"));
}

QTEST_GUILESS_MAIN(TestOutline)
void TestOutline::oneItemChangedKeepsRowsAndParentsAsABuildWould_data()
{
    // Each row holds a change to the same start list: A 0, Adams 1, Avery 2, B 3, C 4, Clark 5, D
    // 6, Dee 7, Dow 8, all folded.
    QTest::addColumn<OutlineChange>("change");
    // Captured by value in the rows below, because they run after this function has returned.
    const auto name = [](const char *text) { return QString::fromLatin1(text); };
    QTest::newRow("name taken from a folded letter") << OutlineChange([](Outline &o) { o.removeItem(2); });
    QTest::newRow("name taken from an unfolded letter") << OutlineChange([](Outline &o) {
        o.setExpanded(0, true);
        o.removeItem(1);
    });
    QTest::newRow("last name of a letter taken") << OutlineChange([](Outline &o) { o.removeItem(5); });
    QTest::newRow("letter without names taken") << OutlineChange([](Outline &o) { o.removeItem(3); });
    QTest::newRow("name put under a folded letter") << OutlineChange([name](Outline &o) { o.insertItem(2, name("Ames"), 2, 7); });
    QTest::newRow("name put under an unfolded letter") << OutlineChange([name](Outline &o) {
        o.setExpanded(0, true);
        o.insertItem(1, name("Aaron"), 2, 7);
    });
    QTest::newRow("first name under an empty letter") << OutlineChange([name](Outline &o) {
        // B is set unfolded while it has no names, so the name inserted at 4, right before C, is
        // its first.
        o.setExpanded(3, true);
        o.insertItem(4, name("Brown"), 2, 7);
    });
    QTest::newRow("letter put at the end") << OutlineChange([name](Outline &o) { o.insertItem(o.itemCount(), name("#"), 1, 0); });
    QTest::newRow("letter put before names, which become its own") << OutlineChange([name](Outline &o) {
        o.setExpanded(0, true);
        // Q goes between Adams and Avery at level 1. Avery, now item 3, gets Q as its parent, and
        // whether it shows no longer depends on A alone.
        o.insertItem(2, name("Q"), 1, 0);
    });
    QTest::newRow("name moved to a later letter") << OutlineChange([name](Outline &o) { o.moveItem(1, 5, name("Cole")); });
    QTest::newRow("name moved between unfolded letters") << OutlineChange([name](Outline &o) {
        o.setExpanded(0, true);
        o.setExpanded(4, true);
        o.moveItem(5, 1, name("Abel"));
    });
    // Adams and Avery stay at the front with no lower level before them, so they have no parent
    // although their level is 2.
    QTest::newRow("letter moved with its names left behind") << OutlineChange([name](Outline &o) { o.moveItem(0, 3, name("A")); });
    QTest::newRow("changes in one bulk change, then everything folded") << OutlineChange([name](Outline &o) {
        Outline::BulkChange change(o);
        o.setExpanded(4, true);
        o.removeItem(5);
        o.insertItem(1, name("Aaron"), 2, 7);
        // Indexes count in the list as the earlier steps left it. With Clark gone and Aaron put in
        // at 1, item 2 is Adams.
        o.moveItem(2, 6, name("Dunn"));
        o.foldAll();
    });
    QTest::newRow("unfolded and a name taken in one bulk change") << OutlineChange([](Outline &o) {
        Outline::BulkChange change(o);
        o.setExpanded(0, true);
        o.removeItem(1);
    });
    QTest::newRow("name with a name below it, unfolded and taken") << OutlineChange([](Outline &o) {
        // Avery drops to level 3 and so lies below Adams. When Adams is taken, Avery falls to A,
        // which is unfolded, and has to stay shown.
        o.setIndent(2, 3);
        o.setExpanded(0, true);
        o.setExpanded(1, true);
        o.removeItem(1);
    });
    QTest::newRow("two letters unfolded, everything folded") << OutlineChange([](Outline &o) {
        o.setExpanded(0, true);
        o.setExpanded(4, true);
        o.foldAll();
    });
}

void TestOutline::oneItemChangedKeepsRowsAndParentsAsABuildWould()
{
    QFETCH(OutlineChange, change);
    addLetters({{QStringLiteral("A"), {QStringLiteral("Adams, Al"), QStringLiteral("Avery, Jo")}},
                {QStringLiteral("B"), {}},
                {QStringLiteral("C"), {QStringLiteral("Clark, Cy")}},
                {QStringLiteral("D"), {QStringLiteral("Dee, Di"), QStringLiteral("Dow, Ed")}}});
    change(*m_outline);
    // The same items put in one by one, their rows and parents worked out from the start each time.
    Outline built;
    for (int i = 0; i < m_outline->itemCount(); ++i) {
        built.AddItem(m_outline->itemText(i));
        built.setIndent(i, m_outline->Indent(i));
    }
    // Fold states are copied for hidden items too, so any difference in rows comes from how the
    // change was carried out and not from different input.
    for (int i = 0; i < m_outline->itemCount(); ++i)
        built.setExpanded(i, m_outline->isExpanded(i));
    // Compared before the loop, since a failed comparison ends the test and the loop then asks
    // only for rows that both outlines have.
    QCOMPARE(m_outline->rowCount(), built.rowCount());
    for (int row = 0; row < built.rowCount(); ++row)
        QCOMPARE(m_outline->itemOfRow(row), built.itemOfRow(row));
    for (int i = 0; i < built.itemCount(); ++i) {
        QCOMPARE(m_outline->parentOf(i), built.parentOf(i));
        QCOMPARE(m_outline->isItemVisible(i), built.isItemVisible(i));
        QCOMPARE(m_outline->hasSubItems(i), built.hasSubItems(i));
    }
    // Folding everything afterwards leaves the items at the top, as in the build.
    m_outline->foldAll();
    built.foldAll();
    QCOMPARE(shownTexts().size(), built.rowCount());
    for (int row = 0; row < built.rowCount(); ++row)
        QCOMPARE(m_outline->itemOfRow(row), built.itemOfRow(row));
}

#include "tst_outline.moc"
