#include "common/fixture.h"
#include "common/radicaleserver.h"
#include "core/exchange/importer.h"
#include "core/sync/davclient.h"
#include "core/sync/syncengine.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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

// A person imported with a kept card and synced: the card the server holds is the card an export writes, and the
// notes block that shows the kept card here never goes up as NOTE text.
class TestSyncKeptCard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void uploadCarriesTheKeptCard();
    void editOfAPairedImport_data();
    void editOfAPairedImport();

private:
    SyncEngine::Summary sync();
    void importPhoneCard();
    QByteArray theServersCard();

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

SyncEngine::Summary TestSyncKeptCard::sync()
{
    DavClient client(m_book, QLatin1String(RadicaleServer::User), QLatin1String(RadicaleServer::Password));
    SyncEngine engine(m_file, m_book, client);
    engine.setToday(QStringLiteral("2026-01-02"));
    return engine.run();
}

void TestSyncKeptCard::importPhoneCard()
{
    const QString vcf = m_folder->filePath(QStringLiteral("phone.vcf"));
    QFile out(vcf);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(PhoneCard);
    out.close();
    QCOMPARE(Importer::importFile(vcf, ExchangeFormat::VCard, m_file).added, 1);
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

void TestSyncKeptCard::editOfAPairedImport_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a column edited here sends no notes block")
        << QStringLiteral("UPDATE PhoneList SET WorkCity = 'Palo Alto' WHERE WorkCity = 'Cupertino'") << QStringLiteral("ADR")
        << QStringList{QStringLiteral("item2.;;1 Infinite Loop;Palo Alto;CA;95014;United States")};
    QTest::newRow("an address edited in the block changes its property in its group")
        << QStringLiteral("UPDATE PhoneList SET Notes = replace(Notes, 'johnny@example.com', 'johnny@example.org')")
        << QStringLiteral("EMAIL") << QStringList{QStringLiteral("item1.johnny@example.org"), QStringLiteral("jo@work.example.com")};
    QTest::newRow("a line deleted from the block takes its property away")
        << QStringLiteral("UPDATE PhoneList SET Notes = replace(Notes, char(10) || 'NICKNAME: Jo', '')")
        << QStringLiteral("NICKNAME") << QStringList{};
    QTest::newRow("a line added to the block adds its property")
        << QStringLiteral("UPDATE PhoneList SET Notes = Notes || char(10) || 'EMAIL (home): johnny@home.example.net'")
        << QStringLiteral("EMAIL")
        << QStringList{QStringLiteral("item1.johnny@example.com"), QStringLiteral("jo@work.example.com"),
                       QStringLiteral("johnny@home.example.net")};
}

// The phone's card on the server, the same card imported here: an edit here used to send the whole notes block as
// NOTE, each e-mail address then on the card twice, and the block's own edits never reached the card.
void TestSyncKeptCard::editOfAPairedImport()
{
    QFETCH(QString, edit);
    QFETCH(QString, property);
    QFETCH(QStringList, expected);
    QCOMPARE(m_server->request("PUT", m_book.resolved(QUrl(QStringLiteral("johnny.vcf"))), PhoneCard, "text/vcard").status, 201);
    importPhoneCard();
    const SyncEngine::Summary paired = sync();
    QCOMPARE(paired.line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
    // The same card on both sides is the same person, with nothing to name.
    QCOMPARE(paired.notes, QStringList{});
    Fixture::execute(m_file, edit);
    QCOMPARE(sync().line(), QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts"));
    const QStringList there = linesOf(theServersCard());
    const QString shown = there.join(QLatin1Char('\n'));
    QCOMPARE(valuesOf(there, QStringLiteral("NOTE")), QStringList{QStringLiteral("Met at the conference")});
    QCOMPARE(valuesOf(there, property), expected);
    QVERIFY2(there.contains(QStringLiteral("UID:johnny-on-the-phone")), qPrintable(shown));
    QCOMPARE(valuesOf(there, QStringLiteral("PHOTO")).size(), 1);
    QCOMPARE(valuesOf(there, QStringLiteral("ADR")).size(), 1);
    QCOMPARE(valuesOf(there, QStringLiteral("ADR")).first().startsWith(QLatin1String("item2.")), true);
    QCOMPARE(valuesOf(there, QStringLiteral("X-ABLABEL")), QStringList{QStringLiteral("item1._$!<Other>!$_")});
    QCOMPARE(valuesOf(there, QStringLiteral("TEL")).size(), 2);
    QVERIFY(Fixture::scalar(m_file, QStringLiteral("SELECT Notes FROM PhoneList")).toString().contains(QLatin1String("--- Also on the card ---")));
    QCOMPARE(sync().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

QTEST_GUILESS_MAIN(TestSyncKeptCard)
#include "tst_synckeptcard.moc"
