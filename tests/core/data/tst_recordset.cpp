/*
 * Runs Recordset, DBEngine and ContactTable against real SQLite files and checks the results both
 * through the record set and in the file itself. Before each test, and each data row of a test,
 * init supplies a fresh temporary folder. A test then builds a phone file in it through Fixture,
 * opens that with DBEngine::OpenDatabase and, where it is about records, opens a Recordset over
 * the connection. Writes by another program are played by Fixture::execute, which gets the file's
 * path instead of the open connection. Where a person is given no ID, the expected numbers follow
 * the order of the list, starting at 1.
 */
#include "common/fixture.h"

#include "core/data/contacttable.h"
#include "core/data/dbengine.h"
#include "core/data/recordset.h"
#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"
#include "core/data/storeerror.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using Fixture::Person;

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot whose name ends in _data fills the table for the slot of the same name without that ending,
// which then runs once per row.
class TestRecordset : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void openRefusesWhatIsNoAddressBook_data();
    void openRefusesWhatIsNoAddressBook();
    void openFailsAtOnceOnALockedFile();
    void savesAreDurableAndWaitForOtherPrograms_data();
    void savesAreDurableAndWaitForOtherPrograms();

    void stepsInNameOrderWithLowerCaseInitialsAmongTheirLetter();
    void readsEachRowWhenItBecomesCurrent();
    void cloneSharesTheKeysetWithItsOwnPosition();
    void projectedCloneStreamsOnlyItsColumns();

    void prefetchedNamesServeTheFirstScan();
    void findFirstByName_data();
    void findFirstByName();
    void findFirstById();
    void findsByRecordNumberThroughOneStatement();
    void findFirstTakesAnyCondition_data();
    void findFirstTakesAnyCondition();
    void anyRecordNumbersAreSteppedAndFound_data();
    void anyRecordNumbersAreSteppedAndFound();
    void rowsAnotherProgramChangedAreReadAgain_data();
    void rowsAnotherProgramChangedAreReadAgain();

    void addNewSavesLastUntilTheNextRefresh();
    void addNewSavesOnceWhenTheShownPersonWasDeletedElsewhere();
    void editWritesOnlyTheChangedColumns();
    void deleteThenMoveNextReachesTheFollowingRow();
    void readOnlyFileIsNotUpdatable();

private:
    // Owns the folder of the running test. The connections are locals of the test functions, so
    // they are closed before init replaces the folder and the old one is removed with its files.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestRecordset::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    // A failure here makes Qt Test skip the test function itself, so no test goes on without a
    // folder to write in.
    QVERIFY(m_folder->isValid());
}

// Empty content with folder false means that nothing is created at the path, which makes the
// missing file case.
void TestRecordset::openRefusesWhatIsNoAddressBook_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("folder");
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("random bytes") << QByteArray("\x13\x99\x00\xfe garbage that is no database at all, padded out to a page"
                                                " of nonsense so SQLite reads a header and rejects it .........."
                                                "................................................................")
                                  << false;
    // Forty copies of 24 bytes make 960 bytes, more than the 100 bytes of an SQLite header, so the
    // file is refused for what it says and not for being too short to hold one.
    QTest::newRow("text file") << QByteArray("Smith, John\nJones, Mary\n").repeated(40) << false;
    QTest::newRow("folder named phone.mdb") << QByteArray() << true;
}

void TestRecordset::openRefusesWhatIsNoAddressBook()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, folder);
    const QString path = m_folder->filePath(QStringLiteral("phone.mdb"));
    // The folder takes the very name the file would have, so the path exists but cannot be opened
    // as a file.
    if (folder) {
        QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("phone.mdb")));
    } else if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // SQLite puts off reading a file until a statement needs it, so a plain open can succeed on
    // garbage. The exception is expected from OpenDatabase itself, which therefore has to find out
    // before it returns.
    QVERIFY_THROWS_EXCEPTION(StoreError, DBEngine::OpenDatabase(path));
    // Opening never creates or changes anything.
    QCOMPARE(QFileInfo::exists(path), folder || !content.isEmpty());
    // A refused file must also keep its bytes. The missing file and the folder have no content to
    // compare.
    if (!folder && !content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
}

void TestRecordset::openFailsAtOnceOnALockedFile()
{
    const QString path = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Smith"), QStringLiteral("Ann")}});
    // SQLite applies its locks between two connections of one process as it does between two
    // programs, so this connection can stand for the other program.
    SqliteConnection holder(path);
    // In rollback journal mode an exclusive transaction shuts out readers as well as writers, so
    // the first read made while opening meets the lock.
    holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    QElapsedTimer timer;
    timer.start();
    // Caught by hand because the error number matters here: being busy must be told apart from the
    // file being no address book.
    try {
        DBEngine::OpenDatabase(path);
        QFAIL("a locked file opened");
    } catch (const StoreError &error) {
        QCOMPARE(error.number(), SQLITE_BUSY);
    }
    // An opened connection waits up to 3000 ms for a lock, as the busy_timeout row of the next
    // test expects. Opening must not use that wait, and a limit of 1000 ms lies well below it.
    QVERIFY2(timer.elapsed() < 1000, "opening waited on the lock");
    holder.execute(QStringLiteral("ROLLBACK"));
}

void TestRecordset::savesAreDurableAndWaitForOtherPrograms_data()
{
    // The crash test cannot see a lost flush, since a killed process loses nothing the system already has.
    QTest::addColumn<QString>("pragma");
    QTest::addColumn<QString>("value");
    // SQLite reports this setting as a number, and 2 is its value for FULL.
    QTest::newRow("synchronous FULL: a returned save is on the disk") << QStringLiteral("synchronous") << QStringLiteral("2");
    QTest::newRow("rollback journal deleted after each save") << QStringLiteral("journal_mode") << QStringLiteral("delete");
    QTest::newRow("three seconds' wait for another program's lock") << QStringLiteral("busy_timeout") << QStringLiteral("3000");
}

void TestRecordset::savesAreDurableAndWaitForOtherPrograms()
{
    QFETCH(QString, pragma);
    QFETCH(QString, value);
    const QString path = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Smith"), QStringLiteral("Ann")}});
    auto connection = DBEngine::OpenDatabase(path);
    // The synchronous level and the busy timeout belong to a connection and not to the file, so
    // they have to be read through the connection that OpenDatabase returned. A second connection
    // would show its own settings.
    SqliteStatement read(*connection, QStringLiteral("PRAGMA ") + pragma);
    read.start();
    QVERIFY(read.step());
    QCOMPARE(read.value(0).toString(), value);
}

void TestRecordset::stepsInNameOrderWithLowerCaseInitialsAmongTheirLetter()
{
    // The people are listed out of name order and with mixed case, so the table's own order cannot
    // pass for the sorted one.
    const QString path = Fixture::createPhoneFile(m_folder->path(),
                                                  {{QStringLiteral("Smith"), QStringLiteral("John")},
                                                   {QStringLiteral("adams"), QStringLiteral("Zed")},
                                                   {QStringLiteral("Brown"), QStringLiteral("Amy")},
                                                   {QStringLiteral("Adams"), QStringLiteral("Al")},
                                                   {QStringLiteral("smith"), QStringLiteral("Ann")},
                                                   {QStringLiteral("Zhang"), QStringLiteral("Wei")}});
    auto connection = DBEngine::OpenDatabase(path);
    auto records = Recordset::open(*connection, ContactTable::Query);
    QStringList seen;
    // An opened record set already stands on its first row, so the loop reads before it moves.
    for (; !records->Eof(); records->MoveNext())
        seen << records->value(QStringLiteral("LastName")).toString() + QStringLiteral(", ")
                    + records->value(QStringLiteral("FirstName")).toString();
    // By plain character codes the small letters come after Z, which would put adams and smith
    // behind Zhang. Ignoring case, the two called Adams are equal by last name and the first name
    // decides, Al before Zed, and likewise smith, Ann comes before Smith, John.
    QCOMPARE(seen, QStringList({QStringLiteral("Adams, Al"), QStringLiteral("adams, Zed"), QStringLiteral("Brown, Amy"),
                                QStringLiteral("smith, Ann"), QStringLiteral("Smith, John"), QStringLiteral("Zhang, Wei")}));
    QCOMPARE(records->recordCount(), 6);
    // The loop has left the record set past its last row. The step onto the end was allowed, but a
    // further step from there throws, and so does reading a value, as there is no current row.
    QVERIFY_THROWS_EXCEPTION(StoreError, records->MoveNext());
    QVERIFY_THROWS_EXCEPTION(StoreError, records->value(QStringLiteral("LastName")));
}

void TestRecordset::readsEachRowWhenItBecomesCurrent()
{
    const QString path = Fixture::createPhoneFile(
        m_folder->path(), {{QStringLiteral("Adams"), QStringLiteral("Al")}, {QStringLiteral("Brown"), QStringLiteral("Bo")}});
    auto connection = DBEngine::OpenDatabase(path);
    auto records = Recordset::open(*connection, ContactTable::Query);
    // Brown is already in the keyset but is not yet current when this is written. Had the row's
    // values been taken on opening, the old Notes would show after the move. The write also needs
    // the record set to hold no read lock, since a commit in rollback journal mode cannot finish
    // while a reader has one.
    Fixture::execute(path, QStringLiteral("UPDATE PhoneList SET Notes = 'written later' WHERE ID = 2"));
    records->MoveNext();
    QCOMPARE(records->value(QStringLiteral("Notes")).toString(), QStringLiteral("written later"));
}

void TestRecordset::cloneSharesTheKeysetWithItsOwnPosition()
{
    const QString path = Fixture::createPhoneFile(m_folder->path(),
                                                  {{QStringLiteral("Adams"), QStringLiteral("Al")},
                                                   {QStringLiteral("Brown"), QStringLiteral("Bo")},
                                                   {QStringLiteral("Clark"), QStringLiteral("Cy")}});
    auto connection = DBEngine::OpenDatabase(path);
    auto records = Recordset::open(*connection, ContactTable::Query);
    // Moves the original away from the first row, so that a clone which copied its position would
    // show Clark instead of Adams.
    records->MoveLast();
    auto clone = records->Clone();
    QCOMPARE(clone->value(QStringLiteral("LastName")).toString(), QStringLiteral("Adams"));
    clone->MoveNext();
    QCOMPARE(clone->value(QStringLiteral("LastName")).toString(), QStringLiteral("Brown"));
    // The clone has moved from Adams to Brown, and the original must still be on Clark.
    QCOMPARE(records->value(QStringLiteral("LastName")).toString(), QStringLiteral("Clark"));
    // A row saved through the original is in the clone's keyset too.
    records->AddNew();
    records->setValue(QStringLiteral("LastName"), QStringLiteral("Dunn"));
    records->setValue(QStringLiteral("FirstName"), QStringLiteral("Di"));
    records->Update();
    // Three rows at opening and one added through the original make four, without any refresh of
    // the clone.
    QCOMPARE(clone->recordCount(), 4);
    clone->MoveLast();
    QCOMPARE(clone->value(QStringLiteral("LastName")).toString(), QStringLiteral("Dunn"));
    // A clone that reads a few columns takes changes as the original does.
    QVERIFY(records->Clone({QStringLiteral("LastName")})->Updatable());
}

void TestRecordset::projectedCloneStreamsOnlyItsColumns()
{
    QList<Person> people;
    // The two-digit padding makes text order equal number order, Name00 to Name49. Without it
    // Name10 would sort before Name2 and the counter in the loop below would not match.
    for (int i = 0; i < 50; ++i)
        people << Person{QStringLiteral("Name%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("First")};
    const QString path = Fixture::createPhoneFile(m_folder->path(), people);
    auto connection = DBEngine::OpenDatabase(path);
    auto records = Recordset::open(*connection, ContactTable::Query);
    auto scan = records->Clone({QStringLiteral("LastName"), QStringLiteral("FirstName")});
    // ID comes first although it was not asked for, followed by the requested columns in the order
    // given. Readers by index depend on this: LastName is column 1 and FirstName column 2.
    QCOMPARE(scan->columns(), QStringList({QStringLiteral("ID"), QStringLiteral("LastName"), QStringLiteral("FirstName")}));
    int seen = 0;
    for (; !scan->Eof(); scan->MoveNext())
        QCOMPARE(scan->value(QStringLiteral("LastName")).toString(), QStringLiteral("Name%1").arg(seen++, 2, 10, QLatin1Char('0')));
    QCOMPARE(seen, 50);
    // At its end the scan holds no read lock, so another program may write.
    Fixture::execute(path, QStringLiteral("BEGIN IMMEDIATE; UPDATE PhoneList SET Notes = 'x'; COMMIT"));
}

void TestRecordset::prefetchedNamesServeTheFirstScan()
{
    // Holds a missing first name, an empty first name and a missing last name, because the
    // prefetched copy has to keep null and empty text apart just as the table does.
    const QString path = Fixture::createPhoneFile(m_folder->path(),
                                                  {{QStringLiteral("Brown"), QStringLiteral("Bo")},
                                                   {QStringLiteral("Adams"), QVariant()},
                                                   {QStringLiteral("\u00c9mile"), QStringLiteral("")},
                                                   {QVariant(), QStringLiteral("Nobody")}});
    auto connection = DBEngine::OpenDatabase(path);
    // The third argument names the columns to fetch along with the keyset when opening. The clones
    // below ask for the same columns in the same order.
    auto records = Recordset::open(*connection, ContactTable::Query, {QStringLiteral("LastName"), QStringLiteral("FirstName")});
    // Makes one line per row of last name, first name, ID and the first name again. The first two
    // come from utf8 and the last two from value, so both ways of reading are checked on the same
    // row.
    const auto scanAll = [&records] {
        QStringList seen;
        auto scan = records->Clone({QStringLiteral("LastName"), QStringLiteral("FirstName")});
        for (; !scan->Eof(); scan->MoveNext()) {
            // A null view stands for a null column, while empty text must come back as a view that
            // is empty but not null. Through value both turn into an empty string, so the
            // difference shows only here.
            const auto describe = [](QByteArrayView text) {
                return text.isNull() ? QStringLiteral("<null>") : QString::fromUtf8(text);
            };
            seen << describe(scan->utf8(1)) + QLatin1Char('|') + describe(scan->utf8(2)) + QLatin1Char('|')
                    + scan->value(QStringLiteral("ID")).toString() + QLatin1Char('|')
                    + scan->value(QStringLiteral("FirstName")).toString();
        }
        return seen;
    };
    // The null last name sorts before the others and the accented capital after the plain letters.
    // Adams was inserted second and has ID 2, and its null first name shows as <null> from utf8
    // but as nothing after the last bar.
    const QStringList expected{QStringLiteral("<null>|Nobody|4|Nobody"), QStringLiteral("Adams|<null>|2|"),
                               QStringLiteral("Brown|Bo|1|Bo"), QStringLiteral("\u00c9mile||3|")};
    QCOMPARE(scanAll(), expected);
    // The second scan reads the table itself, and so does one after the keyset changed.
    QCOMPARE(scanAll(), expected);
    // Written after two scans by way of another connection. A scan still served from the names
    // fetched on opening would go on showing Bo.
    Fixture::execute(path, QStringLiteral("UPDATE PhoneList SET FirstName = 'Bob' WHERE ID = 1"));
    QVERIFY(scanAll().contains(QStringLiteral("Brown|Bob|1|Bob")));
}

void TestRecordset::findFirstByName_data()
{
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<QString>("firstName");
    // The record number of the person expected, or 0 where the find must fail. The people made in
    // the test are numbered 1 to 6.
    QTest::addColumn<int>("expectedId");
    QTest::newRow("apostrophe in last name") << QStringLiteral("O'Brien") << QStringLiteral("Pat") << 2;
    QTest::newRow("apostrophe in first name") << QStringLiteral("Dunn") << QStringLiteral("D'Arcy") << 3;
    QTest::newRow("commas in first name") << QStringLiteral("Eve") << QStringLiteral("Ann, Marie, Jo") << 4;
    // Numbers 5 and 6 are both John Smith, and the one with the lower position must be found.
    QTest::newRow("same name twice finds the first in order") << QStringLiteral("Smith") << QStringLiteral("John") << 5;
    QTest::newRow("letter case ignored") << QStringLiteral("smith") << QStringLiteral("JOHN") << 5;
    QTest::newRow("quote characters are values too") << QStringLiteral("x' OR '1'='1") << QStringLiteral("y") << 0;
    QTest::newRow("nobody") << QStringLiteral("Nobody") << QStringLiteral("Here") << 0;
}

void TestRecordset::findFirstByName()
{
    QFETCH(QString, lastName);
    QFETCH(QString, firstName);
    QFETCH(int, expectedId);
    const QString path = Fixture::createPhoneFile(m_folder->path(),
                                                  {{QStringLiteral("Adams"), QStringLiteral("Al")},
                                                   {QStringLiteral("O'Brien"), QStringLiteral("Pat")},
                                                   {QStringLiteral("Dunn"), QStringLiteral("D'Arcy")},
                                                   {QStringLiteral("Eve"), QStringLiteral("Ann, Marie, Jo")},
                                                   {QStringLiteral("Smith"), QStringLiteral("John")},
                                                   {QStringLiteral("Smith"), QStringLiteral("John")}});
    auto connection = DBEngine::OpenDatabase(path);
    auto records = Recordset::open(*connection, ContactTable::Query);
    // Number 6 is current before the find and is itself a John Smith. To arrive at 5 the find has
    // to start from the first row and not from the current one, and after a failed find 6 must
    // still be current.
    records->MoveLast();
    // The values are given apart from the condition, last name first, so apostrophes and commas in
    // them need no escaping.
    const bool found = records->FindFirst(ContactTable::NameCondition, {lastName, firstName});
    QCOMPARE(found, expectedId != 0);
    // A find that matches nothing leaves the current row where it was.
    QCOMPARE(records->value(QStringLiteral("ID")).toInt(), expectedId != 0 ? expectedId : 6);
}

void TestRecordset::findFirstById()
{
    const QString path = Fixture::createPhoneFile(
        m_folder->path(), {{QStringLiteral("Brown"), QStringLiteral("Bo")}, {QStringLiteral("Adams"), QStringLiteral("Al")}});
    auto connection = DBEngine::OpenDatabase(path);
    auto records = Recordset::open(*connection, ContactTable::Query);
    QVERIFY(records->FindFirst(ContactTable::idCondition(1)));
    QCOMPARE(records->value(QStringLiteral("LastName")).toString(), QStringLiteral("Brown"));
    // Positions count from 0 in name order: Adams, number 2, is at 0 and Brown, number 1, is at 1.
    // Position and record number are therefore not interchangeable.
    QCOMPARE(records->absolutePosition(), 1);
    // The number is above 2147483647, the largest signed 32-bit value. Cut down to that width it
    // would come out as -294967296.
    QCOMPARE(ContactTable::idCondition(4'000'000'000LL), QStringLiteral("ID = 4000000000"));
}

// The statements the connection holds prepared, however the record set keeps them.
int preparedStatements(SqliteConnection &connection)
{
    int count = 0;
    // Given null, SQLite returns the connection's first statement, and given a statement it
    // returns the next one, until null ends the list. Statements that were reset but not finalized
    // are still in it.
    for (sqlite3_stmt *statement = sqlite3_next_stmt(connection.handle(), nullptr); statement;
         statement = sqlite3_next_stmt(connection.handle(), statement))
        ++count;
    return count;
}

void TestRecordset::findsByRecordNumberThroughOneStatement()
{
    QList<Person> people;
    // Name000 gets record number 1 and Name199 gets 200, so number and position differ by one
    // throughout.
    for (int i = 0; i < 200; ++i)
        people << Person{QStringLiteral("Name%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("First")};
    const QString path = Fixture::createPhoneFile(m_folder->path(), people);
    auto connection = DBEngine::OpenDatabase(path);
    auto records = Recordset::open(*connection, ContactTable::Query);
    // The first find comes before the count is taken, so that whatever it prepares is part of the
    // baseline.
    QVERIFY(records->FindFirst(ContactTable::idCondition(1)));
    const int afterFirst = preparedStatements(*connection);
    for (qint64 id = 200; id >= 1; --id) {
        QVERIFY(records->FindFirst(ContactTable::idCondition(id)));
        QCOMPARE(records->currentId(), id);
    }
    // A number that nobody has goes the way of a failed find, and that must leave no extra
    // statement behind either.
    QVERIFY(!records->FindFirst(ContactTable::idCondition(201)));
    // If a statement were kept for each condition text, 200 different numbers would have pushed
    // the count far above the baseline.
    QCOMPARE(preparedStatements(*connection), afterFirst);
}

void TestRecordset::findFirstTakesAnyCondition_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QVariantList>("values");
    // The last name of the person found, empty for none.
    QTest::addColumn<QString>("found");
    QTest::newRow("record number") << QStringLiteral("ID = 2") << QVariantList() << QStringLiteral("Brown");
    // SQL reads 002 as the number 2 and ignores the case of column names, so this asks for the
    // same person as the row before.
    QTest::newRow("lower case, no spaces, leading zeros") << QStringLiteral(" id=002 ") << QVariantList() << QStringLiteral("Brown");
    QTest::newRow("plus sign") << QStringLiteral("ID = +3") << QVariantList() << QStringLiteral("Clark");
    QTest::newRow("negative, nobody") << QStringLiteral("ID = -2") << QVariantList() << QString();
    // Zero is an ordinary record number here, held by Zorn, so it cannot double as a mark for no
    // record.
    QTest::newRow("zero") << QStringLiteral("ID = 0") << QVariantList() << QStringLiteral("Zorn");
    // SQLite reads a whole number too large for 64 bits as floating point. It must simply match
    // nobody, and not wrap round or be cut to some number in use.
    QTest::newRow("beyond 64 bits, nobody") << QStringLiteral("ID = 99999999999999999999") << QVariantList() << QString();
    // The find follows the order of the record set and not the order in the condition, so Brown
    // with number 2 comes before Clark with number 3.
    QTest::newRow("two record numbers, first in name order") << QStringLiteral("ID = 3 OR ID = 2") << QVariantList()
                                                               << QStringLiteral("Brown");
    // A number and a text are not equal in SQLite as such. The ID column's type makes it convert
    // '3' to a number before comparing.
    QTest::newRow("record number as text") << QStringLiteral("ID = '3'") << QVariantList() << QStringLiteral("Clark");
    QTest::newRow("record number and name") << QStringLiteral("ID = 2 AND LastName = 'Brown'") << QVariantList()
                                            << QStringLiteral("Brown");
    QTest::newRow("bound record number") << QStringLiteral("ID = ?") << QVariantList{1} << QStringLiteral("Adams");
    QTest::newRow("bound name") << QStringLiteral("LastName = ?") << QVariantList{QStringLiteral("clark")} << QStringLiteral("Clark");
}

void TestRecordset::findFirstTakesAnyCondition()
{
    QFETCH(QString, condition);
    QFETCH(QVariantList, values);
    QFETCH(QString, found);
    // The first three get the numbers 1 to 3, and Zorn is given 0 explicitly. Zorn is last by
    // name, so the lowest number is at the last position.
    const QString path = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Adams"), QStringLiteral("Al")},
                                                                     {QStringLiteral("Brown"), QStringLiteral("Bo")},
                                                                     {QStringLiteral("Clark"), QStringLiteral("Cy")},
                                                                     {QStringLiteral("Zorn"), QStringLiteral("Zed"), {{QStringLiteral("ID"), 0}}}});
    auto connection = DBEngine::OpenDatabase(path);
    auto records = Recordset::open(*connection, ContactTable::Query);
    // An empty expected name means that the find must return false, and then there is no name to
    // compare.
    QCOMPARE(records->FindFirst(condition, values), !found.isEmpty());
    if (!found.isEmpty())
        QCOMPARE(records->value(QStringLiteral("LastName")).toString(), found);
}

void TestRecordset::anyRecordNumbersAreSteppedAndFound_data()
{
    // Record numbers in name order: the people are named A, B, C... in that order.
    QTest::addColumn<QList<qint64>>("ids");
    // From the lowest to the highest number is a distance of 2 to the 64th minus 1, too large for
    // a signed 64-bit value, and adding one to count the numbers in between wraps an unsigned one
    // to 0.
    QTest::newRow("both ends of 64 bits, whose span wraps")
        << QList<qint64>{std::numeric_limits<qint64>::max(), 0, std::numeric_limits<qint64>::min()};
    // Four numbers spread from 3 to 70000 span 69998 slots, while the four in the next row fill 1
    // to 4 without a gap.
    QTest::newRow("sparse and unordered, looked up through a sorted table") << QList<qint64>{900, 3, 70000, 12};
    QTest::newRow("dense and unordered, looked up by slot") << QList<qint64>{4, 2, 3, 1};
    // 5000000000 minus 4294967296, which is 2 to the 32nd, is 705032704. A lookup that kept just
    // the low 32 bits would confuse these two people.
    QTest::newRow("past 32 bits, beside its own low 32 bits") << QList<qint64>{5'000'000'000LL, 705'032'704, 1};
}

void TestRecordset::anyRecordNumbersAreSteppedAndFound()
{
    QFETCH(QList<qint64>, ids);
    QList<Person> people;
    // Inserted in reverse, so that the table's own order is not the name order.
    for (qsizetype i = ids.size(); i-- > 0;)
        people << Person{QString(QChar(char16_t(u'A' + i))), QStringLiteral("First"), {{QStringLiteral("ID"), ids.at(i)}}};
    const QString path = Fixture::createPhoneFile(m_folder->path(), people);
    auto connection = DBEngine::OpenDatabase(path);
    auto records = Recordset::open(*connection, ContactTable::Query);
    QList<qint64> stepped;
    for (; !records->Eof(); records->MoveNext())
        stepped << records->value(QStringLiteral("ID")).toLongLong();
    QCOMPARE(stepped, ids);
    // Looks the people up from last to first, and the position found must be the index in the
    // list, since the letters follow it.
    for (qsizetype i = ids.size(); i-- > 0;) {
        QVERIFY(records->FindFirst(ContactTable::idCondition(ids.at(i))));
        QCOMPARE(records->absolutePosition(), i);
        QCOMPARE(records->value(QStringLiteral("LastName")).toString(), QString(QChar(char16_t(u'A' + i))));
    }
    // A save after a find at the far end goes to that row and no other.
    QVERIFY(records->FindFirst(ContactTable::NameCondition, {QStringLiteral("A"), QStringLiteral("First")}));
    records->Edit();
    records->setValue(QStringLiteral("Notes"), QStringLiteral("saved"));
    records->commit();
    // group_concat joins the numbers of all rows that carry the note, so a save that also reached
    // a second row would show up as a longer text and not pass.
    QCOMPARE(Fixture::scalar(path, QStringLiteral("SELECT group_concat(ID) FROM PhoneList WHERE Notes = 'saved'")).toString(),
             QString::number(ids.first()));
}

void TestRecordset::rowsAnotherProgramChangedAreReadAgain_data()
{
    // Holds the SQL another program runs once the record set is open, or nothing if it stays idle.
    // The move is either next or the word find followed by a last name.
    QTest::addColumn<QString>("otherProgram");
    QTest::addColumn<QString>("move");
    QTest::addColumn<QString>("current");
    QTest::addColumn<qsizetype>("count");
    QTest::newRow("a find of a person added elsewhere")
        << QStringLiteral("INSERT INTO PhoneList (LastName, FirstName) VALUES ('Bell', 'Bea')") << QStringLiteral("find Bell")
        << QStringLiteral("Bell") << qsizetype(4);
    // Only Adams, the current row, is left. The step finds Brown and Clark gone, reads the rows
    // again and lands on Adams instead of running to the end.
    QTest::newRow("a step when every old row but the current is gone")
        << QStringLiteral("DELETE FROM PhoneList WHERE ID > 1") << QStringLiteral("next") << QStringLiteral("Adams")
        << qsizetype(1);
    // Nothing from the old keyset remains, so the step has to take up the new rows, where Young is
    // the single one.
    QTest::newRow("a step when every old row is gone and a newcomer is there")
        << QStringLiteral("DELETE FROM PhoneList; INSERT INTO PhoneList (LastName, FirstName) VALUES ('Young', 'Yu')")
        << QStringLiteral("next") << QStringLiteral("Young") << qsizetype(1);
    // A find without a match keeps the current row, so Adams and the count of three stay.
    QTest::newRow("a find that fails when nobody else wrote reads nothing again")
        << QString() << QStringLiteral("find Bell") << QStringLiteral("Adams") << qsizetype(3);
}

void TestRecordset::rowsAnotherProgramChangedAreReadAgain()
{
    QFETCH(QString, otherProgram);
    QFETCH(QString, move);
    QFETCH(QString, current);
    QFETCH(qsizetype, count);
    const QString path = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Adams"), QStringLiteral("Al")},
                                                                     {QStringLiteral("Brown"), QStringLiteral("Bo")},
                                                                     {QStringLiteral("Clark"), QStringLiteral("Cy")}});
    auto connection = DBEngine::OpenDatabase(path);
    auto records = Recordset::open(*connection, ContactTable::Query);
    if (!otherProgram.isEmpty())
        Fixture::execute(path, otherProgram);
    // For a find, the part after the first space is the name, so find Bell looks for Bell. The
    // record set starts on Adams, and an expected current row of Adams therefore means that the
    // find must have failed.
    if (move == QLatin1String("next"))
        records->MoveNext();
    else
        QCOMPARE(records->FindFirst(QStringLiteral("LastName = ?"), {move.section(QLatin1Char(' '), 1)}), current != QLatin1String("Adams"));
    QCOMPARE(records->value(QStringLiteral("LastName")).toString(), current);
    QCOMPARE(records->recordCount(), count);
}

void TestRecordset::addNewSavesLastUntilTheNextRefresh()
{
    const QString path = Fixture::createPhoneFile(
        m_folder->path(), {{QStringLiteral("Brown"), QStringLiteral("Bo")}, {QStringLiteral("Clark"), QStringLiteral("Cy")}});
    auto connection = DBEngine::OpenDatabase(path);
    auto records = Recordset::open(*connection, ContactTable::Query);
    records->AddNew();
    QCOMPARE(records->editMode(), Recordset::EditAdd);
    records->setValue(QStringLiteral("LastName"), QStringLiteral("Adams"));
    records->setValue(QStringLiteral("FirstName"), QStringLiteral("Al"));
    records->Update();
    QCOMPARE(records->editMode(), Recordset::EditNone);
    // Saving a new person does not make it current: the record set returns to Brown, who was shown
    // before AddNew.
    QCOMPARE(records->value(QStringLiteral("LastName")).toString(), QStringLiteral("Brown"));
    // By name Adams belongs before Brown, yet the new row was put at the end of the keyset, so
    // MoveLast is the way to reach it until the rows are read again.
    records->MoveLast();
    QCOMPARE(records->value(QStringLiteral("LastName")).toString(), QStringLiteral("Adams"));
    QCOMPARE(records->value(QStringLiteral("ID")).toInt(), 3);
    QCOMPARE(Fixture::scalar(path, QStringLiteral("SELECT count(*) FROM PhoneList WHERE LastName = 'Adams'")).toInt(), 1);
}

void TestRecordset::addNewSavesOnceWhenTheShownPersonWasDeletedElsewhere()
{
    const QString path = Fixture::createPhoneFile(
        m_folder->path(), {{QStringLiteral("Brown"), QStringLiteral("Bo")}, {QStringLiteral("Clark"), QStringLiteral("Cy")}});
    auto connection = DBEngine::OpenDatabase(path);
    auto records = Recordset::open(*connection, ContactTable::Query);
    QCOMPARE(records->value(QStringLiteral("LastName")).toString(), QStringLiteral("Brown"));
    // Removes Brown while it is the current row, so after the save there is no row for the record
    // set to return to.
    Fixture::execute(path, QStringLiteral("DELETE FROM PhoneList WHERE ID = 1"));
    records->AddNew();
    records->setValue(QStringLiteral("LastName"), QStringLiteral("Adams"));
    records->setValue(QStringLiteral("FirstName"), QStringLiteral("Al"));
    // The save went in; that the person shown before is gone must not report it as failed.
    QVERIFY(records->Update());
    QCOMPARE(records->editMode(), Recordset::EditNone);
    QVERIFY(!records->hasCurrentRow());
    records->MoveLast();
    QCOMPARE(records->value(QStringLiteral("LastName")).toString(), QStringLiteral("Adams"));
    // Counted in the file, because a save wrongly reported as failed could be repeated and leave
    // the person there twice.
    QCOMPARE(Fixture::scalar(path, QStringLiteral("SELECT count(*) FROM PhoneList WHERE LastName = 'Adams'")).toInt(), 1);
}

void TestRecordset::editWritesOnlyTheChangedColumns()
{
    const QString path = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Brown"), QStringLiteral("Bo")}});
    // Birthday is not among the fixture's own columns, or adding it would fail. It stands for data
    // in a user's file that a save must leave alone.
    Fixture::execute(path, QStringLiteral("ALTER TABLE PhoneList ADD COLUMN Birthday TEXT;"
                                          "UPDATE PhoneList SET Birthday = '1970-01-01', Notes = 'kept'"));
    auto connection = DBEngine::OpenDatabase(path);
    auto records = Recordset::open(*connection, ContactTable::Query);
    records->Edit();
    records->setValue(QStringLiteral("FirstName"), QStringLiteral("Bob"));
    records->commit();
    // Read from the file again and not from the record set, so the check covers what was really
    // written.
    const QVariantMap row = Fixture::rows(path).first();
    QCOMPARE(row.value(QStringLiteral("FirstName")).toString(), QStringLiteral("Bob"));
    QCOMPARE(row.value(QStringLiteral("Birthday")).toString(), QStringLiteral("1970-01-01"));
    QCOMPARE(row.value(QStringLiteral("Notes")).toString(), QStringLiteral("kept"));
}

void TestRecordset::deleteThenMoveNextReachesTheFollowingRow()
{
    const QString path = Fixture::createPhoneFile(m_folder->path(),
                                                  {{QStringLiteral("Adams"), QStringLiteral("Al")},
                                                   {QStringLiteral("Brown"), QStringLiteral("Bo")},
                                                   {QStringLiteral("Clark"), QStringLiteral("Cy")}});
    auto connection = DBEngine::OpenDatabase(path);
    auto records = Recordset::open(*connection, ContactTable::Query);
    records->MoveNext();
    // Deleting leaves no current row but keeps the place, so the next step goes to Clark and does
    // not skip over it.
    records->Delete();
    QVERIFY(!records->hasCurrentRow());
    records->MoveNext();
    QCOMPARE(records->value(QStringLiteral("LastName")).toString(), QStringLiteral("Clark"));
    // Clark is the last row. The step after this deletion reaches the end without throwing, unlike
    // a step taken when already there.
    records->Delete();
    records->MoveNext();
    QVERIFY(records->Eof());
    // Going back from the end must pass over the places of both deleted rows, Clark and Brown,
    // before it reaches Adams.
    records->MovePrevious();
    QCOMPARE(records->value(QStringLiteral("LastName")).toString(), QStringLiteral("Adams"));
    QCOMPARE(Fixture::rows(path).size(), 1);
}

void TestRecordset::readOnlyFileIsNotUpdatable()
{
    const QString path = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Adams"), QStringLiteral("Al")}});
    // The access mode alone makes this connection read-only. The file can be written, as the
    // second open at the end of the test shows.
    auto connection = DBEngine::OpenDatabase(path, SqliteConnection::Access::ReadOnly);
    auto records = Recordset::open(*connection, ContactTable::Query);
    QVERIFY(!records->Updatable());
    QCOMPARE(records->value(QStringLiteral("FirstName")).toString(), QStringLiteral("Al"));
    // Edit and setValue are accepted even here, as they change no file. The refusal comes with
    // commit, under the store's own NotUpdatable number.
    records->Edit();
    records->setValue(QStringLiteral("FirstName"), QStringLiteral("Alan"));
    try {
        records->commit();
        QFAIL("a read-only file took a save");
    } catch (const StoreError &error) {
        QCOMPARE(error.number(), StoreError::NotUpdatable);
    }
    QCOMPARE(Fixture::rows(path).first().value(QStringLiteral("FirstName")).toString(), QStringLiteral("Al"));
    // Opened while the read-only connection still exists, so being updatable depends on each
    // connection's access and not on the file alone.
    auto writable = DBEngine::OpenDatabase(path);
    QVERIFY(Recordset::open(*writable, ContactTable::Query)->Updatable());
}

// Provides a main function with a QCoreApplication, so the tests run without a display. The moc
// file has to be included because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestRecordset)
#include "tst_recordset.moc"
