/*
 * Checks that a Recordset given a NameOrder for a locale walks its people in that language's
 * order, and that the index outline keeps the same order under each letter. Tests on a database
 * call open, which writes a temporary phone file and hands over to reopen for the recordset;
 * navigatorOrder then walks it into a list that is compared with the expected one. Two tests use
 * no database and give rows to NameArrangement::arrange directly. The last one looks at the file
 * itself, which other programs must still be able to use.
 */
#include "common/fixture.h"

#include "core/data/contacttable.h"
#include "core/data/dbengine.h"
#include "core/data/namearrangement.h"
#include "core/data/nameorder.h"
#include "core/data/recordset.h"
#include "core/data/sqliteconnection.h"
#include "core/data/storeerror.h"
#include "core/index/nameindex.h"
#include "core/index/outline.h"

#include <QTemporaryDir>
#include <QtTest>

#include <numeric>

using namespace Qt::StringLiterals;

using Fixture::Person;

class TestNameOrder : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void peopleStandInTheLanguagesOrder_data();
    void peopleStandInTheLanguagesOrder();
    void aSavedPersonIsPlacedInTheLanguagesOrder_data();
    void aSavedPersonIsPlacedInTheLanguagesOrder();
    void aRereadAfterAnotherProgramWroteKeepsTheOrder();
    void rowsInOrderAlreadyAreLeftAsTheyAre();
    void rowsArrangedAsEveryComparisonSays_data();
    void rowsArrangedAsEveryComparisonSays();
    void theFileKeepsItsOwnIndex();

private:
    // People as "Last|First" ("-" alone for a null first name), record numbers from 1 in list order.
    void open(const QString &locale, const QStringList &people);
    void reopen(const QString &locale);
    // Moves the recordset to find its answer: the current row is lost and the walk ends at Eof, so
    // a caller that needs a row must move again.
    QStringList navigatorOrder() const;
    // Fills the index and checks that within every letter its names keep the navigator's order.
    void checkIndexFollows(const QStringList &order);

    // Destroyed from the last to the first: the recordset before the connection it reads through,
    // and both before the folder, which deletes the phone file. init lets go of them in the same
    // order.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    std::unique_ptr<SqliteConnection> m_connection;
    std::unique_ptr<Recordset> m_records;
};

void TestNameOrder::init()
{
    m_records.reset();
    m_connection.reset();
    m_folder = std::make_unique<QTemporaryDir>();
}

void TestNameOrder::open(const QString &locale, const QStringList &people)
{
    QList<Person> persons;
    for (const QString &person : people) {
        // Every entry needs its bar, as names.at(1) is read without a check. "Élan|-" gives the
        // last name Élan and a null first name, while "Élan|" would give an empty one, which is
        // not null.
        const QStringList names = person.split(QLatin1Char('|'));
        persons << Person{names.at(0), names.at(1) == QStringLiteral("-") ? QVariant() : QVariant(names.at(1))};
    }
    m_path = Fixture::createPhoneFile(m_folder->path(), persons);
    m_connection = DBEngine::OpenDatabase(m_path);
    reopen(locale);
}

void TestNameOrder::reopen(const QString &locale)
{
    m_records = Recordset::open(*m_connection, ContactTable::Query,
                                {ContactTable::LastNameColumn, ContactTable::FirstNameColumn}, 0,
                                std::make_shared<NameOrder>(QLocale(locale)));
}

QStringList TestNameOrder::navigatorOrder() const
{
    QStringList order;
    for (m_records->MoveFirst(); !m_records->Eof(); m_records->MoveNext())
        order << NameIndex::listedName(m_records->value(ContactTable::LastNameColumn),
                                       m_records->value(ContactTable::FirstNameColumn));
    return order;
}

void TestNameOrder::checkIndexFollows(const QStringList &order)
{
    Outline outline;
    NameIndex index(outline);
    QStringList errors;
    index.FillOutline(*m_records, [&](const StoreError &error) { errors << error.text(); });
    QCOMPARE(errors, QStringList());
    QStringList listed;
    int lastPlace = -1;
    for (int item = 0; item < outline.itemCount(); ++item) {
        // Items at indent 2 are the names; anything else starts a new group, and the search goes
        // back to the top. In the Danish row "Aabye, Al" is at place 2 and "Zahle, Bo" at 1, so an
        // outline with Aabye under A, ahead of Z, passes only because of this restart.
        if (outline.Indent(item) != 2) {
            lastPlace = -1;
            continue;
        }
        const QString text = outline.itemText(item);
        // Looks only behind the previous match, so equal names use up one place each and a name
        // out of order gives -1, which is never greater than lastPlace. For Muller 0, Müller 1,
        // Murray 2, an outline with Murray before Müller finds 2, then searches from 3 and fails.
        const int place = int(order.indexOf(text, lastPlace + 1));
        QVERIFY2(place > lastPlace, qPrintable(text + QStringLiteral(" is out of the navigator's order")));
        lastPlace = place;
        listed << text;
    }
    // The loop proves only the order of what is listed; the count shows when the outline has left
    // a name out.
    QCOMPARE(listed.size(), order.size());
}

// Each list of people is in an order other than the expected one, so rows left as they were
// inserted cannot pass.
void TestNameOrder::peopleStandInTheLanguagesOrder_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("people");
    QTest::addColumn<QStringList>("expected");
    const QStringList muller{QStringLiteral("Murray|Ann"), QStringLiteral("Müller|Jan"), QStringLiteral("Muller|Tom")};
    const QStringList mullerOrder{QStringLiteral("Muller, Tom"), QStringLiteral("Müller, Jan"), QStringLiteral("Murray, Ann")};
    // In UTF-8 the ü begins with a byte above all ASCII letters, so comparing bytes would put
    // Müller after Murray. Here it only breaks the tie with Muller, and does so before first names
    // count: Tom stands ahead of Jan.
    QTest::newRow("umlaut between Muller and Murray, German") << QStringLiteral("de_DE") << muller << mullerOrder;
    QTest::newRow("umlaut between Muller and Murray, English") << QStringLiteral("en_US") << muller << mullerOrder;
    const QStringList ls{QStringLiteral("Zimmerman|Al"), QStringLiteral("Łukasiewicz|Jan"), QStringLiteral("Mazur|Ola"),
                         QStringLiteral("Lutz|Bo"), QStringLiteral("Lee|Cy")};
    // English takes Ł as a form of L, so Łuk is compared with Lut as Luk and comes first. Polish
    // has it as a letter of its own after L, which moves the same person behind Lutz.
    QTest::newRow("barred L between Lee and Lutz, English")
        << QStringLiteral("en_GB") << ls
        << QStringList{QStringLiteral("Lee, Cy"), QStringLiteral("Łukasiewicz, Jan"), QStringLiteral("Lutz, Bo"),
                       QStringLiteral("Mazur, Ola"), QStringLiteral("Zimmerman, Al")};
    QTest::newRow("barred L after every L, Polish")
        << QStringLiteral("pl_PL") << ls
        << QStringList{QStringLiteral("Lee, Cy"), QStringLiteral("Lutz, Bo"), QStringLiteral("Łukasiewicz, Jan"),
                       QStringLiteral("Mazur, Ola"), QStringLiteral("Zimmerman, Al")};
    QTest::newRow("accented first name among namesakes")
        << QStringLiteral("en_US")
        << QStringList{QStringLiteral("Smith|Renz"), QStringLiteral("Smith|Renée"), QStringLiteral("Smith|Renee"),
                       QStringLiteral("Smith|Rena")}
        << QStringList{QStringLiteral("Smith, Rena"), QStringLiteral("Smith, Renee"), QStringLiteral("Smith, Renée"),
                       QStringLiteral("Smith, Renz")};
    QTest::newRow("letter case ignored, ties by record number")
        << QStringLiteral("de_DE")
        << QStringList{QStringLiteral("smith|Ann"), QStringLiteral("SMITH|ann"), QStringLiteral("Smith|Ann"),
                       QStringLiteral("Schmidt|Udo")}
        << QStringList{QStringLiteral("Schmidt, Udo"), QStringLiteral("smith, Ann"), QStringLiteral("SMITH, ann"),
                       QStringLiteral("Smith, Ann")};
    QTest::newRow("capital umlaut ties with the small one")
        << QStringLiteral("de_DE")
        << QStringList{QStringLiteral("Müller|Jan"), QStringLiteral("Muller|Jan"), QStringLiteral("MÜLLER|Jan")}
        << QStringList{QStringLiteral("Muller, Jan"), QStringLiteral("Müller, Jan"), QStringLiteral("MÜLLER, Jan")};
    // Byte order would give the apostrophe (0x27) before the hyphen (0x2D); the collation has them
    // the other way round, and both before a letter.
    QTest::newRow("hyphen and apostrophe as the language orders them")
        << QStringLiteral("en_US")
        << QStringList{QStringLiteral("O'Neil|Al"), QStringLiteral("O-Neil|Bo"), QStringLiteral("ONeil|Cy")}
        << QStringList{QStringLiteral("O-Neil, Bo"), QStringLiteral("O'Neil, Al"), QStringLiteral("ONeil, Cy")};
    QTest::newRow("null first name before the others")
        << QStringLiteral("en_US") << QStringList{QStringLiteral("Élan|Bo"), QStringLiteral("Élan|-"), QStringLiteral("Elan|Al")}
        << QStringList{QStringLiteral("Elan, Al"), QStringLiteral("Élan, "), QStringLiteral("Élan, Bo")};
    // Danish reads Aa as Å, the last letter of its alphabet, so Aabye goes behind Zahle.
    QTest::newRow("two letters read as one, Danish")
        << QStringLiteral("da_DK") << QStringList{QStringLiteral("Aabye|Al"), QStringLiteral("Zahle|Bo"), QStringLiteral("Abel|Cy")}
        << QStringList{QStringLiteral("Abel, Cy"), QStringLiteral("Zahle, Bo"), QStringLiteral("Aabye, Al")};
}

void TestNameOrder::peopleStandInTheLanguagesOrder()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, people);
    QFETCH(QStringList, expected);
    open(locale, people);
    QCOMPARE(navigatorOrder(), expected);
    checkIndexFollows(expected);
}

void TestNameOrder::aSavedPersonIsPlacedInTheLanguagesOrder_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("renamed to an umlaut, German")
        << QStringLiteral("de_DE") << QStringLiteral("Müller")
        << QStringList{QStringLiteral("Lee, Cy"), QStringLiteral("Lutz, Bo"), QStringLiteral("Muller, Tom"),
                       QStringLiteral("Müller, Zed"), QStringLiteral("Murray, Ann")};
    QTest::newRow("renamed to a barred L, English")
        << QStringLiteral("en_US") << QStringLiteral("Łukasiewicz")
        << QStringList{QStringLiteral("Lee, Cy"), QStringLiteral("Łukasiewicz, Zed"), QStringLiteral("Lutz, Bo"),
                       QStringLiteral("Muller, Tom"), QStringLiteral("Murray, Ann")};
    QTest::newRow("renamed to a barred L, Polish")
        << QStringLiteral("pl_PL") << QStringLiteral("Łukasiewicz")
        << QStringList{QStringLiteral("Lee, Cy"), QStringLiteral("Lutz, Bo"), QStringLiteral("Łukasiewicz, Zed"),
                       QStringLiteral("Muller, Tom"), QStringLiteral("Murray, Ann")};
}

void TestNameOrder::aSavedPersonIsPlacedInTheLanguagesOrder()
{
    QFETCH(QString, locale);
    QFETCH(QString, lastName);
    QFETCH(QStringList, expected);
    open(locale, {QStringLiteral("Zimmerman|Zed"), QStringLiteral("Murray|Ann"), QStringLiteral("Muller|Tom"),
                  QStringLiteral("Lutz|Bo"), QStringLiteral("Lee|Cy")});
    // Zimmerman is last in all three locales, so this lands on the person to rename; the
    // comparison below guards that.
    m_records->MoveLast();
    QCOMPARE(m_records->value(ContactTable::LastNameColumn).toString(), QStringLiteral("Zimmerman"));
    QVERIFY(m_records->canReorderRows());
    m_records->Edit();
    m_records->setValue(ContactTable::LastNameColumn, lastName);
    m_records->commit();
    // Places the saved row. It stays current wherever it lands, so the next check reads the
    // renamed person and not a neighbour.
    m_records->reorderCurrentRow();
    QCOMPARE(m_records->value(ContactTable::LastNameColumn).toString(), lastName);
    QCOMPARE(navigatorOrder(), expected);
    // The place found is where a fresh read puts everyone.
    reopen(locale);
    QCOMPARE(navigatorOrder(), expected);
}

void TestNameOrder::aRereadAfterAnotherProgramWroteKeepsTheOrder()
{
    open(QStringLiteral("pl_PL"), {QStringLiteral("Lutz|Bo"), QStringLiteral("Mazur|Ola"), QStringLiteral("Lee|Cy")});
    // Łukasiewicz goes in ahead of Łaski, as records 4 and 5, so the expected order cannot come
    // from the record numbers. The write goes by the path and not through m_connection, which is
    // why changedElsewhere turns true.
    Fixture::execute(m_path, QStringLiteral("INSERT INTO PhoneList (LastName, FirstName) VALUES ('Łukasiewicz', 'Jan'), "
                                            "('Łaski', 'Jan')"));
    QVERIFY(m_records->changedElsewhere());
    m_records->Reread();
    QCOMPARE(navigatorOrder(), (QStringList{QStringLiteral("Lee, Cy"), QStringLiteral("Lutz, Bo"), QStringLiteral("Łaski, Jan"),
                                            QStringLiteral("Łukasiewicz, Jan"), QStringLiteral("Mazur, Ola")}));
    checkIndexFollows(navigatorOrder());
}

void TestNameOrder::rowsInOrderAlreadyAreLeftAsTheyAre()
{
    // Printable ASCII in the file's order stays as it is; only the others are placed.
    const NameOrder order{QLocale(QStringLiteral("en_US"))};
    const QList<QByteArray> ordered{"Adams", "adams", "Brown", "O'Brien", "Smith"};
    // Gives arrange its rows by number. All have the same first name, so last names decide, then
    // record numbers counted from 1. The list is captured by reference and must outlive the
    // returned function.
    const auto at = [&](const QList<QByteArray> &names) {
        return [&names](qsizetype row) { return NameOrder::Names{names.at(row), "Al", qint64(row + 1)}; };
    };
    QVERIFY(NameArrangement::arrange(order, ordered.size(), at(ordered)).empty());
    const QList<QByteArray> withUmlaut{"Muller", "Murray", "Müller", "Zander"};
    // Place i of the result holds the row that belongs there: Muller is row 0, Müller row 2,
    // Murray row 1 and Zander row 3.
    QCOMPARE(NameArrangement::arrange(order, withUmlaut.size(), at(withUmlaut)), (std::vector<std::uint32_t>{0, 2, 1, 3}));
    const QList<QByteArray> outOfOrder{"Brown", "Adams"};
    QCOMPARE(NameArrangement::arrange(order, outOfOrder.size(), at(outOfOrder)), (std::vector<std::uint32_t>{1, 0}));
}

void TestNameOrder::rowsArrangedAsEveryComparisonSays_data()
{
    QTest::addColumn<QStringList>("lastNames");
    // Rows the collation places (the accented ones) before, among and after the plain ones, alone and in runs.
    QTest::newRow("others first") << QStringList{u"Ávila"_s, u"Élan"_s, u"Adams"_s, u"Brown"_s, u"Evans"_s};
    QTest::newRow("others last") << QStringList{u"Adams"_s, u"Brown"_s, u"Evans"_s, u"Ávila"_s, u"Élan"_s};
    // The last row has to travel back over two others: the rows come out as 0, 1, 2, 3, 4, 5, 8,
    // 6, 7, with Łukasiewicz between Evans and Zoë.
    QTest::newRow("others in runs among plain ones")
        << QStringList{u"Adams"_s, u"Ávila"_s, u"Ávila"_s, u"Brown"_s, u"Élan"_s, u"Evans"_s, u"Zoë"_s, u"Zorn"_s,
                       u"Łukasiewicz"_s};
    QTest::newRow("every row an other") << QStringList{u"Žukov"_s, u"Ávila"_s, u"Łoś"_s, u"Élan"_s};
    // A soft hyphen is no letter to the collation, so the two spellings tie and take turns by record number.
    QTest::newRow("others tied with plain rows")
        << QStringList{u"Adams"_s, u"Ada\u00ADms"_s, u"Adams"_s, u"Brown"_s, u"Ada\u00ADms"_s, u"Adams"_s};
    QTest::newRow("plain rows out of order too") << QStringList{u"Zorn"_s, u"Ávila"_s, u"Adams"_s, u"Müller"_s, u"Brown"_s};
}

void TestNameOrder::rowsArrangedAsEveryComparisonSays()
{
    QFETCH(QStringList, lastNames);
    const NameOrder order{QLocale(QStringLiteral("en_US"))};
    QList<QByteArray> utf8;
    for (const QString &name : lastNames)
        utf8 << name.toUtf8();
    const auto namesAt = [&](qsizetype row) { return NameOrder::Names{utf8.at(row), "Al", qint64(row + 1)}; };
    std::vector<std::uint32_t> expected(size_t(utf8.size()));
    std::iota(expected.begin(), expected.end(), 0);
    // Works out the answer by sorting row numbers with comesBefore on whole names. The record
    // number breaks ties, so equal names stay in row order and arrange has just one right answer.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return order.comesBefore(namesAt(a), namesAt(b)); });
    std::vector<std::uint32_t> arranged = NameArrangement::arrange(order, utf8.size(), namesAt);
    // No list means the rows are in order as they are.
    if (arranged.empty()) {
        arranged.resize(expected.size());
        std::iota(arranged.begin(), arranged.end(), 0);
    }
    QCOMPARE(arranged, expected);
}

void TestNameOrder::theFileKeepsItsOwnIndex()
{
    open(QStringLiteral("de_DE"), {QStringLiteral("Müller|Jan"), QStringLiteral("Muller|Tom")});
    m_records->MoveFirst();
    m_records->Edit();
    m_records->setValue(ContactTable::LastNameColumn, QStringLiteral("Ärger"));
    m_records->commit();
    m_records->reorderCurrentRow();
    // The schema is the one every file has, and a program with no collation of ours reads and writes the file.
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%COLLATE NOCASE%' "
                                                    "AND name = 'PhoneList'")).toInt(), 1);
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'index' "
                                                    "AND name = 'PhoneListByName'")).toInt(), 1);
    // SQLite refuses to write to an index whose collation the connection does not know, so this
    // insert from outside fails if the file has come to depend on the language's order.
    Fixture::execute(m_path, QStringLiteral("INSERT INTO PhoneList (LastName, FirstName) VALUES ('Öz', 'Ali')"));
    // Compares the index with the table and answers with the single value ok when they agree.
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TestNameOrder)
#include "tst_nameorder.moc"
