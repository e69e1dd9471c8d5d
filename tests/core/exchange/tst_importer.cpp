/*
 * Imports small inputs into a real address book on disk and checks the rows stored, the report and
 * the error text for refused input. init gives each test function, and each data row of it, a
 * fresh folder and a book already holding one person, Kim, so row counts here start from one.
 * Input is usually written to that folder, imported into that book and read back through Fixture.
 * Refused input must leave Kim's row as the only one.
 */
#include "common/fixture.h"

#include "core/exchange/exchangeerror.h"
#include "core/exchange/importer.h"

#include <QBuffer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// QTest runs init before every test and every data row. A slot ending in _data only fills the rows
// for the slot it is named after.
class TestImporter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void theSameFileTwiceAddsNobodyTwice();
    void twoAlikeInOneFileAreBothAdded();
    void aMissingHalfOfTheNameIsStoredAsEmptyText_data();
    void aMissingHalfOfTheNameIsStoredAsEmptyText();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void standardInputIsBounded();
    void aFileInTheOtherFormatSaysSo_data();
    void aFileInTheOtherFormatSaysSo();
    void summaryCountsInWords_data();
    void summaryCountsInWords();
    void everyPersonIsAddedOrSkippedAndNamed_data();
    void everyPersonIsAddedOrSkippedAndNamed();

private:
    QString write(const QString &name, const QByteArray &bytes);
    // Owns the folder. Replacing it in init deletes the previous folder with everything in it, so
    // m_book is valid only until the next init.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_book;
};

void TestImporter::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    // Other programs write empty texts where an import writes no value: Kim's region is one.
    m_book = Fixture::createPhoneFile(m_folder->path(),
                                      {{QStringLiteral("Kept"), QStringLiteral("Kim"), {{QStringLiteral("HomeRegion"), QStringLiteral("")}}}});
}

// Stores the bytes exactly as given, replacing a file of the same name. The QFile is flushed and
// closed when it goes out of scope, so the returned path can go straight to the importer.
QString TestImporter::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_folder->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a test file");
    return path;
}

// Ann and Bob are new and Kim matches, so the first import gives 2 added and 1 already there. The
// second finds all 3 and adds none.
void TestImporter::theSameFileTwiceAddsNobodyTwice()
{
    const QString cards = write(QStringLiteral("in.vcf"),
                                "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ash;Ann\r\nTEL;TYPE=HOME:1\r\nEND:VCARD\r\n"
                                "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Birch;Bob\r\nEND:VCARD\r\n"
                                "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Kept;Kim\r\nEND:VCARD\r\n");
    const ImportReport first = Importer::importFile(cards, ExchangeFormat::VCard, m_book);
    // Kim was in the file before, identical in every column.
    QCOMPARE(first.added, 2);
    // Kim's stored region is an empty text while the card gives none, so this match holds only if
    // the two count as equal.
    QCOMPARE(first.alreadyThere, 1);
    const ImportReport second = Importer::importFile(cards, ExchangeFormat::VCard, m_book);
    QCOMPARE(second.added, 0);
    QCOMPARE(second.alreadyThere, 3);
    QCOMPARE(second.summary(QStringLiteral("in.vcf")).first(), QStringLiteral("Read 3 people from in.vcf: added 0, 3 already there, skipped 0."));
    QCOMPARE(Fixture::rows(m_book).size(), 3);
    // One column apart, and letter case in a name, make another person.
    const QString changed = write(QStringLiteral("changed.vcf"),
                                  "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ash;Ann\r\nTEL;TYPE=HOME:2\r\nEND:VCARD\r\n"
                                  "BEGIN:VCARD\r\nVERSION:3.0\r\nN:birch;Bob\r\nEND:VCARD\r\n");
    // Ann's number is now 2 instead of 1 and birch has a small b, so neither matches and 3 rows
    // become 5.
    QCOMPARE(Importer::importFile(changed, ExchangeFormat::VCard, m_book).added, 2);
    QCOMPARE(Fixture::rows(m_book).size(), 5);
}

// A person counts as already there only when the book held them before this import. A twin earlier
// in the same file does not count, so both rows are stored.
void TestImporter::twoAlikeInOneFileAreBothAdded()
{
    const QString table = write(QStringLiteral("in.csv"), "Last Name,First Name\nTwin,Tim\nTwin,Tim\n");
    const ImportReport report = Importer::importFile(table, ExchangeFormat::Csv, m_book);
    QCOMPARE(report.added, 2);
    QCOMPARE(Fixture::scalar(m_book, QStringLiteral("SELECT count(*) FROM PhoneList WHERE LastName = 'Twin'")).toInt(), 2);
}

void TestImporter::aMissingHalfOfTheNameIsStoredAsEmptyText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("first");
    QTest::newRow("one-word FN") << QStringLiteral("in.vcf") << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:Madonna\nEND:VCARD\n")
                                 << QStringLiteral("Madonna") << QString();
    // This N holds nothing but separators, so FN supplies the name. It goes whole into the last
    // name instead of being split at the space.
    QTest::newRow("company with an empty N") << QStringLiteral("in.vcf")
                                             << QByteArray("BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nFN:Acme Plumbing\nEND:VCARD\n")
                                             << QStringLiteral("Acme Plumbing") << QString();
    QTest::newRow("CSV row with a last name only") << QStringLiteral("in.csv") << QByteArray("Last Name,First Name\nCher,\n")
                                                   << QStringLiteral("Cher") << QString();
    QTest::newRow("CSV row with a first name only") << QStringLiteral("in.csv") << QByteArray("Last Name,First Name\n,Prince\n")
                                                    << QString() << QStringLiteral("Prince");
}

void TestImporter::aMissingHalfOfTheNameIsStoredAsEmptyText()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, last);
    QFETCH(QString, first);
    const QString file = write(name, bytes);
    QCOMPARE(Importer::importFile(file, name.endsWith(QLatin1String(".vcf")) ? ExchangeFormat::VCard : ExchangeFormat::Csv, m_book).added, 1);
    // Relies on Fixture::rows listing Kim first, so that the last row is the imported one.
    const QVariantMap row = Fixture::rows(m_book).last();
    // A null half would keep the person out of the index; an empty text lists them as "Madonna, ".
    QVERIFY(!row.value(QStringLiteral("LastName")).isNull());
    QVERIFY(!row.value(QStringLiteral("FirstName")).isNull());
    // Comparing QStrings treats null and empty as equal, so these two checks could not tell them
    // apart. The isNull checks above do that.
    QCOMPARE(row.value(QStringLiteral("LastName")).toString(), last);
    QCOMPARE(row.value(QStringLiteral("FirstName")).toString(), first);
    QVERIFY(row.value(QStringLiteral("HomePhone")).isNull());
}

void TestImporter::everyPersonIsAddedOrSkippedAndNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("skipped");

    // The END line is appended directly, so the lines passed in must finish with their own line
    // break.
    const auto card = [](const char *lines) { return QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\n") + lines + "END:VCARD\r\n"; };
    // The second mark sits in the middle of the file, just before a BEGIN, so dropping one at the
    // start of the file is not enough.
    QTest::newRow("cards joined with cat, each with its byte-order mark")
        << QStringLiteral("in.vcf") << QByteArray("\xEF\xBB\xBF" + card("N:Ash;Ann\r\n") + "\xEF\xBB\xBF" + card("N:Birch;Bob\r\n"))
        << QStringList{QStringLiteral("Ash, Ann"), QStringLiteral("Birch, Bob")} << QStringList{};
    // A leading space or tab normally continues a folded vCard line. If that rule won here, Cole's
    // first name would become "CyEND:VCARD" and the card would never end.
    QTest::newRow("an indented BEGIN:VCARD and END:VCARD start and end cards")
        << QStringLiteral("in.vcf")
        << QByteArray(" BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ash;Ann\r\n\tEND:VCARD\r\n BEGIN:VCARD\r\nVERSION:3.0\r\nN:Birch;Bob\r\nEND:VCARD\r\n"
                      "\tBEGIN:VCARD\r\nVERSION:3.0\r\nN:Cole;Cy\r\n END:VCARD\r\n")
        << QStringList{QStringLiteral("Ash, Ann"), QStringLiteral("Birch, Bob"), QStringLiteral("Cole, Cy")} << QStringList{};
    QTest::newRow("a CSV row over the bound is skipped alone")
        << QStringLiteral("in.csv")
        << QByteArray("Last Name,Notes\nAsh,\"" + QByteArray(10, 'x') + QByteArray("\n").repeated(1) + QByteArray(17 * 1024 * 1024, 'y')
                      + "\nz\"\nBirch,\"fine\"\n")
        << QStringList{QStringLiteral("Birch, ")} << QStringList{QStringLiteral("2: the row is longer than 16 MB")};
    const auto encoded = [](QStringConverter::Encoding encoding, const QString &text, bool mark) {
        QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        // encode returns a lazy object that points to the encoder. Converting to QByteArray here
        // does the work while the local encoder still exists.
        return QByteArray(encoder.encode(text));
    };
    const QString ann = QString::fromUtf8(card("N:\xC3\x85s;Ann\r\n") + card("N:Birch;Bo\r\n"));
    QTest::newRow("UTF-16 little-endian with a byte-order mark")
        << QStringLiteral("in.vcf") << encoded(QStringConverter::Utf16LE, ann, true)
        << QStringList{QString::fromUtf8("\xC3\x85s, Ann"), QStringLiteral("Birch, Bo")} << QStringList{};
    // With no mark, the byte order has to come from the text itself: the B of BEGIN is 00 42 here,
    // while little-endian text would start 42 00.
    QTest::newRow("UTF-16 big-endian without one, as Apple writes")
        << QStringLiteral("in.vcf") << encoded(QStringConverter::Utf16BE, ann, false)
        << QStringList{QString::fromUtf8("\xC3\x85s, Ann"), QStringLiteral("Birch, Bo")} << QStringList{};
    // This mark is FF FE 00 00 and so begins with the UTF-16 little-endian mark FF FE. The longer
    // one has to be ruled out first.
    QTest::newRow("UTF-32 with a byte-order mark")
        << QStringLiteral("in.vcf") << encoded(QStringConverter::Utf32LE, ann, true)
        << QStringList{QString::fromUtf8("\xC3\x85s, Ann"), QStringLiteral("Birch, Bo")} << QStringList{};
    QTest::newRow("a UTF-16 table without a byte-order mark")
        << QStringLiteral("in.csv") << encoded(QStringConverter::Utf16LE, QStringLiteral("Last Name,First Name\r\nAsh,Ann\r\n"), false)
        << QStringList{QStringLiteral("Ash, Ann")} << QStringList{};
    QTest::newRow("a card with ORG alone is the company")
        << QStringLiteral("in.vcf") << card("ORG:Acme Plumbing;Sales\r\n") << QStringList{QStringLiteral("Acme Plumbing, ")} << QStringList{};
    QTest::newRow("a card with NICKNAME alone is listed under it")
        << QStringLiteral("in.vcf") << card("NICKNAME:Jo,Joey\r\n") << QStringList{QStringLiteral("Jo, ")} << QStringList{};
    QTest::newRow("an FN line without a colon beside an empty N still names the card")
        << QStringLiteral("in.vcf") << card("N:;;;;\r\nFN Jane Doe\r\n") << QStringList{QStringLiteral("Jane Doe, ")} << QStringList{};
    QTest::newRow("contact groups are not people")
        << QStringLiteral("in.vcf")
        << QByteArray(card("N:Ash;Ann\r\n") + "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Family\r\nEND:VCARD\r\n"
                      + card("X-ADDRESSBOOKSERVER-KIND:group\r\nFN:Friends\r\nN:Friends;;;;\r\n"))
        << QStringList{QStringLiteral("Ash, Ann")}
        << QStringList{QStringLiteral("5: the card is a contact group, not a person"), QStringLiteral("10: the card is a contact group, not a person")};
}

void TestImporter::everyPersonIsAddedOrSkippedAndNamed()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, added);
    QFETCH(QStringList, skipped);
    const QString file = write(name, bytes);
    const ImportReport report
        = Importer::importFile(file, name.endsWith(QLatin1String(".vcf")) ? ExchangeFormat::VCard : ExchangeFormat::Csv, m_book);
    QStringList names;
    for (const QVariantMap &row : Fixture::rows(m_book).mid(1))
        names << row.value(QStringLiteral("LastName")).toString() + QStringLiteral(", ") + row.value(QStringLiteral("FirstName")).toString();
    QCOMPARE(names, added);
    QStringList reasons;
    for (const ImportReport::Problem &problem : report.skipped)
        reasons << QString::number(problem.line) + QStringLiteral(": ") + problem.reason;
    QCOMPARE(reasons, skipped);
    // The counts add up: everyone read is added or skipped.
    QCOMPARE(report.added, added.size());
    QCOMPARE(report.skippedCount, skipped.size());
}

void TestImporter::onlyRegularFilesAreRead_data()
{
    // Rows carry a word, not a path, because QTest fills the data before init makes the folder the
    // row will use.
    QTest::addColumn<QString>("kind");
    QTest::newRow("endless device") << QStringLiteral("device");
    QTest::newRow("named pipe without a writer") << QStringLiteral("pipe");
    QTest::newRow("folder") << QStringLiteral("folder");
}

void TestImporter::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QString path = QStringLiteral("/dev/zero");
    if (kind == QLatin1String("pipe")) {
        path = m_folder->filePath(QStringLiteral("pipe.vcf"));
        // Opening a pipe for reading blocks until a writer appears, and none does here. The
        // importer has to check the kind of file before opening it, or this row would hang.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        path = m_folder->path();
    }
    try {
        Importer::importFile(path, ExchangeFormat::VCard, m_book);
        QFAIL("a file that is not a regular file was read");
    } catch (const ExchangeError &error) {
        QCOMPARE(error.text(), QStringLiteral("%1 is not a regular file; nothing was added.").arg(path));
    }
    QCOMPARE(Fixture::rows(m_book).size(), 1);
}

void TestImporter::standardInputIsBounded()
{
    // The header is 21 bytes and each row 8, so the loop stops after 8190 rows at 65541 bytes.
    // That is over the bound of 32768 used first and under the 131072 used second.
    QByteArray endless = "Last Name,First Name\n";
    while (endless.size() < 64 * 1024)
        endless += "Ash,Ann\n";
    QBuffer input;
    input.setData(endless);
    QVERIFY(input.open(QIODevice::ReadOnly));
    QVERIFY_THROWS_EXCEPTION(ExchangeError, Importer::importDevice(input, QStringLiteral("standard input"), ExchangeFormat::Csv,
                                                                   m_book, 0, 32 * 1024));
    // Nothing of what was read before the bound was added.
    QCOMPARE(Fixture::rows(m_book).size(), 1);
    // The refused import has already consumed part of the buffer, so it is rewound. All 8190 rows
    // must then be added, which also shows that none was left behind before.
    input.seek(0);
    QCOMPARE(Importer::importDevice(input, QStringLiteral("standard input"), ExchangeFormat::Csv, m_book, 0, 128 * 1024).added,
             endless.count('\n') - 1);
}

void TestImporter::aFileInTheOtherFormatSaysSo_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("message");
    QTest::newRow("CSV read as vCard") << QByteArray("Last Name,First Name\nAsh,Ann\n") << int(ExchangeFormat::VCard)
                                       << QStringLiteral("%1 looks like a CSV table, not a vCard file; nothing was added.");
    // The explicit length of 20 is needed because the bytes contain zeros. Without it QByteArray
    // would stop at the first one.
    QTest::newRow("an address book read as CSV") << QByteArray("SQLite format 3\0\x10\0\x01\x01", 20) << int(ExchangeFormat::Csv)
                                                 << QStringLiteral("%1 is an SQLite database, not a contact file; nothing was added.");
    QTest::newRow("a picture read as CSV") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01", 20) << int(ExchangeFormat::Csv)
                                        << QStringLiteral("%1 is not a text file in UTF-8 or Windows-1252; nothing was added.");
    // The literal is split after the mark because B and E are hex digits and would otherwise be
    // read as part of the \xBF escape.
    QTest::newRow("vCard read as CSV") << QByteArray("\xEF\xBB\xBF" "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ash;Ann\r\nEND:VCARD\r\n")
                                       << int(ExchangeFormat::Csv)
                                       << QStringLiteral("%1 is a vCard file, not a CSV table; nothing was added.");
}

void TestImporter::aFileInTheOtherFormatSaysSo()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    QFETCH(QString, message);
    // The extension fits neither format, so the message can come only from the contents. The path
    // goes into %1 here because it is not known when the rows are filled.
    const QString file = write(QStringLiteral("contacts.txt"), bytes);
    try {
        Importer::importFile(file, ExchangeFormat(format), m_book);
        QFAIL("a file in the other format was read");
    } catch (const ExchangeError &error) {
        QCOMPARE(error.text(), message.arg(file));
    }
    QCOMPARE(Fixture::rows(m_book).size(), 1);
}

void TestImporter::summaryCountsInWords_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("details");
    QTest::addColumn<QStringList>("summary");
    QTest::newRow("one person, one detail")
        << QStringLiteral("f") << 1 << 1
        << QStringList{QStringLiteral("Read 1 person from f: added 1, skipped 0."),
                       QStringLiteral("Kept 1 detail that has no column of its own in Notes, under \"--- Also on the card ---\".")};
    QTest::newRow("two people, two details")
        << QStringLiteral("f") << 2 << 2
        << QStringList{QStringLiteral("Read 2 people from f: added 2, skipped 0."),
                       QStringLiteral("Kept 2 details that have no column of their own in Notes, under \"--- Also on the card ---\".")};
    // With nothing kept in Notes the second line is left out, and with nobody already there the
    // first line does not mention it.
    QTest::newRow("nobody") << QStringLiteral("f") << 0 << 0
                            << QStringList{QStringLiteral("Read 0 people from f: added 0, skipped 0.")};
    // A file's name is text, not a pattern: a %3 in it must not take the count meant for the message.
    QTest::newRow("a file name holding a placeholder") << QStringLiteral("100%3 sure.vcf") << 1 << 0
                                                       << QStringList{QStringLiteral("Read 1 person from 100%3 sure.vcf: added 1, skipped 0.")};
}

void TestImporter::summaryCountsInWords()
{
    QFETCH(QString, file);
    QFETCH(int, added);
    QFETCH(int, details);
    QFETCH(QStringList, summary);
    // The report is filled by hand, so the wording is tested without a file or a book.
    ImportReport report;
    report.added = added;
    report.keptInNotes = details;
    QCOMPARE(report.summary(file), summary);
}

// The moc file has to be included after the class, because Q_OBJECT is used in a source file and
// not in a header.
QTEST_GUILESS_MAIN(TestImporter)
#include "tst_importer.moc"
