/*
 * Runs quellory-db find, query and import as processes over a phone file with three people, and
 * checks exit status, standard output and error output. init() writes the file into a new folder
 * for each test and each data row, and run() puts the cache there too, so an index made by one run
 * can serve the next run in the same test but no other test. For find and query, status 0 means
 * something was found, 1 that nothing was, and 2 that the command line was refused.
 */
#include "common/fixture.h"
#include "common/toolprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using Fixture::Person;

// quellory-db find and query, run as a process over a real file, their index in a cache folder of the test's own.
class TestFindCommand : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void findsInNameOrderInEachFormat_data();
    void findsInNameOrderInEachFormat();
    void leavesOutWhatIsNotTextAsExportDoes_data();
    void leavesOutWhatIsNotTextAsExportDoes();
    void nobodyFoundEndsWithOne();
    void refusesAnEmptyText_data();
    void refusesAnEmptyText();
    void followsAnotherProgramsWrites();
    void queryListsAddressesForAMailProgram_data();
    void queryListsAddressesForAMailProgram();

private:
    // Returns the exit status; output and errors are filled when a pointer is given and
    // overwritten by each further call.
    int run(const QStringList &arguments, QString *output = nullptr, QString *errors = nullptr);

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

void TestFindCommand::init()
{
    // Assigning the new folder deletes the one of the test before, so no cleanup() is needed.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // The people are given as Young, Adams, Moss, out of name order, so a result in name order
    // cannot come from the order of the file. Köln and Kolnbrook differ by the two dots and the
    // ending, and the tab in Mia's notes could upset a format that separates fields by tabs.
    m_path = Fixture::createPhoneFile(
        m_folder->path(),
        {{QStringLiteral("Young"), QStringLiteral("Yara"),
          {{QStringLiteral("HomePhone"), QStringLiteral("+49 (30) 555-0101")}, {QStringLiteral("HomeCity"), QStringLiteral("Köln")}}},
         {QStringLiteral("Adams"), QStringLiteral("Al"),
          {{QStringLiteral("WorkCity"), QStringLiteral("Kolnbrook")},
           {QStringLiteral("Notes"), QStringLiteral("--- Also on the card ---\nE-mail Address: al@example.org")}}},
         {QStringLiteral("Moss"), QStringLiteral("Mia"), {{QStringLiteral("Notes"), QStringLiteral("tab\there")}}}});
}

int TestFindCommand::run(const QStringList &arguments, QString *output, QString *errors)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps the index out of the cache of whoever runs the tests, and keeps an older index from
    // there out of the results.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_folder->filePath(QStringLiteral("cache")));
    const ToolProcess::Result result = ToolProcess::run(arguments, environment);
    if (output)
        *output = result.output;
    if (errors)
        *errors = result.errors;
    return result.status;
}

void TestFindCommand::findsInNameOrderInEachFormat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // "köln" also finds Kolnbrook: the dots on the o do not count and the start of a word is
    // enough. A plain line has five fields, the name, home phone, one empty here, home city and
    // work city, with four tabs even when fields are empty.
    QTest::newRow("plain, name order, a city and part of another")
        << QStringLiteral("köln") << QStringLiteral("plain")
        << QStringLiteral("Adams, Al\t\t\t\tKolnbrook\nYoung, Yara\t+49 (30) 555-0101\t\tKöln\t\n");
    QTest::newRow("plain, one letter, in name order")
        << QStringLiteral("y") << QStringLiteral("plain")
        << QStringLiteral("Young, Yara\t+49 (30) 555-0101\t\tKöln\t\n");
    // Without its signs the number reads 49305550101, and the text matches from its third digit
    // on, so neither the punctuation nor the country code has to be typed.
    QTest::newRow("a phone by its digits") << QStringLiteral("305550101") << QStringLiteral("plain")
                                           << QStringLiteral("Young, Yara\t+49 (30) 555-0101\t\tKöln\t\n");
    // In the fields given by init() Moss has no word that begins with "a", just Mia and tab, so
    // one letter also matches inside a word. For JSON the expected text is the last names joined
    // by commas.
    QTest::newRow("json") << QStringLiteral("a") << QStringLiteral("json") << QStringLiteral("Adams,Moss,Young");
    QTest::newRow("vcf") << QStringLiteral("mia") << QStringLiteral("vcf") << QStringLiteral("N:Moss;Mia;;;");
}

void TestFindCommand::findsInNameOrderInEachFormat()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QString output;
    QCOMPARE(run({QStringLiteral("find"), text, QStringLiteral("--from"), m_path, QStringLiteral("--format"), format}, &output), 0);
    if (format == QLatin1String("json")) {
        QJsonParseError error;
        const QJsonArray people = QJsonDocument::fromJson(output.toUtf8(), &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QStringList names;
        for (const QJsonValue &person : people)
            names << person.toObject().value(QStringLiteral("LastName")).toString();
        QCOMPARE(names.join(QLatin1Char(',')), expected);
        // Index 1 is Moss, because the one JSON row finds all three people. A further JSON row
        // with another result would need this line changed.
        QCOMPARE(people.at(1).toObject().value(QStringLiteral("Notes")).toString(), QStringLiteral("tab\there"));
    } else if (format == QLatin1String("vcf")) {
        // Counting the cards shows that nobody else was exported along with the person looked for.
        QCOMPARE(output.count(QStringLiteral("BEGIN:VCARD")), 1);
        QVERIFY2(output.contains(expected), qPrintable(output));
    } else {
        QCOMPARE(output, expected);
    }
}

// What shown means depends on the format: the whole output for plain, a part of it for vcf, and
// the value of HomeCity for JSON. An empty named means that nothing may be written to the error
// output.
void TestFindCommand::leavesOutWhatIsNotTextAsExportDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("named");
    const QString young = QStringLiteral("Young, Yara: what was not text (a NUL byte, bytes that are not UTF-8) was left out\n");
    QTest::newRow("plain, a NUL byte in a city left out and the person named")
        << QStringLiteral("young") << QStringLiteral("plain") << QStringLiteral("Young, Yara\t+49 (30) 555-0101\t\tKöln\t\n")
        << young;
    QTest::newRow("vcf, a NUL byte in a city left out and the person named")
        << QStringLiteral("young") << QStringLiteral("vcf") << QStringLiteral(";Köln;") << young;
    // The byte FF cannot occur in UTF-8, so Le, FF, ds is shown as Le, U+FFFD, ds. It is in the
    // work city, the last field of the line.
    QTest::newRow("plain, bytes that are not UTF-8 as U+FFFD and the person named")
        << QStringLiteral("moss") << QStringLiteral("plain") << QStringLiteral("Moss, Mia\t\t\t\tLe\uFFFDds\n")
        << QStringLiteral("Moss, Mia: what was not text (a NUL byte, bytes that are not UTF-8) was left out\n");
    // JSON can carry a NUL as an escape, so nothing is lost and nobody needs naming. The test
    // compares the value after parsing, where the NUL is back between the ö and the l.
    QTest::newRow("json escapes a NUL byte, nobody named")
        << QStringLiteral("young") << QStringLiteral("json") << QStringLiteral("Kö\u0000ln") << QString();
}

void TestFindCommand::leavesOutWhatIsNotTextAsExportDoes()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QFETCH(QString, named);
    // char(0) and the cast from a blob put content into text columns that an ordinary string
    // literal could not hold. Both people are changed in every row, so the error output also shows
    // that just the person found is named.
    Fixture::execute(m_path, QStringLiteral("UPDATE PhoneList SET HomeCity = 'Kö' || char(0) || 'ln' WHERE LastName = 'Young';"
                                            "UPDATE PhoneList SET WorkCity = CAST(X'4C65FF6473' AS TEXT) WHERE LastName = 'Moss'"));
    QString output;
    QString errors;
    QCOMPARE(run({QStringLiteral("find"), text, QStringLiteral("--from"), m_path, QStringLiteral("--format"), format}, &output, &errors), 0);
    if (format == QLatin1String("json")) {
        const QJsonArray people = QJsonDocument::fromJson(output.toUtf8()).array();
        QCOMPARE(people.size(), 1);
        QCOMPARE(people.first().toObject().value(QStringLiteral("HomeCity")).toString(), shown);
    } else if (format == QLatin1String("vcf")) {
        QVERIFY2(output.contains(shown), qPrintable(output));
        // Looks through the whole card, since the NUL could turn up in another line than the one
        // with the city.
        QVERIFY(!output.contains(QChar(u'\0')));
    } else {
        QCOMPARE(output, shown);
    }
    QCOMPARE(errors, named);
}

void TestFindCommand::nobodyFoundEndsWithOne()
{
    QString output;
    // No format is given here, and the default prints nothing at all when nobody is found.
    QCOMPARE(run({QStringLiteral("find"), QStringLiteral("zebra"), QStringLiteral("--from"), m_path}, &output), 1);
    QCOMPARE(output, QString());
    // The quote, OR and the star could be read as search operators; here they are plain text that
    // nobody has, so the run ends with 1 and not as an error. JSON still prints an empty array,
    // which a reading program can parse.
    QCOMPARE(run({QStringLiteral("find"), QStringLiteral("\"OR*"), QStringLiteral("--from"), m_path,
                  QStringLiteral("--format"), QStringLiteral("json")}, &output), 1);
    QCOMPARE(output, QStringLiteral("[]\n"));
}

void TestFindCommand::refusesAnEmptyText_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    const QString noText = QStringLiteral("takes one TEXT to look for");
    QTest::newRow("empty text, not taken for a file name") << QStringList{QStringLiteral("find"), QString()} << noText;
    QTest::newRow("blank text, not taken for a file name") << QStringList{QStringLiteral("query"), QStringLiteral("  ")} << noText;
    QTest::newRow("no text") << QStringList{QStringLiteral("find")} << noText;
    QTest::newRow("unknown format") << QStringList{QStringLiteral("find"), QStringLiteral("a"), QStringLiteral("--format"), QStringLiteral("csv")}
                                    << QStringLiteral("not \"csv\"");
    // The test adds a second --from with the real file after this one, and the empty name has to
    // be refused all the same.
    QTest::newRow("empty file name after the text") << QStringList{QStringLiteral("find"), QStringLiteral("a"), QStringLiteral("--from"), QString()}
                                                    << QStringLiteral("--from is followed by an empty or blank argument");
}

void TestFindCommand::refusesAnEmptyText()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QString errors;
    // The file is added to each row, so a missing TEXT is not confused with a missing file. Status
    // 2 keeps a refused command line apart from a search without a result, which gives 1.
    QCOMPARE(run(arguments + QStringList{QStringLiteral("--from"), m_path}, nullptr, &errors), 2);
    QVERIFY2(errors.contains(error), qPrintable(errors));
    QVERIFY(errors.contains(QStringLiteral("quellory-db --help")));
}

void TestFindCommand::followsAnotherProgramsWrites()
{
    QString output;
    // This first run gives the tool the chance to build its index from the old name; without it
    // the runs below would not test an outdated one.
    QCOMPARE(run({QStringLiteral("find"), QStringLiteral("Mia"), QStringLiteral("--from"), m_path}, &output), 0);
    Fixture::execute(m_path, QStringLiteral("UPDATE PhoneList SET FirstName = 'Mila' WHERE LastName = 'Moss'"));
    // The old name has to be gone as well as the new one found: an index that was merely added to
    // would still return Moss for Mia.
    QCOMPARE(run({QStringLiteral("find"), QStringLiteral("Mia"), QStringLiteral("--from"), m_path}, &output), 1);
    QCOMPARE(run({QStringLiteral("find"), QStringLiteral("Mila"), QStringLiteral("--from"), m_path}, &output), 0);
    QCOMPARE(output, QStringLiteral("Moss, Mila\t\t\t\t\n"));
}

// The first line is a message, then come address, name and kind separated by tabs. The name is
// written "Al Adams" here, not "Adams, Al" as find does.
void TestFindCommand::queryListsAddressesForAMailProgram_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("status");
    QTest::newRow("an address kept in the notes") << QStringLiteral("adams")
        << QStringLiteral("E-mail addresses found for \"adams\": 1\nal@example.org\tAl Adams\t\n") << 0;
    // TYPE=WORK becomes "work", while INTERNET and PREF name no kind of place, so the third field
    // stays empty but its tab remains.
    QTest::newRow("addresses of a kept card, with their kinds") << QStringLiteral("doe")
        << QStringLiteral("E-mail addresses found for \"doe\": 2\njane@example.org\tJane Doe\twork\nj@home.example\tJane Doe\t\n") << 0;
    // The message goes to standard output even though the status is 1.
    QTest::newRow("a person without an address") << QStringLiteral("moss")
        << QStringLiteral("No e-mail address found for \"moss\".\n") << 1;
}

void TestFindCommand::queryListsAddressesForAMailProgram()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(int, status);
    const QString cards = m_folder->filePath(QStringLiteral("jane.vcf"));
    QFile file(cards);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nEMAIL;TYPE=WORK:jane@example.org\r\n"
               "EMAIL;TYPE=INTERNET,PREF:j@home.example\r\nEND:VCARD\r\n");
    // Closing writes out what is still buffered, so the import, a process of its own, reads the
    // complete card.
    file.close();
    // Done in every row though just "doe" needs it, so the other two also show that Jane's
    // addresses are not listed for a text that does not match her.
    QCOMPARE(run({QStringLiteral("import"), cards, QStringLiteral("--into"), m_path}), 0);
    QString output;
    QCOMPARE(run({QStringLiteral("query"), text, QStringLiteral("--from"), m_path}, &output), status);
    QCOMPARE(output, expected);
}

QTEST_GUILESS_MAIN(TestFindCommand)
#include "tst_findcommand.moc"
