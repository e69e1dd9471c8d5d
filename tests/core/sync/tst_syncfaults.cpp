/*
 * Puts MisbehavingFront between SyncEngine and a live Radicale server and checks that spoiled,
 * partial or refused answers neither lose people nor stop the other cards. init() leaves the file
 * and the address book agreeing on eight people; a test then edits either side, sets a fault and
 * runs sync(), which goes through the front. Requests made on m_server bypass it, so they are
 * neither spoiled nor found in the front's request log. sync() works on m_file and m_book as they
 * stand, and some tests point these at another file or address book halfway. Most cases end with
 * the fault removed and an idle run, to show that the sides have caught up.
 */
#include "common/fixture.h"
#include "common/misbehavingfront.h"
#include "common/radicaleserver.h"
#include "core/data/contacttable.h"
#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"
#include "core/sync/davclient.h"
#include "core/sync/syncengine.h"
#include "core/exchange/exchangeerror.h"
#include "core/exchange/importer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

namespace {

using Fault = MisbehavingFront::Fault;

// People all known on both sides once the test's first sync has run.
QList<Fixture::Person> eightPeople()
{
    // They share first name and phone, so the last name alone tells them apart. It also serves to
    // find a card on the server, and "+1 555" is the text that edits on the server replace.
    QList<Fixture::Person> people;
    for (const char *last : {"Babbage", "Curie", "Euler", "Fermat", "Gauss", "Hilbert", "Kepler", "Noether"})
        people.append({QString::fromLatin1(last), QStringLiteral("Sam"), {{QStringLiteral("HomePhone"), QStringLiteral("+1 555")}}});
    return people;
}

// Sorted so that two files can be compared whatever order their rows came in. Duplicates stay in
// the list, so its size is the number of people.
QStringList lastNames(const QString &file)
{
    QStringList names;
    for (const QVariantMap &row : Fixture::rows(file))
        names << row.value(QStringLiteral("LastName")).toString();
    names.sort();
    return names;
}

// Both group cards carry a filled N like a person's card. Only the kind property tells them apart:
// KIND in vCard 4.0, and an X- property in the 3.0 card below.
const QByteArray GroupCard4 = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:chess\r\nKIND:group\r\nFN:Chess club\r\nN:club;Chess;;;\r\n"
                              "MEMBER:urn:uuid:someone\r\nEND:VCARD\r\n";
const QByteArray GroupCardApple = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:books\r\nN:Book club;;;;\r\nFN:Book club\r\n"
                                  "X-ADDRESSBOOKSERVER-KIND:group\r\nX-ADDRESSBOOKSERVER-MEMBER:urn:uuid:someone\r\nEND:VCARD\r\n";

}

// What a server or a proxy in front of it does wrong must never cost a person, and one card never stops the rest.
class TestSyncFaults : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row as well as each plain test, so a row may empty the server or break
    // the token without touching the next one.
    void init();
    void cleanup();
    void misbehavingServer_data();
    void misbehavingServer();
    void firstDownloadIsOneListing();
    void massDelete_data();
    void massDelete();
    void confirmedButNeverListed();
    void wholeListingNamingDeletes_data();
    void wholeListingNamingDeletes();
    void cardMovedOnTheServer_data();
    void cardMovedOnTheServer();
    void newCardWhoseUidIsThere_data();
    void newCardWhoseUidIsThere();
    void groupsStayOnTheServer();
    void reusedRecordNumber();
    void hrefAsTheServerGaveIt();
    void charactersXmlForbids_data();
    void charactersXmlForbids();
    void notesBeyondTheReadersLimit();
    void secondNameOfTheFile_data();
    void secondNameOfTheFile();
    void importedPeoplePairWithTheirCards_data();
    void importedPeoplePairWithTheirCards();
    void dryRunChangesNothing();

private:
    // Always through the front, which passes everything on as it is until a test sets a fault.
    SyncEngine::Summary sync(bool allowMassDelete = false, int rateGraceMs = 0);
    // Changes a card as another client would, straight on the server; a fault set on the front
    // does not affect it.
    void editThere(const QString &lastName, const QByteArray &from, const QByteArray &to);
    // Gives the path of the first card whose text holds the name, or an empty string if none does.
    // It searches the raw card, so the name must not occur in anyone else's.
    QString hrefOf(const QString &lastName);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<RadicaleServer> m_server;
    std::unique_ptr<MisbehavingFront> m_front;
    // The server's own URL. sync() turns it into the front's, so this one must not be compared
    // with URLs in the engine's messages.
    QUrl m_book;
    // The file sync() works on. Tests that need a second, fresh file replace this path, and init()
    // sets it anew for the next test.
    QString m_file;
};

void TestSyncFaults::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<RadicaleServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_book = m_server->makeAddressBook(QStringLiteral("contacts"));
    QVERIFY(m_book.isValid());
    // The front forwards to the server's port, which is asked for only once the server is running.
    m_front = std::make_unique<MisbehavingFront>(quint16(m_server->root().port()));
    QVERIFY(m_front->start());
    m_file = Fixture::createPhoneFile(m_folder->path(), eightPeople());
    // No fault is set yet, so all eight go up plainly. A test that starts from here has a mapping
    // and a stored token for each side to be measured against.
    QCOMPARE(sync().sent, 8);
    // The token of the first run is the one from before its uploads; this run's token holds all eight.
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

void TestSyncFaults::cleanup()
{
    // The front goes before the server it forwards to, and both before the folder with the file.
    m_front.reset();
    m_server.reset();
    m_folder.reset();
}

SyncEngine::Summary TestSyncFaults::sync(bool allowMassDelete, int rateGraceMs)
{
    // Client and engine get the same address through the front. The file thus remembers the
    // address book under the front's URL, and each later run has to come this way too.
    const QUrl url = m_front->through(m_book);
    DavClient client(url, QLatin1String(RadicaleServer::User), QLatin1String(RadicaleServer::Password));
    // Set only for the test with a dripping server; otherwise the client keeps its own limit, so a
    // slow machine does not end an ordinary run.
    if (rateGraceMs > 0)
        client.setSlowestRate(rateGraceMs, 1024);
    SyncEngine engine(m_file, url, client);
    engine.setToday(QStringLiteral("2026-01-02"));
    // Off unless a test asks for it, so a run that wrongly takes many people for deleted ends in
    // an exception here.
    engine.setAllowMassDelete(allowMassDelete);
    return engine.run();
}

QString TestSyncFaults::hrefOf(const QString &lastName)
{
    const QMap<QString, QByteArray> cards = m_server->cards(m_book);
    // The map is keyed by the path of each card, and that key is what a caller resolves against
    // m_book.
    for (auto it = cards.cbegin(); it != cards.cend(); ++it)
        if (it.value().contains(lastName.toUtf8()))
            return it.key();
    return {};
}

void TestSyncFaults::editThere(const QString &lastName, const QByteArray &from, const QByteArray &to)
{
    const QUrl card = m_book.resolved(QUrl(hrefOf(lastName)));
    const RadicaleServer::Answer current = m_server->request("GET", card);
    QByteArray text = current.body;
    // Replaces each occurrence, and passing "END:VCARD" with a new line before it adds a property.
    // If the text is not on the card, the PUT goes through with the card as it was.
    text.replace(from, to);
    QCOMPARE(m_server->request("PUT", card, text, "text/vcard", {{"If-Match", current.etag}}).status, 201);
}

// fault, text, count and status are handed to the front; change is a phrase that
// misbehavingServer() looks up to decide what to edit first. summary and note belong to the run
// with the fault, summaryAfter to the one after it is removed. An empty requests list means the
// order of requests is not checked.
void TestSyncFaults::misbehavingServer_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("summaryAfter");
    // The requests of the run, where they show which way the cards came.
    QTest::addColumn<QByteArrayList>("requests");

    const QByteArray listing = "REPORT sync-collection depth 0";
    // The shortest way when the listing lacks a card's text: one listing, then one multiget for
    // what is missing.
    const QByteArrayList multiget{listing, "REPORT multiget depth 1"};
    // The first listing is the refused one that asked for the cards as well; the second asks
    // without them, and the multiget fetches the text.
    const QByteArrayList refusedFirst{listing, listing, "REPORT multiget depth 1"};
    // Curie was changed on the server and the multiget says nothing about the card. The run may
    // not delete her or count her as received, and the next run must still fetch her, so the first
    // may not treat her change as dealt with.
    QTest::newRow("a card left out of a multiget is not a delete")
        << int(Fault::DropFromMultiget) << QStringLiteral("Curie") << 0 << 0 << QStringLiteral("edit Curie there")
        << QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts") << QStringLiteral("not received: Sam Curie")
        << QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts") << multiget;
    QTest::newRow("500 in a propstat is not a delete")
        << int(Fault::FailInPropstat) << QStringLiteral("Curie") << 0 << 0 << QStringLiteral("edit Curie there")
        << QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts") << QStringLiteral("not received: Sam Curie")
        << QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts") << multiget;
    // Here nobody was edited. A whole listing is the case where absence means deletion, so a card
    // that is listed with an error has to count as present.
    QTest::newRow("500 for a card in a whole listing is not a delete")
        << int(Fault::FailInPropstat) << QStringLiteral("Curie") << 0 << 0 << QStringLiteral("forget the token")
        << QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts") << QStringLiteral("not received: Sam Curie")
        << QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts")
        // The forgotten token is refused with the cards and without, and the whole listing comes with them.
        << QByteArrayList{listing, listing, listing, "REPORT multiget depth 1"};
    QTest::newRow("a listing that gives no cards is followed by a multiget")
        << int(Fault::StripCardsFromListing) << QString() << 0 << 0 << QStringLiteral("edit Curie there")
        << QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts") << QString()
        << QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts") << multiget;
    // A 404 on the card's text inside the listing resembles the answer for a deleted card. The
    // multiget decides, and it shows that the card is there.
    QTest::newRow("a card not found inside the listing is fetched by a multiget")
        << int(Fault::StripCardsFromListing) << QStringLiteral("Curie") << 0 << 404 << QStringLiteral("edit Curie there")
        << QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts") << QString()
        << QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts") << multiget;
    // 403 is also what a refused login may look like. The run has to try the plainer listing
    // before it gives up, and with the same token, or it would list everything again.
    QTest::newRow("a listing with cards refused with 403 is asked for without them, with the same token")
        << int(Fault::RefuseListingWithCards) << QString() << 0 << 403 << QStringLiteral("edit Curie there")
        << QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts") << QString()
        << QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts") << refusedFirst;
    QTest::newRow("a listing with cards refused with 501 is asked for without them, with the same token")
        << int(Fault::RefuseListingWithCards) << QString() << 0 << 501 << QStringLiteral("edit Curie there")
        << QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts") << QString()
        << QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts") << refusedFirst;
    // The first page holds three of the eight cards and says that more follow. Read as whole, it
    // would make the other five look deleted.
    QTest::newRow("a listing cut short with 507 is asked for the rest, not read as whole")
        << int(Fault::TruncateListing) << QString() << 3 << 0 << QStringLiteral("forget the token")
        << QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts") << QString()
        << QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts") << QByteArrayList();
    // Of Hopper, Lamarr and Meitner only Hopper is refused, giving 2 sent. She stays marked as
    // unsent, so the next run sends exactly 1.
    QTest::newRow("413 on one PUT is named and the others go up")
        << int(Fault::RefusePut) << QStringLiteral("Hopper") << 0 << 413 << QStringLiteral("add three here")
        << QStringLiteral("2 sent, 0 received, 0 deleted here, 0 conflicts")
        << QStringLiteral("not sent: Grace Hopper; the server refused the card at %1 (413 Request Entity Too Large)")
        << QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts") << QByteArrayList();
    // Both people already have cards, so this is a refused overwrite. Gauss must still go up after
    // the 403 for Euler.
    QTest::newRow("403 on one edited card is that card's, not a refused login")
        << int(Fault::RefusePut) << QStringLiteral("Euler") << 0 << 403 << QStringLiteral("edit Euler and Gauss here")
        << QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts")
        << QStringLiteral("not sent: Sam Euler; the server refused the card at %1 (403 Forbidden)")
        << QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts") << QByteArrayList();
    QTest::newRow("507 on one PUT is that card's") << int(Fault::RefusePut) << QStringLiteral("Hopper") << 0 << 507
                                                   << QStringLiteral("add three here")
                                                   << QStringLiteral("2 sent, 0 received, 0 deleted here, 0 conflicts")
                                                   << QStringLiteral("not sent: Grace Hopper; the server refused the card")
                                                   << QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts")
                                                   << QByteArrayList();
    // No summary is given because this run ends in an exception; note is looked for in its text
    // instead. The edit of Curie shows afterwards that the broken run did not use up her change.
    QTest::newRow("a server dripping bytes ends the run and names the URL")
        << int(Fault::Drip) << QString() << 50 << 0 << QStringLiteral("edit Curie there") << QString()
        << QStringLiteral("too slowly") << QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts") << QByteArrayList();
}

void TestSyncFaults::misbehavingServer()
{
    QFETCH(int, fault);
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(int, status);
    QFETCH(QString, change);
    QFETCH(QString, summary);
    QFETCH(QString, note);
    QFETCH(QString, summaryAfter);
    QFETCH(QByteArrayList, requests);

    if (change == QLatin1String("edit Curie there")) {
        editThere(QStringLiteral("Curie"), "+1 555", "+1 777");
    } else if (change == QLatin1String("forget the token")) {
        // The token is overwritten with one the server does not accept, so the next run has to ask
        // for the whole address book.
        Fixture::execute(m_file, QStringLiteral("UPDATE CardDavCollection SET SyncToken = 'http://radicale.org/ns/sync/forgotten'"));
    } else if (change == QLatin1String("add three here")) {
        Fixture::execute(m_file, QStringLiteral("INSERT INTO PhoneList (LastName, FirstName) VALUES ('Hopper', 'Grace'), "
                                                "('Lamarr', 'Hedy'), ('Meitner', 'Lise')"));
    } else if (change == QLatin1String("edit Euler and Gauss here")) {
        Fixture::execute(m_file, QStringLiteral("UPDATE PhoneList SET WorkCity = 'Basel' WHERE LastName IN ('Euler', 'Gauss')"));
    }
    // Looked up before the fault is set, as the expected message needs the address of Euler's
    // card.
    const QString euler = hrefOf(QStringLiteral("Euler"));
    // The log also holds the two runs of init(), so the position is kept and only what follows is
    // compared.
    const qsizetype requestsBefore = m_front->requests().size();
    // A listing that does not carry the cards names a card by its href alone.
    m_front->setFault(Fault(fault), Fault(fault) == Fault::FailInPropstat ? hrefOf(text) : text, count, status);
    const QUrl through = m_front->through(m_book);
    if (Fault(fault) == Fault::Drip) {
        QElapsedTimer clock;
        clock.start();
        try {
            // A grace of 300 lets the client give up early, so the case stays well within the five
            // seconds checked below.
            sync(false, 300);
            QFAIL("a server that drips its answer kept the run going to the end");
        } catch (const ExchangeError &error) {
            QVERIFY2(error.text().contains(note) && error.text().contains(DavClient::shown(through)), qPrintable(error.text()));
        }
        // Ending with the right message is not enough: a run that waited for the whole dripping
        // answer would fail here.
        QVERIFY(clock.elapsed() < 5000);
    } else {
        const SyncEngine::Summary result = sync();
        QCOMPARE(result.line(), summary);
        const QString notes = result.notes.join(QLatin1Char('\n'));
        // The %1 in a note stands for the card's URL as the run sees it, which is the front's and
        // not the server's.
        const QString expected = note.contains(QLatin1String("%1")) ? note.arg(DavClient::shown(through.resolved(QUrl(euler))))
                                                                     : note;
        if (!expected.isEmpty() && !expected.contains(QLatin1String("Hopper")))
            QVERIFY2(notes.contains(expected), qPrintable(notes));
        // The href of Hopper's new card is not known beforehand, so only the text before " at " is
        // compared. The note for 507 has no " at "; indexOf() gives -1 then, and left(-1) returns
        // the whole string.
        if (expected.contains(QLatin1String("Hopper")))
            QVERIFY2(notes.contains(expected.left(expected.indexOf(QLatin1String(" at ")))), qPrintable(notes));
    }
    if (!requests.isEmpty())
        QCOMPARE(m_front->requests().mid(requestsBefore), requests);
    // The rest must be asked for with depth 0 like the first page. The whole log is searched, so a
    // depth 1 listing in init() would be caught too.
    if (Fault(fault) == Fault::TruncateListing)
        QVERIFY2(m_front->requests().contains("REPORT sync-collection depth 0")
                     && !m_front->requests().contains("REPORT sync-collection depth 1"),
                 qPrintable(QString::fromLatin1(m_front->requests().join(", "))));
    // Nobody was lost, whatever the answer; with the server answering plainly again, the next run catches up.
    QCOMPARE(lastNames(m_file).size(), change == QLatin1String("add three here") ? 11 : 8);
    m_front->setFault(Fault::None);
    // What the fault held back arrives now. A card that the first run had wrongly marked as done
    // would make these counts too low.
    QCOMPARE(sync().line(), summaryAfter);
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
    // The summaries could all read zero with a person missing on one side, so both sides are
    // counted as well.
    QCOMPARE(m_server->cards(m_book).size(), lastNames(m_file).size());
}

// A server that gives the cards inside the listing is asked for nothing more, however many people come down.
void TestSyncFaults::firstDownloadIsOneListing()
{
    QTemporaryDir otherFolder;
    const QString empty = Fixture::createPhoneFile(otherFolder.path(), {});
    const qsizetype requestsBefore = m_front->requests().size();
    const QUrl url = m_front->through(m_book);
    // Builds its own client and engine because sync() works on m_file, which already has its eight
    // people; this file has never been synced.
    DavClient client(url, QLatin1String(RadicaleServer::User), QLatin1String(RadicaleServer::Password));
    QCOMPARE(SyncEngine(empty, url, client).run().line(), QStringLiteral("0 sent, 8 received, 0 deleted here, 0 conflicts"));
    QCOMPARE(lastNames(empty), lastNames(m_file));
    // Cut off after the requests of init(), so the count below is that of this download alone.
    const QByteArrayList requests = m_front->requests().mid(requestsBefore);
    QCOMPARE(requests.count("REPORT sync-collection depth 0"), 1);
    QVERIFY2(!requests.contains("REPORT multiget depth 1"), requests.join(", ").constData());
}

// deleteWhere picks the side that loses people and how. An empty refusal means the run has to go
// through; otherwise the text must appear in the error that stops it.
void TestSyncFaults::massDelete_data()
{
    QTest::addColumn<QString>("deleteWhere");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("the server's cards all gone stops the run")
        << QStringLiteral("there") << 8 << QStringLiteral("would delete 8 of the 8 people here");
    QTest::newRow("a server restarted with empty storage stops the run")
        << QStringLiteral("server emptied") << 8 << QStringLiteral("would delete 8 of the 8 people here");
    QTest::newRow("an emptied file stops the run") << QStringLiteral("here") << 8 << QStringLiteral("would delete 8 of the 8 cards");
    // The bounds are tried on both sides: 2 of 8 cards gone there, and in the next row 5 of 8
    // people gone here, are still carried out without asking.
    QTest::newRow("a few deletes there go through") << QStringLiteral("there") << 2 << QString();
    QTest::newRow("a few deletes here go through") << QStringLiteral("here") << 5 << QString();
}

void TestSyncFaults::massDelete()
{
    QFETCH(QString, deleteWhere);
    QFETCH(int, deleted);
    QFETCH(QString, refusal);

    const QMap<QString, QByteArray> cards = m_server->cards(m_book);
    if (deleteWhere == QLatin1String("there")) {
        // The map's keys are paths, so each is resolved against the address book's URL before the
        // DELETE.
        for (const QString &href : cards.keys().mid(0, deleted))
            QCOMPARE(m_server->request("DELETE", m_book.resolved(QUrl(href))).status, 200);
    } else if (deleteWhere == QLatin1String("server emptied")) {
        QVERIFY2(m_server->restartEmpty(), qPrintable(m_server->error()));
        // The address book must come back under the same URL. The run then finds a collection that
        // looks right and is empty, instead of one that is not there.
        QCOMPARE(m_server->makeAddressBook(QStringLiteral("contacts")), m_book);
    } else {
        // The subquery picks the rows because a LIMIT directly on DELETE is an option that SQLite
        // builds often lack.
        Fixture::execute(m_file, QStringLiteral("DELETE FROM PhoneList WHERE ID IN (SELECT ID FROM PhoneList LIMIT %1)").arg(deleted));
    }
    // Counted after the deletes and before the run: with the server's cards gone this is 8 people
    // and 0 cards. A refused run has to leave both numbers as they are.
    const qsizetype peopleBefore = lastNames(m_file).size();
    const qsizetype cardsBefore = m_server->cards(m_book).size();
    if (refusal.isEmpty()) {
        const SyncEngine::Summary result = sync();
        // Deletes made here go up and count as sent; deletes made there come down and count as
        // deletedHere.
        QCOMPARE(deleteWhere == QLatin1String("here") ? result.sent : result.deletedHere, deleted);
        QCOMPARE(lastNames(m_file).size(), 8 - deleted);
        QCOMPARE(m_server->cards(m_book).size(), 8 - deleted);
        return;
    }
    try {
        const SyncEngine::Summary result = sync();
        QFAIL(qPrintable(QStringLiteral("a run that deletes everyone on one side went ahead unasked: ") + result.line()));
    } catch (const ExchangeError &error) {
        // The text has to give the numbers and also name the switch that lets the user go on.
        QVERIFY2(error.text().contains(refusal) && error.text().contains(QLatin1String("--allow-mass-delete")), qPrintable(error.text()));
    }
    QCOMPARE(lastNames(m_file).size(), peopleBefore);
    QCOMPARE(m_server->cards(m_book).size(), cardsBefore);
    // Asked for, it goes ahead.
    sync(true);
    // With permission the delete goes through, so the refusal before it left nothing behind that
    // blocks a later run.
    QCOMPARE(lastNames(m_file).size(), 0);
    QCOMPARE(m_server->cards(m_book).size(), 0);
}

// A server that answers 201 to a PUT and keeps nothing: the card's absence from the next whole listing is no
// delete, while a card it once listed and then lost still is.
void TestSyncFaults::confirmedButNeverListed()
{
    Fixture::execute(m_file, QStringLiteral("INSERT INTO PhoneList (LastName, FirstName) VALUES ('Hopper', 'Grace'), ('Lamarr', 'Hedy')"));
    // For Hopper the front answers the PUT as stored and drops it, while Lamarr's card really
    // reaches the server.
    m_front->setFault(Fault::SwallowPut, QStringLiteral("Hopper"));
    // Both count as sent, as the run has only the server's word for it.
    QCOMPARE(sync().line(), QStringLiteral("2 sent, 0 received, 0 deleted here, 0 conflicts"));
    m_front->setFault(Fault::None);
    const QString forgetTheToken = QStringLiteral("UPDATE CardDavCollection SET SyncToken = 'http://radicale.org/ns/sync/forgotten'");
    // With a bad token the run gets a whole listing, the kind in which a missing card would
    // normally mean a delete.
    Fixture::execute(m_file, forgetTheToken);

    const SyncEngine::Summary result = sync();
    // Hopper is absent from the listing, yet nobody is deleted and she is not sent again; the note
    // is what tells of her.
    QCOMPARE(result.line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
    QCOMPARE(result.notes.size(), 1);
    QVERIFY2(result.notes.first().startsWith(QLatin1String("kept Grace Hopper: the server confirmed their card at ")),
             qPrintable(result.notes.first()));
    QVERIFY(lastNames(m_file).contains(QStringLiteral("Hopper")));
    QCOMPARE(lastNames(m_file).size(), 10);

    // The run above saw Lamarr's card in its listing. The same absence now counts as a delete for
    // him, while Hopper, whose card was never listed, stays.
    QCOMPARE(m_server->request("DELETE", m_book.resolved(QUrl(hrefOf(QStringLiteral("Lamarr"))))).status, 200);
    Fixture::execute(m_file, forgetTheToken);
    QCOMPARE(sync().deletedHere, 1);
    QVERIFY(!lastNames(m_file).contains(QStringLiteral("Lamarr")));
    QVERIFY(lastNames(m_file).contains(QStringLiteral("Hopper")));
}

void TestSyncFaults::wholeListingNamingDeletes_data()
{
    QTest::addColumn<int>("deletedThere");
    QTest::addColumn<bool>("editedHere");
    QTest::addColumn<bool>("inPages");
    QTest::addColumn<QString>("summary");

    QTest::newRow("a card deleted there and changed here is named once and sent once")
        << 1 << true << false << QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts");
    // Three of eight go through as a few deletes. Counted twice they would be six of eight, enough
    // for the run to stop and ask.
    QTest::newRow("three cards deleted there are three deletes, not six and a mass delete")
        << 3 << false << false << QStringLiteral("0 sent, 0 received, 3 deleted here, 0 conflicts");
    QTest::newRow("a card deleted there named on two pages of the listing is sent once")
        << 1 << true << true << QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts");
    QTest::newRow("three deletes named on two pages of the listing are three")
        << 3 << false << true << QStringLiteral("0 sent, 0 received, 3 deleted here, 0 conflicts");
}

// A server asked for a whole listing after it forgot our token also names the cards deleted since, as 404s
// (Radicale does), and a later page of a listing may name them again: each of them is still one card gone.
void TestSyncFaults::wholeListingNamingDeletes()
{
    QFETCH(int, deletedThere);
    QFETCH(bool, editedHere);
    QFETCH(bool, inPages);
    QFETCH(QString, summary);

    // Curie comes first, so she is among the deleted in each row, and she is the one edited here
    // where editedHere is set.
    const QStringList names{QStringLiteral("Curie"), QStringLiteral("Euler"), QStringLiteral("Gauss")};
    for (const QString &name : names.mid(0, deletedThere))
        QCOMPARE(m_server->request("DELETE", m_book.resolved(QUrl(hrefOf(name)))).status, 200);
    if (editedHere)
        Fixture::execute(m_file, QStringLiteral("UPDATE PhoneList SET WorkCity = 'Paris' WHERE LastName = 'Curie'"));
    Fixture::execute(m_file, QStringLiteral("UPDATE CardDavCollection SET SyncToken = 'http://radicale.org/ns/sync/forgotten'"));
    // The first page keeps every card and says there is more; the next page lists them all again.
    if (inPages)
        m_front->setFault(Fault::TruncateListing, {}, 100);

    SyncEngine::Summary result;
    // A double count would show up as an exception about a mass delete. Catching it puts that text
    // into the failure message.
    try {
        result = sync();
    } catch (const ExchangeError &error) {
        QFAIL(qPrintable(error.text()));
    }
    m_front->setFault(Fault::None);
    QCOMPARE(result.line(), summary);
    const QString notes = result.notes.join(QLatin1Char('\n'));
    // An edited Curie gets one note however often the listings name her card. Without the edit she
    // is simply deleted, and her name must not turn up at all.
    QCOMPARE(notes.count(QLatin1String("Sam Curie")), editedHere ? 1 : 0);
    QCOMPARE(lastNames(m_file).size(), editedHere ? 8 : 8 - deletedThere);
    // With Curie edited, her card is deleted and sent anew: 8 - 1 + 1 = 8. With three plain
    // deletes, 5 cards are left.
    QCOMPARE(m_server->cards(m_book).size(), 8 - deletedThere + (editedHere ? 1 : 0));
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

void TestSyncFaults::cardMovedOnTheServer_data()
{
    QTest::addColumn<QString>("editHere");
    QTest::addColumn<QString>("summary");

    // A move looks like one card gone and one card new. Taken apart it would read 1 received and 1
    // deleted here, and the person would lose the record number.
    QTest::newRow("a moved card is the same person, not one deleted and one new")
        << QString() << QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts");
    QTest::newRow("a person edited here goes onto the moved card, not beside it")
        << QStringLiteral("Basel") << QStringLiteral("1 sent, 1 received, 0 deleted here, 0 conflicts");
}

// Another client moves a card to a new href under the same UID: the person here is paired with the new href.
void TestSyncFaults::cardMovedOnTheServer()
{
    QFETCH(QString, editHere);
    QFETCH(QString, summary);

    // Kept from before the move, to tell an updated row from one deleted and inserted again with
    // the same content.
    const qint64 curie = Fixture::scalar(m_file, QStringLiteral("SELECT ID FROM PhoneList WHERE LastName = 'Curie'")).toLongLong();
    const QUrl from = m_book.resolved(QUrl(hrefOf(QStringLiteral("Curie"))));
    const QByteArray card = m_server->request("GET", from).body;
    // Deleted before the PUT, because the server refuses a second card with the same UID in one
    // address book.
    QCOMPARE(m_server->request("DELETE", from).status, 200);
    const QUrl to = m_book.resolved(QUrl(QStringLiteral("moved.vcf")));
    QCOMPARE(m_server->request("PUT", to, card, "text/vcard").status, 201);
    if (!editHere.isEmpty())
        Fixture::execute(m_file, QStringLiteral("UPDATE PhoneList SET WorkCity = '%1' WHERE ID = %2").arg(editHere).arg(curie));

    const SyncEngine::Summary result = sync();
    QCOMPARE(result.line(), summary);
    QCOMPARE(lastNames(m_file).size(), 8);
    QCOMPARE(Fixture::scalar(m_file, QStringLiteral("SELECT ID FROM PhoneList WHERE LastName = 'Curie'")).toLongLong(), curie);
    // The mapping must hold the new path; with the old one the next edit here would go to an
    // address where no card is left.
    QCOMPARE(Fixture::scalar(m_file, QStringLiteral("SELECT Href FROM CardDavItem WHERE RecordNumber = %1").arg(curie)).toString(),
             to.path());
    const QMap<QString, QByteArray> cards = m_server->cards(m_book);
    // Eight and not nine: the edited person was written onto the moved card and got no second card
    // of their own.
    QCOMPARE(cards.size(), 8);
    QVERIFY(cards.value(to.path()).contains(editHere.toUtf8()));
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

void TestSyncFaults::newCardWhoseUidIsThere_data()
{
    QTest::addColumn<int>("refusal");
    QTest::newRow("409 for the new card, its UID is at another href") << 409;
    QTest::newRow("412 for the new card, with nothing at our href") << 412;
}

// An imported person's card is already on the server under another href, which no listing of this run shows:
// the server refuses the new card (409 as the UID is there, or 412 as some servers say it) and the person is
// paired with the card that holds it.
void TestSyncFaults::newCardWhoseUidIsThere()
{
    QFETCH(int, refusal);
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:turing\r\nN:Turing;Alan;;;\r\nFN:Alan Turing\r\n"
                            "TEL;TYPE=CELL:+44 161 1\r\nEND:VCARD\r\n";
    QCOMPARE(m_server->request("PUT", m_book.resolved(QUrl(QStringLiteral("turing.vcf"))), card, "text/vcard").status, 201);
    // This listing, made by the test itself, already covers turing.vcf. Its token is stored in the
    // file next, so the run's own listing starts after that card and cannot show it.
    const QByteArray listing = m_server->request("REPORT", m_book,
                                                 "<?xml version=\"1.0\"?><D:sync-collection xmlns:D=\"DAV:\"><D:sync-token/>"
                                                 "<D:sync-level>1</D:sync-level><D:prop><D:getetag/></D:prop></D:sync-collection>",
                                                 "application/xml", {{"Depth", "0"}})
                                   .body;
    // Takes the text of the sync-token element under whatever namespace prefix the server chose.
    const QString token = QRegularExpression(QStringLiteral("<[^>]*sync-token>([^<]+)<")).match(QString::fromUtf8(listing)).captured(1);
    QVERIFY2(!token.isEmpty(), listing.constData());
    Fixture::execute(m_file, QStringLiteral("UPDATE CardDavCollection SET SyncToken = '%1'").arg(token));
    const QString vcf = m_folder->filePath(QStringLiteral("phone.vcf"));
    QFile out(vcf);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(card);
    out.close();
    // The import creates a person with the UID "turing" who has no mapping yet, so the run tries
    // to create a new card for him.
    QCOMPARE(Importer::importFile(vcf, ExchangeFormat::VCard, m_file).added, 1);
    // Radicale answers 409 itself; the 412 comes from the front, so the new href stays empty.
    if (refusal == 412)
        m_front->setFault(Fault::RefusePut, QStringLiteral("Turing"), 0, 412);

    const SyncEngine::Summary result = sync();
    m_front->setFault(Fault::None);
    const QString notes = result.notes.join(QLatin1Char('\n'));
    // The refusal is solved within the same run: the note speaks of pairing, and no complaint
    // about an unsent card may be left.
    QVERIFY2(notes.startsWith(QLatin1String("paired Alan Turing with the card at ")) && !notes.contains(QLatin1String("not sent")),
             qPrintable(notes));
    QCOMPARE(result.received, 0);
    QCOMPARE(lastNames(m_file).count(QStringLiteral("Turing")), 1);
    // Nine: the eight from init() and Turing's one card. A tenth would be a second copy of him
    // under a new href.
    QCOMPARE(m_server->cards(m_book).size(), 9);
    // The person is mapped to the card that was already there and not to the href the run had
    // tried first.
    QCOMPARE(Fixture::scalar(m_file, QStringLiteral("SELECT Href FROM CardDavItem WHERE RecordNumber = (SELECT ID FROM PhoneList "
                                                    "WHERE LastName = 'Turing')")).toString(),
             m_book.resolved(QUrl(QStringLiteral("turing.vcf"))).path());
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

// A contact group lists people for every device: it never becomes a person here, and is never edited or deleted.
void TestSyncFaults::groupsStayOnTheServer()
{
    QCOMPARE(m_server->request("PUT", m_book.resolved(QUrl(QStringLiteral("chess.vcf"))), GroupCard4, "text/vcard").status, 201);
    QCOMPARE(m_server->request("PUT", m_book.resolved(QUrl(QStringLiteral("books.vcf"))), GroupCardApple, "text/vcard").status, 201);
    const QMap<QString, QByteArray> before = m_server->cards(m_book);
    // Two cards are new on the server, but neither counts as received.
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
    QCOMPARE(lastNames(m_file).size(), 8);
    QVERIFY(!lastNames(m_file).contains(QStringLiteral("club")) && !lastNames(m_file).contains(QStringLiteral("Book club")));
    Fixture::execute(m_file, QStringLiteral("UPDATE PhoneList SET WorkCity = 'Bonn'"));
    // Each person is edited, so eight cards go up. Ten would mean that the groups were written as
    // well.
    QCOMPARE(sync().sent, 8);
    Fixture::execute(m_file, QStringLiteral("DELETE FROM PhoneList"));
    // Emptying the file deletes all eight people's cards, which needs the permission. The groups
    // have no row here either and still must not be swept along.
    sync(true);
    const QMap<QString, QByteArray> after = m_server->cards(m_book);
    QCOMPARE(after.size(), 2);
    // Compared as bytes, since even a group rewritten with the same members would be an edit.
    for (const QString &group : {QStringLiteral("chess.vcf"), QStringLiteral("books.vcf")})
        QCOMPARE(after.value(m_book.path() + group), before.value(m_book.path() + group));
}

// Without AUTOINCREMENT SQLite gives the next person the number of the last one deleted: the newcomer is not the
// same person edited, and their card carries nothing of the one before.
void TestSyncFaults::reusedRecordNumber()
{
    m_book = m_server->makeAddressBook(QStringLiteral("reused"));
    QTemporaryDir folder;
    // A new file and a new address book, so that one person is alone in the table and the reused
    // number is certain.
    m_file = Fixture::createPhoneFile(folder.path(), {});
    // Rebuilds the table from the regular schema with only the AUTOINCREMENT keyword taken out, so
    // the columns remain the ones the engine expects.
    Fixture::execute(m_file, QStringLiteral("DROP TABLE PhoneList;") + QString(ContactTable::schema()).remove(QStringLiteral(" AUTOINCREMENT"))
                                 + QStringLiteral("INSERT INTO PhoneList (LastName, FirstName) VALUES ('Babbage', 'Charles')"));
    QCOMPARE(sync().sent, 1);
    // Puts an e-mail on Babbage's card after the first upload. The file then keeps it with the
    // card under his record number, which is where it could leak into Hopper's card.
    editThere(QStringLiteral("Babbage"), "END:VCARD", "EMAIL:charles@example.org\r\nEND:VCARD");
    QCOMPARE(sync().received, 1);
    const qint64 babbage = Fixture::scalar(m_file, QStringLiteral("SELECT ID FROM PhoneList")).toLongLong();
    Fixture::execute(m_file, QStringLiteral("DELETE FROM PhoneList; INSERT INTO PhoneList (LastName, FirstName) VALUES ('Hopper', 'Grace')"));
    // Checks the premise: with another number the two people would be told apart trivially and the
    // test would show nothing.
    QCOMPARE(Fixture::scalar(m_file, QStringLiteral("SELECT ID FROM PhoneList")).toLongLong(), babbage);

    // Two sends: the delete of Babbage's card and a new card for Hopper. One send would mean that
    // she was written over his.
    QCOMPARE(sync().line(), QStringLiteral("2 sent, 0 received, 0 deleted here, 0 conflicts"));
    const QMap<QString, QByteArray> cards = m_server->cards(m_book);
    QCOMPARE(cards.size(), 1);
    QVERIFY2(cards.first().contains("Hopper") && !cards.first().contains("Babbage") && !cards.first().contains("charles@"),
             cards.first().constData());
    QCOMPARE(lastNames(m_file), QStringList{QStringLiteral("Hopper")});
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

// An href is used as the server wrote it: an encoded ";" asked for decoded is another name, or none.
void TestSyncFaults::hrefAsTheServerGaveIt()
{
    // The name holds a semicolon written as %3B, one character that clients and servers may encode
    // differently.
    QCOMPARE(m_server->request("PUT", m_book.resolved(QUrl(QStringLiteral("semi%3Bcolon.vcf"))),
                               "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:semi\r\nN:Colon;Semi;;;\r\nFN:Semi Colon\r\nEND:VCARD\r\n", "text/vcard")
                 .status,
             201);
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts"));
    QTemporaryDir folder;
    // A second, empty file downloads everything and has to fetch this card by the href the server
    // gave: eight people and Colon make nine.
    m_file = Fixture::createPhoneFile(folder.path(), {});
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 9 received, 0 deleted here, 0 conflicts"));
    QVERIFY(lastNames(m_file).contains(QStringLiteral("Colon")));
    // An edit forces a PUT to the stored href. Had the name been decoded and become another one,
    // the card would end up beside the old one and the count below would be ten.
    Fixture::execute(m_file, QStringLiteral("UPDATE PhoneList SET WorkCity = 'Bonn' WHERE LastName = 'Colon'"));
    QCOMPARE(sync().line(), QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts"));
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
    QCOMPARE(m_server->cards(m_book).size(), 9);
    QVERIFY(m_server->cards(m_book).value(hrefOf(QStringLiteral("Colon"))).contains("Bonn"));
    // Only the end of the name is checked, which holds however the server writes the semicolon.
    QVERIFY2(hrefOf(QStringLiteral("Colon")).endsWith(QLatin1String("colon.vcf")), qPrintable(hrefOf(QStringLiteral("Colon"))));
}

void TestSyncFaults::charactersXmlForbids_data()
{
    QTest::addColumn<bool>("typedHere");
    QTest::newRow("an ESC typed here never goes out raw") << true;
    QTest::newRow("a card arriving with U+0001 is read, and the rest with it") << false;
}

// The server stores what it is sent and answers with it inside XML, where these characters break every answer.
void TestSyncFaults::charactersXmlForbids()
{
    QFETCH(bool, typedHere);
    if (typedHere) {
        // An ESC goes between "Bo" and "nn". It is legal in the database, but XML 1.0 does not
        // allow it in any form.
        Fixture::execute(m_file, QStringLiteral("UPDATE PhoneList SET WorkCity = 'Bo' || char(27) || 'nn' WHERE LastName = 'Curie'"));
        const SyncEngine::Summary result = sync();
        QCOMPARE(result.line(), QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts"));
        QVERIFY2(result.notes.join(QLatin1Char('\n')).contains(QLatin1String("Sam Curie")), qPrintable(result.notes.join(QLatin1Char('\n'))));
        // The file loses the character too, so both sides hold "Bonn" and the city does not look
        // edited at the next run.
        QCOMPARE(Fixture::scalar(m_file, QStringLiteral("SELECT WorkCity FROM PhoneList WHERE LastName = 'Curie'")).toString(),
                 QStringLiteral("Bonn"));
    } else {
        QCOMPARE(m_server->request("PUT", m_book.resolved(QUrl(QStringLiteral("odd.vcf"))),
                                   "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:odd\r\nN:Odd;Otto;;;\r\nFN:Otto Odd\r\nNOTE:a\x01b\r\nEND:VCARD\r\n",
                                   "text/vcard")
                     .status,
                 201);
    }
    // A fresh file has to read each card out of the server's XML. One forbidden character would
    // make the whole answer unreadable and cost the other people as well.
    QTemporaryDir folder;
    m_file = Fixture::createPhoneFile(folder.path(), {});
    QCOMPARE(sync().received, typedHere ? 8 : 9);
    // Radicale keeps the note as "a" and an ESC; the ESC cannot come through its XML, the rest does.
    if (!typedHere)
        QCOMPARE(Fixture::scalar(m_file, QStringLiteral("SELECT Notes FROM PhoneList WHERE LastName = 'Odd'")).toString(), QStringLiteral("a"));
}

// Sent whole, such a card would come back without its NOTE, and the next step would empty the notes here.
void TestSyncFaults::notesBeyondTheReadersLimit()
{
    // 17 * 1024 * 1024 is 17825792 characters of plain "x", so no escaping adds to the size and
    // the notes alone pass the limit.
    const QString notes = QString(17 * 1024 * 1024, QLatin1Char('x'));
    {
        SqliteConnection connection(m_file);
        SqliteStatement(connection, QStringLiteral("UPDATE PhoneList SET Notes = ? WHERE LastName = 'Curie'")).execute({notes});
    }
    // The card from before the edit; the run has to leave it as it is and may not send one with
    // the notes shortened.
    const QByteArray before = m_server->cards(m_book).value(hrefOf(QStringLiteral("Curie")));
    const SyncEngine::Summary result = sync();
    QCOMPARE(result.line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
    QVERIFY2(result.notes.join(QLatin1Char('\n')).contains(QLatin1String("not sent: Sam Curie is too large for a card")),
             qPrintable(result.notes.join(QLatin1Char('\n'))));
    // The length is asked of SQLite, so the text need not be read back, and it shows that the
    // notes here were not cut to fit.
    QCOMPARE(Fixture::scalar(m_file, QStringLiteral("SELECT length(Notes) FROM PhoneList WHERE LastName = 'Curie'")).toLongLong(),
             notes.size());
    QCOMPARE(m_server->cards(m_book).value(hrefOf(QStringLiteral("Curie"))), before);
}

void TestSyncFaults::secondNameOfTheFile_data()
{
    QTest::addColumn<bool>("symbolic");
    QTest::newRow("a sync through a symbolic link waits for none and fails") << true;
    QTest::newRow("a sync through a hard link waits for none and fails") << false;
}

// Two syncs of one file would both send the same new people: a second name for the file must find it taken.
void TestSyncFaults::secondNameOfTheFile()
{
    QFETCH(bool, symbolic);
    const QString link = m_folder->filePath(QStringLiteral("other-name.mdb"));
    // QFile::link() makes a symbolic link, while the POSIX call makes a hard one. The two need
    // telling apart: resolving the path finds the file behind a symbolic link, but a hard link is
    // a path in its own right.
    QVERIFY(symbolic ? QFile::link(m_file, link) : ::link(QFile::encodeName(m_file).constData(), QFile::encodeName(link).constData()) == 0);
    // Gives the first run a person to send, whom a second run let in at the same time would send
    // as well.
    Fixture::execute(m_file, QStringLiteral("INSERT INTO PhoneList (LastName, FirstName) VALUES ('Hopper', 'Grace')"));
    QString second;
    DavClient client(m_front->through(m_book), QLatin1String(RadicaleServer::User), QLatin1String(RadicaleServer::Password));
    // The second run starts inside the callback of the first, while that one stands still after
    // its listing. It has to fail at once: if it waited for the first to finish, neither could go
    // on.
    client.setAfterRequest([&](int request) {
        if (request != 1)
            return;
        DavClient other(m_front->through(m_book), QLatin1String(RadicaleServer::User), QLatin1String(RadicaleServer::Password));
        try {
            SyncEngine(link, m_front->through(m_book), other).run();
            // Set only if the second run gets through, so the check below shows either this word
            // or the error it met.
            second = QStringLiteral("ran");
        } catch (const ExchangeError &error) {
            second = error.text();
        }
    });
    QCOMPARE(SyncEngine(m_file, m_front->through(m_book), client).run().sent, 1);
    QVERIFY2(second.contains(QLatin1String("Another sync of")), qPrintable(second));
    // Hopper went up once: eight cards and hers make nine.
    QCOMPARE(m_server->cards(m_book).size(), 9);
    QCOMPARE(lastNames(m_file).size(), 9);
}

void TestSyncFaults::importedPeoplePairWithTheirCards_data()
{
    QTest::addColumn<QByteArray>("exported");
    QTest::addColumn<QString>("summary");
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:turing\r\nN:Turing;Alan;;;\r\nFN:Alan Turing\r\n"
                            "TEL;TYPE=CELL:+44 161 1\r\nEMAIL:alan@example.org\r\nEND:VCARD\r\n";
    QTest::newRow("the same card imported pairs by its UID") << card << QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts");
    QByteArray noUid = card;
    // Without UID and mobile number only the names and the e-mail are left in common; the work
    // number is one the server's card does not have.
    noUid.replace("UID:turing\r\n", "").replace("TEL;TYPE=CELL:+44 161 1\r\n", "TEL;TYPE=WORK:+44 99\r\n");
    QTest::newRow("the same names and a shared e-mail pair without a UID, each side keeping its details")
        << noUid << QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts");
    QByteArray otherUid = card;
    // Another UID and no e-mail, so the mobile number is the shared detail. The UID must not keep
    // apart what the names and the number join.
    otherUid.replace("UID:turing", "UID:another").replace("EMAIL:alan@example.org\r\n", "NOTE:from the phone\r\n");
    QTest::newRow("the same names and a shared phone pair under another UID")
        << otherUid << QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts");
}

// A phone's cards imported from a file, then synced with the server the phone uses: each person once on each side.
void TestSyncFaults::importedPeoplePairWithTheirCards()
{
    QFETCH(QByteArray, exported);
    QFETCH(QString, summary);
    QCOMPARE(m_server->request("PUT", m_book.resolved(QUrl(QStringLiteral("turing.vcf"))),
                               "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:turing\r\nN:Turing;Alan;;;\r\nFN:Alan Turing\r\n"
                               "TEL;TYPE=CELL:+44 161 1\r\nEMAIL:alan@example.org\r\nEND:VCARD\r\n",
                               "text/vcard")
                 .status,
             201);
    // The file from init() takes Turing in as well. The count shows that the server's card is
    // readable before the import comes into play.
    QCOMPARE(sync().received, 1);
    // Another file, filled from the phone's export, meets the same address book for the first time.
    QTemporaryDir folder;
    const QString vcf = folder.filePath(QStringLiteral("phone.vcf"));
    QFile out(vcf);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(exported);
    out.close();
    // Made in its own folder and never synced, so it has no mapping and pairing must rest on the
    // people themselves.
    m_file = Fixture::createPhoneFile(folder.path(), {});
    QCOMPARE(Importer::importFile(vcf, ExchangeFormat::VCard, m_file).added, 1);
    // Only the first six characters of summary are used, "0 sent" or "1 sent". Eight are received
    // and not nine, because Turing is already in the file.
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 8 received, 0 deleted here, 0 conflicts").replace(QLatin1String("0 sent"), summary.left(6)));
    QCOMPARE(lastNames(m_file).count(QStringLiteral("Turing")), 1);
    QCOMPARE(lastNames(m_file).size(), 9);
    QCOMPARE(m_server->cards(m_book).size(), 9);
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
    // Whatever the exported card lacked, the server's card must still hold both the e-mail and the
    // mobile number after the pairing.
    const QString there = QString::fromUtf8(m_server->cards(m_book).value(hrefOf(QStringLiteral("Turing")))).replace(QLatin1String("\r\n "), QString());
    QVERIFY2(there.contains(QLatin1String("alan@example.org")) && there.contains(QLatin1String("+44 161 1")), qPrintable(there));
}

// A dry run tells what the sync would do on each side and leaves both as they were.
void TestSyncFaults::dryRunChangesNothing()
{
    // One edit, one new person and one delete here, followed by an edit and a delete on the
    // server: each on a different person, so no two of them merge.
    Fixture::execute(m_file, QStringLiteral("UPDATE PhoneList SET WorkCity = 'Paris' WHERE LastName = 'Curie';"
                                            "INSERT INTO PhoneList (LastName, FirstName) VALUES ('Hopper', 'Grace');"
                                            "DELETE FROM PhoneList WHERE LastName = 'Kepler'"));
    editThere(QStringLiteral("Euler"), "+1 555", "+1 777");
    QCOMPARE(m_server->request("DELETE", m_book.resolved(QUrl(hrefOf(QStringLiteral("Gauss"))))).status, 200);
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is compared as bytes, so even a token or a mapping written by the dry run would
    // show.
    const QByteArray bytes = file.readAll();
    file.close();
    const QMap<QString, QByteArray> cards = m_server->cards(m_book);

    // Built by hand because sync() has no way to ask for a dry run.
    DavClient client(m_front->through(m_book), QLatin1String(RadicaleServer::User), QLatin1String(RadicaleServer::Password));
    SyncEngine engine(m_file, m_front->through(m_book), client);
    engine.setDryRun(true);
    const SyncEngine::Summary plan = engine.run();
    // Three sends: Curie's edit, Hopper as a new person and the delete of Kepler's card. Euler is
    // the one received, Gauss the one deleted here.
    QCOMPARE(plan.sent, 3);
    QCOMPARE(plan.received, 1);
    QCOMPARE(plan.deletedHere, 1);
    const QString notes = plan.notes.join(QLatin1Char('\n'));
    // The delete on the server is looked for without a name; the other four notes must name their
    // person.
    for (const char *expected : {"would send Sam Curie", "would send Grace Hopper", "would delete on the server", "would receive Sam Euler",
                                 "would delete here Sam Gauss"})
        QVERIFY2(notes.contains(QLatin1String(expected)), qPrintable(notes));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    QCOMPARE(m_server->cards(m_book), cards);
    // The real run does just what the plan counted, which also shows that the dry run stored no
    // progress.
    QCOMPARE(sync().line(), QStringLiteral("3 sent, 1 received, 1 deleted here, 0 conflicts"));
}

// Needs an event loop for the network but no display. The moc output follows because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestSyncFaults)
#include "tst_syncfaults.moc"
