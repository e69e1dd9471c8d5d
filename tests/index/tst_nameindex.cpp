/*
 * Fills an Outline from small address books on the disk and checks the index that NameIndex
 * builds: 26 letters at the first level with the names indented under them. Most tests go through
 * fill(), which writes the people to a file, opens it as a Recordset, fills the outline and folds
 * it. They then expand, select or remove items and compare positions, which count folded items
 * too. The outline and the index live as long as the test object, so a test must refill or clear
 * them before it relies on their contents.
 */
#include "common/fixture.h"

#include "data/contacttable.h"
#include "data/dbengine.h"
#include "data/recordset.h"
#include "data/storeerror.h"
#include "index/nameindex.h"
#include "index/outline.h"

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
    void emptyTableGivesTheLettersOnly();
    void collapseFoldsEveryLetter();
    void refillReplacesTheItems();
    // With the letter folded the name cannot be seen, so the letter is selected in its place.
    void followSelectsTheFirstOfTwinsOrTheFoldedLetter();
    void followKeepsRightAfterRemovals();
    void namesOfCutsAtTheFirstComma_data();
    void namesOfCutsAtTheFirstComma();
    void captionFollowsTheCurrentRow();

private:
    // The index as text: letters alone, names indented under them; only letters with names are shown.
    QStringList describe() const;
    void fill(const QList<Person> &people);

    // The order of these three matters at the end: the recordset is destroyed first, then its
    // connection, then the folder with the file.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<SqliteConnection> m_connection;
    std::unique_ptr<Recordset> m_records;
    Outline m_outline;
    // Built on m_outline, which therefore has to be declared above it.
    NameIndex m_index{m_outline};
    QStringList m_errors;
};

void TestNameIndex::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    // The recordset was opened on the connection, so it is dropped first. The outline keeps its
    // items until the next fill() or Clear().
    m_records.reset();
    m_connection.reset();
    m_errors.clear();
}

// Meant to be called once after init(): a second call would replace the connection while the
// earlier recordset is still open on it.
void TestNameIndex::fill(const QList<Person> &people)
{
    const QString path = Fixture::createPhoneFile(m_folder->path(), people);
    m_connection = DBEngine::OpenDatabase(path);
    m_records = Recordset::open(*m_connection, ContactTable::Query);
    // Errors are gathered as text and not raised, so a test can check that odd rows cause none.
    m_index.FillOutline(*m_records, [this](const StoreError &error) { m_errors << error.text(); });
    // Every test that uses fill() therefore starts with all letters folded and must expand those
    // whose names it wants to see.
    m_index.CollapseOutline();
}

QStringList TestNameIndex::describe() const
{
    QStringList lines;
    for (int i = 0; i < m_outline.itemCount(); ++i) {
        // Reads all items whether folded or not, so the result does not depend on what is
        // expanded.
        if (m_outline.Indent(i) == 2)
            lines << QStringLiteral("  ") + m_outline.itemText(i);
        else if (i + 1 < m_outline.itemCount() && m_outline.Indent(i + 1) == 2)
            lines << m_outline.itemText(i);
    }
    return lines;
}

void TestNameIndex::oddRowsHideNobody_data()
{
    QTest::addColumn<QVariant>("lastName");
    QTest::addColumn<QVariant>("firstName");
    QTest::addColumn<QStringList>("expected");
    // What is left when the odd row gets no entry; the three ordinary people must still be there,
    // in order.
    const QStringList plain{QStringLiteral("A"), QStringLiteral("  Adams, Al"), QStringLiteral("M"),
                            QStringLiteral("  Moore, Mo"), QStringLiteral("Z"), QStringLiteral("  Zed, Zo")};
    QTest::newRow("digit initial") << QVariant(QStringLiteral("9Lives")) << QVariant(QStringLiteral("Cat")) << plain;
    QTest::newRow("backtick initial") << QVariant(QStringLiteral("`Quote")) << QVariant(QStringLiteral("Q")) << plain;
    QTest::newRow("punctuation initial") << QVariant(QStringLiteral("-Dash")) << QVariant(QStringLiteral("D")) << plain;
    QTest::newRow("accented initial") << QVariant(QStringLiteral("\u00c9mile")) << QVariant(QStringLiteral("E")) << plain;
    QTest::newRow("emoji initial") << QVariant(QStringLiteral("\U0001F600Smile")) << QVariant(QStringLiteral("S")) << plain;
    QTest::newRow("empty last name") << QVariant(QStringLiteral("")) << QVariant(QStringLiteral("Nobody")) << plain;
    QTest::newRow("null last name") << QVariant() << QVariant(QStringLiteral("Nobody")) << plain;
    // Moore has a usable letter, but without a first name the row gets no entry, while Mo Moore
    // keeps his.
    QTest::newRow("null first name") << QVariant(QStringLiteral("Moore")) << QVariant() << plain;
    QTest::newRow("null first name, own letter")
        << QVariant(QStringLiteral("Kent")) << QVariant() << plain;
    // Sorting ignores case: "moore, Ann" goes under M and before "Moore, Mo" because Ann comes
    // before Mo. The name keeps its own spelling.
    QTest::newRow("lower-case initial")
        << QVariant(QStringLiteral("moore")) << QVariant(QStringLiteral("Ann"))
        << QStringList{QStringLiteral("A"), QStringLiteral("  Adams, Al"), QStringLiteral("M"), QStringLiteral("  moore, Ann"),
                       QStringLiteral("  Moore, Mo"), QStringLiteral("Z"), QStringLiteral("  Zed, Zo")};
    // Two equal rows give two entries; they are not merged.
    QTest::newRow("duplicate")
        << QVariant(QStringLiteral("Moore")) << QVariant(QStringLiteral("Mo"))
        << QStringList{QStringLiteral("A"), QStringLiteral("  Adams, Al"), QStringLiteral("M"), QStringLiteral("  Moore, Mo"),
                       QStringLiteral("  Moore, Mo"), QStringLiteral("Z"), QStringLiteral("  Zed, Zo")};
    QTest::newRow("non-ASCII first name")
        << QVariant(QStringLiteral("Moore")) << QVariant(QStringLiteral("Zo\u00eb \u05d0\U0001F600"))
        << QStringList{QStringLiteral("A"), QStringLiteral("  Adams, Al"), QStringLiteral("M"), QStringLiteral("  Moore, Mo"),
                       QStringLiteral("  Moore, Zo\u00eb \u05d0\U0001F600"), QStringLiteral("Z"), QStringLiteral("  Zed, Zo")};
    // Only the initial O decides the letter, and the comma inside the first name is kept as it is.
    QTest::newRow("apostrophe and comma")
        << QVariant(QStringLiteral("O'Hara")) << QVariant(QStringLiteral("Kim, Jr."))
        << QStringList{QStringLiteral("A"), QStringLiteral("  Adams, Al"), QStringLiteral("M"), QStringLiteral("  Moore, Mo"),
                       QStringLiteral("O"), QStringLiteral("  O'Hara, Kim, Jr."), QStringLiteral("Z"), QStringLiteral("  Zed, Zo")};
}

void TestNameIndex::oddRowsHideNobody()
{
    QFETCH(QVariant, lastName);
    QFETCH(QVariant, firstName);
    QFETCH(QStringList, expected);
    // The people are written out of order, with the odd one second, so the sorting is tested and
    // an odd row that stopped the filling would lose those after it.
    fill({{QStringLiteral("Zed"), QStringLiteral("Zo")},
          {lastName, firstName},
          {QStringLiteral("Moore"), QStringLiteral("Mo")},
          {QStringLiteral("Adams"), QStringLiteral("Al")}});
    QCOMPARE(describe(), expected);
    QCOMPARE(m_errors, QStringList());
    // All 26 letters are there, in order, at the first level.
    QStringList letters;
    // describe() leaves out letters without names, so the full alphabet is checked here on its
    // own.
    for (int i = 0; i < m_outline.itemCount(); ++i)
        if (m_outline.Indent(i) == 1)
            letters << m_outline.itemText(i);
    QCOMPARE(letters.join(QString()), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
}

void TestNameIndex::emptyTableGivesTheLettersOnly()
{
    fill({});
    QCOMPARE(m_outline.itemCount(), 26);
    // itemCount() counts every item and rowCount() only those on show; with no names the two are
    // equal.
    QCOMPARE(m_outline.rowCount(), 26);
    QCOMPARE(m_outline.itemText(25), QStringLiteral("Z"));
}

void TestNameIndex::collapseFoldsEveryLetter()
{
    fill({{QStringLiteral("Adams"), QStringLiteral("Al")}, {QStringLiteral("Brown"), QStringLiteral("Bo")}});
    // The items are A at 0, Adams at 1, B at 2 and Brown at 3, so opening 0 and 2 adds two rows to
    // the 26 letters.
    m_outline.setExpanded(0, true);
    m_outline.setExpanded(2, true);
    QCOMPARE(m_outline.rowCount(), 28);
    m_index.CollapseOutline();
    QCOMPARE(m_outline.rowCount(), 26);
    QVERIFY(!m_outline.isItemVisible(1));
}

void TestNameIndex::refillReplacesTheItems()
{
    fill({{QStringLiteral("Adams"), QStringLiteral("Al")}});
    // Selects Adams, so that the refill has a selection to clear.
    m_outline.setListIndex(1);
    m_index.FillOutline(*m_records, [this](const StoreError &error) { m_errors << error.text(); });
    // 26 letters and one name: the old items are gone, and the same recordset gives its row a
    // second time.
    QCOMPARE(m_outline.itemCount(), 27);
    QCOMPARE(m_outline.ListIndex(), -1);
}

void TestNameIndex::followSelectsTheFirstOfTwinsOrTheFoldedLetter()
{
    fill({{QStringLiteral("Adams"), QStringLiteral("Al")},
          {QStringLiteral("Smith"), QStringLiteral("Jo")},
          {QStringLiteral("Smith"), QStringLiteral("Jo")},
          {QStringLiteral("smith"), QStringLiteral("Jo")}});
    // Adams pushes the later letters down by one, so S is at 19 and not 18, and the first Smith is
    // at 20.
    const int letterS = m_outline.findItem(QStringLiteral("S"));
    m_index.follow(QStringLiteral("Smith, Jo"));
    QCOMPARE(m_outline.ListIndex(), letterS);
    // The same call now finds the name on show and selects it instead of the letter.
    m_outline.setExpanded(letterS, true);
    m_index.follow(QStringLiteral("Smith, Jo"));
    QCOMPARE(m_outline.itemText(m_outline.ListIndex()), QStringLiteral("Smith, Jo"));
    QCOMPARE(m_outline.ListIndex(), letterS + 1);
    // Letter case counts, and a name that is not there leaves the selection alone.
    m_index.follow(QStringLiteral("smith, Jo"));
    QCOMPARE(m_outline.itemText(m_outline.ListIndex()), QStringLiteral("smith, Jo"));
    m_index.follow(QStringLiteral("Nobody, Here"));
    QCOMPARE(m_outline.itemText(m_outline.ListIndex()), QStringLiteral("smith, Jo"));
    // No name at all is treated like an unknown one: the selection stays.
    m_index.follow(std::nullopt);
    QCOMPARE(m_outline.itemText(m_outline.ListIndex()), QStringLiteral("smith, Jo"));
}

void TestNameIndex::followKeepsRightAfterRemovals()
{
    fill({{QStringLiteral("Adams"), QStringLiteral("Al")},
          {QStringLiteral("Adams"), QStringLiteral("Al")},
          {QStringLiteral("Brown"), QStringLiteral("Bo")},
          {QStringLiteral("Clark"), QStringLiteral("Cy")}});
    // All three letters are opened, or follow() would stop at the letters. Each is looked up by
    // its text because the names above it shift its position.
    for (int i = 0; i < 3; ++i)
        m_outline.setExpanded(m_outline.findItem(QString(QChar(u'A' + i))), true);
    m_index.follow(QStringLiteral("Clark, Cy"));
    // A 0, Adams 1 and 2, B 3, Brown 4, C 5, Clark 6.
    QCOMPARE(m_outline.ListIndex(), 6);
    // Removing the first twin makes the second the one found; later items move up by one.
    m_outline.removeItem(1);
    m_index.follow(QStringLiteral("Adams, Al"));
    QCOMPARE(m_outline.ListIndex(), 1);
    m_index.follow(QStringLiteral("Clark, Cy"));
    QCOMPARE(m_outline.ListIndex(), 5);
    // With both twins gone the list runs A 0, B 1, Brown 2, C 3, Clark 4, and Z is at 25 + 2 = 27.
    m_outline.removeItem(1);
    QCOMPARE(m_outline.findItem(QStringLiteral("Adams, Al")), -1);
    QCOMPARE(m_outline.findItem(QStringLiteral("Brown, Bo")), 2);
    QCOMPARE(m_outline.findItem(QStringLiteral("Z")), 27);
}

void TestNameIndex::namesOfCutsAtTheFirstComma_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<QString>("firstName");
    QTest::newRow("plain") << QStringLiteral("Adams, Al") << QStringLiteral("Adams") << QStringLiteral("Al");
    QTest::newRow("apostrophe") << QStringLiteral("O'Brien, D'Arcy") << QStringLiteral("O'Brien") << QStringLiteral("D'Arcy");
    // The first comma ends the last name; those after it belong to the first name, so "Eve, Ann,
    // Marie" gives "Eve" and "Ann, Marie".
    QTest::newRow("commas in first name") << QStringLiteral("Eve, Ann, Marie") << QStringLiteral("Eve")
                                          << QStringLiteral("Ann, Marie");
}

void TestNameIndex::namesOfCutsAtTheFirstComma()
{
    QFETCH(QString, item);
    QFETCH(QString, lastName);
    QFETCH(QString, firstName);
    // The outline still holds what the previous test left, so it is cleared and set up by hand,
    // with no file behind it.
    m_outline.Clear();
    m_outline.AddItem(QStringLiteral("A"));
    m_outline.AddItem(item);
    m_outline.setIndent(1, 2);
    QCOMPARE(m_index.namesOf(1), std::optional(std::pair(lastName, firstName)));
    // A letter is not a person, and -1 is the position when nothing is selected; both give
    // nothing.
    QCOMPARE(m_index.namesOf(0), std::nullopt);
    QCOMPARE(m_index.namesOf(-1), std::nullopt);
}

void TestNameIndex::captionFollowsTheCurrentRow()
{
    fill({{QStringLiteral("Adams"), QStringLiteral("Al")}, {QStringLiteral("Brown"), QVariant()}});
    // Filling the outline leaves the recordset on its first row, so Adams is current without a
    // move.
    QCOMPARE(NameIndex::captionFor(*m_records), QStringLiteral("Adams, Al"));
    m_records->MoveNext();
    // Brown has no first name, which gives an empty caption and not half a name.
    QCOMPARE(NameIndex::captionFor(*m_records), QString());
    m_records->MoveNext();
    QCOMPARE(NameIndex::captionFor(*m_records), NameIndex::EndOfTableCaption);
    // 2 + 6 + 3 before the text, 38 for the text with its two inner spaces, and 2 + 6 + 4 after it
    // make 61.
    QCOMPARE(NameIndex::EndOfTableCaption.size(), 61);
    QCOMPARE(NameIndex::EndOfTableCaption,
             QString(2, QLatin1Char(' ')) + QString(6, QLatin1Char('*')) + QString(3, QLatin1Char(' '))
                 + QStringLiteral("End of table.  Press Add to add names.") + QString(2, QLatin1Char(' '))
                 + QString(6, QLatin1Char('*')) + QString(4, QLatin1Char(' ')));
}

// Runs without a GUI application, so neither the outline nor the index may come to need a widget.
QTEST_GUILESS_MAIN(TestNameIndex)
#include "tst_nameindex.moc"
