/*
 * Checks a list of 64-bit numbers that stays narrow while every number fits 32 bits and turns wide
 * once one does not. The first test fills one list by appending and another by overwriting zeros,
 * and expects the same numbers and width from both. The others reorder a list holding a wide
 * number, and empty a wide list to see it start narrow again.
 */
#include "core/data/compactnumbers.h"

#include <QtTest>

#include <cstdint>
#include <vector>

using Numbers = std::vector<qint64>;

// The list must give back every number as it was put in, on either side of the 32-bit boundary and after
// the list widened part-way through.
class TestCompactNumbers : public QObject
{
    Q_OBJECT

private slots:
    void keepsEveryNumber_data();
    void keepsEveryNumber();
    void insertsMovesAndErasesAcrossTheBoundary();
    void clearNarrowsAgain();
};

void TestCompactNumbers::keepsEveryNumber_data()
{
    QTest::addColumn<Numbers>("numbers");
    QTest::addColumn<bool>("wide");
    QTest::newRow("record numbers of a table") << Numbers{3, 1, 2, 1'000'000} << false;
    QTest::newRow("the largest 32-bit number stays narrow") << Numbers{1, INT32_MAX} << false;
    QTest::newRow("the smallest 32-bit number stays narrow") << Numbers{INT32_MIN, -1, 0} << false;
    QTest::newRow("one past the largest widens") << Numbers{1, 2, qint64(INT32_MAX) + 1, 3} << true;
    QTest::newRow("one below the smallest widens") << Numbers{1, qint64(INT32_MIN) - 1, 2} << true;
    // 2^32 + 7 has the same low 32 bits as 7, so a list that cut it short would read back 7, 7, 7.
    QTest::newRow("a number that only its low bits would mistake") << Numbers{7, (qint64(1) << 32) + 7, 7} << true;
    QTest::newRow("the ends of 64 bits") << Numbers{INT64_MIN, 0, INT64_MAX} << true;
}

void TestCompactNumbers::keepsEveryNumber()
{
    QFETCH(Numbers, numbers);
    QFETCH(bool, wide);
    CompactNumbers pushed;
    for (const qint64 number : numbers)
        pushed.push_back(number);
    // Starts out as narrow zeros, so a wide number set later has to carry over the places already
    // filled.
    CompactNumbers set(numbers.size(), 0);
    for (size_t i = 0; i < numbers.size(); ++i)
        set.set(i, numbers[i]);
    for (const CompactNumbers *list : {&pushed, &set}) {
        QCOMPARE(list->size(), numbers.size());
        QCOMPARE(list->isWide(), wide);
        Numbers read;
        for (size_t i = 0; i < list->size(); ++i)
            read.push_back((*list)[i]);
        QCOMPARE(read, numbers);
    }
}

void TestCompactNumbers::insertsMovesAndErasesAcrossTheBoundary()
{
    // With W for INT32_MAX + 5, the inserts and the erase give W, 10, 30, -4. The moves turn that
    // into 10, 30, W, -4 and then 10, -4, 30, W. The first resize appends two 8s and the second
    // drops one.
    CompactNumbers list;
    list.push_back(10);
    list.push_back(30);
    list.insert(1, 20);
    list.insert(0, qint64(INT32_MAX) + 5);
    list.erase(2);
    list.insert(3, -4);
    // Up and down the list, as a renamed person moves in the order.
    list.move(0, 2);
    list.move(3, 1);
    list.resize(6, 8);
    list.resize(5, 0);
    const Numbers expected{10, -4, 30, qint64(INT32_MAX) + 5, 8};
    Numbers read;
    for (size_t i = 0; i < list.size(); ++i)
        read.push_back(list[i]);
    QCOMPARE(read, expected);
}

void TestCompactNumbers::clearNarrowsAgain()
{
    CompactNumbers list(3, INT64_MAX);
    QVERIFY(list.isWide());
    list.clear();
    QVERIFY(list.empty());
    list.push_back(5);
    QVERIFY(!list.isWide());
    QCOMPARE(list[0], 5);
}

QTEST_GUILESS_MAIN(TestCompactNumbers)
#include "tst_compactnumbers.moc"
