/*
 * Checks both directions of exchange: people exported, imported and exported again must give the
 * same bytes, and files from other programs must land in the right columns. Tests of reading alone
 * go through ContactFiles, with readAs collecting people and report into one value and no database
 * involved. Tests of storing use Importer and Exporter on books in a temporary folder that init
 * replaces for every data row. What has no column of its own is expected in Notes under a fixed
 * heading, so many expectations here depend on that text.
 */
#include "common/contactfiles.h"
#include "common/fixture.h"

#include "core/data/phonefile.h"
#include "core/data/storeerror.h"
#include "core/exchange/exporter.h"
#include "core/exchange/importer.h"
#include "core/exchange/vcardcontacts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using People = QList<Fixture::Person>;
// Lets People be a column type for addColumn and QFETCH. The macro specialises a Qt template, so
// it has to stay outside the unnamed namespace below.
Q_DECLARE_METATYPE(People)

namespace {

QByteArray contents(const QString &name)
{
    return ContactFiles::sample(name);
}

QString notesOf(const Contact &contact)
{
    return contact.value(ContactTable::Column::Notes);
}

// What reading a file gave, by column name, as the tests below assert it.
struct ReadPerson {
    QMap<QString, QString> columns;
    // Where the person's card or row starts, counted from 1 over the whole file.
    int line = 0;
};

// skipped holds people who could not be read, while passedOver holds parts left out without losing
// the person. That is why read() adds up only people and skipped.
struct ReadResult {
    QList<ReadPerson> people;
    QList<ImportReport::Problem> skipped;
    QList<ImportReport::Problem> passedOver;
    qint64 keptInNotes = 0;
    QStringList unknownColumns;
    qint64 read() const { return people.size() + skipped.size(); }
};

// Reads without storing anything. The report's fields are copied after the loop, once reading has
// finished and the report is complete.
ReadResult readAs(ExchangeFormat format, const QByteArray &bytes)
{
    ImportReport report;
    ReadResult result;
    for (const Contact &contact : ContactFiles::read(bytes, format, &report))
        result.people.append({ContactFiles::columnsOf(contact), contact.line});
    result.skipped = report.skipped;
    result.passedOver = report.passedOver;
    result.keptInNotes = report.keptInNotes;
    result.unknownColumns = report.unknownColumns;
    return result;
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

class TestImportExport : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void roundTripGivesIdenticalFiles_data();
    void roundTripGivesIdenticalFiles();
    void writtenCardsFoldAt75OctetsWholeCharacters();
    void anExportImportedAgainKeepsOneHeadingAndAddsNobody_data();
    void anExportImportedAgainKeepsOneHeadingAndAddsNobody();

    void readsTheRfc6350Example();
    void readsRfc2426CardsWithoutN();
    void readsVersion21QuotedPrintable();
    void readsOutlookAndThunderbirdTables();

    void readsWhatOtherProgramsWrite_data();
    void readsWhatOtherProgramsWrite();
    void badCardsAreSkippedWithTheirLine_data();
    void badCardsAreSkippedWithTheirLine();
    void badRowsAreSkippedWithTheirLine_data();
    void badRowsAreSkippedWithTheirLine();

    void failurePartWayLeavesTheFileAsItWas();

private:
    QString emptyBook(const QString &name);
    QByteArray exported(const QString &book, ExchangeFormat format, const QString &name);
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestImportExport::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
}

QString TestImportExport::emptyBook(const QString &name)
{
    const QString path = m_folder->filePath(name);
    PhoneFile::create(path);
    return path;
}

// Exports the book and returns the bytes. The file stays in the folder under the given name, and
// callers rely on that when they import it again by path.
QByteArray TestImportExport::exported(const QString &book, ExchangeFormat format, const QString &name)
{
    const QString path = m_folder->filePath(name);
    Exporter::exportFile(book, path, format, false);
    return fileBytes(path);
}

void TestImportExport::roundTripGivesIdenticalFiles_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<People>("people");
    // Each of the five sets of people runs once as vcf and once as csv, giving ten rows. The
    // format text also serves as the file extension.
    const People plain{{QStringLiteral("Adams"), QStringLiteral("Al"), {{QStringLiteral("HomePhone"), QStringLiteral("555-0100")}}},
                              {QStringLiteral("Brown"), QStringLiteral("Bo")}};
    const People nonAscii{{QStringLiteral("M\u00fcller"), QStringLiteral("Ren\u00e9e Zo\u00eb"),
                                  {{QStringLiteral("WorkCity"), QStringLiteral("\u6771\u4eac")},
                                   {QStringLiteral("Notes"), QStringLiteral("\u05e9\u05dc\u05d5\u05dd \U0001F600 \u0645\u0631\u062d\u0628\u0627")}}}};
    // These characters have a meaning in one format or the other: commas and quotes in CSV, and
    // semicolons, commas and backslashes in vCard. Each must be escaped on writing and restored on
    // reading.
    const People punctuation{{QStringLiteral("O'Brien"), QStringLiteral("D'Arcy, Jr."),
                                     {{QStringLiteral("HomeAddress"), QStringLiteral("1; 2, 3 \\ back\\slash")},
                                      {QStringLiteral("Notes"), QStringLiteral("\"quoted\", semi; colon: and, commas")}}}};
    // A line break ends a record in both formats, so it has to be quoted in CSV and escaped in
    // vCard. The blank line shows that two breaks in a row survive.
    const People lineBreaks{{QStringLiteral("Eve"), QStringLiteral("Ann"),
                                    {{QStringLiteral("WorkAddress"), QStringLiteral("Flat 3\n12 Quay St")},
                                     {QStringLiteral("Notes"), QStringLiteral("first line\nsecond line\n\nafter a blank")}}}};
    // The last name is 300 letters of two bytes each, 600 bytes in UTF-8. The notes repeat 3 + 4 +
    // 1 bytes a hundred times, 800 bytes. Both need many folds in a card.
    const People longValues{{QString(300, QChar(u'\u00e9')), QStringLiteral("Long"),
                                    {{QStringLiteral("Notes"), QStringLiteral("\u4e2d\U0001F600x").repeated(100)}}}};
    for (const char *format : {"vcf", "csv"}) {
        const QString f = QLatin1String(format);
        QTest::newRow(qPrintable(f + QStringLiteral(": plain"))) << f << plain;
        QTest::newRow(qPrintable(f + QStringLiteral(": non-ASCII names"))) << f << nonAscii;
        QTest::newRow(qPrintable(f + QStringLiteral(": apostrophes, commas, semicolons"))) << f << punctuation;
        QTest::newRow(qPrintable(f + QStringLiteral(": line breaks in notes"))) << f << lineBreaks;
        QTest::newRow(qPrintable(f + QStringLiteral(": long values"))) << f << longValues;
    }
}

// Goes from the original book to a file, into an empty copy and out to a second file. The copy has
// to start empty so that every person counts as added.
void TestImportExport::roundTripGivesIdenticalFiles()
{
    QFETCH(QString, format);
    QFETCH(People, people);
    const QString original = Fixture::createPhoneFile(m_folder->path(), people);
    const ExchangeFormat exchangeFormat = format == QLatin1String("vcf") ? ExchangeFormat::VCard : ExchangeFormat::Csv;
    const QByteArray first = exported(original, exchangeFormat, QStringLiteral("first.") + format);
    const QString copy = emptyBook(QStringLiteral("copy.mdb"));
    const ImportReport result = Importer::importFile(m_folder->filePath(QStringLiteral("first.") + format), exchangeFormat, copy);
    QCOMPARE(result.skippedCount, 0);
    QCOMPARE(result.passedOverCount, 0);
    // An export holds only what the columns hold, so reading it back must find nothing that needs
    // a place in Notes.
    QCOMPARE(result.keptInNotes, 0);
    QCOMPARE(result.added, people.size());
    const QByteArray second = exported(copy, exchangeFormat, QStringLiteral("second.") + format);
    // Equal files alone would not reveal a value that the export drops both times, so the rows of
    // the two books are compared as well.
    QCOMPARE(second, first);
    // Nothing that fits the table was lost on the way.
    const auto before = Fixture::rows(original);
    const auto after = Fixture::rows(copy);
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        QCOMPARE(after.at(i), before.at(i));
}

// Each card carries something with no column, so its first import writes the heading into Notes.
// The second card also has a note of its own, which has to stay beside the kept lines.
void TestImportExport::anExportImportedAgainKeepsOneHeadingAndAddsNobody_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::newRow("FN says more than N, with an e-mail kept")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Seed;Jo\r\nFN:Dr. Jo Seed\r\nEMAIL:jo@example.org\r\nEND:VCARD\r\n");
    QTest::newRow("other parts of N, own notes and a kept nickname")
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nN:Lace;Ada;;Countess;\r\nNICKNAME:Ad\r\nNOTE:her own words\r\nEND:VCARD\r\n");
    QTest::newRow("notes-only lines and nothing else kept")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Al;B.;;\r\nEND:VCARD\r\n");
}

// The exported NOTE already contains the heading and the kept lines. Reading it back must not add
// a second heading or repeat a line, or Notes would differ and the person would be added again.
void TestImportExport::anExportImportedAgainKeepsOneHeadingAndAddsNobody()
{
    QFETCH(QByteArray, card);
    const QString book = emptyBook(QStringLiteral("book.mdb"));
    QBuffer in(&card);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(Importer::importDevice(in, QStringLiteral("in.vcf"), ExchangeFormat::VCard, book).added, 1);
    const QString notes = Fixture::scalar(book, QStringLiteral("SELECT Notes FROM PhoneList")).toString();
    QCOMPARE(notes.count(ContactNotes::Heading), 1);
    exported(book, ExchangeFormat::VCard, QStringLiteral("out.vcf"));
    // The export's NOTE brings the block's own lines back; the kept properties join them under the one heading.
    const ImportReport again = Importer::importFile(m_folder->filePath(QStringLiteral("out.vcf")), ExchangeFormat::VCard, book);
    QCOMPARE(again.added, 0);
    QCOMPARE(again.alreadyThere, 1);
    // The book itself stored nothing the second time, so it cannot show what the reader produced.
    // An empty copy takes the person in and lets the text be compared exactly.
    const QString copy = emptyBook(QStringLiteral("copy.mdb"));
    Importer::importFile(m_folder->filePath(QStringLiteral("out.vcf")), ExchangeFormat::VCard, copy);
    QCOMPARE(Fixture::scalar(copy, QStringLiteral("SELECT Notes FROM PhoneList")).toString(), notes);
}

void TestImportExport::writtenCardsFoldAt75OctetsWholeCharacters()
{
    Contact person;
    person[ContactTable::Column::LastName] = QStringLiteral("Fold");
    // One unit is 1 + 2 + 3 + 4 = 10 bytes. On a continuation line starting with a whole unit, the
    // leading space and seven units make 71, the next two characters 74, and the third would reach
    // 77. The line must therefore end before 75, not inside a character.
    const QString notes = QStringLiteral("a\u00e9\u4e2d\U0001F600").repeated(60);
    person[ContactTable::Column::Notes] = notes;
    const QByteArray card = VCardWriter::card(person);
    // Splitting at the line feed leaves the carriage return on each piece, hence size() - 1 below.
    // The piece after the last line feed is empty and passes.
    for (const QByteArray &line : card.split('\n')) {
        QVERIFY(line.isEmpty() || line.endsWith('\r'));
        QVERIFY2(line.size() - 1 <= 75, line.constData());
        // Every physical line is whole UTF-8 by itself.
        QVERIFY(!QString::fromUtf8(line).contains(QChar::ReplacementCharacter));
    }
    // Reading back shows that unfolding removes exactly what folding added. If no card was read,
    // value(0) gives a default contact and the comparison fails instead of going out of range.
    QCOMPARE(notesOf(ContactFiles::readCards(card).value(0)), notes);
}

void TestImportExport::readsTheRfc6350Example()
{
    const ReadResult result = readAs(ExchangeFormat::VCard, contents(QStringLiteral("rfc6350-example.vcf")));
    QCOMPARE(result.people.size(), 1);
    const auto &columns = result.people.first().columns;
    QCOMPARE(columns.value(QStringLiteral("LastName")), QStringLiteral("Perreault"));
    QCOMPARE(columns.value(QStringLiteral("FirstName")), QStringLiteral("Simon"));
    // The suite and the street are separate parts of the vCard address. They share one column,
    // joined by a line break.
    QCOMPARE(columns.value(QStringLiteral("HomeAddress")), QStringLiteral("Suite D2-630\n2875 Laurier"));
    QCOMPARE(columns.value(QStringLiteral("HomeCity")), QStringLiteral("Quebec"));
    QCOMPARE(columns.value(QStringLiteral("HomeRegion")), QStringLiteral("QC"));
    QCOMPARE(columns.value(QStringLiteral("HomePostalCode")), QStringLiteral("G1V 2M2"));
    QCOMPARE(columns.value(QStringLiteral("HomeCountry")), QStringLiteral("Canada"));
    // The column names read crosswise: HomePhone takes the work number and WorkPhone is the place
    // for the home number, which is what the comments in these tests mean by the home place. Keep
    // that in mind before changing an expectation.
    QCOMPARE(columns.value(QStringLiteral("HomePhone")), QStringLiteral("+1-418-656-9254;ext=102"));
    // The work mobile is the best number left for the free home place.
    QCOMPARE(columns.value(QStringLiteral("WorkPhone")), QStringLiteral("+1-418-262-6501"));
    const QString notes = columns.value(QStringLiteral("Notes"));
    QVERIFY(notes.startsWith(QStringLiteral("--- Also on the card ---\n")));
    for (const char *kept : {"EMAIL (work): simon.perreault@viagenie.ca", "BDAY: --0203",
                             "Other parts of the name: ing. jr,M.Sc.", "URL (home): http://nomis80.org",
                             "KEY: (a picture or other data, kept with the card)"})
        QVERIFY2(notes.contains(QLatin1String(kept)), kept);
    // The mobile number went into a column, so it must not be listed in Notes as well.
    QVERIFY(!notes.contains(QStringLiteral("262-6501")));
    // Twelve details were kept in all, and the loop above looks for five of them by their text.
    QCOMPARE(result.keptInNotes, 12);
}

// Without N the full name has to be split, so Dawson becomes the last name and Frank the first.
void TestImportExport::readsRfc2426CardsWithoutN()
{
    const ReadResult result = readAs(ExchangeFormat::VCard, contents(QStringLiteral("rfc2426-examples.vcf")));
    QCOMPARE(result.people.size(), 2);
    const auto &frank = result.people.at(0).columns;
    QCOMPARE(frank.value(QStringLiteral("LastName")), QStringLiteral("Dawson"));
    QCOMPARE(frank.value(QStringLiteral("FirstName")), QStringLiteral("Frank"));
    QCOMPARE(frank.value(QStringLiteral("HomeAddress")), QStringLiteral("6544 Battleford Drive"));
    QCOMPARE(frank.value(QStringLiteral("HomeCity")), QStringLiteral("Raleigh"));
    QCOMPARE(frank.value(QStringLiteral("HomePostalCode")), QStringLiteral("27613-3502"));
    QCOMPARE(frank.value(QStringLiteral("HomePhone")), QStringLiteral("+1-919-676-9515"));
    QVERIFY(frank.value(QStringLiteral("Notes")).contains(QStringLiteral("Work fax: +1-919-676-9564")));
    QCOMPARE(result.people.at(1).columns.value(QStringLiteral("HomeRegion")), QStringLiteral("CA"));
    // Lines are counted through the whole file, so the second card reports its own start and not a
    // number relative to the first.
    QCOMPARE(result.people.at(1).line, 14);
}

void TestImportExport::readsVersion21QuotedPrintable()
{
    const ReadResult result = readAs(ExchangeFormat::VCard, contents(QStringLiteral("version21-quoted-printable.vcf")));
    QCOMPARE(result.people.size(), 1);
    const auto &columns = result.people.first().columns;
    QCOMPARE(columns.value(QStringLiteral("LastName")), QStringLiteral("M\u00fcller"));
    QCOMPARE(columns.value(QStringLiteral("FirstName")), QStringLiteral("J\u00fcrgen"));
    QCOMPARE(columns.value(QStringLiteral("HomePhone")), QStringLiteral("+49 30 1234567"));
    QCOMPARE(columns.value(QStringLiteral("WorkPhone")), QStringLiteral("+49 30 7654321"));
    QCOMPARE(columns.value(QStringLiteral("WorkAddress")), QStringLiteral("Hauptstra\u00dfe 1"));
    QCOMPARE(columns.value(QStringLiteral("WorkCountry")), QStringLiteral("Deutschland"));
    // Both phone columns are taken here, so the mobile goes to Notes with a label. The note's own
    // text comes first, then the heading, then what was kept.
    QCOMPARE(columns.value(QStringLiteral("Notes")),
             QStringLiteral("Erste Zeile\nZweite Zeile\n--- Also on the card ---\nMobile: +49 170 1111111"));
}

void TestImportExport::readsOutlookAndThunderbirdTables()
{
    const ReadResult outlook = readAs(ExchangeFormat::Csv, contents(QStringLiteral("outlook-export.csv")));
    QCOMPARE(outlook.people.size(), 2);
    const auto &nancy = outlook.people.at(0).columns;
    QCOMPARE(nancy.value(QStringLiteral("LastName")), QStringLiteral("Davolio"));
    // A line break inside a quoted field is kept as the file has it, carriage return included.
    QCOMPARE(nancy.value(QStringLiteral("HomeAddress")), QStringLiteral("507 - 20th Ave. E.\r\nApt. 2A"));
    QCOMPARE(nancy.value(QStringLiteral("HomeCountry")), QStringLiteral("USA"));
    QCOMPARE(nancy.value(QStringLiteral("WorkPhone")), QStringLiteral("(206) 555-1212"));
    QCOMPARE(nancy.value(QStringLiteral("Notes")), QStringLiteral("Education includes a BA in psychology, \"cum laude\"\n"
                                                                  "--- Also on the card ---\nEMAIL: nancy@example.com"));
    QCOMPARE(outlook.people.at(1).line, 4);
    // Fuller has no home number: his mobile takes the place.
    QCOMPARE(outlook.people.at(1).columns.value(QStringLiteral("WorkPhone")), QStringLiteral("(206) 555-0000"));
    // A header with no matching column is reported by name, while the rest of the row is still
    // read.
    QCOMPARE(outlook.unknownColumns, QStringList({QStringLiteral("Middle Name")}));

    const ReadResult thunderbird = readAs(ExchangeFormat::Csv, contents(QStringLiteral("thunderbird-export.csv")));
    QCOMPARE(thunderbird.people.size(), 1);
    const auto &renee = thunderbird.people.first().columns;
    QCOMPARE(renee.value(QStringLiteral("FirstName")), QStringLiteral("Ren\u00e9e"));
    QCOMPARE(renee.value(QStringLiteral("LastName")), QStringLiteral("O'Neill"));
    QCOMPARE(renee.value(QStringLiteral("WorkPostalCode")), QStringLiteral("H91"));
    QCOMPARE(renee.value(QStringLiteral("HomePhone")), QStringLiteral("+353 1 555 0101"));
    QVERIFY(renee.value(QStringLiteral("Notes")).startsWith(QStringLiteral("Likes tea; hates coffee\n--- Also on the card ---\n")));
    QVERIFY(thunderbird.unknownColumns.contains(QStringLiteral("Home Address 2")));
}

void TestImportExport::readsWhatOtherProgramsWrite_data()
{
    using Columns = QMap<QString, QString>;
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QList<Columns>>("people");
    QTest::addColumn<int>("leftOut");
    QTest::addColumn<int>("windows1252Lines");
    // Builds the expected map. Whole maps are compared later, so a column left out here must also
    // be missing from what was read.
    const auto columns = [](std::initializer_list<std::pair<const char *, QString>> pairs) {
        Columns map;
        for (const auto &[name, value] : pairs)
            map.insert(QString::fromUtf8(name), value);
        return map;
    };
    const auto text = [](const char *utf8) { return QString::fromUtf8(utf8); };
    QTest::newRow("phone export with the mobile first")
        << QStringLiteral("phone-mobile-first.vcf")
        << QList<Columns>{columns({{"LastName", text("Doe")}, {"FirstName", text("John")}, {"WorkPhone", text("+1 555 0222")},
                                   {"HomePhone", text("+1 555 0111")},
                                   {"Notes", text("--- Also on the card ---\nEMAIL (internet): john@example.com\nWork fax: +1 555 0333")}})}
        << 0 << 0;
    // The company fills the last name, yet ORG is still kept in Notes as written, with its
    // trailing semicolon.
    QTest::newRow("company card") << QStringLiteral("company-card.vcf")
                                  << QList<Columns>{columns({{"LastName", text("Acme Plumbing")}, {"HomePhone", text("+1 555 0100")},
                                                             {"Notes", text("--- Also on the card ---\nORG: Acme Plumbing;")}})}
                                  << 0 << 0;
    // The extra carriage return must neither break up the card nor stay at the end of a value.
    QTest::newRow("CR CR LF line ends")
        << QStringLiteral("crcrlf-line-ends.vcf")
        << QList<Columns>{columns({{"LastName", text("Appleseed")}, {"FirstName", text("Jane")}, {"WorkAddress", text("1 Infinite Loop")},
                                   {"WorkCity", text("Cupertino")}, {"WorkRegion", text("CA")}, {"WorkPostalCode", text("95014")},
                                   {"WorkCountry", text("USA")}, {"Notes", text("Met at the fair")}})}
        << 0 << 0;
    // Two things in this card are passed over without the person being skipped. The backslash at
    // the end of the note's first line stays as plain text.
    QTest::newRow("hand-edited 2.1 card")
        << QStringLiteral("hand-edited-21.vcf")
        << QList<Columns>{columns({{"LastName", text("Smith")}, {"FirstName", text("Anna")}, {"WorkPhone", text("+44 20 7946 0000")},
                                   {"Notes", text("first line\\\n--- Also on the card ---\nAGENT: Hal Helper\n"
                                                  "Phonetic name: \u30b9\u30df\u30b9 \u30a2\u30ca\nORG: Smith;Sons")}})}
        << 2 << 0;
    QTest::newRow("Thunderbird's trailing comma")
        << QStringLiteral("thunderbird-trailing-comma.csv")
        << QList<Columns>{columns({{"FirstName", text("Ann")}, {"LastName", text("Ash")}, {"WorkPhone", text("+1 555 0101")},
                                   {"HomePhone", text("+1 555 0102")},
                                   {"Notes", text("--- Also on the card ---\nEMAIL: ann@example.org")}}),
                          columns({{"FirstName", text("Bob")}, {"LastName", text("Birch")}, {"HomePhone", text("+1 555 0201")},
                                   {"Notes", text("Likes tea")}})}
        << 0 << 0;
    // The euro sign is byte 80 in Windows-1252 but a control character in Latin-1, so it shows
    // which of the two was used. One line needed that decoding.
    QTest::newRow("semicolons and Windows-1252 from a spreadsheet")
        << QStringLiteral("semicolons-spreadsheet.csv")
        << QList<Columns>{columns({{"LastName", text("M\u00fcller")}, {"FirstName", text("J\u00f6rg")}, {"WorkPhone", text("+49 30 1234567")},
                                   {"WorkCity", text("K\u00f6ln")}, {"Notes", text("Kunde seit 2010, Preis 5 \u20ac")}})}
        << 0 << 1;
    // One work number takes HomePhone and the mobile takes WorkPhone. The other work number then
    // has no column left and is kept in Notes.
    QTest::newRow("Google Contacts")
        << QStringLiteral("google-contacts.csv")
        << QList<Columns>{columns({{"FirstName", text("Maria")}, {"LastName", text("Garcia")}, {"HomePhone", text("+34 910 000 002")},
                                   {"WorkPhone", text("+34 600 000 001")}, {"WorkAddress", text("Calle Mayor 1")},
                                   {"WorkCity", text("Madrid")}, {"WorkPostalCode", text("28013")}, {"WorkCountry", text("Spain")},
                                   {"Notes", text("--- Also on the card ---\nEMAIL (home): maria@example.com\n"
                                                  "Work phone: +34 910 000 003")}})}
        << 0 << 0;
}

void TestImportExport::readsWhatOtherProgramsWrite()
{
    using Columns = QMap<QString, QString>;
    QFETCH(QString, sample);
    QFETCH(QList<Columns>, people);
    QFETCH(int, leftOut);
    QFETCH(int, windows1252Lines);
    const QByteArray bytes = contents(sample);
    QVERIFY(!bytes.isEmpty());
    ImportReport report;
    QList<Columns> read;
    for (const Contact &contact : ContactFiles::read(bytes, sample.endsWith(QLatin1String(".vcf")) ? ExchangeFormat::VCard : ExchangeFormat::Csv, &report))
        read << ContactFiles::columnsOf(contact);
    QCOMPARE(read, people);
    // Nobody may be lost from these samples. Parts left out are counted apart, in passedOverCount.
    QCOMPARE(report.skippedCount, 0);
    QCOMPARE(report.passedOverCount, leftOut);
    QCOMPARE(report.windows1252Lines, windows1252Lines);
}

void TestImportExport::badCardsAreSkippedWithTheirLine_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");
    const QByteArray good = "BEGIN:VCARD\nVERSION:3.0\nN:Good;Guy\nEND:VCARD\n";
    QTest::newRow("card without END") << QByteArray("BEGIN:VCARD\nVERSION:3.0\nN:Lost;Len\n") + good << 1 << 1
                                      << QStringLiteral("the card has no END:VCARD");
    QTest::newRow("card without a name") << good + "BEGIN:VCARD\nVERSION:3.0\nTEL:555\nEND:VCARD\n" << 1 << 5
                                         << QStringLiteral("the card has no name (N or FN)");
    QTest::newRow("unknown version") << good + "BEGIN:VCARD\nVERSION:5.0\nN:New;Ned\nEND:VCARD\n" << 1 << 5
                                     << QStringLiteral("version 5.0 is not one this program reads");
    // Here the end of the file cuts the card off. The half-read name must not be taken for a
    // person.
    QTest::newRow("file cut off in a card") << good + "BEGIN:VCARD\nVERSION:4.0\nN:Cut;C" << 1 << 5
                                            << QStringLiteral("the card has no END:VCARD");
}

void TestImportExport::badCardsAreSkippedWithTheirLine()
{
    QFETCH(QByteArray, file);
    QFETCH(int, added);
    QFETCH(int, line);
    QFETCH(QString, reason);
    const ReadResult result = readAs(ExchangeFormat::VCard, file);
    QCOMPARE(result.people.size(), added);
    QCOMPARE(result.people.first().columns.value(QStringLiteral("LastName")), QStringLiteral("Good"));
    QCOMPARE(result.skipped.size(), 1);
    QCOMPARE(result.skipped.first().line, line);
    QCOMPARE(result.skipped.first().reason, reason);
    // Everyone in the file is accounted for: the good card and the one that was skipped.
    QCOMPARE(result.read(), added + 1);
}

void TestImportExport::badRowsAreSkippedWithTheirLine_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");
    const QByteArray header = "LastName,FirstName,Notes\r\nGood,Guy,\"two\r\nlines\"\r\n";
    // The open quote swallows the rest of the file, so this row has no Late after it. In the other
    // rows, reading must pick up again at the next line.
    QTest::newRow("quoted field not closed") << header + "Bad,Bea,\"never closed\r\n" << 4
                                             << QStringLiteral("a quoted field is not closed");
    QTest::newRow("text after a closing quote") << header + "Bad,\"Bea\"x,notes\r\nLate,Lou,\r\n" << 4
                                                << QStringLiteral("text follows a closing quote");
    QTest::newRow("too many fields") << header + "Bad,Bea,one,two\r\nLate,Lou,\r\n" << 4
                                     << QStringLiteral("4 fields where the header has 3");
    QTest::newRow("no name") << header + ",,only notes\r\nLate,Lou,\r\n" << 4
                             << QStringLiteral("the row has no last or first name");
}

void TestImportExport::badRowsAreSkippedWithTheirLine()
{
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QString, reason);
    const ReadResult result = readAs(ExchangeFormat::Csv, file);
    QVERIFY(!result.people.isEmpty());
    // The good row before the bad one must come through whole, with its line break.
    QCOMPARE(result.people.first().columns.value(QStringLiteral("Notes")), QStringLiteral("two\r\nlines"));
    // Late is checked only when a second person was read, since the unclosed quote leaves just
    // one.
    if (result.people.size() > 1)
        QCOMPARE(result.people.last().columns.value(QStringLiteral("LastName")), QStringLiteral("Late"));
    QCOMPARE(result.skipped.size(), 1);
    QCOMPARE(result.skipped.first().line, line);
    QCOMPARE(result.skipped.first().reason, reason);
}

void TestImportExport::failurePartWayLeavesTheFileAsItWas()
{
    const QString path = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Kept"), QStringLiteral("Kim")}});
    // ABORT undoes only the refused insert and leaves the transaction open. Fay's row, inserted
    // just before, disappears only if the importer rolls back the whole import.
    Fixture::execute(path, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON PhoneList WHEN NEW.LastName = 'Boom' "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // All three rows can be read, so the failure below must come from storing them and not from
    // reading.
    const ReadResult result = readAs(ExchangeFormat::Csv, "LastName,FirstName\nFirst,Fay\nBoom,Bob\nLast,Lee\n");
    QCOMPARE(result.people.size(), 3);
    QBuffer file;
    file.setData("LastName,FirstName\nFirst,Fay\nBoom,Bob\nLast,Lee\n");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY_THROWS_EXCEPTION(StoreError, Importer::importDevice(file, QStringLiteral("in.csv"), ExchangeFormat::Csv, path));
    // Only Kim is left: neither Fay, stored before the failure, nor Lee, who comes after it.
    QCOMPARE(Fixture::rows(path).size(), 1);
    QCOMPARE(Fixture::scalar(path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestImportExport)
#include "tst_importexport.moc"
