/*
 * Checks how contacts are written to, read from and scanned in the PhoneList table, and how an
 * older file is upgraded. Each test works on a real file in a temporary folder that init makes
 * anew, so no test sees another's rows. What ContactRows writes is mostly checked by plain SQL
 * through Fixture, so that a mistake made alike in writing and reading would still show. The
 * upgrade test builds its older file itself and then opens it twice.
 */
#include "common/fixture.h"

#include "core/data/contactrows.h"
#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestContactRows : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void storesAsTheImportDoes_data();
    void storesAsTheImportDoes();
    void readsBackWhatWasWritten();
    void scansInTheOrderAsked();
    void holdsOnlyTheSameUpToTheRecord();
    void anOlderFileIsBroughtUpOnce_data();
    void anOlderFileIsBroughtUpOnce();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

namespace {

using Column = ContactTable::Column;

// Only these three columns are set. The tests rely on the rest staying empty, as when they expect
// Notes to be stored as null.
Contact person(const QString &last, const QString &first, const QString &city = {})
{
    Contact contact;
    contact[Column::LastName] = last;
    contact[Column::FirstName] = first;
    contact[Column::HomeCity] = city;
    return contact;
}

}

// Runs before each test and each data row. Assigning the new folder destroys the previous one
// together with its file.
void TestContactRows::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_path = Fixture::createPhoneFile(m_folder->path(), {});
}

// The stored types are what SQLite's typeof gives: "text" for an empty string that was kept,
// "null" for a column left without a value.
void TestContactRows::storesAsTheImportDoes_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("storedLast");
    QTest::addColumn<QString>("storedCity");

    QTest::newRow("empty last name stays a text, so the index lists the person") << "" << "Oslo" << "text" << "text";
    QTest::newRow("empty other column is no value") << "Ng" << "" << "text" << "null";
    QTest::newRow("non-ASCII goes in as UTF-8") << QString::fromUtf8("Ørsted") << QString::fromUtf8("Łódź") << "text" << "text";
}

void TestContactRows::storesAsTheImportDoes()
{
    QFETCH(QString, last);
    QFETCH(QString, city);
    QFETCH(QString, storedLast);
    QFETCH(QString, storedCity);
    {
        // The inner block closes the connection before the checks below read the file by its path.
        SqliteConnection connection(m_path);
        ContactRows(connection).insert(person(last, QStringLiteral("Ada"), city));
    }
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT typeof(LastName) FROM PhoneList")).toString(), storedLast);
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT typeof(HomeCity) FROM PhoneList")).toString(), storedCity);
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT LastName FROM PhoneList")).toString(), last);
    // An empty city is stored as null, so coalesce turns it back into the empty text that went in.
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT coalesce(HomeCity, '') FROM PhoneList")).toString(), city);
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT typeof(Notes) FROM PhoneList")).toString(), QStringLiteral("null"));
}

void TestContactRows::readsBackWhatWasWritten()
{
    SqliteConnection connection(m_path);
    ContactRows rows(connection);
    const qint64 first = rows.insert(person(QStringLiteral("Lovelace"), QStringLiteral("Ada"), QStringLiteral("London")));
    const qint64 second = rows.insert(person(QStringLiteral("Hopper"), QStringLiteral("Grace")));
    QCOMPARE(rows.count(), 2);
    QCOMPARE(rows.lastRecord(), second);
    QCOMPARE(rows.read(first)->value(Column::HomeCity), QStringLiteral("London"));

    // The city is left out on purpose: the update has to clear the London stored before, not just
    // write the columns that have a value.
    Contact changed = person(QStringLiteral("Lovelace"), QStringLiteral("Augusta Ada"));
    changed[Column::Notes] = QStringLiteral("line one\nline two");
    rows.update(first, changed);
    const std::optional<Contact> read = rows.read(first);
    QVERIFY(read);
    QCOMPARE(read->values, changed.values);
    // The first insert into an empty table gets record number 1, which is why the query can name
    // it outright.
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT typeof(HomeCity) FROM PhoneList WHERE ID = 1")).toString(),
             QStringLiteral("null"));

    rows.remove(second);
    QVERIFY(!rows.read(second));
    QCOMPARE(rows.count(), 1);
}

void TestContactRows::scansInTheOrderAsked()
{
    SqliteConnection connection(m_path);
    ContactRows rows(connection);
    // The first names are all the same, so the last name alone decides the order. Comparing by
    // bytes would put capitals first and give "Hopper Zuse babbage".
    for (const char *last : {"Zuse", "babbage", "Hopper"})
        rows.insert(person(QString::fromLatin1(last), QStringLiteral("X")));
    const auto lastNames = [&rows](ContactRows::Order order) {
        QStringList names;
        rows.forEach(order, [&names](qint64, const Contact &contact) { names << contact.value(Column::LastName); });
        return names.join(QLatin1Char(' '));
    };
    QCOMPARE(lastNames(ContactRows::Order::ByRecord), QStringLiteral("Zuse babbage Hopper"));
    // The window's order, letter case aside.
    QCOMPARE(lastNames(ContactRows::Order::ByName), QStringLiteral("babbage Hopper Zuse"));
    // A scan leaves no read open: another connection can write at once.
    SqliteConnection other(m_path);
    other.execute(QStringLiteral("BEGIN IMMEDIATE; DELETE FROM PhoneList; COMMIT"));
}

// One stored contact is asked for four times: as it is, with another letter case, with another
// city, and with a limit one below its own record number. Only the first may be found, so the
// comparison is exact and the limit includes the record itself.
void TestContactRows::holdsOnlyTheSameUpToTheRecord()
{
    SqliteConnection connection(m_path);
    ContactRows rows(connection);
    const qint64 record = rows.insert(person(QStringLiteral("Lovelace"), QStringLiteral("Ada"), QStringLiteral("London")));
    QVERIFY(rows.holdsUpTo(person(QStringLiteral("Lovelace"), QStringLiteral("Ada"), QStringLiteral("London")), record));
    QVERIFY(!rows.holdsUpTo(person(QStringLiteral("lovelace"), QStringLiteral("Ada"), QStringLiteral("London")), record));
    QVERIFY(!rows.holdsUpTo(person(QStringLiteral("Lovelace"), QStringLiteral("Ada"), QStringLiteral("Paris")), record));
    QVERIFY(!rows.holdsUpTo(person(QStringLiteral("Lovelace"), QStringLiteral("Ada"), QStringLiteral("London")), record - 1));
}

void TestContactRows::anOlderFileIsBroughtUpOnce_data()
{
    QTest::addColumn<bool>("synced");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QByteArray>("recordedCard");
    QTest::addColumn<QList<qint64>>("awaiting");
    // The card gives a name and an e-mail address but no city or phone number, while the row in
    // the file has both.
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lovelace;Ada;;;\r\nEMAIL:ada@example.org\r\nEND:VCARD\r\n";
    QTest::newRow("people a sync brought in move to the page their card meant and await their card")
        << true << false << card << QList<qint64>{1};
    // Her columns are still moved, since that depends on the sync alone. The missing card only
    // means that nobody is listed as awaiting one.
    QTest::newRow("a synced person whose card was never confirmed awaits none") << true << false << QByteArray() << QList<qint64>{};
    QTest::newRow("a file never synced only gets the table") << false << false << QByteArray() << QList<qint64>{};
    QTest::newRow("a read-only file stays as it is") << true << true << card << QList<qint64>{};
}

void TestContactRows::anOlderFileIsBroughtUpOnce()
{
    QFETCH(bool, synced);
    QFETCH(bool, readOnly);
    QFETCH(QByteArray, recordedCard);
    QFETCH(QList<qint64>, awaiting);
    // As an older version left it: Ada came from the server, her card's home city in HomeCity; Bo was typed in.
    QFile::remove(m_path);
    // The people get the record numbers 1 and 2 in the order given, and the sync table below
    // points to Ada by her number 1. The empty file that init made is removed first, so this one
    // starts from nothing.
    m_path = Fixture::createPhoneFile(
        m_folder->path(),
        {{QStringLiteral("Lovelace"), QStringLiteral("Ada"), {{QStringLiteral("HomeCity"), QStringLiteral("London")}, {QStringLiteral("WorkPhone"), QStringLiteral("1")}}},
         {QStringLiteral("Ng"), QStringLiteral("Bo"), {{QStringLiteral("HomeCity"), QStringLiteral("Oslo")}}}});
    if (synced) {
        Fixture::execute(m_path, QStringLiteral("CREATE TABLE CardDavItem (Href TEXT PRIMARY KEY, RecordNumber INTEGER UNIQUE, ETag BLOB, "
                                                "UID TEXT, Card BLOB, Digest BLOB); INSERT INTO CardDavItem (Href, RecordNumber) VALUES ('a.vcf', 1)"));
        SqliteConnection connection(m_path);
        // The card is bound as a value, so its line breaks need no quoting in the SQL. No WHERE is
        // needed, as the table holds just the one row.
        SqliteStatement(connection, QStringLiteral("UPDATE CardDavItem SET Card = ?")).execute({recordedCard});
    }
    // The second round must change nothing. The columns move in both directions, city from home to
    // work and phone from work to home, so moving them again could undo the first round.
    for (int open = 0; open < 2; ++open) {
        SqliteConnection connection(m_path, readOnly ? SqliteConnection::Access::ReadOnly : SqliteConnection::Access::ReadWrite);
        ContactRows(connection).upgradeFile();
    }
    const QList<QVariantMap> rows = Fixture::rows(m_path);
    // Columns move only in a synced file that can be written. Then London goes from HomeCity to
    // WorkCity and "1" from WorkPhone to HomePhone; otherwise both stay where they were.
    const bool moved = synced && !readOnly;
    QCOMPARE(rows.at(0).value(QStringLiteral("WorkCity")).toString(), moved ? QStringLiteral("London") : QString());
    QCOMPARE(rows.at(0).value(QStringLiteral("HomeCity")).toString(), moved ? QString() : QStringLiteral("London"));
    QCOMPARE(rows.at(0).value(QStringLiteral("HomePhone")).toString(), moved ? QStringLiteral("1") : QString());
    // Typed in here under the window's headings: as it was.
    QCOMPARE(rows.at(1).value(QStringLiteral("HomeCity")).toString(), QStringLiteral("Oslo"));
    // The table is added even to a file that was never synced; only read-only access keeps it out.
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = 'ContactCard'")).toInt(),
             readOnly ? 0 : 1);
    SqliteConnection connection(m_path);
    QCOMPARE(ContactRows(connection).awaitingTheirCard(), awaiting);
    // The note of who awaits a card is in the file only while someone does.
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name LIKE 'ContactCard%'")).toInt(),
             (readOnly ? 0 : 1) + (awaiting.isEmpty() ? 0 : 1));
}

QTEST_GUILESS_MAIN(TestContactRows)
#include "tst_contactrows.moc"
