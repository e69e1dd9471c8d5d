#include "common/contactfiles.h"
#include "common/fixture.h"

#include "core/data/contactrows.h"
#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"
#include "core/exchange/bytesource.h"
#include "core/exchange/exporter.h"
#include "core/exchange/importer.h"
#include "core/exchange/textcodec.h"
#include "core/exchange/vcardcontacts.h"
#include "core/exchange/vcardsyntax.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestKeptCard : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void importThenExportGivesBackEveryProperty_data();
    void importThenExportGivesBackEveryProperty();
    void editsInTheNotesBlockReachTheCard_data();
    void editsInTheNotesBlockReachTheCard();
    void version30KeepsEveryProperty_data();
    void version30KeepsEveryProperty();
    void aChangedPlaceGoesOutAsThePlace();
    void tableColumnsGoOutWithTheirKinds_data();
    void tableColumnsGoOutWithTheirKinds();
    void aTableWrittenAndReadAgainGivesTheSameBytes_data();
    void aTableWrittenAndReadAgainGivesTheSameBytes();
    void aCardWithNothingMoreKeepsNothing();
    void cardGoesWithItsPerson();
    void fileWithoutTheTableStillExports();

private:
    QString importFresh(const QByteArray &cards, const QString &name, ExchangeFormat format = ExchangeFormat::VCard);
    QByteArray exported(const QString &book, const QString &name, ExchangeFormat format = ExchangeFormat::VCard);

    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

using namespace VCardSyntax;

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QStringList texts(std::initializer_list<const char *> utf8)
{
    QStringList list;
    for (const char *one : utf8)
        list << text(one);
    return list;
}

bool is(const QByteArray &a, const char *b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The facts of each card, one text a property: the name, its kinds and its value decoded, so that a property
// written in another version's form compares equal.
QStringList factsOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ByteSource source(buffer, QStringLiteral("test"));
    LineReader lines(source);
    LineReader::Logical logical;
    QStringList facts;
    QStringList card;
    bool version21 = false;
    bool group = false;
    int depth = 0;
    while (lines.next(logical)) {
        const std::optional<ContentLine> content = parse(logical.text, logical.number);
        if (!content)
            continue;
        const QByteArray &name = content->name;
        // A nested AGENT card is shown in the notes only.
        if (name == "BEGIN") {
            if (depth++ == 0) {
                card.clear();
                group = false;
            }
            continue;
        }
        if (name == "END") {
            if (--depth == 0 && !group)
                facts += card;
            continue;
        }
        if (depth > 1)
            continue;
        if (name == "VERSION") {
            version21 = content->value == "2.1";
            continue;
        }
        if (name == "KIND" && is(content->value, "group"))
            group = true;
        if (name == "PRODID" || name == "REV" || name == "N" || name == "FN" || name == "NOTE")
            continue;
        if (name == "PHOTO" || name == "LOGO" || name == "KEY" || name == "SOUND") {
            QByteArray data = content->value;
            if (data.startsWith("data:"))
                data = data.mid(data.indexOf(',') + 1);
            data.replace(' ', "");
            card << QString::fromUtf8(name) + QStringLiteral(" data ") + QString::fromLatin1(QByteArray::fromBase64(data).toHex());
            continue;
        }
        const QByteArray raw = content->isQuotedPrintable() ? decodeQuotedPrintable(content->value) : content->value;
        const QString text = unescaped(TextCodec::decode(raw, content->charset, nullptr), version21);
        QByteArrayList types = content->types;
        std::sort(types.begin(), types.end());
        const QString kinds = QString::fromUtf8(types.join(',') + ' ' + QByteArray::number(content->preference));
        if (name == "TEL") {
            card << QStringLiteral("TEL ") + kinds + QLatin1Char(':') + (text.startsWith(QLatin1String("tel:")) ? text.mid(4) : text).trimmed();
            continue;
        }
        if (name == "ADR") {
            QStringList parts;
            for (const QString &part : components(TextCodec::decode(raw, content->charset, nullptr), version21))
                if (!part.trimmed().isEmpty())
                    parts << part.split(QLatin1Char('\n'));
            card << QStringLiteral("ADR ") + kinds + QLatin1Char(':') + parts.join(QLatin1Char('|'));
            continue;
        }
        card << QString::fromUtf8(name) + QLatin1Char(' ') + kinds + QLatin1Char(':') + TextCodec::withLineFeeds(text);
    }
    facts.sort();
    return facts;
}

}

void TestKeptCard::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

QString TestKeptCard::importFresh(const QByteArray &cards, const QString &name, ExchangeFormat format)
{
    const QString folder = m_folder->filePath(name);
    QDir().mkpath(folder);
    const QString book = Fixture::createPhoneFile(folder, {});
    QBuffer buffer;
    buffer.setData(cards);
    buffer.open(QIODevice::ReadOnly);
    Importer::importDevice(buffer, name, format, book);
    return book;
}

QByteArray TestKeptCard::exported(const QString &book, const QString &name, ExchangeFormat format)
{
    const QString target = m_folder->filePath(name);
    Exporter::exportFile(book, target, format, true);
    QFile file(target);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestKeptCard::importThenExportGivesBackEveryProperty_data()
{
    QTest::addColumn<QString>("sample");

    QTest::newRow("Android 2.1, quoted-printable and CHARSET") << "android-21.vcf";
    QTest::newRow("iOS 3.0, item groups and an inline photo") << "ios-30.vcf";
    QTest::newRow("Outlook 2.1, a photo over indented lines and a label") << "outlook-2007.vcf";
    QTest::newRow("Google 3.0, e-mails, categories, an escaped colon") << "google-30.vcf";
    QTest::newRow("Evolution 3.0, UID and X-EVOLUTION properties") << "evolution-30.vcf";
    QTest::newRow("KDE 3.0, X-KADDRESSBOOK properties and a name prefix") << "kde-30.vcf";
    QTest::newRow("4.0, a tel URI, a data URI photo and a group card") << "v40-with-group.vcf";
    QTest::newRow("RFC 6350 example") << "rfc6350-example.vcf";
    QTest::newRow("RFC 2426 examples") << "rfc2426-examples.vcf";
    QTest::newRow("hand-edited 2.1 with a nested AGENT") << "hand-edited-21.vcf";
    QTest::newRow("company card") << "company-card.vcf";
}

void TestKeptCard::importThenExportGivesBackEveryProperty()
{
    QFETCH(QString, sample);
    const QByteArray original = ContactFiles::sample(sample);
    QVERIFY(!original.isEmpty());
    const QByteArray first = exported(importFresh(original, QStringLiteral("first")), QStringLiteral("first.vcf"));
    QStringList expected = factsOf(original);
    expected.erase(std::remove_if(expected.begin(), expected.end(), [](const QString &fact) { return fact.startsWith(QLatin1String("AGENT")); }),
                   expected.end());
    QStringList got = factsOf(first);
    got.removeAll(QStringLiteral("KIND  0:individual"));
    expected.removeAll(QStringLiteral("KIND  0:individual"));
    QCOMPARE(got, expected);
    // Written by us and read again, a card gives the same bytes.
    const QByteArray second = exported(importFresh(first, QStringLiteral("second")), QStringLiteral("second.vcf"));
    QCOMPARE(second, first);
}

void TestKeptCard::editsInTheNotesBlockReachTheCard_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QString>("note");

    const QString block = QStringLiteral("Own words\n--- Also on the card ---\nEMAIL (home): ann@example.org\nBDAY: 1990-02-03\nMobile: 111");
    QTest::newRow("block as imported: the properties, not the block, go out")
        << block << texts({"EMAIL;TYPE=home:ann@example.org", "TEL;TYPE=cell:111", "BDAY:1990-02-03"}) << texts({"Also on the card"})
        << text("NOTE:Own words");
    QTest::newRow("an edited e-mail address goes out as the new one")
        << QString(block).replace(QStringLiteral("ann@example.org"), QStringLiteral("ann@new.example"))
        << texts({"EMAIL;TYPE=home:ann@new.example", "TEL;TYPE=cell:111"}) << texts({"ann@example.org"}) << text("NOTE:Own words");
    QTest::newRow("an edited mobile keeps its kind")
        << QString(block).replace(QStringLiteral("Mobile: 111"), QStringLiteral("Mobile: 222")) << texts({"TEL;TYPE=cell:222"})
        << texts({":111"}) << text("NOTE:Own words");
    QTest::newRow("a line deleted from the block drops the property")
        << QString(block).remove(QStringLiteral("\nBDAY: 1990-02-03")) << texts({"TEL;TYPE=cell:111"}) << texts({"BDAY"})
        << text("NOTE:Own words");
    QTest::newRow("a property added in the block goes out")
        << block + QStringLiteral("\nEMAIL (work): ann@work.example") << texts({"EMAIL;TYPE=work:ann@work.example", "EMAIL;TYPE=home:ann@example.org"})
        << texts({}) << text("NOTE:Own words");
    QTest::newRow("free text added in the block stays in the notes")
        << block + QStringLiteral("\nmet at the fair") << texts({"BDAY:1990-02-03"}) << texts({})
        << text("NOTE:Own words\\n--- Also on the card ---\\nmet at the fair");
    QTest::newRow("notes emptied of the block keep the card whole")
        << QStringLiteral("New words") << texts({"EMAIL;TYPE=home:ann@example.org", "BDAY:1990-02-03"}) << texts({})
        << text("NOTE:New words");
}

void TestKeptCard::editsInTheNotesBlockReachTheCard()
{
    QFETCH(QString, notes);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(QString, note);
    const QString book = importFresh("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nNOTE:Own words\r\nEMAIL;TYPE=home:ann@example.org\r\n"
                                     "TEL;TYPE=work:1\r\nTEL;TYPE=home:2\r\nTEL;TYPE=cell:111\r\nBDAY:1990-02-03\r\nEND:VCARD\r\n",
                                     QStringLiteral("edits"));
    QCOMPARE(Fixture::scalar(book, QStringLiteral("SELECT Notes FROM PhoneList")).toString(),
             QStringLiteral("Own words\n--- Also on the card ---\nEMAIL (home): ann@example.org\nBDAY: 1990-02-03\nMobile: 111"));
    // What the window does when the person edits the notes.
    SqliteConnection connection(book);
    SqliteStatement(connection, QStringLiteral("UPDATE PhoneList SET Notes = ?")).execute({notes});
    const QString card = QString::fromUtf8(exported(book, QStringLiteral("edited.vcf")));
    for (const QString &line : present)
        QVERIFY2(card.contains(line + QStringLiteral("\r\n")), qPrintable(line + QStringLiteral(" missing from\n") + card));
    for (const QString &text : absent)
        QVERIFY2(!card.contains(text), qPrintable(text + QStringLiteral(" still in\n") + card));
    QVERIFY2(card.contains(QStringLiteral("\r\n") + note + QStringLiteral("\r\n")), qPrintable(card));
}

void TestKeptCard::version30KeepsEveryProperty_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("a data URI photo and a tel URI, from 4.0") << "v40-with-group.vcf"
        << texts({"VERSION:3.0", "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo", "TEL;TYPE=\"voice,cell\";TYPE=pref:+39-06-1234-5678"});
    QTest::newRow("an inline photo of 3.0 stays as it came") << "ios-30.vcf"
        << texts({"VERSION:3.0", "PHOTO;TYPE=JPEG;ENCODING=b:/9j/4AAQ"});
}

void TestKeptCard::version30KeepsEveryProperty()
{
    QFETCH(QString, sample);
    QFETCH(QStringList, lines);
    const QByteArray original = ContactFiles::sample(sample);
    const QString book = importFresh(original, QStringLiteral("v30"));
    const QString target = m_folder->filePath(QStringLiteral("v30.vcf"));
    Exporter::exportFile(book, target, ExchangeFormat::VCard, true, {}, false, VCardWriter::Version::V30);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray card = file.readAll();
    QVERIFY(!card.contains("VERSION:4.0"));
    QVERIFY(!card.contains("data:"));
    for (const QString &line : lines)
        QVERIFY2(card.contains(line.toUtf8()), qPrintable(line + QStringLiteral(" missing from\n") + QString::fromUtf8(card)));
    // The same facts as the card that came in, whatever its version.
    QStringList expected = factsOf(original);
    QStringList got = factsOf(card);
    for (QStringList *facts : {&expected, &got})
        facts->erase(std::remove_if(facts->begin(), facts->end(), [](const QString &fact) {
                         return fact.startsWith(QLatin1String("KIND"));
                     }), facts->end());
    QCOMPARE(got, expected);
}

void TestKeptCard::aChangedPlaceGoesOutAsThePlace()
{
    const QString book = importFresh("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nTEL;TYPE=CELL,VOICE:111\r\n"
                                     "TEL;TYPE=HOME:222\r\nADR;TYPE=HOME,PREF:;;1 Main St;Springfield;;;\r\nEND:VCARD\r\n",
                                     QStringLiteral("place"));
    // The mobile took the free work place; untouched, it goes out as the mobile it was.
    QByteArray card = exported(book, QStringLiteral("place1.vcf"));
    QVERIFY2(card.contains("\r\nTEL;TYPE=CELL,VOICE:111\r\nTEL;TYPE=HOME:222\r\nADR;TYPE=HOME,PREF:;;1 Main St;Springfield;;;\r\n"), card);
    // Typed anew, a place says what the place is.
    Fixture::execute(book, QStringLiteral("UPDATE PhoneList SET HomePhone = '333', WorkCity = 'Shelbyville'"));
    card = exported(book, QStringLiteral("place2.vcf"));
    QVERIFY2(card.contains("\r\nTEL;TYPE=work:333\r\nTEL;TYPE=HOME:222\r\nADR;TYPE=home:;;1 Main St;Shelbyville;;;\r\n"), card);
    QVERIFY(!card.contains("111"));
}

void TestKeptCard::tableColumnsGoOutWithTheirKinds_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QByteArray>("notes");

    QTest::newRow("a mobile alone takes the home place and goes out as a mobile")
        << QByteArray("First Name,Last Name,Mobile Phone\nAnn,Lee,111\n") << QByteArray("\r\nTEL;TYPE=cell:111\r\n") << QByteArray();
    QTest::newRow("Google's numbered mobile goes out as a mobile")
        << QByteArray("Given Name,Family Name,Phone 1 - Type,Phone 1 - Value\nAnn,Lee,* Mobile,111\n")
        << QByteArray("\r\nTEL;TYPE=cell;PREF=1:111\r\n") << QByteArray();
    QTest::newRow("a mobile on the work place beside a home phone goes out as a mobile")
        << QByteArray("First Name,Last Name,Home Phone,Mobile Phone\nAnn,Lee,1,2\n")
        << QByteArray("\r\nTEL;TYPE=cell:2\r\nTEL;TYPE=home:1\r\n") << QByteArray();
    QTest::newRow("a number without a place goes out with its kind, not in the notes")
        << QByteArray("First Name,Last Name,Home Phone,Business Phone,Mobile Phone,Business Fax\nAnn,Lee,1,2,3,4\n")
        << QByteArray("\r\nTEL;TYPE=cell:3\r\nTEL;TYPE=work,fax:4\r\n") << QByteArray();
    QTest::newRow("Outlook's e-mail addresses go out as EMAIL")
        << QByteArray("First Name,Last Name,E-mail Address,E-mail 2 Address,Notes\nAnn,Lee,ann@example.org,a2@example.org,hi\n")
        << QByteArray("\r\nEMAIL:ann@example.org\r\nEMAIL:a2@example.org\r\n") << QByteArray("NOTE:hi\r\n");
    QTest::newRow("Google's typed e-mails go out as EMAIL with their kinds")
        << QByteArray("Given Name,Family Name,E-mail 1 - Type,E-mail 1 - Value\nAnn,Lee,* Work,a@example.org ::: b@example.org\n")
        << QByteArray("\r\nEMAIL;TYPE=work;PREF=1:a@example.org\r\nEMAIL;TYPE=work;PREF=1:b@example.org\r\n") << QByteArray();
    QTest::newRow("Thunderbird's primary e-mail goes out as EMAIL")
        << QByteArray("First Name,Last Name,Primary Email\nAnn,Lee,ann@example.org\n") << QByteArray("\r\nEMAIL:ann@example.org\r\n")
        << QByteArray();
}

void TestKeptCard::tableColumnsGoOutWithTheirKinds()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, notes);
    const QString book = importFresh(table, QStringLiteral("table"), ExchangeFormat::Csv);
    const QByteArray card = exported(book, QStringLiteral("table.vcf"));
    QVERIFY2(card.contains(lines), card);
    // What the card says is not said again in the notes.
    if (notes.isEmpty())
        QVERIFY2(!card.contains("NOTE:"), card);
    else
        QVERIFY2(card.contains(notes), card);
    // Written by us and read again, the card gives the same bytes.
    QCOMPARE(exported(importFresh(card, QStringLiteral("again")), QStringLiteral("again.vcf")), card);
}

void TestKeptCard::aTableWrittenAndReadAgainGivesTheSameBytes_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<bool>("isTable");
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QByteArray>("keptLines");

    const auto sample = [](const char *name) { return ContactFiles::sample(QString::fromUtf8(name)); };
    QTest::newRow("Google 3.0: the first e-mail in its column, the others in the notes once")
        << sample("google-30.vcf") << false << QByteArray() << QByteArray();
    QTest::newRow("iOS 3.0: item groups, a photo and a web page") << sample("ios-30.vcf") << false << QByteArray() << QByteArray();
    QTest::newRow("Outlook 2.1: organisation and a label") << sample("outlook-2007.vcf") << false << QByteArray() << QByteArray();
    QTest::newRow("RFC 6350 example: birthday, organisation, web page") << sample("rfc6350-example.vcf") << false << QByteArray() << QByteArray();
    QTest::newRow("Android 2.1") << sample("android-21.vcf") << false << QByteArray() << QByteArray();
    QTest::newRow("an Outlook table's e-mail, mobile, birthday, company and web page")
        << QByteArray("First Name,Last Name,Home Phone,Business Phone,Mobile Phone,E-mail Address,Birthday,Company,Web Page,Notes\r\n"
                      "Ann,Lee,1,2,3,ann@example.org,12/31/1980,\"Acme, Inc.\",https://example.org/,hi\r\n")
        << true << QByteArray(",ann@example.org,3,12/31/1980,\"Acme, Inc.\",https://example.org/\r\n")
        << QByteArray("\r\nEMAIL:ann@example.org\r\nBDAY;VALUE=text:12/31/1980\r\nORG:Acme\\, Inc.\r\nURL:https://example.org/\r\n"
                      "TEL;TYPE=cell:3\r\n");
    QTest::newRow("an e-mail holding a line break is shown once, though its note runs over two lines")
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nN:Lee;Ann;;;\r\nEMAIL:one\\nann@example.org\r\nEND:VCARD\r\n") << false
        << QByteArray("\"one\nann@example.org\"") << QByteArray();
    QTest::newRow("an e-mail of a kind holding a line break keeps its kind from the notes, shown once")
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nN:Lee;Ann;;;\r\nEMAIL;TYPE=home:one\\nann@example.org\r\nEND:VCARD\r\n") << false
        << QByteArray("\"one\nann@example.org\"") << QByteArray("EMAIL;TYPE=home:one\\nann@example.org\r\n");
    QTest::newRow("a mobile with blanks around it is shown once, as its column holds it without them")
        << QByteArray("First Name,Last Name,Home Phone,Business Phone,Mobile Phone\r\nAnn,Lee,1,2,\"3 \"\r\n")
        << true << QByteArray(",3,") << QByteArray();
    QTest::newRow("a vCard's kinds stay in the notes, the value in the column")
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nN:Lee;Ann;;;\r\nTEL;TYPE=home:1\r\nTEL;TYPE=work:2\r\n"
                      "TEL;TYPE=cell:3\r\nEMAIL;TYPE=work:ann@example.org\r\nEMAIL:a2@example.org\r\nBDAY:19801231\r\n"
                      "ORG:Acme;Sales\r\nURL:https://example.org/\r\nEND:VCARD\r\n")
        << false
        << QByteArray("\"--- Also on the card ---\nEMAIL (work): ann@example.org\nEMAIL: a2@example.org\nBDAY: 19801231\n"
                      "ORG: Acme;Sales\nURL: https://example.org/\nMobile: 3\",ann@example.org,3,19801231,Acme;Sales,https://example.org/\r\n")
        << QByteArray("\r\nEMAIL;TYPE=work:ann@example.org\r\nBDAY:19801231\r\nORG:Acme;Sales\r\nURL:https://example.org/\r\n"
                      "TEL;TYPE=cell:3\r\nEMAIL:a2@example.org\r\n");
}

void TestKeptCard::aTableWrittenAndReadAgainGivesTheSameBytes()
{
    QFETCH(QByteArray, original);
    QFETCH(bool, isTable);
    QFETCH(QByteArray, fields);
    QFETCH(QByteArray, keptLines);
    QVERIFY(!original.isEmpty());
    const QString first = importFresh(original, QStringLiteral("first"), isTable ? ExchangeFormat::Csv : ExchangeFormat::VCard);
    const QByteArray table = exported(first, QStringLiteral("first.csv"), ExchangeFormat::Csv);
    QVERIFY2(table.contains(fields), table);
    const QString second = importFresh(table, QStringLiteral("second"), ExchangeFormat::Csv);
    // Nothing the notes show already is shown there twice.
    QCOMPARE(Fixture::scalar(second, QStringLiteral("SELECT group_concat(Notes, '|') FROM PhoneList")),
             Fixture::scalar(first, QStringLiteral("SELECT group_concat(Notes, '|') FROM PhoneList")));
    QCOMPARE(exported(second, QStringLiteral("second.csv"), ExchangeFormat::Csv), table);
    // What the columns gave is kept with the card as the notes show it, kinds included.
    QVERIFY2(exported(second, QStringLiteral("second.vcf")).contains(keptLines), exported(second, QStringLiteral("second.vcf")));
}

void TestKeptCard::aCardWithNothingMoreKeepsNothing()
{
    // As an export writes a person: nothing on it says more than the columns, so no card is kept for them.
    const QString book = importFresh("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nTEL;TYPE=work:1\r\n"
                                     "ADR;TYPE=home:;;1 Main St;Springfield;;;\r\nEND:VCARD\r\n",
                                     QStringLiteral("plain"));
    QCOMPARE(Fixture::scalar(book, QStringLiteral("SELECT count(*) FROM ContactCard")).toInt(), 0);
}

void TestKeptCard::cardGoesWithItsPerson()
{
    const QString book = importFresh(ContactFiles::sample(QStringLiteral("google-30.vcf")), QStringLiteral("delete"));
    QCOMPARE(Fixture::scalar(book, QStringLiteral("SELECT count(*) FROM ContactCard")).toInt(), 1);
    // Whoever deletes the person, the card goes too, so a record number used again finds no stranger's card.
    Fixture::execute(book, QStringLiteral("DELETE FROM PhoneList"));
    QCOMPARE(Fixture::scalar(book, QStringLiteral("SELECT count(*) FROM ContactCard")).toInt(), 0);
}

void TestKeptCard::fileWithoutTheTableStillExports()
{
    // A file of an older version, which the export opens read-only: no table is made, the people go out as they are.
    const QString book = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Ng"), QStringLiteral("Bo")}});
    const QByteArray card = exported(book, QStringLiteral("old.vcf"));
    QVERIFY(card.contains("N:Ng;Bo;;;\r\n"));
    QCOMPARE(Fixture::scalar(book, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = 'ContactCard'")).toInt(), 0);
}

QTEST_GUILESS_MAIN(TestKeptCard)
#include "tst_keptcard.moc"
