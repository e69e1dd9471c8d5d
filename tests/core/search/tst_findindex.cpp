/*
 * Runs the search index over a small phone book and checks what is found, in which order, and when
 * the index has to be built again. Each test starts with a fresh folder, a book and an index built
 * from that book; several ask through found(), which gives the names as one list. Tests that need
 * other people replace the book and build again. The last three go through BookFinder, which
 * builds in the background and signals when it can be asked.
 */
#include "common/fixture.h"

#include "core/data/sqliteconnection.h"
#include "core/data/storeerror.h"
#include "core/search/bookfinder.h"
#include "core/search/findindex.h"
#include "core/search/findsource.h"
#include "core/search/findtext.h"
#include "samplepeople.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Fixture::Person;
using namespace Qt::StringLiterals;

class TestFindIndex : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void findsAnyPartOfAnyField_data();
    void findsAnyPartOfAnyField();
    void listsInNameOrderUpToTheLimit();
    void ordersAsTheWindowsLanguageDoes();
    void keepsInStepWithSavesAndDeletes();
    void buildsAgainWhenNoRoomIsLeftBetweenNames();
    void leavesTheBookAsItWas();
    void buildsInTheBackgroundAndFollowsOtherProgramsWrites();
    void closingStopsABuildAndLeavesNoPart();
    void anIndexOfTheOlderFoldingIsBuiltAgain_data();
    void anIndexOfTheOlderFoldingIsBuiltAgain();

private:
    // A limit of 0 means no limit: listsInNameOrderUpToTheLimit gets all 50 people back that way.
    QStringList found(const QString &text, int limit = 0);
    QString indexPath() const { return m_folder->filePath(QStringLiteral("find.db")); }

    // Declared before m_index, so even without cleanup() the index would be closed before its
    // folder is deleted.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_book;
    std::unique_ptr<FindIndex> m_index;
};

namespace {

QVariantMap with(std::initializer_list<std::pair<QString, QVariant>> columns)
{
    QVariantMap map;
    for (const auto &[name, value] : columns)
        map.insert(name, value);
    return map;
}

// The tests count on IDs that follow this order from 1: Müller is 1, Smith 2 and Abbott 3. The
// rows also expect each text to hit just the people they name, so a new person or note here can
// change their results.
const QList<Person> People{
    {QStringLiteral("Müller"), QStringLiteral("Jürgen"),
     with({{QStringLiteral("HomePhone"), QStringLiteral("+49 (40) 123-456")}, {QStringLiteral("HomeCity"), QStringLiteral("Hamburg")}})},
    {QStringLiteral("Smith"), QStringLiteral("Anna"),
     with({{QStringLiteral("WorkPhone"), QStringLiteral("555.0199")}, {QStringLiteral("WorkCity"), QStringLiteral("Leeds")},
           {QStringLiteral("Notes"), QStringLiteral("met at the \"OR\" conference\nlikes NEAR(tea*)")}})},
    {QStringLiteral("Abbott"), QStringLiteral("Hannah"), with({{QStringLiteral("HomeCity"), QStringLiteral("Hamburg-Altona")}})},
    {QStringLiteral("Straße"), QStringLiteral("𠀋子"), with({{QStringLiteral("Notes"), QStringLiteral("Grüße aus Köln")}})},
    {QVariant(), QStringLiteral("Nobody"), with({{QStringLiteral("HomeCity"), QStringLiteral("Ulm")}})},
    {QStringLiteral("Łukasiewicz"), QStringLiteral("Đorđe"), with({{QStringLiteral("HomeCity"), QStringLiteral("Ærøskøbing")}})},
    {QStringLiteral("Işık"), QStringLiteral("Zoë"), with({{QStringLiteral("Notes"), QStringLiteral("Cœur de Lion, Griﬃn Road")}})},
    // The accent of the first name as a mark of its own after the letter, as some systems store it.
    {QStringLiteral("Muñoz"), QStringLiteral("Jose\u0301"), with({{QStringLiteral("WorkCity"), QStringLiteral("Zaragoza")}})},
    {QStringLiteral("김"), QStringLiteral("철수"), with({{QStringLiteral("HomeCity"), QStringLiteral("서울")}})},
};

}

void TestFindIndex::init()
{
    // The window's order is the language's; the tests run in English whatever the machine speaks.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The new folder replaces the one of the test before, and the book and the index both live in
    // it. The index is built completely before it is opened, so each test starts with one that can
    // be asked at once.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_book = Fixture::createPhoneFile(m_folder->path(), People);
    // The flag that would stop a build stays false here, so this one runs to its end.
    std::atomic_bool never = false;
    FindIndex::build(m_book, indexPath(), never);
    m_index = std::make_unique<FindIndex>(indexPath());
}

void TestFindIndex::cleanup()
{
    // The index goes first because its file lies in the folder that the next line deletes.
    m_index.reset();
    m_folder.reset();
}

QStringList TestFindIndex::found(const QString &text, int limit)
{
    QStringList names;
    // The order of the matches is kept, so comparing the lists checks the ranking too. A person
    // without a last name comes out with the comma in front, as in ", Nobody".
    for (const FindMatch &match : m_index->find(FindText(text), limit))
        names << match.lastName + QStringLiteral(", ") + match.firstName;
    return names;
}

void TestFindIndex::findsAnyPartOfAnyField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("part of a first name") << u"ürge"_s << QStringList{u"Müller, Jürgen"_s};
    QTest::newRow("letter case ignored") << u"HAMBURG"_s << QStringList{u"Abbott, Hannah"_s, u"Müller, Jürgen"_s};
    // The number is stored as +49 (40) 123-456. Its digits alone are 4940123456, and the text
    // typed is the end of them.
    QTest::newRow("phone by its digits") << u"40123456"_s << QStringList{u"Müller, Jürgen"_s};
    QTest::newRow("phone with other punctuation") << u"40 123 456"_s << QStringList{u"Müller, Jürgen"_s};
    // 555.0199 gives the digits 5550199, which end in 50199; with the dot left in, there would be
    // no match.
    QTest::newRow("phone digits across a dot") << u"50199"_s << QStringList{u"Smith, Anna"_s};
    QTest::newRow("a word of the notes") << u"conference"_s << QStringList{u"Smith, Anna"_s};
    // The words may come from different fields: Anna is the first name and Leeds the city. Hannah
    // contains anna as well, but nothing of hers contains leeds.
    QTest::newRow("two words, both needed") << u"anna leeds"_s << QStringList{u"Smith, Anna"_s};
    // Hannah is found in one person and Leeds in another, which is not enough: one person has to
    // match both words.
    QTest::newRow("two words in no one person") << u"hannah leeds"_s << QStringList{};
    QTest::newRow("two characters, below a trigram") << u"lm"_s << QStringList{u", Nobody"_s};
    QTest::newRow("one character") << u"子"_s << QStringList{u"Straße, 𠀋子"_s};
    QTest::newRow("short and long word together") << u"ha al"_s << QStringList{u"Abbott, Hannah"_s};
    QTest::newRow("a quote is no syntax") << u"\"or\""_s << QStringList{u"Smith, Anna"_s};
    QTest::newRow("OR is a word, not an operator") << u"or nothing"_s << QStringList{};
    QTest::newRow("NEAR and a star are text") << u"near(tea*)"_s << QStringList{u"Smith, Anna"_s};
    QTest::newRow("letter case beyond ASCII") << u"MÜLLER"_s << QStringList{u"Müller, Jürgen"_s};
    QTest::newRow("a letter outside the BMP") << u"𠀋子"_s << QStringList{u"Straße, 𠀋子"_s};
    // Both halves belong to Müller, but typed without a space they are one word, and a word has to
    // lie within a single field.
    QTest::newRow("never across two fields") << u"hamburgjürgen"_s << QStringList{};
    QTest::newRow("only spaces") << u"   "_s << QStringList{};
    QTest::newRow("ß found as ss typed") << u"STRASSE"_s << QStringList{u"Straße, 𠀋子"_s};
    QTest::newRow("capital ß found as ß") << u"STRAẞE"_s << QStringList{u"Straße, 𠀋子"_s};
    QTest::newRow("umlaut typed without its dots") << u"muller"_s << QStringList{u"Müller, Jürgen"_s};
    QTest::newRow("umlaut left out, capital typed") << u"Muller"_s << QStringList{u"Müller, Jürgen"_s};
    QTest::newRow("accent typed where the book has none") << u"hámburg"_s
                                                          << QStringList{u"Abbott, Hannah"_s, u"Müller, Jürgen"_s};
    QTest::newRow("ł typed as l") << u"lukasiewicz"_s << QStringList{u"Łukasiewicz, Đorđe"_s};
    QTest::newRow("đ typed as d") << u"dorde"_s << QStringList{u"Łukasiewicz, Đorđe"_s};
    QTest::newRow("æ and ø typed as ae and o") << u"aeroskobing"_s << QStringList{u"Łukasiewicz, Đorđe"_s};
    QTest::newRow("œ typed as oe") << u"coeur"_s << QStringList{u"Işık, Zoë"_s};
    // Two letters fold in this name: ş to s and the dotless ı to i, so Işık and ISIK meet at isik.
    QTest::newRow("dotless ı typed as i") << u"ISIK"_s << QStringList{u"Işık, Zoë"_s};
    // The note holds ﬃ as one character, which has to fold to the three letters f, f and i before
    // griffin can match.
    QTest::newRow("ligature typed as its letters") << u"griffin"_s << QStringList{u"Işık, Zoë"_s};
    // Zoë folds to zoe, which contains oe. Köln in another person's notes folds to koln and not to
    // koeln, so that person must stay out of the result.
    QTest::newRow("ë typed as e, below a trigram") << u"oe"_s << QStringList{u"Işık, Zoë"_s};
    QTest::newRow("a Hangul syllable") << u"철"_s << QStringList{u"김, 철수"_s};
    // Taken apart into its letters, 김 begins with exactly those of 기, so a search over decomposed
    // text would find it. Syllables therefore have to be compared whole.
    QTest::newRow("a Hangul syllable never by a part of another") << u"기"_s << QStringList{};
    // The book has an e followed by a combining accent, and the text typed has a single É. Both
    // have to fold to the same letter.
    QTest::newRow("a mark of its own as the accented letter") << u"JOSÉ"_s << QStringList{u"Muñoz, Jose\u0301"_s};
}

void TestFindIndex::findsAnyPartOfAnyField()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QCOMPARE(found(text), names);
}

void TestFindIndex::listsInNameOrderUpToTheLimit()
{
    QList<Person> many;
    // The names are written from Name49 down to Name00, so the order of the rows in the book
    // cannot pass for name order. The padding to two digits makes Name09 sort before Name10.
    for (int i = 0; i < 50; ++i)
        many << Person{QStringLiteral("Name%1").arg(49 - i, 2, 10, QLatin1Char('0')), QStringLiteral("x"),
                       with({{QStringLiteral("HomeCity"), QStringLiteral("Oslo")}})};
    QFile::remove(m_book);
    m_book = Fixture::createPhoneFile(m_folder->path(), many);
    // The open index is let go before a new one is built at the same path, and opened again only
    // when that build is done.
    m_index.reset();
    std::atomic_bool never = false;
    FindIndex::build(m_book, indexPath(), never);
    m_index = std::make_unique<FindIndex>(indexPath());
    // One text is long enough for trigrams and the other is a single character; order and limit
    // have to be the same for both.
    for (const QString &text : {QStringLiteral("oslo"), QStringLiteral("o")}) {
        const QStringList names = found(text, 5);
        QCOMPARE(names, (QStringList{u"Name00, x"_s, u"Name01, x"_s, u"Name02, x"_s, u"Name03, x"_s, u"Name04, x"_s}));
        QCOMPARE(found(text).size(), 50);
    }
}

void TestFindIndex::ordersAsTheWindowsLanguageDoes()
{
    QList<Person> people;
    // The names are given out of order, and two of them differ only by the umlaut. By character
    // code Ł would come after every M and Müller after Murray; English order puts Łukasiewicz
    // before Lutz and Müller right behind Muller.
    for (const char *name : {"Murray", "Müller", "Łukasiewicz", "Lutz", "Muller", "Lee"})
        people << Person{QString::fromUtf8(name), u"x"_s, with({{u"HomeCity"_s, u"Oslo"_s}})};
    QFile::remove(m_book);
    m_book = Fixture::createPhoneFile(m_folder->path(), people);
    m_index.reset();
    std::atomic_bool never = false;
    FindIndex::build(m_book, indexPath(), never);
    m_index = std::make_unique<FindIndex>(indexPath());
    const QStringList order{u"Lee, x"_s, u"Łukasiewicz, x"_s, u"Lutz, x"_s, u"Muller, x"_s, u"Müller, x"_s, u"Murray, x"_s};
    QCOMPARE(found(u"oslo"_s), order);
    // A person saved by the window takes their place in the same order.
    m_index->put(FindEntry{50, u"Mueller"_s, u"x"_s, {}, u"oslo"_s});
    // Lee, Łukasiewicz and Lutz come first, at 0 to 2. Mueller sorts before Muller, as e comes
    // before l, and so takes place 3.
    QCOMPARE(found(u"oslo"_s).indexOf(u"Mueller, x"_s), 3);
    // An index ranked in another language's order is not taken as it is.
    m_index.reset();
    // Polish has Ł as a letter of its own after L, so Łukasiewicz would belong behind Lutz and the
    // stored ranks no longer hold. Opening has to throw, not list in the wrong order. init() sets
    // English again for the next test.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    QVERIFY_THROWS_EXCEPTION(StoreError, FindIndex{indexPath()});
}

void TestFindIndex::keepsInStepWithSavesAndDeletes()
{
    // The book is opened for reading before the writes below, and source.read() has to see those
    // writes through this connection.
    SqliteConnection book(m_book, SqliteConnection::Access::ReadOnly);
    FindSource source(book);
    // A new person lands in name order between the others; a renamed one moves; a deleted one goes.
    Fixture::execute(m_book, QStringLiteral("INSERT INTO PhoneList (ID, LastName, FirstName, HomeCity) "
                                            "VALUES (10, 'Baker', 'Hamish', 'Hamburg')"));
    Fixture::execute(m_book, QStringLiteral("UPDATE PhoneList SET LastName = 'Zeller', HomeCity = 'Bonn' WHERE ID = 3"));
    Fixture::execute(m_book, QStringLiteral("DELETE FROM PhoneList WHERE ID = 1"));
    // The index is told only which IDs changed. Reading each one back decides the rest: a row that
    // is there is put, whether new or changed, and one that is gone is removed.
    for (const qint64 id : {10, 3, 1}) {
        FindEntry entry;
        if (source.read(id, entry))
            m_index->put(entry);
        else
            m_index->remove(id);
    }
    QCOMPARE(found(u"ham"_s), (QStringList{u"Baker, Hamish"_s}));
    // One letter shows the whole order: Baker is new, Smith untouched, and Abbott has moved to the
    // end as Zeller.
    QCOMPARE(found(u"h"_s), (QStringList{u"Baker, Hamish"_s, u"Smith, Anna"_s, u"Zeller, Hannah"_s}));
    QCOMPARE(found(u"bonn"_s), (QStringList{u"Zeller, Hannah"_s}));
    QCOMPARE(found(u"jürgen"_s), QStringList{});
    // One person came and one went, so the count is what it was. Putting the renamed person must
    // replace the entry and not add a second.
    QCOMPARE(m_index->count(), People.size());
}

void TestFindIndex::buildsAgainWhenNoRoomIsLeftBetweenNames()
{
    // Halving the room just before Müller again and again runs out; the index says so and is not changed.
    FindEntry entry{100, QStringLiteral("M"), QString(), QString(), QStringLiteral("m")};
    bool full = false;
    int put = 0;
    // The loop ends at the first refusal; 40 tries are the upper bound, and the check after it
    // fails if none of them was refused.
    for (int i = 0; i < 40 && !full; ++i) {
        entry.id = 100 + i;
        // Each first name has one z less than the one before, 40, then 39 and so on, so each new
        // entry sorts just ahead of the last. All of them go into the same gap, which therefore
        // keeps narrowing.
        entry.firstName = QString(40 - i, QLatin1Char('z'));
        try {
            m_index->put(entry);
            // Reached only when put() did not throw, so the refused entry is not counted.
            ++put;
        } catch (const StoreError &) {
            full = true;
        }
    }
    QVERIFY(full);
    // At least ten people must fit into one gap before a new build is needed.
    QVERIFY(put >= 10);
    QCOMPARE(found(u"müller"_s), (QStringList{u"Müller, Jürgen"_s}));
    // The count matches the successful puts exactly, so the one that threw left nothing behind.
    QCOMPARE(m_index->count(), qint64(People.size() + put));
}

void TestFindIndex::leavesTheBookAsItWas()
{
    // Other programs open the book with their own SQLite: nothing of the index may live in it.
    QCOMPARE(Fixture::scalar(m_book, QStringLiteral("SELECT group_concat(type || ' ' || name, ', ') FROM sqlite_schema")).toString(),
             QStringLiteral("table PhoneList, table sqlite_sequence, index PhoneListByName"));
    // A rollback journal beside the book would mean that a write to it was still open or had been
    // broken off.
    QVERIFY(!QFileInfo::exists(m_book + QStringLiteral("-journal")));
    // The index repeats names, phone numbers and notes from the book, so the mask picks out rights
    // of group and others, and none of those may be set.
    QCOMPARE(QFile::permissions(indexPath())
                 & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
}

void TestFindIndex::buildsInTheBackgroundAndFollowsOtherProgramsWrites()
{
    m_index.reset();
    QFile::remove(indexPath());
    BookFinder finder(m_book, indexPath());
    // The spy is connected before start(), so a signal sent early is counted too.
    QSignalSpy ready(&finder, &BookFinder::ready);
    finder.start();
    QVERIFY(finder.isBuilding());
    // While the first build runs a search comes back empty at once; it neither waits nor fails.
    QVERIFY(finder.find(QStringLiteral("leeds"), 10).isEmpty());
    QVERIFY(ready.wait());
    // value(0) gives an empty match if nothing was found, so the comparison fails in the normal
    // way instead of reading past the end of the list.
    QCOMPARE(finder.find(QStringLiteral("leeds"), 10).value(0).firstName, QStringLiteral("Anna"));

    // The window's own save is brought in at once, without a build.
    Fixture::execute(m_book, QStringLiteral("UPDATE PhoneList SET WorkCity = 'York' WHERE ID = 2"));
    // ID 2 is Anna Smith. The finder has to be told after the write, since it reads her new values
    // from the book.
    finder.personWritten(2);
    QVERIFY(!finder.isBuilding());
    QCOMPARE(finder.find(QStringLiteral("york"), 10).size(), 1);
    // The save changed the book file, yet no build may follow: personWritten() has to leave the
    // index marked as current with the book as it now is.
    finder.checkCurrent();
    QVERIFY(!finder.isBuilding());

    // Another program's write is seen by the fingerprint, and the index is built again.
    Fixture::execute(m_book, QStringLiteral("UPDATE PhoneList SET WorkCity = 'Cork' WHERE ID = 2"));
    // personWritten() is left out this time, as it would be for a write from outside, so only the
    // comparison with the book can show the change.
    finder.checkCurrent();
    QVERIFY(finder.isBuilding());
    QVERIFY(ready.wait());
    QCOMPARE(finder.find(QStringLiteral("york"), 10).size(), 0);
    QCOMPARE(finder.find(QStringLiteral("cork"), 10).size(), 1);

    // A second finder, as the next start of the window, takes the index as it is.
    BookFinder next(m_book, indexPath());
    QSignalSpy nextReady(&next, &BookFinder::ready);
    next.start();
    QVERIFY(!next.isBuilding());
    // The signal has already come by the time start() returns, with no event loop in between. A
    // caller that connects after start() would miss it.
    QCOMPARE(nextReady.size(), 1);
}

void TestFindIndex::closingStopsABuildAndLeavesNoPart()
{
    m_index.reset();
    QFile::remove(indexPath());
    {
        SqliteConnection book(m_book);
        // With 30,000 people the build is meant to be still running when the finder is destroyed.
        // The block closes this connection before the finder starts.
        SamplePeople::add(book, 30000);
    }
    {
        BookFinder finder(m_book, indexPath());
        finder.start();
        // The finder is destroyed at the end of this block, in the middle of its build. The index
        // file was removed beforehand, so whatever is found afterwards came from that build.
        QVERIFY(finder.isBuilding());
    }
    // Whether the build was cut short in the reading or in the ranking, nothing half made stays behind.
    QCOMPARE(QDir(m_folder->path()).entryList({u"find.db*"_s}, QDir::Files), QStringList());
}

void TestFindIndex::anIndexOfTheOlderFoldingIsBuiltAgain_data()
{
    QTest::addColumn<bool>("byTheWindow");
    QTest::newRow("the window's finder builds it in the background") << true;
    QTest::newRow("the tool builds it before it finds") << false;
}

void TestFindIndex::anIndexOfTheOlderFoldingIsBuiltAgain()
{
    QFETCH(bool, byTheWindow);
    // An index left in the cache by the release before, current with the book but folded by case alone.
    m_index->put(FindEntry{1, u"Müller"_s, u"Jürgen"_s, {}, u"müller\njürgen\nhamburg"_s});
    // The index is closed before its file is changed from outside and before a finder builds it
    // again.
    m_index.reset();
    // The book has not changed since init(), so the format number has to be what makes both ways
    // build again.
    Fixture::execute(indexPath(), u"UPDATE meta SET value = '2' WHERE key = 'format'"_s);
    QList<FindMatch> matches;
    if (byTheWindow) {
        BookFinder finder(m_book, indexPath());
        QSignalSpy ready(&finder, &BookFinder::ready);
        finder.start();
        QVERIFY(finder.isBuilding());
        QVERIFY(ready.wait());
        matches = finder.find(u"muller"_s, 10);
    } else {
        // No signal is waited for on this path: openCurrent() returns once the index is up to
        // date, and it can be asked straight away.
        matches = BookFinder::openCurrent(m_book, indexPath())->find(FindText(u"muller"_s));
    }
    // The entry put above holds müller with its umlaut, which muller does not match. One match
    // therefore shows that the text was folded again from the book.
    QCOMPARE(matches.size(), 1);
    QCOMPARE(matches.first().lastName, u"Müller"_s);
}

QTEST_GUILESS_MAIN(TestFindIndex)
#include "tst_findindex.moc"
