#include "common/fixture.h"
#include "common/radicaleserver.h"
#include "core/data/contactrows.h"
#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"
#include "core/exchange/exporter.h"
#include "core/exchange/importer.h"
#include "core/sync/davclient.h"
#include "core/sync/syncengine.h"
#include "core/sync/syncstate.h"
#include "gui/window/phone.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <latch>
#include <memory>
#include <thread>

namespace {

// A phone's card as it exports it: grouped properties, two e-mail addresses, a photo and its own UID.
const QByteArray PhoneCard = "BEGIN:VCARD\r\n"
                             "VERSION:3.0\r\n"
                             "PRODID:-//Apple Inc.//iPhone OS 17.0//EN\r\n"
                             "N:Appleseed;Johnny;;;\r\n"
                             "FN:Johnny Appleseed\r\n"
                             "UID:johnny-on-the-phone\r\n"
                             "ORG:Apple Inc.;\r\n"
                             "item1.EMAIL;type=INTERNET;type=pref:johnny@example.com\r\n"
                             "item1.X-ABLabel:_$!<Other>!$_\r\n"
                             "EMAIL;type=INTERNET;type=WORK:jo@work.example.com\r\n"
                             "TEL;type=CELL;type=VOICE;type=pref:+1 (555) 123-4567\r\n"
                             "TEL;type=HOME;type=VOICE:+1 (555) 765-4321\r\n"
                             "item2.ADR;type=HOME;type=pref:;;1 Infinite Loop;Cupertino;CA;95014;United States\r\n"
                             "item2.X-ABADR:us\r\n"
                             "NICKNAME:Jo\r\n"
                             "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUG\r\n"
                             "NOTE:Met at the conference\r\n"
                             "END:VCARD\r\n";

// A card another client wrote, with a detail of every kind that has no column of its own.
const QByteArray OtherClientsCard = "BEGIN:VCARD\r\n"
                                    "VERSION:3.0\r\n"
                                    "UID:ada-from-the-web\r\n"
                                    "N:Lovelace;Ada;;;\r\n"
                                    "FN:Ada Lovelace\r\n"
                                    "EMAIL;TYPE=INTERNET,HOME:ada@home.example.org\r\n"
                                    "EMAIL;TYPE=INTERNET,WORK:ada@engines.example.com\r\n"
                                    "TEL;TYPE=CELL:+44 7700 900123\r\n"
                                    "TEL;TYPE=HOME:+44 20 7946 0001\r\n"
                                    "TEL;TYPE=WORK:+44 20 7946 0002\r\n"
                                    "BDAY:1815-12-10\r\n"
                                    "ORG:Analytical Engines Ltd\r\n"
                                    "TITLE:Programmer\r\n"
                                    "URL:https://ada.example.org/\r\n"
                                    "NICKNAME:Countess\r\n"
                                    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQE\r\n"
                                    "X-FOO:bar\r\n"
                                    "NOTE:Met at the engine\r\n"
                                    "END:VCARD\r\n";

// A card with both a home and a work address and telephone, and a detail that has no column.
const QByteArray HomeAndWorkCard = "BEGIN:VCARD\r\n"
                                   "VERSION:3.0\r\n"
                                   "UID:grace-at-home-and-at-work\r\n"
                                   "N:Hopper;Grace;;;\r\n"
                                   "FN:Grace Hopper\r\n"
                                   "TEL;TYPE=HOME:+1 703 555 0101\r\n"
                                   "TEL;TYPE=WORK:+1 202 555 0202\r\n"
                                   "ADR;TYPE=HOME:;;1 Quiet Lane;Arlington;VA;22201;USA\r\n"
                                   "ADR;TYPE=WORK:;;2 Navy Yard;Washington;DC;20374;USA\r\n"
                                   "EMAIL;TYPE=INTERNET:grace@example.org\r\n"
                                   "NOTE:Pioneer\r\n"
                                   "END:VCARD\r\n";

// The card's logical lines, folds undone.
QStringList linesOf(const QByteArray &card)
{
    QString text = QString::fromUtf8(card);
    text.replace(QLatin1String("\r\n "), QString());
    return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Each line of the property as its group, if any, and its value ("item1.ada@example.org"), in order: the server
// writes a card again in its own way, with parameters and lines in an order and a case of its own.
QStringList valuesOf(const QStringList &lines, const QString &property)
{
    const QRegularExpression line(QStringLiteral("^(?:([A-Za-z0-9-]+)\\.)?%1[;:]").arg(property), QRegularExpression::CaseInsensitiveOption);
    QStringList values;
    for (const QString &text : lines)
        if (const QRegularExpressionMatch match = line.match(text); match.hasMatch())
            values << (match.captured(1).isEmpty() ? QString() : match.captured(1).toLower() + QLatin1Char('.'))
                    + text.mid(text.indexOf(QLatin1Char(':')) + 1);
    values.sort();
    return values;
}

}

// A person with a kept card, imported or received, and synced: the card the server holds is the card an export
// writes, the notes block that shows the kept card here never goes up as NOTE text, and what the server's card
// holds beyond the columns shows in that block and comes back from an export.
class TestSyncKeptCard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void uploadCarriesTheKeptCard();
    void editHereReachesTheKeptCard_data();
    void editHereReachesTheKeptCard();
    void aCardFromAnotherClientComesBackWhole();
    void theSameCardImportedAfterwardsIsNobodyNew();
    void aPersonTypedHereTakesTheRestOfTheirCard();
    void aChangeThereKeepsTheBlockHere_data();
    void aChangeThereKeepsTheBlockHere();
    void aCardChangedAgainWhileMergedKeepsBothChanges();
    void aFileBusyAtTheFirstSyncIsBroughtUpAllTheSame();
    void firstSyncOfAnOlderFileSendsNothing_data();
    void firstSyncOfAnOlderFileSendsNothing();

private:
    SyncEngine::Summary sync(std::function<void(int)> afterRequest = {});
    QString phoneCardFile();
    void importPhoneCard();
    void putOnTheServer(const QByteArray &card);
    QByteArray theServersCard();
    QStringList exported(VCardWriter::Version version);
    QString notesInTheWindow();
    // As an earlier version left a synced file, the person's notes as synced being these: the one before kept cards
    // moved a card's HOME to the page headed "Work"; the one after it kept cards for imports alone.
    enum class Before { KeptCards, KeptCardsForImportsAlone };
    void makeItAFileOfTheVersionBefore(const QString &notes = QStringLiteral("Pioneer"), Before before = Before::KeptCards);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<RadicaleServer> m_server;
    QUrl m_book;
    QString m_file;
};

void TestSyncKeptCard::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<RadicaleServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_book = m_server->makeAddressBook(QStringLiteral("contacts"));
    QVERIFY(m_book.isValid());
    m_file = Fixture::createPhoneFile(m_folder->path(), {});
}

void TestSyncKeptCard::cleanup()
{
    m_server.reset();
    m_folder.reset();
}

SyncEngine::Summary TestSyncKeptCard::sync(std::function<void(int)> afterRequest)
{
    DavClient client(m_book, QLatin1String(RadicaleServer::User), QLatin1String(RadicaleServer::Password));
    client.setAfterRequest(std::move(afterRequest));
    SyncEngine engine(m_file, m_book, client);
    engine.setToday(QStringLiteral("2026-01-02"));
    return engine.run();
}

QString TestSyncKeptCard::phoneCardFile()
{
    const QString vcf = m_folder->filePath(QStringLiteral("phone.vcf"));
    QFile out(vcf);
    if (!out.open(QIODevice::WriteOnly) || out.write(PhoneCard) != PhoneCard.size())
        return {};
    return vcf;
}

void TestSyncKeptCard::importPhoneCard()
{
    QCOMPARE(Importer::importFile(phoneCardFile(), ExchangeFormat::VCard, m_file).added, 1);
}

void TestSyncKeptCard::putOnTheServer(const QByteArray &card)
{
    const int status = m_server->request("PUT", m_book.resolved(QUrl(QStringLiteral("other-client.vcf"))), card, "text/vcard").status;
    QVERIFY2(status == 201 || status == 204, qPrintable(QString::number(status)));
}

QStringList TestSyncKeptCard::exported(VCardWriter::Version version)
{
    const QString target = m_folder->filePath(QStringLiteral("everyone.vcf"));
    Exporter::exportFile(m_file, target, ExchangeFormat::VCard, true, {}, false, version);
    QFile in(target);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return linesOf(in.readAll());
}

QString TestSyncKeptCard::notesInTheWindow()
{
    Phone window(m_folder->path());
    if (!window.Load())
        return QStringLiteral("(the window did not load)");
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return QStringLiteral("(the window was never shown)");
    // The page headed Notes, as a user opens it.
    QTest::mouseClick(window.findChild<QLabel *>(QStringLiteral("Label3")), Qt::LeftButton);
    const auto *notes = window.findChild<QPlainTextEdit *>(QStringLiteral("tNotes"));
    return notes && notes->isVisible() ? notes->toPlainText() : QStringLiteral("(no notes shown)");
}

QByteArray TestSyncKeptCard::theServersCard()
{
    const QMap<QString, QByteArray> cards = m_server->cards(m_book);
    return cards.size() == 1 ? cards.first() : QByteArray();
}

// An upload to an empty address book used to send the columns under a fresh UID, the kept card as NOTE text.
void TestSyncKeptCard::uploadCarriesTheKeptCard()
{
    importPhoneCard();
    QCOMPARE(sync().line(), QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts"));
    const QStringList there = linesOf(theServersCard());
    QVERIFY2(there.contains(QStringLiteral("UID:johnny-on-the-phone")), qPrintable(there.join(QLatin1Char('\n'))));
    QCOMPARE(valuesOf(there, QStringLiteral("NOTE")), QStringList{QStringLiteral("Met at the conference")});
    QCOMPARE(valuesOf(there, QStringLiteral("EMAIL")),
             (QStringList{QStringLiteral("item1.johnny@example.com"), QStringLiteral("jo@work.example.com")}));
    QCOMPARE(valuesOf(there, QStringLiteral("X-ABLABEL")), QStringList{QStringLiteral("item1._$!<Other>!$_")});
    QCOMPARE(valuesOf(there, QStringLiteral("PHOTO")).size(), 1);
    QVERIFY(valuesOf(there, QStringLiteral("PHOTO")).first().contains(QLatin1String("/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUG")));
    QCOMPARE(valuesOf(there, QStringLiteral("NICKNAME")), QStringList{QStringLiteral("Jo")});
    // The person here still shows the kept card in Notes, and both sides agree.
    QVERIFY(Fixture::scalar(m_file, QStringLiteral("SELECT Notes FROM PhoneList")).toString().contains(QLatin1String("--- Also on the card ---")));
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

void TestSyncKeptCard::editHereReachesTheKeptCard_data()
{
    QTest::addColumn<bool>("received");
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QStringList>("expected");
    const QString columnEdit = QStringLiteral("UPDATE PhoneList SET WorkCity = 'Palo Alto' WHERE WorkCity = 'Cupertino'");
    const QStringList movedAddress{QStringLiteral("item2.;;1 Infinite Loop;Palo Alto;CA;95014;United States")};
    const QString blockEdit = QStringLiteral("UPDATE PhoneList SET Notes = replace(Notes, 'johnny@example.com', 'johnny@example.org')");
    const QStringList editedAddresses{QStringLiteral("item1.johnny@example.org"), QStringLiteral("jo@work.example.com")};
    const QString freeNotesEdit = QStringLiteral("UPDATE PhoneList SET Notes = replace(Notes, 'Met at the conference', 'Met at the conference in May')");
    const QStringList editedNote{QStringLiteral("Met at the conference in May")};
    QByteArray titled = PhoneCard;
    titled.replace("N:Appleseed;Johnny;;;", "N:Appleseed;Johnny;;Dr.;");
    for (const bool received : {false, true}) {
        const char *arrival = received ? "received: " : "imported: ";
        QTest::addRow("%sa column edited here sends no notes block", arrival)
            << received << PhoneCard << columnEdit << QStringLiteral("ADR") << movedAddress;
        QTest::addRow("%san address edited in the block changes its property in its group", arrival)
            << received << PhoneCard << blockEdit << QStringLiteral("EMAIL") << editedAddresses;
        QTest::addRow("%sa line deleted from the block takes its property away", arrival)
            << received << PhoneCard << QStringLiteral("UPDATE PhoneList SET Notes = replace(Notes, char(10) || 'NICKNAME: Jo', '')")
            << QStringLiteral("NICKNAME") << QStringList{};
        QTest::addRow("%sa line added to the block adds its property", arrival)
            << received << PhoneCard
            << QStringLiteral("UPDATE PhoneList SET Notes = Notes || char(10) || 'EMAIL (home): johnny@home.example.net'")
            << QStringLiteral("EMAIL")
            << QStringList{QStringLiteral("item1.johnny@example.com"), QStringLiteral("jo@work.example.com"),
                           QStringLiteral("johnny@home.example.net")};
        QTest::addRow("%sthe free notes edited go up as NOTE without the block", arrival)
            << received << PhoneCard << freeNotesEdit << QStringLiteral("NOTE") << editedNote;
    }
    // The reader shows a title of the name in the block; sent as NOTE it would say so twice.
    QTest::newRow("received with a title: a column edited here sends no notes block")
        << true << titled << columnEdit << QStringLiteral("ADR") << movedAddress;
    QTest::newRow("received with a title: the free notes edited go up alone")
        << true << titled << freeNotesEdit << QStringLiteral("NOTE") << editedNote;
}

// The phone's card on the server, the same card imported here or received from there: an edit here used to send
// the whole notes block as NOTE, each e-mail address then on the card twice, and the block's own edits never
// reached the card.
void TestSyncKeptCard::editHereReachesTheKeptCard()
{
    QFETCH(bool, received);
    QFETCH(QByteArray, card);
    QFETCH(QString, edit);
    QFETCH(QString, property);
    QFETCH(QStringList, expected);
    QCOMPARE(m_server->request("PUT", m_book.resolved(QUrl(QStringLiteral("johnny.vcf"))), card, "text/vcard").status, 201);
    if (received) {
        QCOMPARE(sync().line(), QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts"));
    } else {
        importPhoneCard();
        const SyncEngine::Summary paired = sync();
        QCOMPARE(paired.line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
        // The same card on both sides is the same person, with nothing to name.
        QCOMPARE(paired.notes, QStringList{});
    }
    const QString notesBefore = Fixture::scalar(m_file, QStringLiteral("SELECT Notes FROM PhoneList")).toString();
    QVERIFY2(notesBefore.contains(QLatin1String("--- Also on the card ---\n")), qPrintable(notesBefore));
    Fixture::execute(m_file, edit);
    QCOMPARE(sync().line(), QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts"));
    const QStringList there = linesOf(theServersCard());
    const QString shown = there.join(QLatin1Char('\n'));
    if (property != QLatin1String("NOTE"))
        QCOMPARE(valuesOf(there, QStringLiteral("NOTE")), QStringList{QStringLiteral("Met at the conference")});
    QCOMPARE(valuesOf(there, property), expected);
    QVERIFY2(there.contains(QStringLiteral("UID:johnny-on-the-phone")), qPrintable(shown));
    QCOMPARE(valuesOf(there, QStringLiteral("N")), valuesOf(linesOf(card), QStringLiteral("N")));
    QCOMPARE(valuesOf(there, QStringLiteral("PHOTO")).size(), 1);
    QCOMPARE(valuesOf(there, QStringLiteral("ADR")).size(), 1);
    QCOMPARE(valuesOf(there, QStringLiteral("ADR")).first().startsWith(QLatin1String("item2.")), true);
    QCOMPARE(valuesOf(there, QStringLiteral("X-ABLABEL")), QStringList{QStringLiteral("item1._$!<Other>!$_")});
    QCOMPARE(valuesOf(there, QStringLiteral("TEL")).size(), 2);
    QVERIFY(Fixture::scalar(m_file, QStringLiteral("SELECT Notes FROM PhoneList")).toString().contains(QLatin1String("--- Also on the card ---")));
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

// A card put on the server by another client and received into an empty book used to keep its columns alone:
// its e-mail addresses, mobile, birthday and the rest showed nowhere here and an export left them out.
void TestSyncKeptCard::aCardFromAnotherClientComesBackWhole()
{
    putOnTheServer(OtherClientsCard);
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts"));
    const QStringList original = linesOf(OtherClientsCard);
    const QString photo = QStringLiteral("/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQE");
    for (const auto &[version, photoLine] :
         {std::pair(VCardWriter::Version::V40, QStringLiteral("PHOTO;TYPE=JPEG:data:image/jpeg;base64,") + photo),
          std::pair(VCardWriter::Version::V30, QStringLiteral("PHOTO;TYPE=JPEG;ENCODING=b:") + photo)}) {
        const QStringList lines = exported(version);
        const QString shown = lines.join(QLatin1Char('\n'));
        // Every line of the card once, as it was, the version and the form of the photo aside.
        QCOMPARE(lines.size(), original.size());
        for (const QString &line : original)
            if (!line.startsWith(QLatin1String("VERSION:")) && !line.startsWith(QLatin1String("PHOTO")))
                QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral(" missing from\n") + shown));
        QVERIFY2(lines.contains(photoLine), qPrintable(shown));
    }
    QCOMPARE(notesInTheWindow(), QStringLiteral("Met at the engine\n"
                                                "--- Also on the card ---\n"
                                                "BDAY: 1815-12-10\n"
                                                "EMAIL (home,internet): ada@home.example.org\n"
                                                "EMAIL (internet,work): ada@engines.example.com\n"
                                                "NICKNAME: Countess\n"
                                                "ORG: Analytical Engines Ltd\n"
                                                "PHOTO: (a picture or other data, kept with the card)\n"
                                                "TITLE: Programmer\n"
                                                "URL: https://ada.example.org/\n"
                                                "X-FOO: bar\n"
                                                "Mobile: +44 7700 900123"));
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));

    Fixture::execute(m_file, QStringLiteral("UPDATE PhoneList SET Notes = replace(Notes, 'ada@engines.example.com', 'ada@babbage.example.com')"));
    QCOMPARE(sync().line(), QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts"));
    const QStringList there = linesOf(theServersCard());
    QCOMPARE(valuesOf(there, QStringLiteral("EMAIL")),
             (QStringList{QStringLiteral("ada@babbage.example.com"), QStringLiteral("ada@home.example.org")}));
    QCOMPARE(valuesOf(there, QStringLiteral("NOTE")), QStringList{QStringLiteral("Met at the engine")});
    for (const QString &property : {QStringLiteral("TEL"), QStringLiteral("BDAY"), QStringLiteral("ORG"), QStringLiteral("TITLE"),
                                    QStringLiteral("URL"), QStringLiteral("NICKNAME"), QStringLiteral("PHOTO"), QStringLiteral("X-FOO")})
        QCOMPARE(valuesOf(there, property).size(), valuesOf(original, property).size());
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

// The phone's card received from the server, then the phone's own export imported: the person came in a second
// time, as nothing told the import that the received one was the same card.
void TestSyncKeptCard::theSameCardImportedAfterwardsIsNobodyNew()
{
    QCOMPARE(m_server->request("PUT", m_book.resolved(QUrl(QStringLiteral("johnny.vcf"))), PhoneCard, "text/vcard").status, 201);
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts"));
    const ImportReport report = Importer::importFile(phoneCardFile(), ExchangeFormat::VCard, m_file);
    QCOMPARE(report.added, 0);
    QCOMPARE(report.alreadyHeldByUid, 1);
    QCOMPARE(Fixture::scalar(m_file, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 1);
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

// Someone typed here with the very columns of a card on the server is paired at the first sync; what else the card
// held stayed there alone, shown nowhere here and left out of an export.
void TestSyncKeptCard::aPersonTypedHereTakesTheRestOfTheirCard()
{
    QVERIFY(QFile::remove(m_file));
    m_file = Fixture::createPhoneFile(m_folder->path(),
                                      {{QStringLiteral("Lovelace"), QStringLiteral("Ada"),
                                        {{QStringLiteral("WorkPhone"), QStringLiteral("+44 20 7946 0001")},
                                         {QStringLiteral("HomePhone"), QStringLiteral("+44 20 7946 0002")},
                                         {QStringLiteral("Notes"), QStringLiteral("Met at the engine")}}}});
    putOnTheServer(OtherClientsCard);
    const SyncEngine::Summary paired = sync();
    QCOMPARE(paired.line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
    QCOMPARE(paired.notes, QStringList{});
    const QString notes = Fixture::scalar(m_file, QStringLiteral("SELECT Notes FROM PhoneList")).toString();
    QVERIFY2(notes.startsWith(QLatin1String("Met at the engine\n--- Also on the card ---\nBDAY: 1815-12-10\n")), qPrintable(notes));
    const QStringList lines = exported(VCardWriter::Version::V30);
    for (const QString &line : linesOf(OtherClientsCard))
        if (!line.startsWith(QLatin1String("PHOTO")))
            QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral(" missing from\n") + lines.join(QLatin1Char('\n'))));
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

void TestSyncKeptCard::aChangeThereKeepsTheBlockHere_data()
{
    QTest::addColumn<bool>("received");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("gone");
    QTest::addColumn<bool>("editedHere");
    for (const bool received : {false, true}) {
        const char *arrival = received ? "received: " : "imported: ";
        QTest::addRow("%sa new e-mail address there is shown in the block", arrival)
            << received << QByteArray("jo@work.example.com") << QByteArray("jo@newjob.example.com")
            << QStringLiteral("jo@newjob.example.com") << QStringLiteral("jo@work.example.com") << false;
        QTest::addRow("%sa new note there keeps the block under it", arrival)
            << received << QByteArray("NOTE:Met at the conference") << QByteArray("NOTE:Met at the gala")
            << QStringLiteral("Met at the gala\n--- Also on the card ---\n") << QStringLiteral("Met at the conference") << false;
        QTest::addRow("%sa property deleted there leaves the block", arrival)
            << received << QByteArray("NICKNAME:Jo\r\n") << QByteArray() << QStringLiteral("--- Also on the card ---\n")
            << QStringLiteral("NICKNAME") << false;
        QTest::addRow("%sa new e-mail address there, a column edited here: both are kept", arrival)
            << received << QByteArray("jo@work.example.com") << QByteArray("jo@newjob.example.com")
            << QStringLiteral("jo@newjob.example.com") << QStringLiteral("jo@work.example.com") << true;
        QTest::addRow("%sa property deleted there, a column edited here: it leaves the block", arrival)
            << received << QByteArray("NICKNAME:Jo\r\n") << QByteArray() << QStringLiteral("--- Also on the card ---\n")
            << QStringLiteral("NICKNAME") << true;
    }
}

// The server changed a person who kept a card: the card's NOTE used to replace Notes here, the block went though
// the kept card stayed, and an export still gave the old details; with an edit here as well, the server's new
// details never showed here.
void TestSyncKeptCard::aChangeThereKeepsTheBlockHere()
{
    QFETCH(bool, received);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, shown);
    QFETCH(QString, gone);
    QFETCH(bool, editedHere);
    const QUrl url = m_book.resolved(QUrl(QStringLiteral("johnny.vcf")));
    QCOMPARE(m_server->request("PUT", url, PhoneCard, "text/vcard").status, 201);
    if (!received)
        importPhoneCard();
    QCOMPARE(sync().received, received ? 1 : 0);
    const RadicaleServer::Answer current = m_server->request("GET", url);
    QByteArray changed = current.body;
    QVERIFY2(changed.contains(from), current.body.constData());
    changed.replace(from, to);
    QCOMPARE(m_server->request("PUT", url, changed, "text/vcard", {{"If-Match", current.etag}}).status, 201);
    if (editedHere)
        Fixture::execute(m_file, QStringLiteral("UPDATE PhoneList SET WorkCity = 'Palo Alto'"));

    QCOMPARE(sync().line(), editedHere ? QStringLiteral("1 sent, 1 received, 0 deleted here, 0 conflicts")
                                       : QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts"));
    const QString there = linesOf(theServersCard()).join(QLatin1Char('\n'));
    QVERIFY2(!there.contains(gone) && there.contains(QLatin1String("Palo Alto")) == editedHere, qPrintable(there));
    const QString notes = Fixture::scalar(m_file, QStringLiteral("SELECT Notes FROM PhoneList")).toString();
    QVERIFY2(notes.contains(shown) && !notes.contains(gone), qPrintable(notes));
    QCOMPARE(notes.count(QLatin1String("--- Also on the card ---")), 1);
    QVERIFY2(notes.contains(QLatin1String("\nEMAIL (internet): johnny@example.com\n")), qPrintable(notes));
    // The kept card follows the server's, and an export gives what the server now holds.
    const QString kept = Fixture::scalar(m_file, QStringLiteral("SELECT CAST(Card AS TEXT) FROM ContactCard")).toString();
    QVERIFY2(!kept.contains(gone), qPrintable(kept));
    const QString exported = this->exported(VCardWriter::Version::V40).join(QLatin1Char('\n'));
    QVERIFY2(!exported.contains(gone) && !exported.contains(QLatin1String("--- Also on the card ---")), qPrintable(exported));
    QVERIFY2(to.isEmpty() || exported.contains(QString::fromUtf8(to)), qPrintable(exported));
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

// What the version before the kept cards left after a sync: the card's HOME in the Home columns, which the page
// headed "Work" shows, Notes without the block, no table of kept cards, and the sync state's digest of that row.
void TestSyncKeptCard::makeItAFileOfTheVersionBefore(const QString &notes, Before before)
{
    if (before == Before::KeptCardsForImportsAlone)
        Fixture::execute(m_file, QStringLiteral("DELETE FROM ContactCard; PRAGMA user_version = 0"));
    else
        Fixture::execute(m_file, QStringLiteral("UPDATE PhoneList SET WorkPhone = HomePhone, HomePhone = WorkPhone, WorkAddress = HomeAddress, "
                                                "HomeAddress = WorkAddress, WorkCity = HomeCity, HomeCity = WorkCity, WorkRegion = HomeRegion, "
                                                "HomeRegion = WorkRegion, WorkCountry = HomeCountry, HomeCountry = WorkCountry, "
                                                "WorkPostalCode = HomePostalCode, HomePostalCode = WorkPostalCode;"
                                                "DROP TABLE ContactCard"));
    SqliteConnection connection(m_file);
    SqliteStatement(connection, QStringLiteral("UPDATE PhoneList SET Notes = ?")).execute({notes});
    ContactRows rows(connection);
    const std::optional<Contact> person = rows.read(1);
    QVERIFY(person);
    SqliteStatement(connection, QStringLiteral("UPDATE CardDavItem SET Digest = ?")).execute({SyncState::digest(*person)});
}

// A merge stores the merged card here before its PUT; when that PUT met a card changed once more, the next attempt
// took the first change's lines for the person's own and, as the person's block lacked them, deleted them.
void TestSyncKeptCard::aCardChangedAgainWhileMergedKeepsBothChanges()
{
    const QUrl url = m_book.resolved(QUrl(QStringLiteral("johnny.vcf")));
    QCOMPARE(m_server->request("PUT", url, PhoneCard, "text/vcard").status, 201);
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts"));
    const auto changeThere = [this, &url](const QByteArray &from, const QByteArray &to) {
        const RadicaleServer::Answer current = m_server->request("GET", url);
        QByteArray text = current.body;
        text.replace(from, to);
        return m_server->request("PUT", url, text, "text/vcard", {{"If-Match", current.etag}}).status;
    };
    QCOMPARE(changeThere("END:VCARD", "EMAIL;TYPE=HOME:johnny@home.example.net\r\nEND:VCARD"), 201);
    Fixture::execute(m_file, QStringLiteral("UPDATE PhoneList SET WorkCity = 'Palo Alto'"));
    // After the listing, which brings the changed card with it, before the PUT.
    int changedAgain = 0;
    const SyncEngine::Summary merged = sync([&](int request) {
        if (request == 1)
            changedAgain = changeThere("NOTE:Met at the conference", "NOTE:Met at the gala");
    });
    QCOMPARE(changedAgain, 201);
    QCOMPARE(merged.line(), QStringLiteral("1 sent, 1 received, 0 deleted here, 0 conflicts"));
    const QStringList there = linesOf(theServersCard());
    QCOMPARE(valuesOf(there, QStringLiteral("NOTE")), QStringList{QStringLiteral("Met at the gala")});
    QCOMPARE(valuesOf(there, QStringLiteral("EMAIL")),
             (QStringList{QStringLiteral("item1.johnny@example.com"), QStringLiteral("jo@work.example.com"),
                          QStringLiteral("johnny@home.example.net")}));
    QVERIFY(valuesOf(there, QStringLiteral("ADR")).value(0).contains(QLatin1String("Palo Alto")));
    const QString notes = Fixture::scalar(m_file, QStringLiteral("SELECT Notes FROM PhoneList")).toString();
    QVERIFY2(notes.startsWith(QLatin1String("Met at the gala\n--- Also on the card ---\n"))
                 && notes.contains(QLatin1String("johnny@home.example.net")),
             qPrintable(notes));
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

void TestSyncKeptCard::firstSyncOfAnOlderFileSendsNothing_data()
{
    QTest::addColumn<bool>("windowFirst");
    QTest::addColumn<QByteArray>("moreOnTheCard");
    QTest::addColumn<QStringList>("block");
    QTest::addColumn<QString>("notesHere");
    QTest::addColumn<bool>("editedHere");
    QTest::addColumn<bool>("keptCardsForImportsAlone");
    const QByteArray birthdayAndMobile = "BDAY:1906-12-09\r\nTEL;TYPE=CELL:+1 202 555 0303\r\n";
    const QStringList email{QStringLiteral("EMAIL (internet): grace@example.org")};
    const QString birthday = QStringLiteral("BDAY: 1906-12-09");
    const QString mobile = QStringLiteral("Mobile: +1 202 555 0303");
    const QStringList all{birthday, email.first(), mobile};
    const QString pioneer = QStringLiteral("Pioneer");
    QTest::newRow("brought up by the sync itself") << false << QByteArray() << email << pioneer << false << false;
    QTest::newRow("brought up by the window, then synced") << true << QByteArray() << email << pioneer << false << false;
    QTest::newRow("e-mail, birthday and mobile kept, brought up by the sync") << false << birthdayAndMobile << all << pioneer << false << false;
    QTest::newRow("e-mail, birthday and mobile kept, brought up by the window") << true << birthdayAndMobile << all << pioneer << false << false;
    QTest::newRow("notes edited here since: the card kept all the same, the edit goes up")
        << false << birthdayAndMobile << all << QStringLiteral("Pioneer and rear admiral") << true << false;
    QTest::newRow("a block already in the notes gets no second heading and no line twice")
        << false << birthdayAndMobile << QStringList{email.first(), birthday, mobile}
        << QStringLiteral("Pioneer\n--- Also on the card ---\n") + email.first() << false << false;
    QTest::newRow("received when cards were kept for imports alone, brought up by the sync")
        << false << birthdayAndMobile << all << pioneer << false << true;
    QTest::newRow("received when cards were kept for imports alone, brought up by the window")
        << true << birthdayAndMobile << all << pioneer << false << true;
}

// The one-time move of a synced person's pages must not look like an edit here: the first sync after it would send
// every card of the book with nothing changed, or take the server's card for a change there. What the card held
// beyond the columns becomes the person's kept card and shows in their notes, though the server's card stays as it is.
void TestSyncKeptCard::firstSyncOfAnOlderFileSendsNothing()
{
    QFETCH(bool, windowFirst);
    QFETCH(QByteArray, moreOnTheCard);
    QFETCH(QStringList, block);
    QFETCH(QString, notesHere);
    QFETCH(bool, editedHere);
    QFETCH(bool, keptCardsForImportsAlone);
    const QUrl url = m_book.resolved(QUrl(QStringLiteral("grace.vcf")));
    QByteArray card = HomeAndWorkCard;
    card.replace("END:VCARD", moreOnTheCard + "END:VCARD");
    QCOMPARE(m_server->request("PUT", url, card, "text/vcard").status, 201);
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts"));
    makeItAFileOfTheVersionBefore(editedHere ? QStringLiteral("Pioneer") : notesHere,
                                  keptCardsForImportsAlone ? Before::KeptCardsForImportsAlone : Before::KeptCards);
    QCOMPARE(Fixture::scalar(m_file, QStringLiteral("SELECT HomeCity FROM PhoneList")).toString(),
             keptCardsForImportsAlone ? QStringLiteral("Washington") : QStringLiteral("Arlington"));
    const RadicaleServer::Answer before = m_server->request("GET", url);
    QVERIFY(!before.etag.isEmpty());
    if (editedHere) {
        SqliteConnection connection(m_file);
        SqliteStatement(connection, QStringLiteral("UPDATE PhoneList SET Notes = ?")).execute({notesHere});
    }

    if (windowFirst)
        QCOMPARE(notesInTheWindow(), notesHere);
    const SyncEngine::Summary first = sync();
    QCOMPARE(first.line(), QStringLiteral("%1 sent, 0 received, 0 deleted here, 0 conflicts").arg(editedHere ? 1 : 0));
    QCOMPARE(first.notes, QStringList{});
    QCOMPARE(Fixture::scalar(m_file, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name LIKE 'ContactCard%'")).toInt(), 1);
    // The page headed Home shows the card's HOME; the server's card is the one it was, never written again.
    const QVariantMap person = Fixture::rows(m_file).value(0);
    QCOMPARE(person.value(QStringLiteral("WorkCity")).toString(), QStringLiteral("Arlington"));
    QCOMPARE(person.value(QStringLiteral("WorkPhone")).toString(), QStringLiteral("+1 703 555 0101"));
    QCOMPARE(person.value(QStringLiteral("HomeCity")).toString(), QStringLiteral("Washington"));
    const QString ownNotes = notesHere.section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(person.value(QStringLiteral("Notes")).toString(),
             QStringList(QStringList{ownNotes, QStringLiteral("--- Also on the card ---")} + block).join(QLatin1Char('\n')));
    QCOMPARE(notesInTheWindow(), person.value(QStringLiteral("Notes")).toString());
    const RadicaleServer::Answer after = m_server->request("GET", url);
    const QStringList there = linesOf(after.body);
    if (editedHere) {
        QCOMPARE(valuesOf(there, QStringLiteral("NOTE")), QStringList{ownNotes});
    } else {
        QCOMPARE(after.etag, before.etag);
        QCOMPARE(after.body, before.body);
    }
    const QStringList exportedLines = exported(VCardWriter::Version::V30);
    for (const QString &property : {QStringLiteral("EMAIL"), QStringLiteral("BDAY"), QStringLiteral("TEL"), QStringLiteral("NOTE")})
        QCOMPARE(valuesOf(exportedLines, property), valuesOf(there, property));
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
    QCOMPARE(m_server->request("GET", url).etag, after.etag);
    QCOMPARE(Fixture::rows(m_file).value(0), person);
}

// A fresh file that another program was writing when its first sync began was synced without the table of kept
// cards; the next opening took it for an older file and moved every received person's home to the Work page,
// and the sync after that sent their HOME numbers and addresses to the server as WORK.
void TestSyncKeptCard::aFileBusyAtTheFirstSyncIsBroughtUpAllTheSame()
{
    QCOMPARE(Fixture::scalar(m_file, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = 'ContactCard'")).toInt(), 0);
    const QUrl url = m_book.resolved(QUrl(QStringLiteral("grace.vcf")));
    QCOMPARE(m_server->request("PUT", url, HomeAndWorkCard, "text/vcard").status, 201);
    std::latch holding(1);
    std::thread writer([this, &holding] {
        SqliteConnection other(m_file);
        other.execute(QStringLiteral("BEGIN IMMEDIATE"));
        holding.count_down();
        // Well inside the sync's wait for the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        other.execute(QStringLiteral("COMMIT"));
    });
    holding.wait();
    const QString line = sync().line();
    writer.join();
    QCOMPARE(line, QStringLiteral("0 sent, 1 received, 0 deleted here, 0 conflicts"));
    QCOMPARE(notesInTheWindow(), QStringLiteral("Pioneer\n--- Also on the card ---\nEMAIL (internet): grace@example.org"));
    QCOMPARE(Fixture::scalar(m_file, QStringLiteral("SELECT WorkCity FROM PhoneList")).toString(), QStringLiteral("Arlington"));
    Fixture::execute(m_file, QStringLiteral("UPDATE PhoneList SET Notes = replace(Notes, 'Pioneer', 'Rear admiral')"));
    QCOMPARE(sync().line(), QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts"));
    const QStringList there = linesOf(theServersCard());
    QCOMPARE(valuesOf(there, QStringLiteral("NOTE")), QStringList{QStringLiteral("Rear admiral")});
    const QString shown = there.join(QLatin1Char('\n'));
    QVERIFY2(shown.contains(QRegularExpression(QStringLiteral("TEL;TYPE=HOME:\\+1 703 555 0101"), QRegularExpression::CaseInsensitiveOption)),
             qPrintable(shown));
    QVERIFY2(shown.contains(QRegularExpression(QStringLiteral("ADR;TYPE=HOME:;;1 Quiet Lane;Arlington"), QRegularExpression::CaseInsensitiveOption)),
             qPrintable(shown));
}

QTEST_MAIN(TestSyncKeptCard)
#include "tst_synckeptcard.moc"
