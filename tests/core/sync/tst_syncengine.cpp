/*
 * Runs SyncEngine against a live Radicale server and compares what three witnesses say afterwards:
 * the run's summary, the rows of the phone file and the cards on the server. Tests change the file
 * with plain SQL and the server with direct requests through RadicaleServer, so the engine meets
 * both changes as a stranger's work. The helper sync() joins a new DavClient to a new SyncEngine
 * for one run; whatever is remembered between runs therefore lives in the file or on the server.
 * Its callback fires after a request of the run, which is where tests slip in another client, a
 * saving window or a killed server. A closing run that reports four zeros shows that both sides
 * have settled.
 */
#include "common/fixture.h"
#include "common/radicaleserver.h"
#include "core/data/contactrows.h"
#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"
#include "core/data/storeerror.h"
#include "core/exchange/exchangeerror.h"
#include "core/sync/davclient.h"
#include "core/sync/syncengine.h"

#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The card mixes parts that have a column with parts that have none, such as PHOTO, EMAIL, the
// CELL phone and the X- line. The three numbers differ so that a mix-up shows: HOME "+44 2" is
// read from the WorkPhone column, WORK "+44 1" belongs to HomePhone, and the HOME address lands in
// WorkCity. PHOTO is folded: its second line starts with a space, which is not part of the value.
const QByteArray AdaCard = "BEGIN:VCARD\r\n"
                           "VERSION:3.0\r\n"
                           "UID:ada\r\n"
                           "N:Lovelace;Ada;;Countess;\r\n"
                           "FN:Ada Lovelace\r\n"
                           "TEL;TYPE=WORK,VOICE:+44 1\r\n"
                           "TEL;TYPE=HOME:+44 2\r\n"
                           "TEL;TYPE=CELL:+44 3\r\n"
                           "ADR;TYPE=HOME:;;12 St James's Square;London;;SW1;England\r\n"
                           "EMAIL;TYPE=INTERNET:ada@example.org\r\n"
                           "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQ\r\n"
                           " EBQoHBwYIDAoMDAsKCwsNDhIQDQ4RDgsLEBYQERMUFRUVDA8XGBYUGBIUFRT/2wBDAQMEBAUE\r\n"
                           "X-QUELLORY-TEST;X-PARAM=1:kept\\, as it is\r\n"
                           "NOTE:Analyst\r\n"
                           "END:VCARD\r\n";

// SQLite's count of the commits that wrote the file, from its header.
QByteArray fileChangeCounter(const QString &path)
{
    QFile file(path);
    // The counter is the four bytes at offset 24 of the database header. They are compared only
    // for equality, so their byte order needs no decoding. A file that cannot be opened gives an
    // empty array.
    return file.open(QIODevice::ReadOnly) && file.seek(24) ? file.read(4) : QByteArray();
}

// Turns column names and values into the map form used by the rows of changes_data(). An empty map
// there means no edit when it is hereEdit, and nobody left on either side when it is expectedHere.
QVariantMap map(std::initializer_list<std::pair<QString, QVariant>> pairs)
{
    QVariantMap values;
    for (const auto &[key, value] : pairs)
        values.insert(key, value);
    return values;
}

}

// Each case starts from one person known to both sides after a first sync, changes one side or both, syncs again.
class TestSyncEngine : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and again for each data
    // row, so no row sees the file, tokens or cards of another.
    void init();
    void cleanup();
    // The suffix _data ties this slot to firstSync(): Qt Test calls it for the table and then runs
    // firstSync() once per row.
    void firstSync_data();
    void firstSync();
    void changes_data();
    void changes();
    void raceWithAnotherClient();
    void wrongPassword();
    void serverStoppedMidSync();
    void forgottenSyncToken();
    void unreadableCardStaysThere();
    void fileIsFreeBetweenRequests();
    void anotherAddressBookIsRefused();
    void windowSavesDuringTheRun();
    void aFileFirstSyncedNowIsNotBroughtUpAgain();
    void deleteRefusedByAChangeThere();

private:
    // An afterRequest callback gets the number of the request just finished, counted from 1. A run
    // that fails leaves this helper as an ExchangeError.
    SyncEngine::Summary sync(const QString &file, const QUrl &url, const QString &password = QLatin1String(RadicaleServer::Password),
                             std::function<void(int)> afterRequest = {});
    // For cards that are new to the server; overwriting one needs its ETag and is done with a
    // direct request.
    void putThere(const QString &name, const QByteArray &card);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<RadicaleServer> m_server;
    // The path ends in a slash: tests append a card's name to it to look the card up in cards(),
    // and resolved() would otherwise replace the last segment instead of adding to it.
    QUrl m_book;
    // Requests made by the last run that returned. A run that throws leaves the earlier number
    // standing.
    int m_lastRequests = 0;
};

void TestSyncEngine::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<RadicaleServer>();
    // The server must be up before makeAddressBook() can ask it for a collection, and the message
    // of a failed start is read from the server object.
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_book = m_server->makeAddressBook(QStringLiteral("contacts"));
    QVERIFY(m_book.isValid());
}

void TestSyncEngine::cleanup()
{
    m_server.reset();
    // QTemporaryDir removes its directory with the contents when it is destroyed, so the phone
    // file goes here too.
    m_folder.reset();
}

// Joins client, callback and engine for one run. The URL goes to both objects, since the client
// talks to it and the engine checks it against the address book the file was synced with before.
SyncEngine::Summary TestSyncEngine::sync(const QString &file, const QUrl &url, const QString &password,
                                         std::function<void(int)> afterRequest)
{
    DavClient client(url, QLatin1String(RadicaleServer::User), password);
    // Set before run(), so that even the first request, the listing, is reported to the callback.
    client.setAfterRequest(std::move(afterRequest));
    SyncEngine engine(file, url, client);
    // The day is written into the Notes of a person with a conflict. A fixed one lets
    // changes_data() spell out the expected text.
    engine.setToday(QStringLiteral("2026-01-02"));
    const SyncEngine::Summary summary = engine.run();
    // Read after run() because the client counts as it goes, and kept in a member because the
    // client dies with this call.
    m_lastRequests = client.requestCount();
    return summary;
}

void TestSyncEngine::putThere(const QString &name, const QByteArray &card)
{
    // 201 is the answer for a stored card. A failed QCOMPARE returns from this helper only; the
    // calling test runs on, though it is already marked as failed.
    QCOMPARE(m_server->request("PUT", m_book.resolved(QUrl(name)), card, "text/vcard").status, 201);
}

void TestSyncEngine::firstSync_data()
{
    // fromHere says which side holds the two people at the start. viaServerRoot hands the run the
    // server's root instead of the address book, so that the run has to find the collection by
    // itself.
    QTest::addColumn<bool>("fromHere");
    QTest::addColumn<bool>("viaServerRoot");
    QTest::newRow("empty server gets the file's people") << true << false;
    QTest::newRow("empty file gets the server's people") << false << false;
    QTest::newRow("address book found from the server root") << false << true;
}

void TestSyncEngine::firstSync()
{
    QFETCH(bool, fromHere);
    QFETCH(bool, viaServerRoot);
    // The second person carries what is easily damaged on the way through a card: a letter outside
    // ASCII, and a line break, semicolon and comma, which vCard text has to escape.
    const QList<Fixture::Person> people{
        {QStringLiteral("Lovelace"), QStringLiteral("Ada"), {{QStringLiteral("WorkPhone"), QStringLiteral("+44 2")}}},
        {QStringLiteral("Gödel"), QStringLiteral("Kurt"),
         {{QStringLiteral("HomeCity"), QStringLiteral("Wien")}, {QStringLiteral("Notes"), QStringLiteral("two\nlines; a comma, too")}}}};
    const QString here = Fixture::createPhoneFile(m_folder->path(), fromHere ? people : QList<Fixture::Person>{});
    QTemporaryDir otherFolder;
    const QString there = Fixture::createPhoneFile(otherFolder.path(), people);
    // When the people must start on the server, they get there by a sync of a second file. The
    // file under test then knows nothing of those cards and has to receive them.
    if (!fromHere)
        sync(there, m_book);

    // In the row with the root URL the run also records which address book it found. The later
    // runs pass m_book itself and must be taken as the same one.
    const SyncEngine::Summary summary = sync(here, viaServerRoot ? m_server->root() : m_book);
    QCOMPARE(summary.line(), fromHere ? QStringLiteral("2 sent, 0 received, 0 deleted here, 0 conflicts")
                                      : QStringLiteral("0 sent, 2 received, 0 deleted here, 0 conflicts"));
    QCOMPARE(m_server->cards(m_book).size(), 2);
    const QList<QVariantMap> rows = Fixture::rows(here);
    QCOMPARE(rows.size(), 2);
    QStringList seen;
    // Each row becomes one string of last name, work phone, home city and notes. Ada gives
    // "Lovelace|+44 2||": she has neither city nor notes, and a value that slipped into a wrong
    // column would move between the bars.
    for (const QVariantMap &row : rows)
        seen << row.value(QStringLiteral("LastName")).toString() + QLatin1Char('|') + row.value(QStringLiteral("WorkPhone")).toString()
                + QLatin1Char('|') + row.value(QStringLiteral("HomeCity")).toString() + QLatin1Char('|')
                + row.value(QStringLiteral("Notes")).toString();
    // Row order depends on the order in which cards arrived, so the strings are sorted before the
    // comparison.
    seen.sort();
    QCOMPARE(seen, (QStringList{QStringLiteral("Gödel||Wien|two\nlines; a comma, too"), QStringLiteral("Lovelace|+44 2||")}));
    // The same people on both sides: the next run has nothing to do, and asks the server one question.
    QCOMPARE(sync(here, m_book).line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
    // The one question is the listing since the stored token. A second request would mean the run
    // searched for the address book again or fetched cards it already has.
    QCOMPARE(m_lastRequests, 1);
    // Once the token has caught up with our own uploads, such a run leaves the file unwritten: a write would make
    // it newer than the backup taken before the run, and every run of a timer would take one and prune the rest.
    const QByteArray changeCounter = fileChangeCounter(here);
    QCOMPARE(sync(here, m_book).line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
    QCOMPARE(fileChangeCounter(here), changeCounter);
}

// Each row describes one combination of edits. hereEdit maps columns to new values, thereFrom and
// thereTo are a text replacement on the server's card, and an empty thereFrom means the card is
// left alone. expectedOnCard holds fragments looked for in the unfolded card, not whole lines in
// order.
void TestSyncEngine::changes_data()
{
    QTest::addColumn<QVariantMap>("hereEdit");
    QTest::addColumn<bool>("deleteHere");
    QTest::addColumn<QString>("thereFrom");
    QTest::addColumn<QString>("thereTo");
    QTest::addColumn<bool>("deleteThere");
    QTest::addColumn<QVariantMap>("expectedHere");
    QTest::addColumn<QStringList>("expectedOnCard");
    QTest::addColumn<QString>("summary");

    // What must survive on the card whichever side was edited, because no column could give it
    // back. The PHOTO entry is the unfolded value up to its line end, so a value cut short or
    // joined wrongly at the fold fails.
    const QStringList unmapped{QStringLiteral("N:Lovelace;Ada;;Countess;"), QStringLiteral("TEL;TYPE=CELL:+44 3"),
                               QStringLiteral("EMAIL;TYPE=INTERNET:ada@example.org"),
                               QStringLiteral("PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoH"
                                              "BwYIDAoMDAsKCwsNDhIQDQ4RDgsLEBYQERMUFRUVDA8XGBYUGBIUFRT/2wBDAQMEBAUE\r\n"),
                               QStringLiteral("X-QUELLORY-TEST;X-PARAM=1:kept\\, as it is")};
    // WorkCity holds London although the card says HOME: the placing of the two addresses is part
    // of what an idle run must leave as it is.
    QTest::newRow("nothing changed sends nothing")
        << QVariantMap() << false << QString() << QString() << false << map({{QStringLiteral("WorkCity"), QStringLiteral("London")}})
        << unmapped << QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts");
    // The column WorkPhone is written to the HOME number of the card. The line end in the expected
    // fragment pins the whole number, so "+44 9" followed by further digits would not pass.
    QTest::newRow("edit here keeps EMAIL, PHOTO, X- and other phones on the card")
        << map({{QStringLiteral("WorkPhone"), QStringLiteral("+44 9")}}) << false << QString() << QString() << false
        << map({{QStringLiteral("WorkPhone"), QStringLiteral("+44 9")}})
        << QStringList(unmapped + QStringList{QStringLiteral("TEL;TYPE=HOME:+44 9\r\n")})
        << QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts");
    QTest::newRow("edit there reaches here") << QVariantMap() << false << QStringLiteral("London") << QStringLiteral("Paris") << false
                                             << map({{QStringLiteral("WorkCity"), QStringLiteral("Paris")}}) << unmapped
                                             << QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts");
    // One person can count twice: the phone goes up and the city comes down, hence 1 sent and 1
    // received. The semicolons around Paris tie it to a field of the address.
    QTest::newRow("edits of different fields on both sides are merged")
        << map({{QStringLiteral("HomePhone"), QStringLiteral("+44 7")}}) << false << QStringLiteral("London") << QStringLiteral("Paris")
        << false
        << map({{QStringLiteral("HomePhone"), QStringLiteral("+44 7")}, {QStringLiteral("WorkCity"), QStringLiteral("Paris")}})
        << QStringList(unmapped + QStringList{QStringLiteral("TEL;TYPE=WORK,VOICE:+44 7\r\n"), QStringLiteral(";Paris;")})
        << QStringLiteral("1 sent, 1 received, 0 deleted here, 0 conflicts");
    // The column takes the server's Paris, while Rome moves into Notes. That makes Notes a change
    // of its own, which goes up to the card, so the run reports a send and a receive besides the
    // conflict. The expected Notes also list the parts of the card that have no column.
    QTest::newRow("same field on both sides keeps the server's value and ours in Notes")
        << map({{QStringLiteral("WorkCity"), QStringLiteral("Rome")}}) << false << QStringLiteral("London") << QStringLiteral("Paris")
        << false
        << map({{QStringLiteral("WorkCity"), QStringLiteral("Paris")},
                {QStringLiteral("Notes"), QStringLiteral("Analyst\n--- sync conflict 2026-01-02: the server's value was kept; here "
                                                         "it was ---\nWorkCity: Rome\n--- Also on the card ---\n"
                                                         "EMAIL (internet): ada@example.org\nOther parts of the name: Countess\n"
                                                         "PHOTO: (a picture or other data, kept with the card)\n"
                                                         "X-QUELLORY-TEST: kept, as it is\nMobile: +44 3")}})
        << QStringList(unmapped + QStringList{QStringLiteral(";Paris;"), QStringLiteral("WorkCity: Rome")})
        << QStringLiteral("1 sent, 1 received, 0 deleted here, 1 conflicts");
    // A card deleted on the server counts as sent; "deleted here" counts only rows removed from
    // the file.
    QTest::newRow("delete here deletes the card") << QVariantMap() << true << QString() << QString() << false << QVariantMap()
                                                  << QStringList() << QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts");
    QTest::newRow("delete there deletes the person here") << QVariantMap() << false << QString() << QString() << true << QVariantMap()
                                                          << QStringList() << QStringLiteral("0 sent, 0 received, 1 deleted here, 0 conflicts");
    // An edit outweighs a delete. The person comes back as received, and this is not counted as a
    // conflict.
    QTest::newRow("delete here against an edit there keeps the person")
        << QVariantMap() << true << QStringLiteral("London") << QStringLiteral("Paris") << false
        << map({{QStringLiteral("WorkCity"), QStringLiteral("Paris")}}) << unmapped
        << QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts");
    // The card is gone from the server, yet the new one must still hold PHOTO, EMAIL and the X-
    // line. They can only come from what the file kept of the card at the last sync, so that copy
    // must outlive the card.
    QTest::newRow("delete there against an edit here sends the person again")
        << map({{QStringLiteral("WorkPhone"), QStringLiteral("+44 9")}}) << false << QString() << QString() << true
        << map({{QStringLiteral("WorkPhone"), QStringLiteral("+44 9")}})
        << QStringList(unmapped + QStringList{QStringLiteral("TEL;TYPE=HOME:+44 9\r\n")})
        << QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts");
}

void TestSyncEngine::changes()
{
    QFETCH(QVariantMap, hereEdit);
    QFETCH(bool, deleteHere);
    QFETCH(QString, thereFrom);
    QFETCH(QString, thereTo);
    QFETCH(bool, deleteThere);
    QFETCH(QVariantMap, expectedHere);
    QFETCH(QStringList, expectedOnCard);
    QFETCH(QString, summary);

    putThere(QStringLiteral("ada.vcf"), AdaCard);
    const QString file = Fixture::createPhoneFile(m_folder->path(), {});
    // This first run creates the common state that later changes are measured against. Without it
    // a missing row or card could not be told from one that never existed.
    QCOMPARE(sync(file, m_book).received, 1);
    const QUrl card = m_book.resolved(QUrl(QStringLiteral("ada.vcf")));

    // One UPDATE per column: the name is put into the SQL text because SQLite binds values only,
    // not identifiers. No WHERE is needed as the file has one person. The connection closes at the
    // end of each round, before the sync opens the file.
    for (auto it = hereEdit.cbegin(); it != hereEdit.cend(); ++it) {
        SqliteConnection connection(file);
        SqliteStatement(connection, QStringLiteral("UPDATE PhoneList SET %1 = ?").arg(it.key())).execute({it.value()});
    }
    if (deleteHere)
        Fixture::execute(file, QStringLiteral("DELETE FROM PhoneList"));
    if (!thereFrom.isEmpty()) {
        // The edit starts from the server's current text, not from AdaCard, since the server may
        // have written the card differently. If-Match limits the PUT to the version just read.
        const RadicaleServer::Answer current = m_server->request("GET", card);
        QByteArray text = current.body;
        text.replace(thereFrom.toUtf8(), thereTo.toUtf8());
        QCOMPARE(m_server->request("PUT", card, text, "text/vcard", {{"If-Match", current.etag}}).status, 201);
    }
    if (deleteThere)
        QCOMPARE(m_server->request("DELETE", card).status, 200);

    // Taken after the edits and before the run, so a difference later can only come from the run
    // itself.
    const QMap<QString, QByteArray> before = m_server->cards(m_book);
    const SyncEngine::Summary result = sync(file, m_book);
    QCOMPARE(result.line(), summary);
    // A conflict is named with the person, so that a reader knows whom to look at.
    if (result.conflicts > 0)
        QVERIFY2(result.notes.join(QLatin1Char('\n')).contains(QLatin1String("conflict Ada Lovelace: WorkCity")),
                 qPrintable(result.notes.join(QLatin1Char('\n'))));

    const QList<QVariantMap> rows = Fixture::rows(file);
    const QMap<QString, QByteArray> cards = m_server->cards(m_book);
    // Nobody is expected on either side. The return also keeps rows.first() and cards.first()
    // below from being called on empty containers.
    if (expectedHere.isEmpty()) {
        QCOMPARE(rows.size(), 0);
        QCOMPARE(cards.size(), 0);
        return;
    }
    QCOMPARE(rows.size(), 1);
    // Only the columns named in the row are compared, as text; the others are free to hold
    // whatever the card gave.
    for (auto it = expectedHere.cbegin(); it != expectedHere.cend(); ++it)
        QCOMPARE(rows.first().value(it.key()).toString(), it.value().toString());
    QCOMPARE(cards.size(), 1);
    // With nothing sent and no edit on the server, the cards must be byte for byte the ones from
    // before the run, and not merely hold the same fields.
    if (summary.startsWith(QLatin1String("0 sent")) && thereFrom.isEmpty())
        QCOMPARE(cards, before);
    // The server writes cards back in its own order and folding; lines are compared unfolded.
    const QString text = QString::fromUtf8(cards.first()).replace(QLatin1String("\r\n "), QString());
    for (const QString &expected : expectedOnCard)
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" is not on the card:\n") + text));
    // Both sides now agree: a further run changes nothing.
    QCOMPARE(sync(file, m_book).line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

void TestSyncEngine::raceWithAnotherClient()
{
    putThere(QStringLiteral("ada.vcf"), AdaCard);
    const QString file = Fixture::createPhoneFile(m_folder->path(), {});
    sync(file, m_book);
    const QUrl card = m_book.resolved(QUrl(QStringLiteral("ada.vcf")));
    {
        // The block closes the connection before the sync starts, so the test's own handle holds
        // nothing on the file during the run.
        SqliteConnection connection(file);
        SqliteStatement(connection, QStringLiteral("UPDATE PhoneList SET HomePhone = ?")).execute({QStringLiteral("+44 7")});
    }
    // The other client saves its change after our look at the collection and before our PUT.
    bool changed = false;
    // The callback fires after each request, but the flag lets it act only once, after the first.
    // Its own requests go through m_server and not through the client, so they neither call it
    // again nor count as requests of the run.
    const auto otherClient = [&](int) {
        if (changed)
            return;
        changed = true;
        const RadicaleServer::Answer current = m_server->request("GET", card);
        QByteArray text = current.body;
        text.replace("London", "Paris");
        QCOMPARE(m_server->request("PUT", card, text, "text/vcard", {{"If-Match", current.etag}}).status, 201);
    };
    // The run's PUT meets a card newer than the one it listed and still ends as one send. Received
    // stays 0 although Paris reaches the file as well, as the last check shows.
    QCOMPARE(sync(file, m_book, QLatin1String(RadicaleServer::Password), otherClient).line(),
             QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts"));
    // Proves that the other client really cut in; without it the test could pass on a run that met
    // no race.
    QVERIFY(changed);
    const QString text = QString::fromUtf8(m_server->cards(m_book).first()).replace(QLatin1String("\r\n "), QString());
    QVERIFY2(text.contains(QLatin1String(";Paris;")) && text.contains(QLatin1String("+44 7")), qPrintable(text));
    QCOMPARE(Fixture::rows(file).first().value(QStringLiteral("WorkCity")).toString(), QStringLiteral("Paris"));
}

void TestSyncEngine::wrongPassword()
{
    const QString file = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Lovelace"), QStringLiteral("Ada")}});
    QFile before(file);
    QVERIFY(before.open(QIODevice::ReadOnly));
    // The file is kept as bytes, so even a write that leaves the rows alone, such as a new sync
    // table, would show up in the later comparison.
    const QByteArray bytes = before.readAll();
    before.close();
    try {
        sync(file, m_book, QStringLiteral("wrong"));
        QFAIL("a refused login was taken for success");
    } catch (const ExchangeError &error) {
        QVERIFY2(error.text().contains(DavClient::shown(m_book)), qPrintable(error.text()));
        QVERIFY2(error.text().contains(QLatin1String("refused the login")), qPrintable(error.text()));
        // The password used here is the word "wrong", so this checks that the error text never
        // repeats the password.
        QVERIFY(!error.text().contains(QLatin1String("wrong")));
    }
    QVERIFY(before.open(QIODevice::ReadOnly));
    QCOMPARE(before.readAll(), bytes);
    QCOMPARE(m_server->cards(m_book).size(), 0);
}

void TestSyncEngine::serverStoppedMidSync()
{
    QTemporaryDir sampleFolder;
    const QString file = Fixture::createPhoneFile(m_folder->path(), {});
    QList<Fixture::Person> people;
    // With 120 people the run needs well over 40 requests, so a kill after the 40th falls in the
    // middle of the uploads.
    for (int i = 0; i < 120; ++i)
        people.append({QStringLiteral("Person%1").arg(i), QStringLiteral("Number"), {{QStringLiteral("WorkPhone"), QString::number(i)}}});
    const QString full = Fixture::createPhoneFile(sampleFolder.path(), people);
    try {
        sync(full, m_book, QLatin1String(RadicaleServer::Password), [this](int request) {
            if (request == 40)
                m_server->kill();
        });
        QFAIL("a sync cut half-way was taken for success");
    } catch (const ExchangeError &error) {
        QVERIFY2(error.text().contains(DavClient::shown(m_book)), qPrintable(error.text()));
    }
    // start() brings the same server up with the cards it had stored. If it does not come up, -1
    // makes the next check fail.
    const int sentBefore = m_server->start() ? m_server->cards(m_book).size() : -1;
    // Both bounds matter: 0 would mean the kill came before the first card, 120 that it came too
    // late to interrupt anything.
    QVERIFY(sentBefore > 0 && sentBefore < 120);
    // Uploads finished before the cut must not be repeated. Had 38 cards arrived, this run would
    // send 82; sending 120 would mean the first run's work was forgotten.
    QCOMPARE(sync(full, m_book).sent, 120 - sentBefore);
    QCOMPARE(m_server->cards(m_book).size(), 120);
    QCOMPARE(sync(full, m_book).line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
    // An empty file takes all 120 cards, so the interrupted upload left no card behind that cannot
    // be read.
    QCOMPARE(sync(file, m_book).received, 120);
}

// A server may forget old tokens; the run then lists every card, and a card missing from the list was deleted.
void TestSyncEngine::forgottenSyncToken()
{
    // This server forgets deleted cards after a second, so the full list is all that tells of the delete.
    m_server->stop();
    // The age is given while the server is stopped, ahead of the start that uses it.
    m_server->setMaxSyncTokenAge(1);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    putThere(QStringLiteral("ada.vcf"), AdaCard);
    putThere(QStringLiteral("kurt.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:kurt\r\nN:G\u00f6del;Kurt;;;\r\nFN:Kurt G\u00f6del\r\nEND:VCARD\r\n");
    const QString file = Fixture::createPhoneFile(m_folder->path(), {});
    QCOMPARE(sync(file, m_book).received, 2);
    QCOMPARE(m_server->request("DELETE", m_book.resolved(QUrl(QStringLiteral("kurt.vcf")))).status, 200);
    // A little over two seconds, longer than the one-second age set above, so that the deletion is
    // old enough to be forgotten.
    QTest::qWait(2100);
    // The server sweeps what it has forgotten when a card is written.
    putThere(QStringLiteral("grace.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:grace\r\nN:Hopper;Grace;;;\r\nFN:Grace Hopper\r\nEND:VCARD\r\n");
    {
        // The stored token is replaced by one the server never issued, which forces the run onto
        // the full list.
        SqliteConnection connection(file);
        SqliteStatement(connection, QStringLiteral("UPDATE CardDavCollection SET SyncToken = ?"))
            .execute({QStringLiteral("http://example.org/sync/a-token-it-never-gave")});
    }
    // Grace is the one received and Kurt the one deleted. Ada is on the full list too but
    // unchanged, and so counts nowhere.
    QCOMPARE(sync(file, m_book).line(), QStringLiteral("0 sent, 1 received, 1 deleted here, 0 conflicts"));
    QCOMPARE(Fixture::rows(file).size(), 2);
    QCOMPARE(Fixture::rows(file).first().value(QStringLiteral("LastName")).toString(), QStringLiteral("Lovelace"));
    QCOMPARE(sync(file, m_book).line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

// A card with no name has no row to go to: it stays on the server as it is, named in the summary, never deleted.
void TestSyncEngine::unreadableCardStaysThere()
{
    putThere(QStringLiteral("ada.vcf"), AdaCard);
    putThere(QStringLiteral("noname.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:noname\r\nFN:\r\nEMAIL:x@example.org\r\nEND:VCARD\r\n");
    // Keys of cards() are the paths of the cards, so the name is added to the path of the address
    // book.
    const QByteArray before = m_server->cards(m_book).value(m_book.path() + QStringLiteral("noname.vcf"));
    QVERIFY(!before.isEmpty());
    const QString file = Fixture::createPhoneFile(m_folder->path(), {});
    const SyncEngine::Summary first = sync(file, m_book);
    QCOMPARE(first.line(), QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts"));
    QCOMPARE(first.notes.size(), 1);
    QVERIFY2(first.notes.first().contains(QLatin1String("noname.vcf")) && first.notes.first().contains(QLatin1String("no name")),
             qPrintable(first.notes.first()));
    QCOMPARE(Fixture::rows(file).size(), 1);
    Fixture::execute(file, QStringLiteral("DELETE FROM PhoneList"));
    // The one sent is the delete of Ada's card. The nameless card has no row either, and must not
    // be taken for a person deleted here.
    QCOMPARE(sync(file, m_book).line(), QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts"));
    const QMap<QString, QByteArray> after = m_server->cards(m_book);
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.value(m_book.path() + QStringLiteral("noname.vcf")), before);
}

// The window waits at most three seconds to save; a sync must never hold the file while a request is under way.
void TestSyncEngine::fileIsFreeBetweenRequests()
{
    QList<Fixture::Person> people;
    // One PUT per person plus the listing makes more than 60 requests, which the check on asked
    // relies on.
    for (int i = 0; i < 60; ++i)
        people.append({QStringLiteral("Person%1").arg(i), QStringLiteral("Number")});
    const QString file = Fixture::createPhoneFile(m_folder->path(), people);
    int refused = 0;
    int asked = 0;
    sync(file, m_book, QLatin1String(RadicaleServer::Password), [&](int) {
        ++asked;
        SqliteConnection window(file);
        // With a timeout of 0 SQLite reports a held lock at once. Any waiting here would hide a
        // lock that the sync gives up a little later.
        sqlite3_busy_timeout(window.handle(), 0);
        try {
            // BEGIN IMMEDIATE takes the write lock right away, where a plain BEGIN would wait for
            // the first write. ROLLBACK returns it without having changed the file under the
            // running sync.
            window.execute(QStringLiteral("BEGIN IMMEDIATE"));
            window.execute(QStringLiteral("ROLLBACK"));
        } catch (const StoreError &) {
            // Refusals are counted and judged after the run, so the exception does not travel up
            // through the client and the engine.
            ++refused;
        }
    });
    QVERIFY(asked > 60);
    QCOMPARE(refused, 0);
}

// The mapping belongs to one address book: a run against another would take every card there for a new person.
void TestSyncEngine::anotherAddressBookIsRefused()
{
    const QString file = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Lovelace"), QStringLiteral("Ada")}});
    QCOMPARE(sync(file, m_book).sent, 1);
    const QUrl other = m_server->makeAddressBook(QStringLiteral("work"));
    QVERIFY(other.isValid());
    try {
        sync(file, other);
        QFAIL("a second address book was synced with the same mapping");
    } catch (const ExchangeError &error) {
        // The message has to name both address books: the one the file belongs to and the one that
        // was asked for.
        QVERIFY2(error.text().contains(DavClient::shown(m_book)) && error.text().contains(DavClient::shown(other)),
                 qPrintable(error.text()));
    }
    QCOMPARE(m_server->cards(other).size(), 0);
    // The refused run must also leave the mapping as it was, so the first address book is still in
    // step.
    QCOMPARE(sync(file, m_book).line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
    // The user named in the URL makes it no other address book, and the run finds it without a search.
    QUrl withUser = m_book;
    withUser.setUserName(QLatin1String(RadicaleServer::User));
    QCOMPARE(sync(file, withUser).line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
    // Copied because the next sync overwrites the member. Equal counts show that the user name in
    // the URL costs no extra request for a search.
    const int requestsAsGiven = m_lastRequests;
    QCOMPARE(sync(file, m_book).line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
    QCOMPARE(requestsAsGiven, m_lastRequests);
}

// The window saves a person after the run read the rows and before it applies the server's change to them: the
// window's edit stays, and the server's change waits for the next run, which merges the two.
void TestSyncEngine::windowSavesDuringTheRun()
{
    putThere(QStringLiteral("ada.vcf"), AdaCard);
    const QString file = Fixture::createPhoneFile(m_folder->path(), {});
    QCOMPARE(sync(file, m_book).received, 1);
    const QUrl card = m_book.resolved(QUrl(QStringLiteral("ada.vcf")));
    const RadicaleServer::Answer current = m_server->request("GET", card);
    QByteArray text = current.body;
    // The HOME number is changed, which belongs to WorkPhone here, while the window edits
    // HomeCity. The two fields differ, so the next run can merge without a conflict.
    text.replace("+44 2", "+44 8");
    QCOMPARE(m_server->request("PUT", card, text, "text/vcard", {{"If-Match", current.etag}}).status, 201);

    bool saved = false;
    const auto window = [&](int request) {
        // The first answer is the listing; the rows were read before it.
        if (request != 1)
            return;
        SqliteConnection connection(file);
        connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
        SqliteStatement(connection, QStringLiteral("UPDATE PhoneList SET HomeCity = ?")).execute({QStringLiteral("Bonn")});
        connection.execute(QStringLiteral("COMMIT"));
        saved = true;
    };
    // Received is 0 although the server has a newer card: the run noticed that the row had changed
    // since it was read and left the card for later.
    QCOMPARE(sync(file, m_book, QLatin1String(RadicaleServer::Password), window).line(),
             QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
    QVERIFY(saved);
    QVariantMap row = Fixture::rows(file).first();
    QCOMPARE(row.value(QStringLiteral("HomeCity")).toString(), QStringLiteral("Bonn"));
    // The old number is still in place, so the run wrote neither over the window's edit nor beside
    // it.
    QCOMPARE(row.value(QStringLiteral("WorkPhone")).toString(), QStringLiteral("+44 2"));

    // The change held back is not lost by a token that moved on: this run receives the number and
    // sends the city.
    QCOMPARE(sync(file, m_book).line(), QStringLiteral("1 sent, 1 received, 0 deleted here, 0 conflicts"));
    row = Fixture::rows(file).first();
    QCOMPARE(row.value(QStringLiteral("HomeCity")).toString(), QStringLiteral("Bonn"));
    QCOMPARE(row.value(QStringLiteral("WorkPhone")).toString(), QStringLiteral("+44 8"));
    const QString there = QString::fromUtf8(m_server->cards(m_book).first()).replace(QLatin1String("\r\n "), QString());
    QVERIFY2(there.contains(QLatin1String("Bonn")) && there.contains(QLatin1String("+44 8")), qPrintable(there));
}

// Deleted here while another client changes the card after the run listed the cards: the DELETE carries the
// ETag the run knew, the server refuses it with 412, and the person comes back with the server's version.
void TestSyncEngine::deleteRefusedByAChangeThere()
{
    putThere(QStringLiteral("ada.vcf"), AdaCard);
    const QString file = Fixture::createPhoneFile(m_folder->path(), {});
    QCOMPARE(sync(file, m_book).received, 1);
    Fixture::execute(file, QStringLiteral("DELETE FROM PhoneList"));
    const QUrl card = m_book.resolved(QUrl(QStringLiteral("ada.vcf")));
    // The status is collected and compared after the run. One 201 in the list shows both that the
    // other client's PUT was accepted and that it ran exactly once.
    QList<int> statuses;
    const auto otherClient = [&](int request) {
        if (request != 1)
            return;
        const RadicaleServer::Answer current = m_server->request("GET", card);
        QByteArray text = current.body;
        text.replace("London", "Paris");
        statuses << m_server->request("PUT", card, text, "text/vcard", {{"If-Match", current.etag}}).status;
    };
    const SyncEngine::Summary result = sync(file, m_book, QLatin1String(RadicaleServer::Password), otherClient);
    QCOMPARE(statuses, QList<int>{201});
    // The delete was not carried out, so nothing counts as sent; the person who returns counts as
    // received.
    QCOMPARE(result.line(), QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts"));
    QVERIFY2(result.notes.join(QLatin1Char('\n')).contains(QLatin1String("kept Ada Lovelace: deleted here, changed on the server")),
             qPrintable(result.notes.join(QLatin1Char('\n'))));
    const QList<QVariantMap> rows = Fixture::rows(file);
    QCOMPARE(rows.size(), 1);
    // The card's HOME address fills the place the window shows under Home.
    QCOMPARE(rows.first().value(QStringLiteral("WorkCity")).toString(), QStringLiteral("Paris"));
    QCOMPARE(m_server->cards(m_book).size(), 1);
    QCOMPARE(sync(file, m_book).line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

// Work and Home are swapped once in files whose people came from cards under the earlier rule; people this
// version received are placed as the window shows them already, so opening the file or an import later keeps them.
void TestSyncEngine::aFileFirstSyncedNowIsNotBroughtUpAgain()
{
    putThere(QStringLiteral("ada.vcf"), AdaCard);
    const QString file = Fixture::createPhoneFile(m_folder->path(), {});
    QCOMPARE(sync(file, m_book).received, 1);
    // The whole row is kept, so the comparison after upgradeFile() covers columns this test does
    // not name.
    const QVariantMap received = Fixture::rows(file).first();
    QCOMPARE(received.value(QStringLiteral("WorkCity")).toString(), QStringLiteral("London"));
    {
        // Calls the step that swaps Work and Home in older files. If it took this file for one of
        // them, London would leave WorkCity.
        SqliteConnection connection(file);
        ContactRows(connection).upgradeFile();
    }
    QCOMPARE(Fixture::rows(file).first(), received);
    // The sync must not see the row as edited after the upgrade either, or it would send the
    // person up again.
    QCOMPARE(sync(file, m_book).line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

// Starts a QCoreApplication with an event loop for the network but no display. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSyncEngine)
#include "tst_syncengine.moc"
