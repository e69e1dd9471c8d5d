/*
 * Steps a two-column query into PrefetchedColumns, keeps its own copy of each value beside it, and
 * then checks that every row comes back with the same bytes and with null told apart from empty.
 * Both tests use the same data rows, each a query and a reading order. One reads the rows through
 * text, the other goes through them once with take. Expected values lie two to a row, so row 5,
 * slot 1 is entry 11.
 */
#include "common/fixture.h"

#include "core/data/prefetchedcolumns.h"
#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"

#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <optional>
#include <random>

using namespace Qt::StringLiterals;

// What a scan reads back from the prefetched columns must be what the query gave, value for value.
class TestPrefetchedColumns : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readsBackWhatWasAppended_data();
    void readsBackWhatWasAppended();
    // A walk that takes each row once, as the index's fill does, reads every row whole though the blocks
    // behind it go as it passes them.
    void takesEveryRowOnceInAnyOrder_data() { readsBackWhatWasAppended_data(); }
    void takesEveryRowOnceInAnyOrder();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestPrefetchedColumns::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestPrefetchedColumns::readsBackWhatWasAppended_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("order");
    // Counts from 0 to %1 inclusive, so 400 gives 401 rows. Only this part goes through arg; the
    // rest is added afterwards, so the percent signs in printf and the remainders stay as they
    // are.
    const QString series = u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s;
    QTest::newRow("null beside empty, in order")
        << u"SELECT NULL, '' UNION ALL SELECT '', NULL UNION ALL SELECT 'Ng', 'Al'"_s << u"forward"_s;
    QTest::newRow("non-ASCII names")
        << u"SELECT '\u00c9mile', '\u0130pek' UNION ALL SELECT '\U0001F600', '\u4e2d\u6587'"_s << u"backward"_s;
    // The first column is i characters long, from empty to 400, and so crosses 127, 128, 255 and
    // 256. The second is null in every third row, starting with the first.
    QTest::newRow("lengths past one byte of length")
        << series.arg(400) + u"SELECT substr(printf('%0400d', 0), 1, i), CASE WHEN i % 3 = 0 THEN NULL ELSE i END FROM n"_s
        << u"scattered"_s;
    QTest::newRow("rows across many blocks, read out of order")
        << series.arg(300000) + u"SELECT 'Last' || i, CASE WHEN i % 7 = 0 THEN NULL ELSE 'First' || (i % 1000) END FROM n"_s
        << u"scattered"_s;
    QTest::newRow("rows across many blocks, read in order")
        << series.arg(300000) + u"SELECT 'Last' || i, CASE WHEN i % 5 = 0 THEN '' ELSE 'First' || i END FROM n"_s
        << u"forward"_s;
    // 2 + 8190 + 2 + 8190 bytes a row: sixty-four rows fill a block, so each block opens with a row whose
    // place is kept, reached from the last row of the block before.
    QTest::newRow("a block of exactly sixty-four rows")
        << series.arg(300) + u"SELECT printf('%08190d', i), printf('%08190d', 300 - i) FROM n"_s << u"forward"_s;
    // Three million bytes against a block of 64 * 16384 = 1048576, so no block of the usual size
    // can hold the middle value.
    QTest::newRow("a value larger than a block between small ones")
        << u"SELECT 'A', 'a' UNION ALL SELECT printf('%03000000d', 7), 'b' UNION ALL SELECT 'C', 'c'"_s
        << u"backward"_s;
}

void TestPrefetchedColumns::readsBackWhatWasAppended()
{
    QFETCH(QString, query);
    QFETCH(QString, order);
    SqliteConnection connection(Fixture::createPhoneFile(m_folder->path(), {}));
    SqliteStatement select(connection, query);
    PrefetchedColumns columns({u"LastName"_s, u"FirstName"_s}, 0);
    std::vector<std::optional<QByteArray>> expected;
    select.start();
    std::vector<std::array<QByteArrayView, 2>> written;
    while (select.step()) {
        // The pair is made first because append writes its two views through the pointer. The
        // vector may move later, but that moves the views and not the text.
        written.emplace_back();
        columns.append(select, 0, written.back().data());
        for (int column = 0; column < 2; ++column) {
            // Copied at once, as the text SQLite gives for a column lasts only until the next
            // step. An optional keeps null apart from empty.
            const QByteArrayView value = select.utf8(column);
            expected.push_back(value.isNull() ? std::nullopt : std::optional(value.toByteArray()));
        }
    }
    // The views handed out as each row was taken still read what it held once every row is in.
    for (size_t row = 0; row < written.size(); ++row)
        for (size_t slot = 0; slot < 2; ++slot) {
            const std::optional<QByteArray> &wanted = expected[row * 2 + slot];
            // Compared apart from the text, since a null view and an empty one are equal to ==.
            QCOMPARE(written[row][slot].isNull(), !wanted.has_value());
            if (wanted)
                QCOMPARE(written[row][slot], QByteArrayView(*wanted));
        }
    QCOMPARE(columns.rowCount(), qsizetype(expected.size() / 2));

    std::vector<qsizetype> rows(expected.size() / 2);
    // Forward needs no step below. The shuffle has a fixed seed, so a failure can be run again in
    // the same order.
    std::iota(rows.begin(), rows.end(), 0);
    if (order == u"backward"_s)
        std::reverse(rows.begin(), rows.end());
    else if (order == u"scattered"_s)
        std::shuffle(rows.begin(), rows.end(), std::mt19937(3));
    for (const qsizetype row : rows) {
        // The second column is read before the first, so a slot has to be found without its
        // neighbour having been read.
        for (int slot : {1, 0}) {
            const QByteArrayView text = columns.text(row, slot);
            const std::optional<QByteArray> &wanted = expected[size_t(row) * 2 + size_t(slot)];
            if (text.isNull() != !wanted || (wanted && text != *wanted))
                QFAIL(qPrintable(u"row %1, slot %2 reads %3"_s.arg(row).arg(slot).arg(
                    text.isNull() ? u"null"_s : QString::fromUtf8(text.first(std::min<qsizetype>(text.size(), 40))))));
        }
    }
}

void TestPrefetchedColumns::takesEveryRowOnceInAnyOrder()
{
    QFETCH(QString, query);
    QFETCH(QString, order);
    SqliteConnection connection(Fixture::createPhoneFile(m_folder->path(), {}));
    SqliteStatement select(connection, query);
    PrefetchedColumns columns({u"LastName"_s, u"FirstName"_s}, 0);
    std::vector<std::optional<QByteArray>> expected;
    select.start();
    while (select.step()) {
        columns.append(select, 0);
        for (int column = 0; column < 2; ++column) {
            const QByteArrayView value = select.utf8(column);
            expected.push_back(value.isNull() ? std::nullopt : std::optional(value.toByteArray()));
        }
    }
    std::vector<qsizetype> rows(expected.size() / 2);
    // For scattered, every 97th entry trades places with another: among 300001 rows, i = 97 goes
    // to 768143 % 300001 = 168141. Swaps keep each row in the list exactly once, as a walk with
    // take needs.
    std::iota(rows.begin(), rows.end(), 0);
    if (order == u"backward"_s)
        std::reverse(rows.begin(), rows.end());
    else if (order == u"scattered"_s)
        // Mostly in order with a few rows far from their place, as a language's order leaves them.
        for (size_t i = 0; i + 1 < rows.size(); i += 97)
            std::swap(rows[i], rows[(i * 7919) % rows.size()]);
    for (const qsizetype row : rows) {
        std::array<QByteArrayView, 2> texts;
        // Both texts come at once and are compared before the next take, since the blocks behind
        // the walk may be gone by then.
        columns.take(row, texts.data());
        for (size_t slot = 0; slot < 2; ++slot) {
            const std::optional<QByteArray> &wanted = expected[size_t(row) * 2 + slot];
            if (texts[slot].isNull() != !wanted || (wanted && texts[slot] != *wanted))
                QFAIL(qPrintable(u"row %1, slot %2 reads %3"_s.arg(row).arg(slot).arg(
                    texts[slot].isNull() ? u"null"_s : QString::fromUtf8(texts[slot].first(std::min<qsizetype>(texts[slot].size(), 40))))));
        }
    }
}

QTEST_GUILESS_MAIN(TestPrefetchedColumns)
#include "tst_prefetchedcolumns.moc"
