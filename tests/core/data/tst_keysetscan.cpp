/*
 * Checks the scan that turns a query into a keyset: the record numbers in query order, with chosen
 * columns prefetched beside them. The tests write rows by SQL, read them through KeysetScan and
 * compare the result as lines of text made by describe. They also cover re-reading after another
 * connection has written, the order a scan reports for its query, and a follower that is handed
 * each row's names during the read. When such a follower succeeds, it takes the place of the
 * prefetched names; when it fails, the names stay.
 */
#include "common/fixture.h"

#include "core/data/contacttable.h"
#include "core/data/keysetscan.h"
#include "core/data/rowfollower.h"
#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// The keyset must hold every row the query gives, in its order, with the prefetched columns as the file
// holds them, and a re-read must land on the person nearest to where the record set was.
class TestKeysetScan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readsTheQueryInItsOrder_data();
    void readsTheQueryInItsOrder();
    void rereadLandsOnTheNearestLivingRow_data();
    void rereadLandsOnTheNearestLivingRow();
    void orderIsKnownOnlyAlongAnIndex_data();
    void orderIsKnownOnlyAlongAnIndex();
    void aFollowerSeesEveryRowOnceInOrder_data();
    void aFollowerSeesEveryRowOnceInOrder();

private:
    // A new address book in the test's folder, filled by the statements given.
    QString bookOf(const QString &people) const;

    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

// The order matters: slot 0 is the last name and slot 1 the first name, which is how the follower
// and its test index the texts.
const QStringList Names{ContactTable::LastNameColumn, ContactTable::FirstNameColumn};

// A null view stands for an SQL NULL and an empty one for an empty text. Printing them differently
// lets the tests tell the two apart.
QString describe(QByteArrayView text)
{
    return text.isNull() ? u"<null>"_s : QString::fromUtf8(text);
}

// "7 Adams|Al" for each row: the record number, then each prefetched column.
QStringList describe(const Keyset &keyset)
{
    QStringList rows;
    // Null when no columns were asked for; each line is then the bare record number.
    const PrefetchedColumns *prefetched = keyset.prefetched();
    for (qsizetype row = 0; row < keyset.size(); ++row) {
        QStringList columns;
        for (int slot = 0; prefetched && slot < prefetched->columns().size(); ++slot)
            columns << describe(prefetched->text(row, slot));
        rows << QString::number(keyset.at(row)) + (prefetched ? u" "_s + columns.join(u'|') : QString());
    }
    return rows;
}

// Writes down each row it is given, as describe does, and fails at a chosen row as a follower out of memory would,
// or at a row that the room it was given leaves no place for.
class RecordingFollower : public RowFollower
{
    // Carries the promised sizes from makeRoom to takeRoom. No memory is set aside, as follow only
    // checks against the numbers.
    struct Counts : Room {
        qsizetype rows = 0;
        qsizetype bytes = 0;
    };

public:
    RecordingFollower(QStringList &seen, qsizetype failAt)
        : m_seen(seen)
        , m_failAt(failAt)
    {
    }

    // Both checks come before the row is written down, so after a failure at row n the list holds
    // exactly the rows 0 to n - 1.
    void follow(qsizetype row, const QByteArrayView *texts) override
    {
        if (row == m_failAt)
            throw std::bad_alloc();
        // A running total over all rows so far, to be compared with a room that is also a total.
        // With room for 10 bytes, "Adams", "Al" fits with 7, but "Brown", "Bo" brings the sum to
        // 14 and throws. The room starts at zero, so even the first row fails unless some was
        // taken before it.
        m_bytes += texts[0].size() + texts[1].size();
        if (row >= m_roomRows || m_bytes > m_roomBytes)
            throw std::logic_error("a row given past the room made for it");
        m_seen << QString::number(row) + u' ' + describe(texts[0]) + u'|' + describe(texts[1]);
    }
    // Const, so making room leaves the follower as it is; the new sizes count only once takeRoom
    // is called with them.
    std::unique_ptr<Room> makeRoom(qsizetype rows, qsizetype bytes) const override
    {
        auto room = std::make_unique<Counts>();
        room->rows = rows;
        room->bytes = bytes;
        return room;
    }
    // The cast holds because the rooms come from makeRoom above, which makes nothing but Counts.
    // The sizes replace the old ones and are not added to them, so each room must cover the
    // earlier rows as well.
    void takeRoom(std::unique_ptr<Room> room) override
    {
        m_roomRows = static_cast<const Counts &>(*room).rows;
        m_roomBytes = static_cast<const Counts &>(*room).bytes;
    }

private:
    // Refers to the test's own list, so what was seen can still be read after a failed follower
    // has been dropped. The list must outlive the follower.
    QStringList &m_seen;
    const qsizetype m_failAt;
    qsizetype m_roomRows = 0;
    qsizetype m_roomBytes = 0;
    qsizetype m_bytes = 0;
};

}

// People are added by SQL so that a test can choose record numbers and nulls itself. An empty text
// leaves the table empty.
QString TestKeysetScan::bookOf(const QString &people) const
{
    const QString path = Fixture::createPhoneFile(m_folder->path(), {});
    if (!people.isEmpty())
        Fixture::execute(path, people);
    return path;
}

void TestKeysetScan::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestKeysetScan::readsTheQueryInItsOrder_data()
{
    QTest::addColumn<QString>("people");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("prefetch");
    // The expected rows in the format of describe, for example "3 Brown|" for an empty first name.
    QTest::addColumn<QStringList>("keyset");
    const QString insert = u"INSERT INTO PhoneList (ID, LastName, FirstName) VALUES "_s;
    QTest::newRow("empty table") << QString() << ContactTable::Query << Names << QStringList();
    // Adams and adams are equal when letter case is ignored, so the first name decides: NULL sorts
    // before 'Al', which puts record 2 ahead of record 4.
    QTest::newRow("null names first, null told from empty")
        << insert + u"(1, NULL, 'Nobody'), (2, 'Adams', NULL), (3, 'Brown', ''), (4, 'adams', 'Al')"_s
        << ContactTable::Query << Names
        << QStringList{u"1 <null>|Nobody"_s, u"2 Adams|<null>"_s, u"4 adams|Al"_s, u"3 Brown|"_s};
    // The last names run from A to E against the order of the record numbers, so a scan that went
    // by number would be caught.
    QTest::newRow("record numbers at both ends of 64 bits, negative and sparse")
        << insert + u"(9223372036854775807, 'A', 'a'), (-9223372036854775808, 'B', 'b'), (0, 'C', 'c'), "
                    "(-5, 'D', 'd'), (1000000, 'E', 'e')"_s
        << ContactTable::Query << Names
        << QStringList{u"9223372036854775807 A|a"_s, u"-9223372036854775808 B|b"_s, u"0 C|c"_s, u"-5 D|d"_s,
                       u"1000000 E|e"_s};
    QTest::newRow("non-ASCII names prefetched as UTF-8")
        << insert + u"(1, '\u00c9mile', '\u0130pek'), (2, '\U0001F600', '\u4e2d\u6587')"_s << ContactTable::Query
        << Names << QStringList{u"1 \u00c9mile|\u0130pek"_s, u"2 \U0001F600|\u4e2d\u6587"_s};
    // Brown comes first although his record number is the higher one: the order is still that of
    // the names, even when none are prefetched.
    QTest::newRow("nothing prefetched")
        << insert + u"(2, 'Brown', 'Bo'), (1, 'Clark', 'Cy')"_s << ContactTable::Query << QStringList()
        << QStringList{u"2"_s, u"1"_s};
    // Other declares no column types, so SQLite keeps each value in the kind it was written as. An
    // INTEGER column would turn the text '3' into a number and spoil the next case.
    QTest::newRow("a foreign table's rows without a record number left out")
        << u"CREATE TABLE Other (ID, LastName, FirstName); "
           "INSERT INTO Other VALUES (NULL, 'Adams', 'Al'), (7, 'Brown', 'Bo'), (3, 'Clark', NULL)"_s
        << u"SELECT * FROM Other ORDER BY LastName"_s << Names << QStringList{u"7 Brown|Bo"_s, u"3 Clark|<null>"_s};
    // Only a number that reads back as itself is a record number: a real is one when it is whole and 64 bits
    // hold it, as SQLite's CAST to INTEGER keeps it.
    QTest::newRow("record numbers of every kind: whole reals kept, fractions, texts and blobs left out")
        << u"CREATE TABLE Other (ID, LastName, FirstName); "
           "INSERT INTO Other VALUES (2.0, 'A', 'a'), (2.5, 'B', 'b'), ('3', 'C', 'c'), (x'04', 'D', 'd'), "
           "(-0.0, 'E', 'e'), (-5.0, 'F', 'f')"_s
        << u"SELECT * FROM Other ORDER BY LastName"_s << Names << QStringList{u"2 A|a"_s, u"0 E|e"_s, u"-5 F|f"_s};
    // A real can hold -2^63 exactly, and that is the lowest 64-bit integer. 2^63 is one more than
    // the highest, 9223372036854775807, so it cannot come back as itself.
    QTest::newRow("reals at the ends of 64 bits: the lowest kept, 2^63 and past it left out")
        << u"CREATE TABLE Other (ID, LastName, FirstName); "
           "INSERT INTO Other VALUES (-9223372036854775808.0, 'A', 'a'), (9223372036854775808.0, 'B', 'b'), "
           "(1e19, 'C', 'c'), (-1e19, 'D', 'd'), (9007199254740992.0, 'E', 'e')"_s
        << u"SELECT * FROM Other ORDER BY LastName"_s << Names
        << QStringList{u"-9223372036854775808 A|a"_s, u"9007199254740992 E|e"_s};
}

void TestKeysetScan::readsTheQueryInItsOrder()
{
    QFETCH(QString, people);
    QFETCH(QString, query);
    QFETCH(QStringList, prefetch);
    QFETCH(QStringList, keyset);
    const QString path = bookOf(people);
    SqliteConnection connection(path);
    KeysetScan scan(connection, query, prefetch);
    const std::shared_ptr<Keyset> read = scan.read(0);
    QCOMPARE(describe(*read), keyset);
    // The prefetched part exists only if columns were asked for, even when the table has no rows.
    QCOMPARE(read->prefetched() != nullptr, !prefetch.isEmpty());
    // Nobody else has written since the read, so the scan must not take its own reading for a
    // change.
    QVERIFY(!scan.changedElsewhere());
}

void TestKeysetScan::rereadLandsOnTheNearestLivingRow_data()
{
    // Adams, Brown, Clark, Dunn and Evans hold the record numbers 1 to 5.
    QTest::addColumn<QString>("otherProgram");
    // A position in the old keyset, counted from 0: 2 is Clark, and 5 is past the end, as there
    // are five people.
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QStringList>("keyset");
    QTest::addColumn<qsizetype>("position");
    const QStringList everyone{u"1 Adams"_s, u"2 Brown"_s, u"3 Clark"_s, u"4 Dunn"_s, u"5 Evans"_s};
    QTest::newRow("nobody wrote: the same row, from the middle") << QString() << qsizetype(2) << true << everyone
                                                                << qsizetype(2);
    // Clark at 2 and Dunn at 3 are gone, so going forward finds Evans, who now stands at 2.
    QTest::newRow("the row and the next deleted, forward: the next that lives")
        << u"DELETE FROM PhoneList WHERE ID IN (3, 4)"_s << qsizetype(2) << true
        << QStringList{u"1 Adams"_s, u"2 Brown"_s, u"5 Evans"_s} << qsizetype(2);
    // Going backward from Clark passes the deleted Brown and stops at Adams, position 0.
    QTest::newRow("the row and the one before deleted, backward: the one before that")
        << u"DELETE FROM PhoneList WHERE ID IN (2, 3)"_s << qsizetype(2) << false
        << QStringList{u"1 Adams"_s, u"4 Dunn"_s, u"5 Evans"_s} << qsizetype(0);
    // Nothing lives from Clark onwards, so the search turns round and finds Brown at 1.
    QTest::newRow("the row and all after it deleted, forward: the one before")
        << u"DELETE FROM PhoneList WHERE ID >= 3"_s << qsizetype(2) << true << QStringList{u"1 Adams"_s, u"2 Brown"_s}
        << qsizetype(1);
    QTest::newRow("a newcomer before the row: the same person, one place on")
        << u"INSERT INTO PhoneList (ID, LastName) VALUES (9, 'Baker')"_s << qsizetype(2) << true
        << QStringList{u"1 Adams"_s, u"9 Baker"_s, u"2 Brown"_s, u"3 Clark"_s, u"4 Dunn"_s, u"5 Evans"_s}
        << qsizetype(3);
    // A row is known by its record number, not by its name, so number 3 is found again at the end
    // of the list.
    QTest::newRow("the row renamed: it is followed to its new place")
        << u"UPDATE PhoneList SET LastName = 'Zorn' WHERE ID = 3"_s << qsizetype(2) << true
        << QStringList{u"1 Adams"_s, u"2 Brown"_s, u"4 Dunn"_s, u"5 Evans"_s, u"3 Zorn"_s} << qsizetype(4);
    // Evans is gone, so the nearest old row is Dunn at 3. Zorn stands at 4 but is new, and
    // newcomers are not looked for while an old row lives.
    QTest::newRow("from past the end, the last deleted and a newcomer after it: the old one before it")
        << u"DELETE FROM PhoneList WHERE ID = 5; INSERT INTO PhoneList (ID, LastName) VALUES (9, 'Zorn')"_s
        << qsizetype(5) << true << QStringList{u"1 Adams"_s, u"2 Brown"_s, u"3 Clark"_s, u"4 Dunn"_s, u"9 Zorn"_s}
        << qsizetype(3);
    // Position 2 no longer exists among two rows, so it is brought down to the last one, 1.
    QTest::newRow("every old row gone: the same place among the newcomers, or the last of them")
        << u"DELETE FROM PhoneList; INSERT INTO PhoneList (ID, LastName) VALUES (8, 'Xu'), (9, 'Young')"_s
        << qsizetype(2) << true << QStringList{u"8 Xu"_s, u"9 Young"_s} << qsizetype(1);
    QTest::newRow("every row gone: an empty keyset") << u"DELETE FROM PhoneList"_s << qsizetype(2) << true
                                                     << QStringList() << qsizetype(0);
}

void TestKeysetScan::rereadLandsOnTheNearestLivingRow()
{
    QFETCH(QString, otherProgram);
    QFETCH(qsizetype, from);
    QFETCH(bool, forward);
    QFETCH(QStringList, keyset);
    QFETCH(qsizetype, position);
    const QString path = Fixture::createPhoneFile(m_folder->path(), {{u"Adams"_s, u"Al"_s},
                                                                     {u"Brown"_s, u"Bo"_s},
                                                                     {u"Clark"_s, u"Cy"_s},
                                                                     {u"Dunn"_s, u"Di"_s},
                                                                     {u"Evans"_s, u"Ed"_s}});
    SqliteConnection connection(path);
    KeysetScan scan(connection, ContactTable::Query, {ContactTable::LastNameColumn});
    // Kept through the re-read, since reread needs the old order to search for a neighbour that
    // still lives.
    const std::shared_ptr<Keyset> old = scan.read(0);
    if (!otherProgram.isEmpty())
        Fixture::execute(path, otherProgram);
    // Must be true exactly when the other program wrote something.
    QCOMPARE(scan.changedElsewhere(), !otherProgram.isEmpty());

    SqliteStatement row(connection, u"SELECT ID FROM PhoneList WHERE ID = ?"_s);
    // Tells whether a record is still in the file. After the answer the statement is started again
    // without a step, so it does not stay on a row between questions.
    const auto lives = [&row](qint64 id) {
        row.start({id});
        const bool there = row.step();
        row.start();
        return there;
    };
    const KeysetScan::Reread reread = scan.reread(*old, from, forward, lives);
    QCOMPARE(describe(*reread.keyset), keyset);
    QCOMPARE(reread.position, position);
    // The re-read has taken in the other program's change, so the same change must not be reported
    // twice.
    QVERIFY(!scan.changedElsewhere());
    // The old keyset is left as it was, for the clones that still walk it.
    QCOMPARE(old->size(), 5);
}

void TestKeysetScan::orderIsKnownOnlyAlongAnIndex_data()
{
    QTest::addColumn<QString>("query");
    // The sort columns with their collations, or empty when the scan cannot tell the order from an
    // index.
    QTest::addColumn<QString>("order");
    // Each entry of an SQLite index ends with the record number, so people with equal names come
    // in the order of ID although the query does not ask for it.
    QTest::newRow("the window's query walks the name index, ties by record number")
        << ContactTable::Query << uR"("LastName" COLLATE "NOCASE", "FirstName" COLLATE "NOCASE", "ID")"_s;
    QTest::newRow("a sort SQLite does itself") << u"SELECT * FROM PhoneList ORDER BY Notes"_s << QString();
    QTest::newRow("the table's own order, no index") << u"SELECT * FROM PhoneList ORDER BY ID"_s << QString();
    // The index puts the last names in order, but people sharing one still have to be sorted by
    // Notes, so the index alone does not describe the result.
    QTest::newRow("the name index, then a sort by another column")
        << u"SELECT * FROM PhoneList ORDER BY LastName, Notes"_s << QString();
}

void TestKeysetScan::orderIsKnownOnlyAlongAnIndex()
{
    QFETCH(QString, query);
    QFETCH(QString, order);
    SqliteConnection connection(Fixture::createPhoneFile(m_folder->path(), {{u"Adams"_s, u"Al"_s}}));
    // Asked without a read before it, so the order has to be known from the query and the table
    // alone.
    QCOMPARE(KeysetScan(connection, query, Names).order(), order);
}

void TestKeysetScan::aFollowerSeesEveryRowOnceInOrder_data()
{
    QTest::addColumn<QString>("people");
    QTest::addColumn<qsizetype>("failAt");
    // Enough rows for several blocks of prefetched names, and one row larger than a block among them.
    const QString many = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120000) "
                         "INSERT INTO PhoneList (ID, LastName, FirstName) "
                         "SELECT i, CASE i WHEN 777 THEN printf('%.*c', 1500000, 'x') WHEN 5 THEN NULL "
                         "ELSE 'Name' || (i % 97) END, 'First' || i FROM n"_s;
    // No row has the position -1, so this follower never fails.
    QTest::newRow("nobody") << QString() << qsizetype(-1);
    QTest::newRow("a few, nulls and empty names among them")
        << u"INSERT INTO PhoneList (ID, LastName, FirstName) VALUES (1, NULL, 'Nobody'), (2, 'Adams', NULL), "
           "(3, 'Brown', ''), (4, 'Émile', '中')"_s
        << qsizetype(-1);
    QTest::newRow("several blocks") << many << qsizetype(-1);
    QTest::newRow("failing at the first row") << many << qsizetype(0);
    // Position 100,000 lies well inside the 120,000 rows, so the follower has already taken many
    // of them when it throws.
    QTest::newRow("failing in a later block") << many << qsizetype(100'000);
}

void TestKeysetScan::aFollowerSeesEveryRowOnceInOrder()
{
    QFETCH(QString, people);
    QFETCH(qsizetype, failAt);
    const QString path = bookOf(people);
    SqliteConnection connection(path);
    QStringList expected;
    // The same query read without a follower gives the texts to compare with.
    const std::shared_ptr<Keyset> plain = KeysetScan(connection, ContactTable::Query, Names).read(0);
    for (qsizetype row = 0; row < plain->size(); ++row)
        expected << QString::number(row) + u' ' + describe(plain->prefetched()->text(row, 0)) + u'|'
                + describe(plain->prefetched()->text(row, 1));

    QStringList seen;
    // The scan is given a way to make a follower, not a finished one. Each follower made here
    // writes to the same list, so rows handed out twice would show in its size.
    KeysetScan scan(connection, ContactTable::Query, Names, nullptr,
                    [&] { return std::make_unique<RecordingFollower>(seen, failAt); });
    const std::shared_ptr<Keyset> read = scan.read(0);
    QCOMPARE(read->size(), plain->size());
    if (failAt < 0) {
        // What the follower made stands in for the names, which are gone.
        QVERIFY(read->follower());
        QVERIFY(!read->prefetched());
        // Compared before the loop, so that both lists can be read at each position.
        QCOMPARE(seen.size(), expected.size());
        for (qsizetype row = 0; row < expected.size(); ++row)
            QCOMPARE(seen.at(row), expected.at(row));
        return;
    }
    // A follower that failed is not kept, and the names are there to be taken as ever.
    QVERIFY(!read->follower());
    // Each row before the failing one was handed over, and none after it.
    QCOMPARE(seen.size(), failAt);
    // The whole keyset has to match the plain read, the names of rows the follower had already
    // taken included.
    QCOMPARE(describe(*read), describe(*plain));
}

QTEST_GUILESS_MAIN(TestKeysetScan)
#include "tst_keysetscan.moc"
