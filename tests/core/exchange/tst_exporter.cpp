/*
 * Exports a small address book and checks the bytes written, the access rights of the file and
 * what else lies in the folder. init() builds a new folder and book for each data row, so a target
 * can have the same name each time without being in the way. The refusal tests put something at
 * the target first and then show that nothing was changed. The last test goes full circle: it
 * damages a column, exports, imports into an empty book and compares the people.
 */
#include "common/fixture.h"

#include "core/exchange/exchangeerror.h"
#include "core/exchange/exporter.h"
#include "core/exchange/importer.h"
#include "core/exchange/importreport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so the comparisons
// need content that is not empty.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// lstat() looks at a symbolic link itself and not at what it points to. The mask drops the file
// type and keeps the permission bits. On failure the result is 0, which cannot pass for the 0600
// expected.
mode_t modeOf(const QString &path)
{
    struct stat status {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

}

class TestExporter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writesTheTableInNameOrder_data();
    void writesTheTableInNameOrder();
    void refusesToDestroyWhatIsThere_data();
    void refusesToDestroyWhatIsThere();
    void replacesAFileOnlyWhenAsked();
    void writesAPhoneListUnderTheIndexLetters();
    void writesTextOnlyThatItsImportReads_data();
    void writesTextOnlyThatItsImportReads();

private:
    // Owns the folder on disk and removes it when replaced, so each init() also clears away the
    // files of the test before.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_book;
};

void TestExporter::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    // The first names and notes hold a comma, quotes and a semicolon on purpose, as these are the
    // characters that the two formats have to escape or quote.
    m_book = Fixture::createPhoneFile(
        m_folder->path(), {{QStringLiteral("Zed"), QStringLiteral("Zoe"), {{QStringLiteral("WorkPhone"), QStringLiteral("1")}}},
                           {QStringLiteral("Ash"), QStringLiteral("Al, \"Jr\""), {{QStringLiteral("Notes"), QStringLiteral("a;b")}}}});
}

void TestExporter::writesTheTableInNameOrder_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("spreadsheet");
    QTest::addColumn<QByteArray>("expected");
    // Zed was added first; the window lists Ash first, and so does the file.
    const QByteArray table("LastName,FirstName,HomePhone,HomeAddress,HomeCity,HomeRegion,HomeCountry,HomePostalCode,"
                           "WorkPhone,WorkAddress,WorkCity,WorkRegion,WorkCountry,WorkPostalCode,Notes,"
                           "E-mail,Mobile Phone,Birthday,Organization,Web Page\r\n"
                           "Ash,\"Al, \"\"Jr\"\"\",,,,,,,,,,,,,a;b,,,,,\r\nZed,Zoe,1,,,,,,,,,,,,,,,,,\r\n");
    // vCard puts a backslash before the comma and the semicolon but leaves the quotes alone; CSV
    // does the opposite and doubles the quotes. The value stored in the column WorkPhone is
    // written as the home number in both formats.
    QTest::newRow("vCard") << int(ExchangeFormat::VCard) << false
                           << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Al\\, \"Jr\" Ash\r\nN:Ash;Al\\, \"Jr\";;;\r\nNOTE:a\\;b\r\n"
                                         "END:VCARD\r\n"
                                         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Zoe Zed\r\nN:Zed;Zoe;;;\r\nTEL;TYPE=home:1\r\nEND:VCARD\r\n");
    QTest::newRow("CSV") << int(ExchangeFormat::Csv) << false << table;
    QTest::newRow("CSV for a spreadsheet starts with a byte-order mark") << int(ExchangeFormat::Csv) << true
                                                                          << QByteArray("\xEF\xBB\xBF" + table);
}

void TestExporter::writesTheTableInNameOrder()
{
    QFETCH(int, format);
    QFETCH(bool, spreadsheet);
    QFETCH(QByteArray, expected);
    const QString target = m_folder->filePath(QStringLiteral("out"));
    // The false after the format forbids replacing, which is no hindrance in a new folder. The
    // count returned is of people, not of lines.
    QCOMPARE(Exporter::exportFile(m_book, target, ExchangeFormat(format), false, {}, spreadsheet).people, 2);
    QCOMPARE(bytesOf(target), expected);
    // As private as the address book, and nothing left beside it.
    QCOMPARE(modeOf(target), mode_t(0600));
    // Hidden and system entries are listed too, so that a temporary file left behind would be
    // noticed.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden | QDir::System), (QStringList{QStringLiteral("out"), QStringLiteral("phone.mdb")}));
}

// The kind tells the test what to put at the target. The %1 in the message stands for the target's
// path, which is known only once the folder exists.
void TestExporter::refusesToDestroyWhatIsThere_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("message");
    QTest::newRow("the address book itself") << QStringLiteral("book") << false
                                             << QStringLiteral("%1 is the address book being exported; nothing was written.");
    QTest::newRow("the address book itself, even when replacing") << QStringLiteral("book") << true
                                                                   << QStringLiteral("%1 is the address book being exported; nothing was written.");
    // The path is a different one but the file is the same, so comparing paths would not be enough
    // to protect the book.
    QTest::newRow("a hard link to the address book") << QStringLiteral("hard link") << true
                                                     << QStringLiteral("%1 is the address book being exported; nothing was written.");
    QTest::newRow("a file that exists") << QStringLiteral("file") << false
                                        << QStringLiteral("%1 already exists; it was left as it is (--force replaces it).");
    QTest::newRow("a symbolic link, even when replacing") << QStringLiteral("symlink") << true
                                                          << QStringLiteral("%1 is a symbolic link; nothing was written.");
    // A check that follows the link would find nothing there and take the path for free. The
    // export has to look at the link itself.
    QTest::newRow("a dangling symbolic link") << QStringLiteral("dangling") << false
                                              << QStringLiteral("%1 is a symbolic link; nothing was written.");
    QTest::newRow("a folder") << QStringLiteral("folder") << true << QStringLiteral("%1 is a folder; nothing was written.");
}

void TestExporter::refusesToDestroyWhatIsThere()
{
    QFETCH(QString, kind);
    QFETCH(bool, replace);
    QFETCH(QString, message);
    const QByteArray book = bytesOf(m_book);
    const QString other = m_folder->filePath(QStringLiteral("other.txt"));
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    // Stays the target for the kinds that create something under this name; the book and the plain
    // file bring their own path.
    QString target = m_folder->filePath(QStringLiteral("out.vcf"));
    const QString pointedAt = m_folder->filePath(QStringLiteral("nowhere.vcf"));
    if (kind == QLatin1String("book"))
        target = m_book;
    else if (kind == QLatin1String("hard link"))
        QCOMPARE(link(QFile::encodeName(m_book).constData(), QFile::encodeName(target).constData()), 0);
    else if (kind == QLatin1String("file"))
        target = other;
    else if (kind == QLatin1String("symlink"))
        QVERIFY(QFile::link(other, target));
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(pointedAt, target));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("out.vcf")));
    // Taken after the set-up and just before the export, so that any difference later comes from
    // the export alone. The System filter is needed for the dangling link to be listed.
    const QStringList before = QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    try {
        Exporter::exportFile(m_book, target, ExchangeFormat::VCard, replace);
        // Reached only if nothing was thrown. An exception other than ExchangeError is not caught
        // here, so it fails the test as well.
        QFAIL("the export wrote where it must not");
    } catch (const ExchangeError &error) {
        QCOMPARE(error.text(), message.arg(target));
    }
    QCOMPARE(bytesOf(m_book), book);
    QCOMPARE(bytesOf(other), QByteArray("keep me"));
    // Writing through the dangling link would have created this file.
    QVERIFY(!QFileInfo::exists(pointedAt));
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before);
}

void TestExporter::replacesAFileOnlyWhenAsked()
{
    const QString target = m_folder->filePath(QStringLiteral("out.csv"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old");
    // Others may read the old file. The check at the end expects 0600, so these wider rights must
    // not pass to the file that replaces it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    file.close();
    QCOMPARE(Exporter::exportFile(m_book, target, ExchangeFormat::Csv, true).people, 2);
    QVERIFY(bytesOf(target).startsWith("LastName,FirstName,"));
    QCOMPARE(modeOf(target), mode_t(0600));
}

// The list is read as the window shows it: its letters, its order, its pages' columns.
void TestExporter::writesAPhoneListUnderTheIndexLetters()
{
    // Each name stands for one rule of filing: Ávila goes under A after Adams, de Vries under D
    // despite its small letter, and 1st Bakery under # behind all letters. The first name of Adams
    // holds markup that must come out as text.
    const QString book = Fixture::createPhoneFile(
        m_folder->filePath(QStringLiteral("list")),
        {{QStringLiteral("Zed"), QStringLiteral("Zoe")},
         {QStringLiteral("1st Bakery"), QStringLiteral("")},
         {QStringLiteral("de Vries"), QStringLiteral("Daan"), {{QStringLiteral("WorkPhone"), QStringLiteral("111")}, {QStringLiteral("WorkCity"), QStringLiteral("Delft")}}},
         {QStringLiteral("Ávila"), QStringLiteral("Ana"), {{QStringLiteral("HomePhone"), QStringLiteral("222")}, {QStringLiteral("HomeCity"), QStringLiteral("Ávila")}}},
         {QStringLiteral("Adams"), QStringLiteral("<b>Al</b> & Co")}});
    const QString target = m_folder->filePath(QStringLiteral("list.html"));
    QCOMPARE(Exporter::exportList(book, target, Exporter::ListFormat::Html, false), 5);
    const QString page = QString::fromUtf8(bytesOf(target));
    QCOMPARE(modeOf(target), mode_t(0600));
    // The four cells after the name are phone and city of the Work columns, then phone and city of
    // the Home columns. An empty one is still written, or 222 would move under the wrong heading.
    // A missing first name leaves the comma and space after 1st Bakery.
    const QStringList inOrder{QStringLiteral("<h2>A</h2>"), QStringLiteral("<td>Adams, &lt;b&gt;Al&lt;/b&gt; &amp; Co</td>"),
                              QStringLiteral("<td>Ávila, Ana</td><td></td><td></td><td>222</td><td>Ávila</td>"),
                              QStringLiteral("<h2>D</h2>"), QStringLiteral("<td>de Vries, Daan</td><td>111</td><td>Delft</td><td></td><td></td>"),
                              QStringLiteral("<h2>Z</h2>"), QStringLiteral("<td>Zed, Zoe</td>"), QStringLiteral("<h2>#</h2>"),
                              QStringLiteral("<td>1st Bakery, </td>")};
    // Each search starts behind the last match, so a part that stands too early counts as missing.
    // Other text may stand between the parts.
    qsizetype at = 0;
    for (const QString &part : inOrder) {
        const qsizetype found = page.indexOf(part, at);
        QVERIFY2(found >= 0, qPrintable(part + QStringLiteral(" missing or out of order in\n") + page));
        at = found + part.size();
    }
    // Letters nobody is filed under have no heading.
    QVERIFY(!page.contains(QStringLiteral("<h2>B</h2>")));
    // As a contact file, it never replaces what is there unasked.
    QVERIFY_THROWS_EXCEPTION(ExchangeError, Exporter::exportList(book, target, Exporter::ListFormat::Html, false));
}

// The value is an SQL expression and not the text itself, because a quoted string could not hold
// these bytes. Three values for each of two formats make six rows.
void TestExporter::writesTextOnlyThatItsImportReads_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("exported");
    for (const auto format : {ExchangeFormat::VCard, ExchangeFormat::Csv}) {
        const char *kind = format == ExchangeFormat::VCard ? "vCard" : "CSV";
        // The bytes are a, NUL, b. The NUL is dropped without a substitute, which leaves ab.
        QTest::addRow("%s: NUL byte in the notes written raw", kind)
            << int(format) << QStringLiteral("CAST(X'610062' AS TEXT)") << QStringLiteral("ab");
        // Again the NUL is dropped, but FF can never occur in UTF-8 and becomes the replacement
        // character U+FFFD.
        QTest::addRow("%s: BLOB with a NUL written raw", kind)
            << int(format) << QStringLiteral("X'6100FF62'") << QStringLiteral("a\uFFFDb");
        // C3 opens a two-byte character, but the next byte is the C3 that begins ü. So the first
        // becomes U+FFFD and the ü stays whole.
        QTest::addRow("%s: text that is not UTF-8 turning the whole file into Windows-1252", kind)
            << int(format) << QStringLiteral("CAST(X'C3' AS TEXT) || 'ü'") << QStringLiteral("\uFFFDü");
    }
}

// Another program can write any bytes into a column; the export writes text, names who was changed, and its
// own import brings everyone back.
void TestExporter::writesTextOnlyThatItsImportReads()
{
    QFETCH(int, format);
    QFETCH(QString, value);
    QFETCH(QString, exported);
    // The expression goes in without quotes, so that SQLite evaluates it.
    Fixture::execute(m_book, QStringLiteral("UPDATE PhoneList SET Notes = %1 WHERE LastName = 'Zed'").arg(value));
    // Gives the undamaged person a letter outside ASCII. It would come back as two wrong
    // characters if the file were read as Windows-1252.
    Fixture::execute(m_book, QStringLiteral("UPDATE PhoneList SET FirstName = 'Ünal' WHERE LastName = 'Ash'"));
    const QString target = m_folder->filePath(QStringLiteral("out"));
    const Exporter::Written written = Exporter::exportFile(m_book, target, ExchangeFormat(format), false);
    QCOMPARE(written.people, 2);
    // Ash was written unchanged and must not be named, although the new first name is not ASCII.
    QCOMPARE(written.textOnly, QStringList{QStringLiteral("Zed, Zoe")});
    QVERIFY(!bytesOf(target).contains('\0'));

    // An empty book in a folder of its own, so that the two people counted below can come from the
    // import alone.
    const QString again = Fixture::createPhoneFile(m_folder->filePath(QStringLiteral("again")), {});
    const ImportReport report = Importer::importFile(target, ExchangeFormat(format), again);
    QCOMPARE(report.added, 2);
    const QList<QVariantMap> rows = Fixture::rows(again);
    // Must hold before the rows are taken by position below.
    QCOMPARE(rows.size(), 2);
    // Written in name order: Ash, then Zed.
    QCOMPARE(rows.at(1).value(QStringLiteral("Notes")).toString(), exported);
    // The other person's letters are read as the UTF-8 they were written in.
    QCOMPARE(rows.at(0).value(QStringLiteral("FirstName")).toString(), QStringLiteral("Ünal"));
}

QTEST_GUILESS_MAIN(TestExporter)
#include "tst_exporter.moc"
