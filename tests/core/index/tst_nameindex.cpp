/*
 * Tests the index of names by writing small phone files, opening them as a Recordset, letting
 * NameIndex fill an Outline from it, and comparing the items with what is expected. In the
 * outline, letters stand at level 1 and names at level 2, each name tagged with its record number.
 * Most tests go through fill, which reads the same file in three ways and leaves the index folded
 * and the records open for the test to step through. The outline and the index live as long as the
 * test object, while the folder, connection and records are renewed for each run.
 */
#include "common/fixture.h"

#include "core/data/contacttable.h"
#include "core/data/dbengine.h"
#include "core/data/nameorder.h"
#include "core/data/recordset.h"
#include "core/data/storeerror.h"
#include "core/index/nameindex.h"
#include "core/index/outline.h"

#include <QTemporaryDir>
#include <QtTest>

using Fixture::Person;

class TestNameIndex : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void oddRowsHideNobody_data();
    void oddRowsHideNobody();
    void invalidUtf8IsListedUnderOther();
    void lettersKeepTheQueryOrder();
    void emptyTableGivesTheLettersOnly();
    void collapseFoldsEveryLetter();
    void refillReplacesTheItems();
    void followSelectsThePersonsOwnTwinOrTheFoldedLetter();
    void followKeepsRightAfterRemovals();
    void followCurrentFindsEachPersonsOwnItemByTheOrder_data();
    void followCurrentFindsEachPersonsOwnItemByTheOrder();
    void namesOfCutsAtTheFirstComma_data();
    void namesOfCutsAtTheFirstComma();
    void captionFollowsTheCurrentRow();
    void itemsBuiltWhileReadingMakeTheSameIndex_data();
    void itemsBuiltWhileReadingMakeTheSameIndex();

private:
    // The index as text: letters alone, names indented under them; only letters with names are shown.
    QStringList describe() const;
    // Every item with its level and, for a name, its record number.
    QStringList everyItem() const;
    // Fills the index from the records read each way it can be: scanned, from the names read with the
    // record numbers, and from the items made while reading them; all must give the same index.
    void fill(const QList<Person> &people);
    // The index filled from records read with the names, in the name order given or the file's own, its items
    // made while reading them or after.
    QStringList fillFromPrefetched(std::shared_ptr<const NameOrder> order, bool builtWhileReading);

    // Members are destroyed in reverse order, so the records go before their connection, and the
    // connection before the folder that holds its file.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<SqliteConnection> m_connection;
    std::unique_ptr<Recordset> m_records;
    Outline m_outline;
    // Built on m_outline, which therefore has to be declared above it.
    NameIndex m_index{m_outline};
    // Texts of the errors FillOutline reports; tests that expect a clean read compare this with an
    // empty list.
    QStringList m_errors;
};

// Qt Test calls this before each test function and again before each data row. The records are
// dropped ahead of the connection they were opened on. The outline is not cleared here, so a test
// relies on FillOutline replacing its items, or clears it itself.
void TestNameIndex::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_records.reset();
    m_connection.reset();
    m_errors.clear();
}

// A failing QCOMPARE in here returns only from fill: the failure is recorded, but the calling test
// goes on with whatever the members hold at that point.
void TestNameIndex::fill(const QList<Person> &people)
{
    const QString path = Fixture::createPhoneFile(m_folder->path(), people);
    m_connection = DBEngine::OpenDatabase(path);
    // With no order given and nothing made while reading, this run is the reference for the other
    // two. Despite the variable's name, it reads the two name columns along with the record
    // numbers.
    const QStringList scanned = fillFromPrefetched(nullptr, false);
    QCOMPARE(fillFromPrefetched(nullptr, true), scanned);
    // This plain read comes last, so the tests carry on with records opened without the name
    // columns or an order, and with every letter folded.
    m_records = Recordset::open(*m_connection, ContactTable::Query);
    m_index.FillOutline(*m_records, [this](const StoreError &error) { m_errors << error.text(); });
    m_index.CollapseOutline();
    QCOMPARE(everyItem(), scanned);
}

// Reopens the records on the current connection, refills the index and returns its items. A null
// order keeps the order of the query. The function returns a value, so it cannot use QCOMPARE,
// which leaves by a bare return; a wrong setup is reported as a one-line list that no real index
// equals.
QStringList TestNameIndex::fillFromPrefetched(std::shared_ptr<const NameOrder> order, bool builtWhileReading)
{
    m_records = Recordset::open(*m_connection, ContactTable::Query,
                                {ContactTable::LastNameColumn, ContactTable::FirstNameColumn}, 0, std::move(order),
                                builtWhileReading ? NameIndex::itemsBuiltWhileReading() : KeysetScan::FollowerMaker());
    // Made while reading, the items are there to be taken; else there is nothing to take.
    bool built = false;
    // The callback only notes that it was called: the assignment yields true, and the ! turns that
    // into the false it returns. If there are no items made while reading, built stays false.
    m_records->Clone()->takeFollower([&](RowFollower &, const Keyset &) { return !(built = true); });
    if (built != builtWhileReading)
        return {QStringLiteral("items made while reading: %1").arg(built)};
    m_index.FillOutline(*m_records, [this](const StoreError &error) { m_errors << error.text(); });
    m_index.CollapseOutline();
    return everyItem();
}

QStringList TestNameIndex::everyItem() const
{
    QStringList items;
    // itemCount includes names under folded letters, unlike rowCount, so the result does not
    // depend on what is expanded. In the first test below, Adams gives "2 Adams, Al 4": level,
    // text, record number.
    for (int i = 0; i < m_outline.itemCount(); ++i)
        items << QStringLiteral("%1 %2 %3").arg(m_outline.Indent(i)).arg(m_outline.itemText(i)).arg(m_outline.itemTag(i));
    return items;
}

QStringList TestNameIndex::describe() const
{
    QStringList lines;
    for (int i = 0; i < m_outline.itemCount(); ++i) {
        // A letter has names only if the very next item is at level 2. With B directly followed by
        // C, B is left out.
        if (m_outline.Indent(i) == 2)
            lines << QStringLiteral("  ") + m_outline.itemText(i);
        else if (i + 1 < m_outline.itemCount() && m_outline.Indent(i + 1) == 2)
            lines << m_outline.itemText(i);
    }
    return lines;
}

// Each row adds one odd person to Adams, Moore and Zed and gives the whole index expected, so a
// row that is lost, misplaced or pushes out another shows up at once.
void TestNameIndex::oddRowsHideNobody_data()
{
    QTest::addColumn<QVariant>("lastName");
    QTest::addColumn<QVariant>("firstName");
    QTest::addColumn<QStringList>("expected");
    const QString a = QStringLiteral("A"), adams = QStringLiteral("  Adams, Al"), m = QStringLiteral("M"),
                  moore = QStringLiteral("  Moore, Mo"), z = QStringLiteral("Z"), zed = QStringLiteral("  Zed, Zo"),
                  other = QStringLiteral("#");
    const QStringList plain{a, adams, m, moore, z, zed};
    // Anything without a letter of A to Z to be filed under goes under "#", after Z.
    const auto underOther = [&](const QString &item) { return plain + QStringList{other, QStringLiteral("  ") + item}; };
    QTest::newRow("digit initial") << QVariant(QStringLiteral("9Lives")) << QVariant(QStringLiteral("Cat"))
                                   << underOther(QStringLiteral("9Lives, Cat"));
    QTest::newRow("backtick initial") << QVariant(QStringLiteral("`Quote")) << QVariant(QStringLiteral("Q"))
                                      << underOther(QStringLiteral("`Quote, Q"));
    QTest::newRow("punctuation initial") << QVariant(QStringLiteral("-Dash")) << QVariant(QStringLiteral("D"))
                                         << underOther(QStringLiteral("-Dash, D"));
    // The blank is not trimmed to reach the M. The person goes under "#" and keeps the blank in
    // the listed text.
    QTest::newRow("leading space") << QVariant(QStringLiteral(" Moore")) << QVariant(QStringLiteral("Mo"))
                                   << underOther(QStringLiteral(" Moore, Mo"));
    QTest::newRow("leading double quote") << QVariant(QStringLiteral("\"Moore")) << QVariant(QStringLiteral("Mo"))
                                          << underOther(QStringLiteral("\"Moore, Mo"));
    QTest::newRow("other script") << QVariant(QStringLiteral("\u0416\u0443\u043a\u043e\u0432"))
                                  << QVariant(QStringLiteral("Ivan"))
                                  << underOther(QStringLiteral("\u0416\u0443\u043a\u043e\u0432, Ivan"));
    QTest::newRow("ideograph") << QVariant(QStringLiteral("\u674e")) << QVariant(QStringLiteral("Wei"))
                               << underOther(QStringLiteral("\u674e, Wei"));
    QTest::newRow("emoji initial") << QVariant(QStringLiteral("\U0001F600Smile")) << QVariant(QStringLiteral("S"))
                                   << underOther(QStringLiteral("\U0001F600Smile, S"));
    // The separator stays even without a last name, which leaves an item that starts with a comma.
    // The null case below has to give the same text.
    QTest::newRow("empty last name") << QVariant(QStringLiteral("")) << QVariant(QStringLiteral("Nobody"))
                                     << underOther(QStringLiteral(", Nobody"));
    QTest::newRow("null last name") << QVariant() << QVariant(QStringLiteral("Nobody"))
                                    << underOther(QStringLiteral(", Nobody"));
    // Accented initials are filed under their base letter, after the plain names of that letter (the query's
    // order puts bytes beyond ASCII last).
    const auto under = [&](int place, const QString &letter, const QString &item) {
        // place is where a missing letter goes in plain: 2 is between Adams and M, 4 between Moore
        // and Z. It is ignored for a letter that is already there, as with A.
        QStringList lines = plain;
        if (!lines.contains(letter))
            lines.insert(place, letter);
        // The extra 1 steps over the plain name under A, M or Z. For an accented A that gives 0 +
        // 1 + 1 = 2, just after Adams; for a new E inserted at 2 it gives 3, right under the
        // letter.
        lines.insert(lines.indexOf(letter) + 1 + (letter == a || letter == m || letter == z ? 1 : 0),
                     QStringLiteral("  ") + item);
        return lines;
    };
    QTest::newRow("accented initial") << QVariant(QStringLiteral("\u00c9mile")) << QVariant(QStringLiteral("E"))
                                      << under(2, QStringLiteral("E"), QStringLiteral("\u00c9mile, E"));
    QTest::newRow("accented lower-case initial")
        << QVariant(QStringLiteral("\u00e9lodie")) << QVariant(QStringLiteral("Ann"))
        << under(2, QStringLiteral("E"), QStringLiteral("\u00e9lodie, Ann"));
    QTest::newRow("accent after a letter's plain names")
        << QVariant(QStringLiteral("\u00c1vila")) << QVariant(QStringLiteral("Ana"))
        << under(0, a, QStringLiteral("\u00c1vila, Ana"));
    QTest::newRow("umlaut") << QVariant(QStringLiteral("\u00d6zt\u00fcrk")) << QVariant(QStringLiteral("Ece"))
                            << under(4, QStringLiteral("O"), QStringLiteral("\u00d6zt\u00fcrk, Ece"));
    // Unicode gives this letter no decomposition into O and a mark, so stripping accents alone
    // would leave it under "#". The stroked, ligature, thorn and sharp s rows below test the same
    // need for a letter of their own to be filed under.
    QTest::newRow("slashed O, no decomposition")
        << QVariant(QStringLiteral("\u00d8rsted")) << QVariant(QStringLiteral("Hans"))
        << under(4, QStringLiteral("O"), QStringLiteral("\u00d8rsted, Hans"));
    QTest::newRow("stroked l, no decomposition")
        << QVariant(QStringLiteral("\u0142ukasz")) << QVariant(QStringLiteral("Jan"))
        << under(2, QStringLiteral("L"), QStringLiteral("\u0142ukasz, Jan"));
    QTest::newRow("stroked D") << QVariant(QStringLiteral("\u0110okovi\u0107")) << QVariant(QStringLiteral("N"))
                               << under(2, QStringLiteral("D"), QStringLiteral("\u0110okovi\u0107, N"));
    QTest::newRow("ash") << QVariant(QStringLiteral("\u00c6rø")) << QVariant(QStringLiteral("Ib"))
                         << under(0, a, QStringLiteral("\u00c6rø, Ib"));
    QTest::newRow("ligature oe") << QVariant(QStringLiteral("\u0153uvre")) << QVariant(QStringLiteral("Lu"))
                                 << under(4, QStringLiteral("O"), QStringLiteral("\u0153uvre, Lu"));
    QTest::newRow("thorn") << QVariant(QStringLiteral("\u00de\u00f3r")) << QVariant(QStringLiteral("Ari"))
                           << under(4, QStringLiteral("T"), QStringLiteral("\u00de\u00f3r, Ari"));
    QTest::newRow("sharp s") << QVariant(QStringLiteral("\u00dfmann")) << QVariant(QStringLiteral("Uwe"))
                             << under(4, QStringLiteral("S"), QStringLiteral("\u00dfmann, Uwe"));
    // A null first name is listed with an empty one; nulls come first in the query's order.
    QTest::newRow("null first name") << QVariant(QStringLiteral("Moore")) << QVariant()
                                     << QStringList{a, adams, m, QStringLiteral("  Moore, "), moore, z, zed};
    QTest::newRow("empty first name") << QVariant(QStringLiteral("Moore")) << QVariant(QStringLiteral(""))
                                      << QStringList{a, adams, m, QStringLiteral("  Moore, "), moore, z, zed};
    QTest::newRow("null first name, own letter")
        << QVariant(QStringLiteral("Kent")) << QVariant()
        << QStringList{a, adams, QStringLiteral("K"), QStringLiteral("  Kent, "), m, moore, z, zed};
    // Case is ignored in sorting, so the last names tie and Ann comes before Mo. The listed text
    // keeps its lower-case m.
    QTest::newRow("lower-case initial")
        << QVariant(QStringLiteral("moore")) << QVariant(QStringLiteral("Ann"))
        << QStringList{a, adams, m, QStringLiteral("  moore, Ann"), moore, z, zed};
    QTest::newRow("lower-case initial alone under its letter, not under #")
        << QVariant(QStringLiteral("kent")) << QVariant(QStringLiteral("Ann"))
        << QStringList{a, adams, QStringLiteral("K"), QStringLiteral("  kent, Ann"), m, moore, z, zed};
    // Both items read the same; only their record numbers tell them apart, which the test checks
    // through the set of tags.
    QTest::newRow("duplicate") << QVariant(QStringLiteral("Moore")) << QVariant(QStringLiteral("Mo"))
                               << QStringList{a, adams, m, moore, moore, z, zed};
    QTest::newRow("non-ASCII first name")
        << QVariant(QStringLiteral("Moore")) << QVariant(QStringLiteral("Zo\u00eb \u05d0\U0001F600"))
        << QStringList{a, adams, m, moore, QStringLiteral("  Moore, Zo\u00eb \u05d0\U0001F600"), z, zed};
    // The comma in the first name is listed as it stands, with no quoting, and the apostrophe does
    // not keep the name from its letter O.
    QTest::newRow("apostrophe and comma")
        << QVariant(QStringLiteral("O'Hara")) << QVariant(QStringLiteral("Kim, Jr."))
        << QStringList{a, adams, m, moore, QStringLiteral("O"), QStringLiteral("  O'Hara, Kim, Jr."), z, zed};
}

void TestNameIndex::oddRowsHideNobody()
{
    QFETCH(QVariant, lastName);
    QFETCH(QVariant, firstName);
    QFETCH(QStringList, expected);
    // The people are entered out of name order, so a sorted index cannot come from the file's
    // order by chance. Zed gets record number 1, the odd row 2, Moore 3 and Adams 4.
    fill({{QStringLiteral("Zed"), QStringLiteral("Zo")},
          {lastName, firstName},
          {QStringLiteral("Moore"), QStringLiteral("Mo")},
          {QStringLiteral("Adams"), QStringLiteral("Al")}});
    QCOMPARE(describe(), expected);
    QCOMPARE(m_errors, QStringList());
    // The 26 letters are always there, in order, at the first level; "#" follows only while it has names.
    QStringList letters;
    for (int i = 0; i < m_outline.itemCount(); ++i)
        if (m_outline.Indent(i) == 1)
            letters << m_outline.itemText(i);
    QCOMPARE(letters.join(QString()),
             QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + (expected.contains(QStringLiteral("#")) ? QStringLiteral("#") : QString()));
    // Every row is listed once, with its own record number to be picked by.
    QCOMPARE(m_outline.itemCount() - letters.size(), 4);
    // Together with the count of 4 names above, a set of four different numbers proves that no row
    // is listed twice or left out.
    QSet<qint64> ids;
    for (int i = 0; i < m_outline.itemCount(); ++i)
        if (m_outline.Indent(i) == 2)
            ids.insert(m_outline.itemTag(i));
    QCOMPARE(ids, (QSet<qint64>{1, 2, 3, 4}));
    // All letters are folded after fill, so this also shows that findItem finds items that are not
    // visible.
    QCOMPARE(m_outline.itemText(m_outline.findItem(QStringLiteral("Zed, Zo"))), QStringLiteral("Zed, Zo"));
    QCOMPARE(m_outline.itemTag(m_outline.findItem(QStringLiteral("Zed, Zo"))), 1);
    QCOMPARE(m_outline.itemTag(m_outline.findItem(QStringLiteral("Adams, Al"))), 4);
}

// Does not go through fill, because the file has to be changed after it is created and before it
// is opened.
void TestNameIndex::invalidUtf8IsListedUnderOther()
{
    const QString path = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Adams"), QStringLiteral("Al")},
                                                                     {QStringLiteral("x"), QStringLiteral("Bad")}});
    // The byte FF can never occur in UTF-8, so it reads as the replacement character. The cast
    // makes SQLite store the bytes as text, not as a blob. The valid A after it must not bring the
    // name under A: only the first character decides.
    Fixture::execute(path, QStringLiteral("UPDATE PhoneList SET LastName = CAST(X'FF41' AS TEXT) WHERE ID = 2"));
    m_connection = DBEngine::OpenDatabase(path);
    m_records = Recordset::open(*m_connection, ContactTable::Query);
    m_index.FillOutline(*m_records, [this](const StoreError &error) { m_errors << error.text(); });
    QCOMPARE(describe(), (QStringList{QStringLiteral("A"), QStringLiteral("  Adams, Al"), QStringLiteral("#"),
                                      QStringLiteral("  \ufffdA, Bad")}));
    // "#" comes after Z and has just this one name, so the name is the last item of all.
    QCOMPARE(m_outline.itemTag(m_outline.itemCount() - 1), 2);
}

void TestNameIndex::lettersKeepTheQueryOrder()
{
    // The navigator steps in this order, and so the index lists each letter's names in it.
    fill({{QStringLiteral("\u00e1baco"), QStringLiteral("B")},
          {QStringLiteral("9"), QStringLiteral("Nine")},
          {QStringLiteral("\u00c1vila"), QStringLiteral("A")},
          {QStringLiteral("Azure"), QStringLiteral("Az")},
          {QStringLiteral("\u0416"), QStringLiteral("Zh")},
          {QStringLiteral("adams"), QStringLiteral("Al")},
          {QStringLiteral(""), QStringLiteral("Blank")}});
    QStringList stepped;
    // A clone has its own position, so walking it to the end leaves m_records where it was.
    for (auto scan = m_records->Clone(); !scan->Eof(); scan->MoveNext())
        stepped << NameIndex::listedName(scan->value(ContactTable::LastNameColumn), scan->value(ContactTable::FirstNameColumn));
    // NOCASE folds only the ASCII letters, so adams comes before Azure, while the accented names
    // follow in byte order, the capital (C3 81) before the small one (C3 A1).
    QCOMPARE(stepped, (QStringList{QStringLiteral(", Blank"), QStringLiteral("9, Nine"), QStringLiteral("adams, Al"),
                                   QStringLiteral("Azure, Az"), QStringLiteral("\u00c1vila, A"),
                                   QStringLiteral("\u00e1baco, B"), QStringLiteral("\u0416, Zh")}));
    // Grouping moves names between letters but never swaps two within one. Blank and 9 come first
    // in the records and the Cyrillic name last, yet under "#" the three keep that order.
    QCOMPARE(describe(),
             (QStringList{QStringLiteral("A"), QStringLiteral("  adams, Al"), QStringLiteral("  Azure, Az"),
                          QStringLiteral("  \u00c1vila, A"), QStringLiteral("  \u00e1baco, B"), QStringLiteral("#"),
                          QStringLiteral("  , Blank"), QStringLiteral("  9, Nine"), QStringLiteral("  \u0416, Zh")}));
}

void TestNameIndex::emptyTableGivesTheLettersOnly()
{
    fill({});
    // Even with no records the 26 letters are listed, and there is no "#". Nothing is nested, so
    // items and rows agree in number.
    QCOMPARE(m_outline.itemCount(), 26);
    QCOMPARE(m_outline.rowCount(), 26);
    QCOMPARE(m_outline.itemText(25), QStringLiteral("Z"));
}

void TestNameIndex::collapseFoldsEveryLetter()
{
    fill({{QStringLiteral("Adams"), QStringLiteral("Al")}, {QStringLiteral("Brown"), QStringLiteral("Bo")}});
    // setExpanded takes item numbers, which count folded names too: A is 0, Adams 1, B 2 and Brown
    // 3. With both letters open, 26 letters and 2 names make 28 rows.
    m_outline.setExpanded(0, true);
    m_outline.setExpanded(2, true);
    QCOMPARE(m_outline.rowCount(), 28);
    m_index.CollapseOutline();
    // Exactly the letters show, in order, and every letter with names is folded.
    QStringList visible;
    for (int row = 0; row < m_outline.rowCount(); ++row)
        visible << m_outline.index(row).data().toString();
    QCOMPARE(visible.join(QString()), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    for (const int letter : {0, 2}) {
        QVERIFY(!m_outline.isExpanded(letter));
        QVERIFY(!m_outline.isItemVisible(letter + 1));
        // index takes a row, not an item, so the number has to be converted: with Adams folded
        // away, item 2 is in row 1.
        QVERIFY(!m_outline.index(m_outline.rowOfItem(letter)).data(Outline::ExpandedRole).toBool());
    }
}

void TestNameIndex::refillReplacesTheItems()
{
    fill({{QStringLiteral("Adams"), QStringLiteral("Al")}});
    // Selects Adams, so that the refill has a selection to drop.
    m_outline.setListIndex(1);
    m_index.FillOutline(*m_records, [this](const StoreError &error) { m_errors << error.text(); });
    // 26 letters and one name; adding to the old items instead of replacing them would give more.
    // The selection must go too, since its number could now stand for another item.
    QCOMPARE(m_outline.itemCount(), 27);
    QCOMPARE(m_outline.ListIndex(), -1);
}

void TestNameIndex::followSelectsThePersonsOwnTwinOrTheFoldedLetter()
{
    // Adams is record 1 and the three Smiths are 2, 3 and 4, listed in that order right after S,
    // so record 3 is at letterS + 2.
    fill({{QStringLiteral("Adams"), QStringLiteral("Al")},
          {QStringLiteral("Smith"), QStringLiteral("Jo")},
          {QStringLiteral("Smith"), QStringLiteral("Jo")},
          {QStringLiteral("smith"), QStringLiteral("Jo")}});
    const int letterS = m_outline.findItem(QStringLiteral("S"));
    // S is still folded, so its letter is selected in place of the hidden name. Once it is open,
    // the same call selects the name itself.
    m_index.follow(QStringLiteral("Smith, Jo"), 3);
    QCOMPARE(m_outline.ListIndex(), letterS);
    m_outline.setExpanded(letterS, true);
    // Of twins, the one with the person's record number; the first when none carries it.
    m_index.follow(QStringLiteral("Smith, Jo"), 3);
    QCOMPARE(m_outline.ListIndex(), letterS + 2);
    QCOMPARE(m_outline.itemTag(m_outline.ListIndex()), 3);
    m_index.follow(QStringLiteral("Smith, Jo"), 2);
    QCOMPARE(m_outline.ListIndex(), letterS + 1);
    // No item carries the number 99, so the text alone decides and the first twin, record 2, is
    // selected.
    m_index.follow(QStringLiteral("Smith, Jo"), 99);
    QCOMPARE(m_outline.itemText(m_outline.ListIndex()), QStringLiteral("Smith, Jo"));
    QCOMPARE(m_outline.ListIndex(), letterS + 1);
    // Letter case counts, and a name that is not there leaves the selection alone.
    m_index.follow(QStringLiteral("smith, Jo"), 4);
    QCOMPARE(m_outline.itemText(m_outline.ListIndex()), QStringLiteral("smith, Jo"));
    m_index.follow(QStringLiteral("Nobody, Here"), 1);
    QCOMPARE(m_outline.itemText(m_outline.ListIndex()), QStringLiteral("smith, Jo"));
    // No name at all is treated like a name that is not found: the selection stays.
    m_index.follow(std::nullopt, 1);
    QCOMPARE(m_outline.itemText(m_outline.ListIndex()), QStringLiteral("smith, Jo"));
}

void TestNameIndex::followKeepsRightAfterRemovals()
{
    // The items are A 0, Adams 1 and 2, B 3, Brown 4, C 5 and Clark 6. All three letters are
    // opened, as follow would otherwise select the letter and not the name.
    fill({{QStringLiteral("Adams"), QStringLiteral("Al")},
          {QStringLiteral("Adams"), QStringLiteral("Al")},
          {QStringLiteral("Brown"), QStringLiteral("Bo")},
          {QStringLiteral("Clark"), QStringLiteral("Cy")}});
    for (int i = 0; i < 3; ++i)
        m_outline.setExpanded(m_outline.findItem(QString(QChar(u'A' + i))), true);
    m_index.follow(QStringLiteral("Clark, Cy"), 4);
    QCOMPARE(m_outline.ListIndex(), 6);
    // Removing the first twin makes the second the one found; later items move up by one.
    m_outline.removeItem(1);
    // The item of record 1 is gone, so the search falls back on the text and finds the twin of
    // record 2, now at 1. Positions remembered from the first follow would be out of date here.
    m_index.follow(QStringLiteral("Adams, Al"), 1);
    QCOMPARE(m_outline.ListIndex(), 1);
    m_index.follow(QStringLiteral("Clark, Cy"), 4);
    QCOMPARE(m_outline.ListIndex(), 5);
    m_outline.removeItem(1);
    QCOMPARE(m_outline.findItem(QStringLiteral("Adams, Al")), -1);
    QCOMPARE(m_outline.findItem(QStringLiteral("Brown, Bo")), 2);
    // 26 letters and the two names still left make 28 items, so the last letter is at 27.
    QCOMPARE(m_outline.findItem(QStringLiteral("Z")), 27);
}

void TestNameIndex::followCurrentFindsEachPersonsOwnItemByTheOrder_data()
{
    QTest::addColumn<QList<Person>>("people");
    // Whether every person's item is found by the order alone, without a search by text.
    QTest::addColumn<bool>("byOrder");
    // The window reads the records in its language's name order; SQLite's NOCASE orders them otherwise.
    QTest::addColumn<bool>("languageOrder");
    // An empty literal gives an empty name, not a null one. The rows with null names therefore
    // build their Person from a QVariant directly.
    const auto person = [](const char *last, const char *first) {
        return Person{QString::fromUtf8(last), QString::fromUtf8(first)};
    };
    QTest::newRow("plain names")
        << QList<Person>{person("Adams", "Al"), person("Baker", "Bo"), person("Avery", "Jo")} << true << false;
    QTest::newRow("plain names, German name order")
        << QList<Person>{person("Adams", "Al"), person("Baker", "Bo"), person("Avery", "Jo")} << true << true;
    // Ignoring case, all four names are equal, so only the record number is left to order them by.
    QTest::newRow("namesakes in either letter case, by record number")
        << QList<Person>{person("Smith", "Jo"), person("smith", "Jo"), person("Smith", "Jo"), person("SMITH", "jo")} << true << false;
    QTest::newRow("namesakes in either letter case, by record number, German name order")
        << QList<Person>{person("Smith", "Jo"), person("smith", "Jo"), person("Smith", "Jo"), person("SMITH", "jo")} << true << true;
    // Last names have to be compared as a whole before first names. In the listed texts "Lee, Zed"
    // and "Leeds, Al" the fourth characters are a comma and a d, so comparing those would set
    // punctuation against a letter.
    QTest::newRow("last names that are prefixes of others")
        << QList<Person>{person("Lee", "Zed"), person("Leeds", "Al"), person("Le", "Mo"), person("Lee", "")} << true << false;
    QTest::newRow("last names that are prefixes of others, German name order")
        << QList<Person>{person("Lee", "Zed"), person("Leeds", "Al"), person("Le", "Mo"), person("Lee", "")} << true << true;
    QTest::newRow("accented initial under its base letter")
        << QList<Person>{person("\xc3\x81vila", "Ana"), person("Adams", "Al"), person("azure", "Sky")} << true << false;
    QTest::newRow("accented initial under its base letter, German name order")
        << QList<Person>{person("\xc3\x81vila", "Ana"), person("Adams", "Al"), person("azure", "Sky")} << true << true;
    // In the records these two come before Zed, but in the index "#" comes after Z. The order of
    // the records therefore holds only within a letter, and a search by it has to pick the letter
    // first.
    QTest::newRow("digits and spaces under #")
        << QList<Person>{person("42nd", "Street"), person(" Space", "Lead"), person("Zed", "Zoe")} << true << false;
    QTest::newRow("digits and spaces under #, German name order")
        << QList<Person>{person("42nd", "Street"), person(" Space", "Lead"), person("Zed", "Zoe")} << true << true;
    // The first two people are both listed as "Smith, Jr, Al", so the text cannot tell them apart
    // and the record number must.
    QTest::newRow("comma in a last name, found by its text")
        << QList<Person>{person("Smith, Jr", "Al"), person("Smith", "Jr, Al"), person("Smith", "Bo")} << false << false;
    QTest::newRow("comma in a last name, found by its text, German name order")
        << QList<Person>{person("Smith, Jr", "Al"), person("Smith", "Jr, Al"), person("Smith", "Bo")} << false << true;
    QTest::newRow("null names, found by their text")
        << QList<Person>{Person{QVariant(), QStringLiteral("Mo")}, person("", "Al"), Person{QStringLiteral("Cher"), QVariant()}}
        << false << false;
    QTest::newRow("null names, found by their text, German name order")
        << QList<Person>{Person{QVariant(), QStringLiteral("Mo")}, person("", "Al"), Person{QStringLiteral("Cher"), QVariant()}}
        << false << true;
}

void TestNameIndex::followCurrentFindsEachPersonsOwnItemByTheOrder()
{
    QFETCH(QList<Person>, people);
    QFETCH(bool, byOrder);
    QFETCH(bool, languageOrder);
    fill(people);
    // Reopens the same file in German order and refills the index from those records. A search by
    // order works only if the index was filled in the same order as the records being stepped
    // through.
    if (languageOrder) {
        m_records = Recordset::open(*m_connection, ContactTable::Query,
                                    {ContactTable::LastNameColumn, ContactTable::FirstNameColumn}, 0,
                                    std::make_shared<NameOrder>(QLocale(QLocale::German, QLocale::Germany)));
        m_index.FillOutline(*m_records, [this](const StoreError &error) { m_errors << error.text(); });
    }
    // With a letter folded, followCurrent would select the letter, so all are opened before the
    // names are checked.
    for (int letter = 0; letter < m_outline.itemCount(); ++letter)
        if (m_outline.Indent(letter) == 1)
            m_outline.setExpanded(letter, true);
    bool allByOrder = true;
    for (m_records->MoveFirst(); !m_records->Eof(); m_records->MoveNext()) {
        const qint64 id = m_records->currentId();
        // itemOf is called directly because followCurrent hides a miss by going on to search by
        // text. A negative result means that the order did not lead to the item.
        const int byTheOrder = NameIndex::itemOf(m_outline, *m_records, NameIndex::currentNames(*m_records));
        // Found by the order, it is the person's own item; otherwise the search by text takes over.
        if (byTheOrder >= 0)
            QCOMPARE(m_outline.itemTag(byTheOrder), id);
        allByOrder = allByOrder && byTheOrder >= 0;
        // Clears the selection, so that a followCurrent that does nothing cannot pass on what the
        // previous round selected.
        m_outline.setListIndex(-1);
        m_index.followCurrent(*m_records);
        QVERIFY(m_outline.ListIndex() >= 0);
        QCOMPARE(m_outline.itemTag(m_outline.ListIndex()), id);
        QCOMPARE(m_outline.itemText(m_outline.ListIndex()), NameIndex::listedNameOf(*m_records));
    }
    // Rows with byOrder false do not require a miss; they only allow one, as long as followCurrent
    // still finds the right item.
    if (byOrder)
        QVERIFY(allByOrder);
    // Folded, the person's letter is selected, as follow does.
    m_index.CollapseOutline();
    // The loop has run past the last record, so the records need to be put back on a row before
    // they can be followed.
    m_records->MoveLast();
    m_index.followCurrent(*m_records);
    QCOMPARE(m_outline.Indent(m_outline.ListIndex()), 1);
    // findItem may return a namesake of this person, but namesakes share their letter, so the
    // parent is the same.
    QCOMPARE(m_outline.ListIndex(), m_outline.parentOf(m_outline.findItem(NameIndex::listedNameOf(*m_records))));
}

void TestNameIndex::namesOfCutsAtTheFirstComma_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<QString>("firstName");
    QTest::newRow("plain") << QStringLiteral("Adams, Al") << QStringLiteral("Adams") << QStringLiteral("Al");
    QTest::newRow("apostrophe") << QStringLiteral("O'Brien, D'Arcy") << QStringLiteral("O'Brien") << QStringLiteral("D'Arcy");
    QTest::newRow("commas in first name") << QStringLiteral("Eve, Ann, Marie") << QStringLiteral("Eve")
                                          << QStringLiteral("Ann, Marie");
    // Quotes have no special meaning: the cut is at the first comma, and the quotes stay in the
    // first name.
    QTest::newRow("quoted first name holding a comma")
        << QStringLiteral("Smith, \"Ann, Jr\"") << QStringLiteral("Smith") << QStringLiteral("\"Ann, Jr\"");
    // A null QString equals an empty one, so this row accepts either for the missing first name.
    QTest::newRow("no first name") << QStringLiteral("Madonna, ") << QStringLiteral("Madonna") << QString();
}

void TestNameIndex::namesOfCutsAtTheFirstComma()
{
    QFETCH(QString, item);
    QFETCH(QString, lastName);
    QFETCH(QString, firstName);
    // The outline still holds what an earlier test or row left, and the item numbers used below
    // need it empty.
    m_outline.Clear();
    m_outline.AddItem(QStringLiteral("A"));
    m_outline.AddItem(item);
    m_outline.setIndent(1, 2);
    QCOMPARE(m_index.namesOf(1), std::optional(std::pair(lastName, firstName)));
    // A letter at level 1 has no names to give, and -1 is what ListIndex returns when nothing is
    // selected.
    QCOMPARE(m_index.namesOf(0), std::nullopt);
    QCOMPARE(m_index.namesOf(-1), std::nullopt);
}

void TestNameIndex::captionFollowsTheCurrentRow()
{
    fill({{QStringLiteral("Adams"), QStringLiteral("Al")}, {QStringLiteral("Brown"), QVariant()}});
    // fill leaves the records on their first row, although FillOutline has read all of them.
    QCOMPARE(NameIndex::captionFor(*m_records), QStringLiteral("Adams, Al"));
    m_records->MoveNext();
    // With a null first name the caption is empty, whereas the index still lists such a person as
    // "Brown, ".
    QCOMPARE(NameIndex::captionFor(*m_records), QString());
    m_records->MoveNext();
    QCOMPARE(NameIndex::captionFor(*m_records), NameIndex::endOfTableCaption());
    // The parts add up as 2 + 6 + 3 + 38 + 2 + 6 + 4 = 61, counting the two blanks inside the
    // sentence.
    QCOMPARE(NameIndex::endOfTableCaption().size(), 61);
    QCOMPARE(NameIndex::endOfTableCaption(),
             QString(2, QLatin1Char(' ')) + QString(6, QLatin1Char('*')) + QString(3, QLatin1Char(' '))
                 + QStringLiteral("End of table.  Press Add to add names.") + QString(2, QLatin1Char(' '))
                 + QString(6, QLatin1Char('*')) + QString(4, QLatin1Char(' ')));
}

void TestNameIndex::itemsBuiltWhileReadingMakeTheSameIndex_data()
{
    QTest::addColumn<QList<Person>>("people");
    QTest::addColumn<QString>("language");
    // Enough names to fill several blocks of those read with the record numbers, in runs of namesakes, with
    // the accented and other-script ones the language order moves, and some filed under "#".
    const QStringList lastNames{QStringLiteral("Adams"),  QStringLiteral("\u00c1vila"), QStringLiteral("Lee"),
                                QStringLiteral("\u0141ukasiewicz"), QStringLiteral("Lutz"), QStringLiteral("M\u00fcller"),
                                QStringLiteral("Muller"), QStringLiteral("42nd"), QStringLiteral("\u0416\u0443\u043a"),
                                QStringLiteral("Zimmerman")};
    QList<Person> many;
    for (int i = 0; i < 90'000; ++i)
        many << Person{lastNames.at((i / 7) % lastNames.size()), QStringLiteral("First%1").arg(i % 9000)};
    // The empty language stands for no order object at all, which leaves the records in the order
    // of the query.
    for (const char *language : {"", "en_US", "de_DE", "pl_PL"})
        QTest::addRow("several blocks, %s", *language ? language : "file order")
            << many << QString::fromLatin1(language);
    // The long last name has 1 << 21 = 2,097,152 letters of one byte each. It stands between
    // ordinary people in the file, so names read before and after it are checked too.
    const QList<Person> huge{{QStringLiteral("Zed"), QStringLiteral("Zo")},
                             {QString(1 << 21, QLatin1Char('b')), QStringLiteral("Big")},
                             {QStringLiteral("\u00c9mile"), QStringLiteral("E")},
                             {QStringLiteral("Adams"), QStringLiteral("Al")}};
    QTest::newRow("a name longer than a block") << huge << QStringLiteral("en_US");
}

void TestNameIndex::itemsBuiltWhileReadingMakeTheSameIndex()
{
    QFETCH(QList<Person>, people);
    QFETCH(QString, language);
    m_connection = DBEngine::OpenDatabase(Fixture::createPhoneFile(m_folder->path(), people));
    // One order object serves both runs, so they can differ only in when the items are made.
    const auto order = language.isEmpty() ? nullptr : std::make_shared<NameOrder>(QLocale(language));
    const QStringList afterReading = fillFromPrefetched(order, false);
    // Guards against two lists that are equal but wrong, such as both too short: there must be 26
    // letters and every person. It is a lower bound because "#" adds one item when someone is
    // filed there.
    QVERIFY(afterReading.size() >= 26 + qsizetype(people.size()));
    const QStringList whileReading = fillFromPrefetched(order, true);
    // Compared item by item, so that a difference names the first item it shows in.
    QCOMPARE(whileReading.size(), afterReading.size());
    // The equal sizes checked just above make at(i) valid for both lists.
    for (qsizetype i = 0; i < afterReading.size(); ++i)
        QCOMPARE(whileReading.at(i), afterReading.at(i));
    QCOMPARE(m_errors, QStringList());
}

// Runs under a QCoreApplication, so the outline and the index have to work without a GUI.
QTEST_GUILESS_MAIN(TestNameIndex)
#include "tst_nameindex.moc"
