/*
 * Runs the command-line tool quellory-db as a child process and judges it from outside: by exit
 * status, by the exact text on its two output streams and by the files it leaves. Before each test
 * and each data row, init() sets up a new temporary folder, the path of an address book not yet
 * made, and an environment that points the data folder there. Tests lay down input files, call
 * run() one or more times, then read the result with Fixture::scalar, which bypasses the tool.
 * Status 0 means done, 1 means a refusal or failure while working, 2 means a bad command line. Two
 * tests start QProcess themselves, because they must change the child before it executes.
 */
#include "common/fixture.h"
#include "common/toolprocess.h"

#include "core/data/sqliteconnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// Qt Test calls the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name without that ending, which then runs once per row. Many row
// names tell what has gone wrong when the row fails, not what is expected: the row "A4 in the
// United States" demands Letter paper.
class TestQuelloryDb : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this by its name before every test and again before every data row, so no row
    // sees the files or environment changes of another.
    void init();
    void createsAnEmptyAddressBookForItsOwnerOnly();
    void createdSchemaIsTheOneFilesHaveAlwaysHeld();
    void sampleHoldsTheHardCases();
    void neverOverwritesAFile();
    void importsAndExportsWithASummary();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void usesTheFileItNamesWhere_data();
    void usesTheFileItNamesWhere();
    void backsUpIntoADatedFolderKeepingTheLastTen();
    void backupRefusesWhatIsNoAddressBook_data();
    void backupRefusesWhatIsNoAddressBook();
    void restoresOnlyWhenToldYes_data();
    void restoresOnlyWhenToldYes();
    void refusesToRestoreWhileAnotherProgramWrites();
    void helpAndVersionGoToStandardOutput_data();
    void helpAndVersionGoToStandardOutput();
    void importFailuresEndWithAStatusAndNameTheFile_data();
    void importFailuresEndWithAStatusAndNameTheFile();
    void exportNeverDestroysTheAddressBook();
    void progressOnlyOnATerminal();
    void speaksTheSystemsLanguage_data();
    void speaksTheSystemsLanguage();
    void restoreTakesAGermanYes_data();
    void restoreTakesAGermanYes();
    void progressOnATerminalIsWipedBeforeTheSummary();
    void fileSizeLimitEndsInAnError_data();
    void fileSizeLimitEndsInAnError();
    void createMakesAMissingFolderOwnerOnly_data();
    void createMakesAMissingFolderOwnerOnly();
    void importTakesABackupFirstAndNamesIt();
    void reimportAfterAnEditSaysWhoWasLeftAsTheyAre();
    void restoreRefusesWhatTheWindowCannotOpen_data();
    void restoreRefusesWhatTheWindowCannotOpen();
    void backupToAFolderWritesADatedCopyInside();
    void exportsAPhoneListOnThePaperOfTheLocale_data();
    void exportsAPhoneListOnThePaperOfTheLocale();

private:
    // Runs the tool once under m_environment with the given bytes as standard input, and returns
    // its exit status. Pass nullptr for a stream whose text does not matter.
    int run(const QStringList &arguments, QString *errors = nullptr, QString *output = nullptr,
            const QByteArray &input = {});
    // From here on the tool runs as on a German desktop; whether the machine has that locale generated makes
    // no difference.
    void speakGerman();
    // The line an import or a sync ends with when it took a backup first.
    static QString keptIn(const QString &backup);
    // Owns the folder that holds the test's files. Replacing or destroying the pointer deletes the
    // folder with everything in it, so no path into it may be used after the next init().
    std::unique_ptr<QTemporaryDir> m_folder;
    // Only a path: init() does not create the file, so a test that needs an address book must run
    // create first.
    QString m_path;
    // What run() hands to the tool. Tests may change it freely, since init() builds it anew; the
    // two tests that start QProcess themselves do not use it.
    QProcessEnvironment m_environment;
};

void TestQuelloryDb::init()
{
    // The new folder is made before the old one is deleted, so the two never share a path.
    m_folder = std::make_unique<QTemporaryDir>();
    m_path = m_folder->filePath(QStringLiteral("phone.mdb"));
    // Starting again from the system's environment undoes what speakGerman() or the paper test
    // removed or set in an earlier row.
    m_environment = QProcessEnvironment::systemEnvironment();
    // Whatever goes wrong, the user's own data folder is never the default here.
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_folder->filePath(QStringLiteral("data")));
}

QString TestQuelloryDb::keptIn(const QString &backup)
{
    // The line break is part of the text because callers append this to the summary and compare
    // the whole output. The wording is the English one, so it does not fit a run after
    // speakGerman().
    return QStringLiteral("The address book as it was is kept in %1.\n").arg(backup);
}

int TestQuelloryDb::run(const QStringList &arguments, QString *errors, QString *output, const QByteArray &input)
{
    // The arguments go as a list and not through a shell, so blank strings and names with spaces
    // reach the tool as they are.
    const ToolProcess::Result result = ToolProcess::run(arguments, m_environment, input);
    // The strings are replaced, not appended to. A test can therefore reuse one variable over
    // several runs and find only the text of the last run in it.
    if (errors)
        *errors = result.errors;
    if (output)
        *output = result.output;
    // Nothing is checked here: each caller compares the status itself, so that a failure is
    // reported at the test's own line.
    return result.status;
}

void TestQuelloryDb::createsAnEmptyAddressBookForItsOwnerOnly()
{
    // No --sample is given, which must leave the table there but empty.
    QCOMPARE(run({QStringLiteral("create"), m_path}), 0);
    // The owner must be able to read and write, while group and others must have neither right.
    // This holds whatever umask the test was started with, so the tool cannot lean on the umask
    // alone.
    const QFileDevice::Permissions permissions = QFileInfo(m_path).permissions();
    QVERIFY(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(!(permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)));
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 0);
    // The names order and compare without regard to letter case.
    QVERIFY(Fixture::scalar(m_path, QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'PhoneList'"))
                .toString()
                .contains(QStringLiteral("LastName TEXT COLLATE NOCASE")));
}

void TestQuelloryDb::createdSchemaIsTheOneFilesHaveAlwaysHeld()
{
    QCOMPARE(run({QStringLiteral("create"), m_path}), 0);
    // Other programs and older versions read these files: the schema stays what it has been, byte for byte.
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT group_concat(type || ' ' || name || ' ' || tbl_name || ': ' || coalesce(sql, ''), "
                                                    "char(10)) FROM (SELECT * FROM sqlite_schema ORDER BY name)"))
                 .toString(),
             QStringLiteral("table PhoneList PhoneList: CREATE TABLE PhoneList (\n"
                            "    ID INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                            "    LastName TEXT COLLATE NOCASE,\n"
                            "    FirstName TEXT COLLATE NOCASE,\n"
                            "    WorkPhone TEXT,\n"
                            "    WorkAddress TEXT,\n"
                            "    WorkCity TEXT,\n"
                            "    WorkRegion TEXT,\n"
                            "    WorkCountry TEXT,\n"
                            "    WorkPostalCode TEXT,\n"
                            "    HomePhone TEXT,\n"
                            "    HomeAddress TEXT,\n"
                            "    HomeCity TEXT,\n"
                            "    HomeRegion TEXT,\n"
                            "    HomeCountry TEXT,\n"
                            "    HomePostalCode TEXT,\n"
                            "    Notes TEXT\n"
                            ")\n"
                            "index PhoneListByName PhoneList: CREATE INDEX PhoneListByName ON PhoneList (LastName, FirstName)\n"
                            "table sqlite_sequence sqlite_sequence: CREATE TABLE sqlite_sequence(name,seq)"));
}

void TestQuelloryDb::sampleHoldsTheHardCases()
{
    // The rows are generated, so the checks below ask only that each hard case occurs at least
    // once, not how often.
    QCOMPARE(run({QStringLiteral("create"), m_path, QStringLiteral("--sample"), QStringLiteral("2000")}), 0);
    // The condition is pasted into the SQL as it stands, so it must be a complete expression. "1"
    // is true for every row and thus counts the whole table.
    auto count = [this](const char *where) {
        return Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList WHERE ") + QLatin1String(where)).toInt();
    };
    QCOMPARE(count("1"), 2000);
    // Names that start with a small letter. The comparison must be binary: by code, 'a' to 'z' is
    // 97 to 122 and 'A' is 65, so capitals fall outside; a comparison without regard to case would
    // let them in.
    QVERIFY(count("substr(LastName, 1, 1) BETWEEN 'a' AND 'z' COLLATE BINARY") > 0);
    // Inside an SQL string two apostrophes stand for one, so '''' is the text of a single
    // apostrophe. Such names break any SQL that is put together without quoting or binding.
    QVERIFY(count("instr(LastName, '''') > 0 OR instr(FirstName, '''') > 0") > 0);
    // People who share both names. The columns compare with NOCASE, so two names that differ only
    // in letter case fall into the same group as well.
    QVERIFY(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM PhoneList GROUP BY LastName, "
                                                   "FirstName HAVING count(*) > 1)"))
                .toInt()
            > 0);
    QVERIFY(count("Notes IS NOT NULL") > 0);
}

void TestQuelloryDb::neverOverwritesAFile()
{
    // Three people serve as a mark: had the second create replaced the file, the count at the end
    // would be 0.
    QCOMPARE(run({QStringLiteral("create"), m_path, QStringLiteral("--sample"), QStringLiteral("3")}), 0);
    QString errors;
    // The refusal has status 1, not 2: the command line is well formed, and it is the state of the
    // disk that stands in the way.
    QCOMPARE(run({QStringLiteral("create"), m_path}, &errors), 1);
    QVERIFY2(errors.contains(QStringLiteral("already exists")), qPrintable(errors));
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 3);
}

void TestQuelloryDb::importsAndExportsWithASummary()
{
    // Two cards: one with a name and an e-mail address, one with only a telephone number. Between
    // them they cover a person added, a person skipped and a detail without a column of its own.
    const QString cards = m_folder->filePath(QStringLiteral("in.vcf"));
    QFile file(cards);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Adams;Al\r\nEMAIL:al@example.org\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:555\r\nEND:VCARD\r\n");
    // Closing writes out what is still buffered; without it the tool could read a short or empty
    // file.
    file.close();
    QString output;
    QString errors;
    // The first import makes the address book, for its owner only, and says so.
    QCOMPARE(run({QStringLiteral("import"), cards, QStringLiteral("--into"), m_path}, &errors, &output), 0);
    // Qt reports the rights of the current user in the 0x0700 bits besides those of owner, group
    // and others. The mask 0x7077 leaves these out, so the comparison is exact: owner read and
    // write, and nothing more for anyone.
    QCOMPARE(QFileInfo(m_path).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Each arg() applies only to the literal it hangs on, because the call binds tighter than the
    // plus. The two paths are therefore filled in separately, and both strings can use %1.
    QCOMPARE(output, QStringLiteral("There was no address book at %1, so an empty one was made.\n").arg(m_path)
                         + QStringLiteral("Read 2 people from %1: added 1, skipped 1.\n"
                                    "  skipped at line 6: the card has no name (N or FN)\n"
                                    "Kept 1 detail that has no column of its own in Notes, under \"--- Also on the card ---\".\n")
                         .arg(cards));
    // The ending .txt names no format by itself, which is what makes --format necessary in the
    // next run and its absence an error in the last one.
    const QString table = m_folder->filePath(QStringLiteral("out.txt"));
    QCOMPARE(run({QStringLiteral("export"), table, QStringLiteral("--from"), m_path, QStringLiteral("--format"), QStringLiteral("csv")},
                 &errors, &output),
             0);
    QCOMPARE(output, QStringLiteral("Wrote 1 person to %1.\n").arg(table));
    QFile written(table);
    // A part of the row is enough here: the columns after the first name are left open.
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("Adams,Al,"));
    // Without --format the ending .txt cannot settle the format. The target also exists by now,
    // yet the status must be 2, that of a bad command line, and not the 1 of a failed write.
    QCOMPARE(run({QStringLiteral("export"), m_folder->filePath(QStringLiteral("out.txt")), QStringLiteral("--from"), m_path}, &errors), 2);
}

void TestQuelloryDb::refusesBadArguments_data()
{
    // Each row holds a full argument list and a piece of the message it must bring. The names
    // ending in .mdb are moved into the temporary folder by the test; others are passed as
    // written.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing") << QStringList() << QStringLiteral("a command is needed");
    QTest::newRow("unknown command") << QStringList{QStringLiteral("drop")} << QStringLiteral("unknown command drop");
    QTest::newRow("no file") << QStringList{QStringLiteral("create")} << QStringLiteral("create takes one FILE");
    // The message must repeat both the allowed range and the word that was given, so that the user
    // sees which argument was meant.
    QTest::newRow("sample not a number") << QStringList{QStringLiteral("create"), QStringLiteral("x.mdb"),
                                                        QStringLiteral("--sample"), QStringLiteral("many")}
                                         << QStringLiteral("--sample takes a number of people from 0 to 10000000, not many");
    QTest::newRow("sample without a number") << QStringList{QStringLiteral("create"), QStringLiteral("x.mdb"), QStringLiteral("--sample")}
                                             << QStringLiteral("--sample needs a value");
    // One more than the upper bound of 10000000, so this row fails as soon as the check is off by
    // one.
    QTest::newRow("sample past the bound") << QStringList{QStringLiteral("create"), QStringLiteral("x.mdb"), QStringLiteral("--sample"),
                                                          QStringLiteral("10000001")}
                                           << QStringLiteral("from 0 to 10000000, not 10000001");
    // The misspelt option must be named. Without that, the 5 after it could be taken for a second
    // FILE and blamed instead.
    QTest::newRow("unknown option named") << QStringList{QStringLiteral("create"), QStringLiteral("x.mdb"), QStringLiteral("--smaple"),
                                                         QStringLiteral("5")}
                                          << QStringLiteral("unknown option --smaple");
    QTest::newRow("unknown option before a command") << QStringList{QStringLiteral("--frobnicate")}
                                                     << QStringLiteral("unknown option --frobnicate");
    // --force is known to export, so this checks that options are judged for each command and not
    // against one list for all.
    QTest::newRow("export option on import") << QStringList{QStringLiteral("import"), QStringLiteral("x.vcf"), QStringLiteral("--force")}
                                             << QStringLiteral("unknown option --force");
    // Standard input has no file name, hence no ending from which to take the format. The message
    // has to say so and offer the option that helps.
    QTest::newRow("standard input without a format, blamed on an empty ending")
        << QStringList{QStringLiteral("import"), QStringLiteral("-"), QStringLiteral("--into"), QStringLiteral("x.mdb")}
        << QStringLiteral("standard input has no ending to tell its format: add --format vcf or --format csv");
    // Every row in the loop is added twice, once with an empty string and once with a space and a
    // tab. A script whose variable is unset produces just such arguments, and they must not fall
    // back to the default address book.
    for (const QString &blank : {QString(), QStringLiteral(" \t")}) {
        // Only a label for the row names, since an empty string or a tab could not be told apart
        // in a test report.
        const QByteArray shown = blank.isEmpty() ? "empty" : "blank";
        const QString refused = QStringLiteral("an empty or blank argument is no file name; nothing was done");
        QTest::addRow("%s FILE of backup taken as the default address book", shown.constData())
            << QStringList{QStringLiteral("backup"), blank} << refused;
        QTest::addRow("%s FILE of create taken as a name", shown.constData()) << QStringList{QStringLiteral("create"), blank} << refused;
        // A blank value after an option has its own message, which names the option; a blank FILE
        // is refused with the shared text above.
        QTest::addRow("%s --into of import taken as a name", shown.constData())
            << QStringList{QStringLiteral("import"), QStringLiteral("x.vcf"), QStringLiteral("--into"), blank}
            << QStringLiteral("--into is followed by an empty or blank argument, which names no file and no value; nothing was done");
        // --yes is given so that no question stands between the arguments and a restore: the
        // refusal must come from the blank name alone.
        QTest::addRow("%s FILE of restore taken as the default address book", shown.constData())
            << QStringList{QStringLiteral("restore"), QStringLiteral("x.mdb"), blank, QStringLiteral("--yes")} << refused;
        // The URL points to the local machine, so even if the refusal were lost, the row would not
        // contact a server elsewhere.
        QTest::addRow("%s FILE of sync taken as a name", shown.constData())
            << QStringList{QStringLiteral("sync"), QStringLiteral("--url"), QStringLiteral("http://127.0.0.1:1/"),
                           QStringLiteral("--user"), QStringLiteral("u"), blank}
            << refused;
        QTest::addRow("%s --url of sync called no file name, not the option's value", shown.constData())
            << QStringList{QStringLiteral("sync"), QStringLiteral("--url"), blank, QStringLiteral("--user"), QStringLiteral("u")}
            << QStringLiteral("--url is followed by an empty or blank argument, which names no file and no value; nothing was done");
        QTest::addRow("%s --allow-host of sync called no file name, not the option's value", shown.constData())
            << QStringList{QStringLiteral("sync"), QStringLiteral("--url"), QStringLiteral("https://127.0.0.1:1/"),
                           QStringLiteral("--user"), QStringLiteral("u"), QStringLiteral("--allow-host"), blank}
            << QStringLiteral("--allow-host is followed by an empty or blank argument, which names no file and no value; nothing was done");
    }
    // import accepts "-" for standard input, so it is easy to expect the same of export. A format
    // is given to make sure the refusal is about the target.
    QTest::newRow("export to - writing a file named -")
        << QStringList{QStringLiteral("export"), QStringLiteral("-"), QStringLiteral("--from"), QStringLiteral("x.mdb"),
                       QStringLiteral("--format"), QStringLiteral("csv")}
        << QStringLiteral("export writes a file, not standard output");
    QTest::newRow("a byte-order mark for a spreadsheet asked of a vCard file")
        << QStringList{QStringLiteral("export"), QStringLiteral("out.vcf"), QStringLiteral("--from"), QStringLiteral("x.mdb"),
                       QStringLiteral("--excel")}
        << QStringLiteral("--excel is for a CSV file");
    // The ending .vcf makes this a vCard export, so --vcard itself is in place and only its value
    // is wrong. In the next such row the value is good and the file is a CSV.
    QTest::newRow("a vCard version this program does not write")
        << QStringList{QStringLiteral("export"), QStringLiteral("out.vcf"), QStringLiteral("--from"), QStringLiteral("x.mdb"),
                       QStringLiteral("--vcard"), QStringLiteral("2.1")}
        << QStringLiteral("--vcard takes 3.0 or 4.0, not 2.1");
    QTest::newRow("a vCard version asked of a CSV file")
        << QStringList{QStringLiteral("export"), QStringLiteral("out.csv"), QStringLiteral("--from"), QStringLiteral("x.mdb"),
                       QStringLiteral("--vcard"), QStringLiteral("3.0")}
        << QStringLiteral("--vcard is for a vCard file");
}

void TestQuelloryDb::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    // QFETCH made a local copy, so the list can be changed in place. The move makes sure that an
    // address book created by mistake lands where the last check of this test looks.
    for (QString &argument : arguments)
        if (argument.endsWith(QLatin1String(".mdb")))
            argument = m_folder->filePath(argument);
    QString errors;
    QString output;
    // Status 2 sets a bad command line apart from work that failed, so scripts can tell the two.
    QCOMPARE(run(arguments, &errors, &output), 2);
    // The start is fixed for every message, while the rest is searched for the row's piece only,
    // so longer explanations may surround it.
    QVERIFY2(errors.startsWith(QStringLiteral("quellory-db: ")) && errors.contains(error), qPrintable(errors));
    QVERIFY(output.isEmpty());
    // The refusal must come before anything is created, be it a file, a backup folder or the data
    // folder.
    QVERIFY(QDir(m_folder->path()).isEmpty());
}

void TestQuelloryDb::usesTheFileItNamesWhere_data()
{
    // besideTool says whether a phone.mdb lies next to the tool; expected is the path relative to
    // the temporary folder that "where" must then print.
    QTest::addColumn<bool>("besideTool");
    QTest::addColumn<QString>("expected");
    // Qt Test stores a plain string literal in a QString column as a QString, so this needs no
    // QStringLiteral.
    QTest::newRow("data folder used over the file beside the tool") << true << "tool/phone.mdb";
    QTest::newRow("file beside the tool used when there is none") << false << "data/Quellory/phone.mdb";
}

void TestQuelloryDb::usesTheFileItNamesWhere()
{
    QFETCH(bool, besideTool);
    QFETCH(QString, expected);
    // A copy of the tool in a folder of its own, so that no phone.mdb beside the built one can decide; HOME and
    // XDG_DATA_HOME in the temporary folder, so that the user's own data folder is never touched.
    const QString tool = m_folder->filePath(QStringLiteral("tool/quellory-db"));
    QVERIFY(QDir().mkpath(m_folder->filePath(QStringLiteral("tool"))));
    // The copy keeps the permission to execute, so it can be started. QUELLORY_DB_TOOL must expand
    // to a string literal for this line to compile.
    QVERIFY(QFile::copy(QStringLiteral(QUELLORY_DB_TOOL), tool));
    // A separate environment instead of m_environment, because HOME has to be moved too: it is
    // where the default data folder is found when XDG_DATA_HOME does not decide.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_folder->path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_folder->filePath(QStringLiteral("data")));
    // Like run(), but starts the copy, because the file beside the tool is looked for next to the
    // program that runs. A copy that does not start or takes more than two minutes gives -1, which
    // no caller expects.
    auto runCopy = [&](const QStringList &arguments, QString *output = nullptr) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(tool, arguments);
        if (!process.waitForFinished(120000))
            return -1;
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput());
        return process.exitCode();
    };
    const QString path = m_folder->filePath(expected);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // Both places get an address book here, so the answer shows a preference and not merely the
    // one file that exists. In the other row neither exists, and "where" must name a file that has
    // yet to be made.
    if (besideTool) {
        const QString dataFolder = m_folder->filePath(QStringLiteral("data/Quellory"));
        QVERIFY(QDir().mkpath(dataFolder));
        QCOMPARE(runCopy({QStringLiteral("create"), dataFolder + QStringLiteral("/phone.mdb")}), 0);
        QCOMPARE(runCopy({QStringLiteral("create"), path}), 0);
    }
    QString output;
    QCOMPARE(runCopy({QStringLiteral("where")}, &output), 0);
    // The whole output is compared: the path and one line break, so that a script can use it
    // directly.
    QCOMPARE(output, path + QLatin1Char('\n'));

    // The other commands use that very file when none is named.
    if (!besideTool)
        QCOMPARE(runCopy({QStringLiteral("create"), path}), 0);
    const QString cards = m_folder->filePath(QStringLiteral("in.vcf"));
    QFile file(cards);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Adams;Al\r\nEND:VCARD\r\n");
    file.close();
    // No --into. In the first row there are two address books to choose from, and finding Adams in
    // the expected one shows that import and "where" agree.
    QCOMPARE(runCopy({QStringLiteral("import"), cards}), 0);
    QCOMPARE(Fixture::scalar(path, QStringLiteral("SELECT LastName FROM PhoneList")).toString(), QStringLiteral("Adams"));
}

void TestQuelloryDb::backsUpIntoADatedFolderKeepingTheLastTen()
{
    QCOMPARE(run({QStringLiteral("create"), m_path, QStringLiteral("--sample"), QStringLiteral("7")}), 0);
    const QString backups = m_folder->filePath(QStringLiteral("backups"));
    QString output;
    QString errors;
    // Ten runs fill the folder. The 11th and the 12th each add one and remove the oldest, so the
    // count stays at 10 and the last run reports exactly one removal.
    for (int i = 1; i <= 12; ++i) {
        QCOMPARE(run({QStringLiteral("backup"), m_path}, &errors, &output), 0);
        // A removed old backup is part of normal work and must not be reported as an error.
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }
    // The names are listed after the last run, so anything beyond the ten that was left in the
    // folder would show in the count.
    const QStringList names = QDir(backups).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names.size(), 10);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    for (const QString &name : names)
        QVERIFY2(name.startsWith(QStringLiteral("phone-") + today) && name.endsWith(QLatin1String(".mdb")), qPrintable(name));
    // output holds the text of the 12th run only. The time in the file name is not known to the
    // test, so the start and the end are compared separately.
    QVERIFY2(output.startsWith(QStringLiteral("Backed up 7 people from %1 to %2/phone-").arg(m_path, backups)), qPrintable(output));
    QVERIFY2(output.endsWith(QStringLiteral("Removed 1 older backup; the last 10 are kept.\n")), qPrintable(output));
    // The copies hold the same private data as the address book, so group and others must not be
    // able to list the folder.
    QVERIFY(!(QFileInfo(backups).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup)));
    // Each file kept must be a complete database with all 7 people, not just a file with the right
    // name.
    for (const QString &name : names)
        QCOMPARE(Fixture::scalar(QDir(backups).filePath(name), QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 7);

    // --to names the copy; it never overwrites one.
    const QString named = m_folder->filePath(QStringLiteral("copy.mdb"));
    QCOMPARE(run({QStringLiteral("backup"), m_path, QStringLiteral("--to"), named}), 0);
    // The same target a second time. A name chosen by the user is not made unique as the dated
    // names are; the run is refused instead.
    QCOMPARE(run({QStringLiteral("backup"), m_path, QStringLiteral("--to"), named}, &errors), 1);
    QVERIFY2(errors.contains(QStringLiteral("already exists")), qPrintable(errors));
    QCOMPARE(run({QStringLiteral("backup"), m_folder->filePath(QStringLiteral("none.mdb"))}, &errors), 1);
    QVERIFY2(errors.contains(QStringLiteral("there is no address book")), qPrintable(errors));
}

void TestQuelloryDb::backupRefusesWhatIsNoAddressBook_data()
{
    // One of the two columns is empty in each row: sql builds a real database of another kind,
    // bytes make a file that is no database at all.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("a database of another program kept as a backup") << QStringLiteral("CREATE TABLE Other (x)") << QByteArray();
    QTest::newRow("a text file not named in the error") << QString() << QByteArray("BEGIN:VCARD\nVERSION:3.0\nN:Ash;Ann\nEND:VCARD\n");
}

void TestQuelloryDb::backupRefusesWhatIsNoAddressBook()
{
    QFETCH(QString, sql);
    QFETCH(QByteArray, bytes);
    const QString path = m_folder->filePath(QStringLiteral("contacts.mdb"));
    {
        // The inner block closes the file before SQLite or the tool opens it. With no bytes this
        // leaves an empty file, which SQLite accepts as a new database, so the SQL of the first
        // row can fill it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    if (!sql.isEmpty())
        Fixture::execute(path, sql);
    QString errors;
    QString output;
    // The extension .mdb and a valid SQLite file are both not enough: what counts is whether it is
    // an address book.
    QCOMPARE(run({QStringLiteral("backup"), path}, &errors, &output), 1);
    QVERIFY2(errors.startsWith(QStringLiteral("quellory-db: %1 is not an address book").arg(path))
                 && errors.endsWith(QStringLiteral("; no backup was made.\n")),
             qPrintable(errors));
    QCOMPARE(output, QString());
    // Nothing that reads as a backup is left to be restored later or to push a real one out of the last ten.
    QCOMPARE(QDir(m_folder->filePath(QStringLiteral("backups"))).entryList(QDir::Files), QStringList());
    // Only the text file is compared byte by byte, as its content is known here; for the database,
    // opening the file is as far as this goes.
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    if (sql.isEmpty())
        QCOMPARE(original.readAll(), bytes);
}

void TestQuelloryDb::restoresOnlyWhenToldYes_data()
{
    // input is what is typed at the question, where an empty value means that no answer comes at
    // all. restored says whether the backup must be in place afterwards.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("restored");
    QTest::newRow("yes not taken") << QByteArray("y\n") << QStringList{} << true;
    QTest::newRow("no taken for yes") << QByteArray("n\n") << QStringList{} << false;
    QTest::newRow("no answer taken for yes") << QByteArray() << QStringList{} << false;
    QTest::newRow("--yes still asks") << QByteArray() << QStringList{QStringLiteral("--yes")} << true;
}

void TestQuelloryDb::restoresOnlyWhenToldYes()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, options);
    QFETCH(bool, restored);
    QCOMPARE(run({QStringLiteral("create"), m_path, QStringLiteral("--sample"), QStringLiteral("5")}), 0);
    const QString backup = m_folder->filePath(QStringLiteral("saved.mdb"));
    // The backup goes to a name of its own, so the folder "backups" stays untouched and any file
    // found there later comes from the restore.
    QCOMPARE(run({QStringLiteral("backup"), m_path, QStringLiteral("--to"), backup}), 0);
    // Emptying the address book makes the two states easy to tell apart: 5 people means restored,
    // 0 means left alone.
    Fixture::execute(m_path, QStringLiteral("DELETE FROM PhoneList"));
    QString output;
    QString errors;
    QCOMPARE(run(QStringList{QStringLiteral("restore"), backup, m_path} + options, &errors, &output, input), restored ? 0 : 1);
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), restored ? 5 : 0);
    // All three paths are filled in by one arg() call, so a percent sign in a path cannot be taken
    // for a placeholder. The question ends in a space and no line break, as the answer is typed
    // behind it.
    const QString question = QStringLiteral("Replace %1 with %2 (5 people)? The address book as it is now is kept in %3. [y/N] ")
                                 .arg(m_path, backup, m_folder->filePath(QStringLiteral("backups")));
    // Without options the question comes first, whatever the answer; with --yes it must not appear
    // at all.
    QCOMPARE(output.startsWith(question), options.isEmpty());
    if (restored) {
        QVERIFY2(output.contains(QStringLiteral("Restored 5 people to %1.\n").arg(m_path)), qPrintable(output));
        // The emptied file is kept, not lost.
        const QStringList kept = QDir(m_folder->filePath(QStringLiteral("backups"))).entryList(QDir::Files);
        // One copy with 0 people: it was taken after the deletion and before the restore, so even
        // a mistaken yes can be undone.
        QCOMPARE(kept.size(), 1);
        QCOMPARE(Fixture::scalar(m_folder->filePath(QStringLiteral("backups/")) + kept.first(),
                                 QStringLiteral("SELECT count(*) FROM PhoneList"))
                     .toInt(),
                 0);
    } else {
        QVERIFY(output.endsWith(QStringLiteral("Nothing was restored.\n")));
    }
}

void TestQuelloryDb::refusesToRestoreWhileAnotherProgramWrites()
{
    QCOMPARE(run({QStringLiteral("create"), m_path, QStringLiteral("--sample"), QStringLiteral("5")}), 0);
    const QString backup = m_folder->filePath(QStringLiteral("saved.mdb"));
    QCOMPARE(run({QStringLiteral("backup"), m_path, QStringLiteral("--to"), backup}), 0);
    // Plays the part of the other program. The connection stays open while the tool runs in its
    // own process, so the two meet at SQLite's file locks.
    SqliteConnection window(m_path);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first change.
    window.execute(QStringLiteral("BEGIN IMMEDIATE"));
    // The new file numbers its people from 1 to 5, so 1 and 2 remain. Until the COMMIT the
    // deletion is seen by this connection alone.
    window.execute(QStringLiteral("DELETE FROM PhoneList WHERE ID > 2"));
    QString errors;
    // --yes removes the question, so the status 1 can only come from the lock and not from a
    // missing answer.
    QCOMPARE(run({QStringLiteral("restore"), backup, m_path, QStringLiteral("--yes")}, &errors), 1);
    QVERIFY2(errors.contains(QStringLiteral("is being changed by another program")), qPrintable(errors));
    window.execute(QStringLiteral("COMMIT"));
    // The other program's save went through, untouched by the refused restore.
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 2);
}

void TestQuelloryDb::helpAndVersionGoToStandardOutput_data()
{
    // start is compared with the beginning of the output. For --version it includes the line break
    // and the number, so it has to change together with the tool's version.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("start");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << QStringLiteral("usage: quellory-db create FILE");
    // Help after a command must win over the missing FILE, which would otherwise be a bad command
    // line with status 2.
    QTest::newRow("--help of a command") << QStringList{QStringLiteral("export"), QStringLiteral("--help")}
                                         << QStringLiteral("usage: quellory-db create FILE");
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << QStringLiteral("quellory-db 2.0\n");
}

void TestQuelloryDb::helpAndVersionGoToStandardOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, start);
    QString errors;
    QString output;
    QCOMPARE(run(arguments, &errors, &output), 0);
    QVERIFY2(output.startsWith(start), qPrintable(output));
    QCOMPARE(errors, QString());
    QVERIFY(QDir(m_folder->path()).isEmpty());
}

void TestQuelloryDb::importFailuresEndWithAStatusAndNameTheFile_data()
{
    // output and error are beginnings in which %1 stands for the path of the input. An empty one
    // means that the stream must stay silent.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");
    // The file can be read without trouble, yet nobody was added, and this counts as failure: the
    // summary goes to standard output, but the status is 1.
    QTest::newRow("nobody could be added") << QStringLiteral("empty.vcf") << QByteArray("BEGIN:VCARD\nVERSION:3.0\nTEL:1\nEND:VCARD\n")
                                           << QStringLiteral("Read 1 person from %1: added 0, skipped 1.") << QString();
    QTest::newRow("a CSV given as vCard") << QStringLiteral("table.vcf") << QByteArray("Last Name,First Name\nAsh,Ann\n") << QString()
                                          << QStringLiteral("quellory-db: %1 looks like a CSV table, not a vCard file; nothing was added.\n");
    // The text stops after the colon, as the reason that follows comes from the system.
    QTest::newRow("a file that is not there") << QStringLiteral("missing.vcf") << QByteArray() << QString()
                                              << QStringLiteral("quellory-db: Cannot read %1: ");
}

void TestQuelloryDb::importFailuresEndWithAStatusAndNameTheFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, output);
    QFETCH(QString, error);
    // The address book is there beforehand, which rules out the extra line about an empty one
    // being made.
    QCOMPARE(run({QStringLiteral("create"), m_path}), 0);
    const QString path = m_folder->filePath(name);
    // A row without bytes writes no file, which is how the missing file comes about.
    if (!bytes.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString errors;
    QString printed;
    QCOMPARE(run({QStringLiteral("import"), path, QStringLiteral("--into"), m_path}, &errors, &printed), 1);
    // What is not expected on a stream must not be there at all.
    QVERIFY2(output.isEmpty() ? printed.isEmpty() : printed.startsWith(output.arg(path)), qPrintable(printed));
    QVERIFY2(error.isEmpty() ? errors.isEmpty() : errors.startsWith(error.arg(path)), qPrintable(errors));
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 0);
}

void TestQuelloryDb::exportNeverDestroysTheAddressBook()
{
    QCOMPARE(run({QStringLiteral("create"), m_path, QStringLiteral("--sample"), QStringLiteral("5")}), 0);
    QString errors;
    // --format is needed because .mdb stands for no export format, and --force because the target
    // exists. With both obstacles gone, only the check for the same file stands between the export
    // and the loss of the data.
    QCOMPARE(run({QStringLiteral("export"), m_path, QStringLiteral("--from"), m_path, QStringLiteral("--format"), QStringLiteral("csv"),
                  QStringLiteral("--force")},
                 &errors),
             1);
    QCOMPARE(errors, QStringLiteral("quellory-db: %1 is the address book being exported; nothing was written.\n").arg(m_path));
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 5);
}

void TestQuelloryDb::progressOnlyOnATerminal()
{
    // The terminal test below uses the same 2500 people and does get a progress line, so silence
    // here is due to the pipe and not to a job that is too small.
    QCOMPARE(run({QStringLiteral("create"), m_path, QStringLiteral("--sample"), QStringLiteral("2500")}), 0);
    const QString cards = m_folder->filePath(QStringLiteral("all.vcf"));
    QString errors;
    QString output;
    // The ending .vcf chooses the format, so --format can be left out.
    QCOMPARE(run({QStringLiteral("export"), cards, QStringLiteral("--from"), m_path}, &errors, &output), 0);
    QCOMPARE(errors, QString());
    QCOMPARE(output, QStringLiteral("Wrote 2500 people to %1.\n").arg(cards));
    // This file does not exist yet. The import makes it, which puts one more line before the
    // summary and means there is no earlier state to back up.
    const QString copy = m_folder->filePath(QStringLiteral("copy.mdb"));
    QCOMPARE(run({QStringLiteral("import"), cards, QStringLiteral("--into"), copy}, &errors, &output), 0);
    // Standard error is a pipe here: no progress line, only the summary on standard output.
    QCOMPARE(errors, QString());
    QCOMPARE(output, QStringLiteral("There was no address book at %1, so an empty one was made.\n"
                                    "Read 2500 people from %2: added 2500, skipped 0.\n")
                         .arg(copy, cards));
}

void TestQuelloryDb::speakGerman()
{
    // In the usual order of locale variables these come before LANG. If one were left in place
    // from the machine of the test, setting LANG would have no effect.
    for (const char *stronger : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        m_environment.remove(QString::fromLatin1(stronger));
    // Only later calls of run() are affected; a test can do its preparations first and switch
    // afterwards.
    m_environment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
}

void TestQuelloryDb::speaksTheSystemsLanguage_data()
{
    // %1 stands for the address book in the arguments as well as in the expected texts, since its
    // path is not known until the row runs.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("errors");
    const QString sample = QStringLiteral("--sample");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0
                          << QStringLiteral("Aufruf: quellory-db create DATEI [--sample N]\n") << QString();
    QTest::newRow("unknown command")
        << QStringList{QStringLiteral("bogus")} << 2 << QString()
        << QStringLiteral("quellory-db: unbekannter Befehl bogus\n„quellory-db --help“ gibt weitere Hinweise.\n");
    // This row and the next differ only in the number, 1 or 2, so together they check that the
    // translation has both a singular and a plural form.
    QTest::newRow("one person") << QStringList{QStringLiteral("create"), QStringLiteral("%1"), sample, QStringLiteral("1")} << 0
                                << QStringLiteral("%1 mit 1 Person angelegt.\n") << QString();
    QTest::newRow("two people, plural") << QStringList{QStringLiteral("create"), QStringLiteral("%1"), sample, QStringLiteral("2")}
                                        << 0 << QStringLiteral("%1 mit 2 Personen angelegt.\n") << QString();
    // Source and target are the same file. --format vcf gets past the question of the ending, so
    // the refusal must come from looking at the content.
    QTest::newRow("refused file") << QStringList{QStringLiteral("import"), QStringLiteral("%1"), QStringLiteral("--into"),
                                                 QStringLiteral("%1"), QStringLiteral("--format"), QStringLiteral("vcf")}
                                  << 1 << QString()
                                  << QStringLiteral("quellory-db: %1 ist eine SQLite-Datenbank, keine Kontaktdatei; "
                                                    "niemand wurde hinzugefügt.\n");
}

void TestQuelloryDb::speaksTheSystemsLanguage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    // The import is given the address book itself to read.
    if (arguments.first() == QLatin1String("import"))
        QCOMPARE(run({QStringLiteral("create"), m_path}), 0);
    // Changes every list entry in place, including both places where the import row names the
    // file.
    arguments.replaceInStrings(QStringLiteral("%1"), m_path);
    speakGerman();
    QString shownErrors;
    QString shownOutput;
    QCOMPARE(run(arguments, &shownErrors, &shownOutput), status);
    // Must come before the comparison of the output: the path is longer or shorter than the
    // placeholder, and the length of the expected text decides how much is compared.
    output.replace(QStringLiteral("%1"), m_path);
    QCOMPARE(shownErrors, errors.replace(QStringLiteral("%1"), m_path));
    // The help is only checked as far as its first line.
    QCOMPARE(shownOutput.left(output.size()), output);
}

void TestQuelloryDb::restoreTakesAGermanYes_data()
{
    // A German run accepts the German answers in either letter case and still accepts the English
    // y, so that existing scripts go on working.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("restored");
    QTest::newRow("j") << QByteArray("j\n") << true;
    QTest::newRow("ja") << QByteArray("Ja\n") << true;
    QTest::newRow("y, as scripts say it") << QByteArray("y\n") << true;
    QTest::newRow("nein") << QByteArray("nein\n") << false;
}

void TestQuelloryDb::restoreTakesAGermanYes()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, restored);
    QCOMPARE(run({QStringLiteral("create"), m_path, QStringLiteral("--sample"), QStringLiteral("5")}), 0);
    const QString backup = m_folder->filePath(QStringLiteral("saved.mdb"));
    QCOMPARE(run({QStringLiteral("backup"), m_path, QStringLiteral("--to"), backup}), 0);
    Fixture::execute(m_path, QStringLiteral("DELETE FROM PhoneList"));
    // Called only now, because the create and backup runs above are preparation and their language
    // does not matter.
    speakGerman();
    QString output;
    QCOMPARE(run({QStringLiteral("restore"), backup, m_path}, nullptr, &output, input), restored ? 0 : 1);
    // The question must appear in both outcomes, so this also shows that the refusal was given to
    // a German question.
    QVERIFY2(output.contains(QStringLiteral("(5 Personen) ersetzen?")), qPrintable(output));
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), restored ? 5 : 0);
}

void TestQuelloryDb::progressOnATerminalIsWipedBeforeTheSummary()
{
    // Large enough for a progress line to be shown during the import, and the same size as in the
    // test without a terminal.
    QCOMPARE(run({QStringLiteral("create"), m_path, QStringLiteral("--sample"), QStringLiteral("2500")}), 0);
    const QString cards = m_folder->filePath(QStringLiteral("all.vcf"));
    QCOMPARE(run({QStringLiteral("export"), cards, QStringLiteral("--from"), m_path}), 0);
    const QString copy = m_folder->filePath(QStringLiteral("copy.mdb"));

    // Standard error on a terminal of the test's own, standard output a pipe as when the summary is kept.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(terminal >= 0);
    // QVERIFY and QCOMPARE leave the function when they fail; the guard closes the descriptor on
    // those ways out too.
    const auto closeTerminal = qScopeGuard([terminal] { close(terminal); });
    // Both calls must come before the other end is opened, or opening it fails.
    QVERIFY(grantpt(terminal) == 0 && unlockpt(terminal) == 0);
    // ptsname() returns a buffer that the next call may overwrite, so the name is copied. Copying
    // now also means the child need not allocate memory for it.
    const QByteArray side = ptsname(terminal);
    // Started without run(), which has no way to put a terminal on standard error. The tool
    // inherits the environment of the test here, so every file is named explicitly.
    QProcess tool;
    // Runs in the child between fork and exec, where only calls that are allowed after a fork may
    // be used; open, dup2 and close are. QProcess has set up its pipes by then, so dup2 replaces
    // the one for standard error and leaves standard output a pipe.
    tool.setChildProcessModifier([side] {
        const int errors = open(side.constData(), O_RDWR | O_NOCTTY);
        dup2(errors, STDERR_FILENO);
        close(errors);
    });
    tool.start(QStringLiteral(QUELLORY_DB_TOOL), {QStringLiteral("import"), cards, QStringLiteral("--into"), copy});
    QVERIFY(tool.waitForFinished(120000));
    QCOMPARE(tool.exitCode(), 0);
    QByteArray shown;
    char buffer[4096];
    // Read after the tool has ended. Once the child's end is closed and the buffered text is used
    // up, Linux reports an error instead of an end of file; either way the result is not above 0
    // and the loop stops.
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, got);
    // A carriage return at the start lets each progress text overwrite the one before. The numbers
    // vary with timing, so only the fixed parts are looked for.
    QVERIFY2(shown.startsWith("\r") && shown.contains(" people, ") && shown.contains('%'), shown.constData());
    // The last bytes return to the start of the line and erase it to its end, so no remains of a
    // longer progress text are left beside the summary.
    QVERIFY2(shown.endsWith("\r\033[K"), shown.constData());
    // An exact comparison: none of the progress text may end up in an output that is piped or
    // saved.
    QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()),
             QStringLiteral("There was no address book at %1, so an empty one was made.\n"
                            "Read 2500 people from %2: added 2500, skipped 0.\n")
                 .arg(copy, cards));
}

void TestQuelloryDb::fileSizeLimitEndsInAnError_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("error");
    // "File too large" is the system's own text for this error. It must reach the message instead
    // of a general one.
    QTest::newRow("export, the cause an unknown error") << QStringLiteral("export") << QStringLiteral("quellory-db: Cannot write %1: File too large\n");
    // The wording is left open for the import; an empty value here asks only that some message is
    // printed.
    QTest::newRow("import") << QStringLiteral("import") << QString();
}

// Past the shell's file-size limit (ulimit -f) a write must fail with a message, not end the tool by a signal
// with a half-written file and no word said.
void TestQuelloryDb::fileSizeLimitEndsInAnError()
{
    QFETCH(QString, command);
    QFETCH(QString, error);
    const QString cards = m_folder->filePath(QStringLiteral("people.vcf"));
    // The export in the next line runs without a limit, and gives the file that the import row
    // reads and whose size shows that the limit will be reached.
    QCOMPARE(run({QStringLiteral("create"), m_path, QStringLiteral("--sample"), QStringLiteral("2000")}), 0);
    QCOMPARE(run({QStringLiteral("export"), cards, QStringLiteral("--from"), m_path}), 0);
    QStringList arguments{QStringLiteral("export"), m_folder->filePath(QStringLiteral("again.vcf")), QStringLiteral("--from"), m_path};
    if (command == QLatin1String("import")) {
        // An empty one, so the limit leaves it room.
        QVERIFY(QFile::remove(m_path));
        QCOMPARE(run({QStringLiteral("create"), m_path}), 0);
        arguments = QStringList{QStringLiteral("import"), cards, QStringLiteral("--into"), m_path};
    }
    // Room for the empty address book an import starts from, far less than the people it adds.
    const qint64 limit = command == QLatin1String("import") ? std::max<qint64>(QFileInfo(m_path).size() + 4096, 64 * 1024)
                                                            : 64 * 1024;
    // Guards the test itself: with a limit of 65536 bytes the cards must exceed 131072. Otherwise
    // the tool might finish within the limit and the test would prove nothing.
    QVERIFY(QFileInfo(cards).size() > 2 * limit);

    QProcess tool;
    // The limit is set in the child only and survives exec, so it binds the tool but not the test.
    // Soft and hard limit are equal, which means an unprivileged tool cannot raise it again.
    tool.setChildProcessModifier([limit] {
        const rlimit fileSize{rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_FSIZE, &fileSize);
    });
    tool.start(QStringLiteral(QUELLORY_DB_TOOL), arguments);
    QVERIFY(tool.waitForFinished(120000));
    // By default the system ends a process that writes past the limit with a signal, which
    // QProcess reports as a crash. A normal exit shows that the tool turned it into an ordinary
    // write error.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 1);
    const QString errors = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY(!errors.isEmpty());
    // For the export, argument 1 is the target file, which is the name the message has to give.
    if (!error.isEmpty())
        QCOMPARE(errors, error.arg(arguments.at(1)));
    // Nothing half-written is left behind to pass for an export.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), (QStringList{QStringLiteral("people.vcf"), QStringLiteral("phone.mdb")}));
    if (command == QLatin1String("import")) {
        // A failed import must be undone as a whole: the database is still sound and holds none of
        // the people, rather than those written before the limit was hit.
        QCOMPARE(Fixture::scalar(m_path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 0);
    }
}

void TestQuelloryDb::createMakesAMissingFolderOwnerOnly_data()
{
    // Whether the folder exists beforehand decides whose it is: one the tool makes is private,
    // while one already there keeps the permissions it has.
    QTest::addColumn<bool>("folderThere");
    QTest::newRow("missing folder refused or made for everyone") << false;
    QTest::newRow("existing folder made owner-only") << true;
}

void TestQuelloryDb::createMakesAMissingFolderOwnerOnly()
{
    QFETCH(bool, folderThere);
    // Neither data nor Quellory exists in the new temporary folder, so in the first row the tool
    // has to make two levels.
    const QString folder = m_folder->filePath(QStringLiteral("data/Quellory"));
    const QFileDevice::Permissions ownModes = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    if (folderThere) {
        QVERIFY(QDir().mkpath(folder));
        // Set explicitly, because the umask may have taken rights away when mkpath made the
        // folder, and the test needs to know the exact starting value.
        QVERIFY(QFile::setPermissions(folder, ownModes));
    }
    const QString book = QDir(folder).filePath(QStringLiteral("phone.mdb"));
    QString errors;
    QCOMPARE(run({QStringLiteral("create"), book}, &errors), 0);
    QCOMPARE(errors, QString());
    QCOMPARE(QFileInfo(book).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Again without the bits for the current user. A folder that was there must still give 0x7055,
    // the usual 755; a new one must give 0x7000, all rights for the owner and none for the rest.
    QCOMPARE(QFileInfo(folder).permissions() & 0x7077,
             folderThere ? ownModes : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestQuelloryDb::importTakesABackupFirstAndNamesIt()
{
    const QString cards = m_folder->filePath(QStringLiteral("in.vcf"));
    QFile file(cards);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Adams;Al\r\nEND:VCARD\r\n");
    file.close();
    // Three people, and the card adds a fourth. The counts 3 and 4 later tell which state a backup
    // holds.
    QCOMPARE(run({QStringLiteral("create"), m_path, QStringLiteral("--sample"), QStringLiteral("3")}), 0);
    const QDir backups(m_folder->filePath(QStringLiteral("backups")));
    QString output;
    QCOMPARE(run({QStringLiteral("import"), cards, QStringLiteral("--into"), m_path}, nullptr, &output), 0);
    // Neither create nor an import into a new file leaves a backup, so this one must come from the
    // import just run.
    QStringList taken = backups.entryList(QDir::Files);
    QCOMPARE(taken.size(), 1);
    const QString first = backups.filePath(taken.first());
    QCOMPARE(output, QStringLiteral("Read 1 person from %1: added 1, skipped 0.\n").arg(cards) + keptIn(first));
    // The backup holds the file as it was before the import: restoring it undoes the import.
    QCOMPARE(Fixture::scalar(first, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 3);

    // The import changed the file, so the next one takes a backup of its own; everyone already there is no failure.
    QCOMPARE(run({QStringLiteral("import"), cards, QStringLiteral("--into"), m_path}, nullptr, &output), 0);
    taken = backups.entryList(QDir::Files);
    // The test leaves out the first backup by its name instead of relying on the sort order, as
    // both may have been made within the same second.
    taken.removeOne(QFileInfo(first).fileName());
    QCOMPARE(taken.size(), 1);
    // Taken before the second import looked at the cards: the file then held 4 people, unlike the
    // first backup with 3. That import adds nobody, so the file and this backup stay alike, and
    // the third import can name it again.
    const QString second = backups.filePath(taken.first());
    QCOMPARE(output, QStringLiteral("Read 1 person from %1: added 0, 1 already there, skipped 0.\n").arg(cards) + keptIn(second));
    QCOMPARE(Fixture::scalar(second, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 4);

    // Nothing changed since: today's backup is named again instead of another copy.
    QCOMPARE(run({QStringLiteral("import"), cards, QStringLiteral("--into"), m_path}, nullptr, &output), 0);
    QCOMPARE(output, QStringLiteral("Read 1 person from %1: added 0, 1 already there, skipped 0.\n").arg(cards) + keptIn(second));
    QCOMPARE(backups.entryList(QDir::Files).size(), 2);
}

void TestQuelloryDb::reimportAfterAnEditSaysWhoWasLeftAsTheyAre()
{
    const QString cards = m_folder->filePath(QStringLiteral("in.vcf"));
    QFile file(cards);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Both cards carry a UID, which is what lets the second import know these people after their
    // data has changed.
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:urn:uuid:al\r\nN:Adams;Al\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:urn:uuid:bo\r\nN:Brook;Bo\r\nEND:VCARD\r\n");
    file.close();
    QCOMPARE(run({QStringLiteral("create"), m_path}), 0);
    QCOMPARE(run({QStringLiteral("import"), cards, QStringLiteral("--into"), m_path}), 0);
    // Changes both people, so neither equals its card any longer. Without the UID they would look
    // like new people and be added twice.
    Fixture::execute(m_path, QStringLiteral("UPDATE PhoneList SET WorkPhone = '555'"));
    QString output;
    QCOMPARE(run({QStringLiteral("import"), cards, QStringLiteral("--into"), m_path}, nullptr, &output), 0);
    // Only the first line is compared, because a line naming a backup may follow, and its file
    // name contains the time.
    QCOMPARE(output.section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Read 2 people from %1: added 0, 2 already here by their card's UID, left as they are, skipped 0.")
                 .arg(cards));
    // Both edits are still there: an import does not put the old data of the card over what the
    // user has changed since.
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList WHERE WorkPhone = '555'")).toInt(), 2);
}

void TestQuelloryDb::restoreRefusesWhatTheWindowCannotOpen_data()
{
    // change is the SQL that spoils the backup, and error is the piece of SQLite's message that
    // must reach the user.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("error");
    QTest::newRow("a column the window shows dropped")
        << QStringLiteral("ALTER TABLE PhoneList DROP COLUMN HomeCity") << QStringLiteral("no such column: HomeCity");
    // The table has the right name but the wrong columns, so looking for PhoneList alone would not
    // be enough to refuse it.
    QTest::newRow("PhoneList of another shape")
        << QStringLiteral("DROP TABLE PhoneList; CREATE TABLE PhoneList (Name TEXT)") << QStringLiteral("no such column: ID");
}

void TestQuelloryDb::restoreRefusesWhatTheWindowCannotOpen()
{
    QFETCH(QString, change);
    QFETCH(QString, error);
    QCOMPARE(run({QStringLiteral("create"), m_path, QStringLiteral("--sample"), QStringLiteral("2")}), 0);
    const QString backup = m_folder->filePath(QStringLiteral("saved.mdb"));
    QCOMPARE(run({QStringLiteral("backup"), m_path, QStringLiteral("--to"), backup}), 0);
    // Applied to the backup and not to the address book, after the tool has made a good copy. The
    // file remains a valid database with a table of the right name.
    Fixture::execute(backup, change);
    // Read at once by a lambda that is called where it stands. Should the file not open, before
    // stays empty and the comparison at the end fails, as a real address book is not empty.
    const QByteArray before = [this] {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QString errors;
    QString output;
    // Refused before the question: a yes typed ahead must not restore it.
    QCOMPARE(run({QStringLiteral("restore"), backup, m_path}, &errors, &output, "y\n"), 1);
    QVERIFY2(errors.startsWith(QStringLiteral("quellory-db: %1 is not a whole address book: ").arg(backup)) && errors.contains(error),
             qPrintable(errors));
    // No question was printed, so the backup was examined before the user was asked.
    QCOMPARE(output, QString());
    // Nothing was moved: the file is as it was and no copy of it was made.
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte by byte, which would also reveal a rewrite that leaves the same people in the
    // file.
    QCOMPARE(file.readAll(), before);
    QVERIFY(!QFileInfo::exists(m_folder->filePath(QStringLiteral("backups"))));
}

void TestQuelloryDb::backupToAFolderWritesADatedCopyInside()
{
    QCOMPARE(run({QStringLiteral("create"), m_path, QStringLiteral("--sample"), QStringLiteral("4")}), 0);
    const QString folder = m_folder->filePath(QStringLiteral("usb"));
    // The folder must exist: that is what makes --to mean "into this folder" and not "under this
    // name".
    QVERIFY(QDir().mkpath(folder));
    QString output;
    // The text is kept from this first run only; the second run exists to bring about a second
    // name in the same folder.
    QCOMPARE(run({QStringLiteral("backup"), m_path, QStringLiteral("--to"), folder}, nullptr, &output), 0);
    QCOMPARE(run({QStringLiteral("backup"), m_path, QStringLiteral("--to"), folder}), 0);
    // Lists folders too and not just files, so a count of 2 also shows that nothing else was left
    // in there.
    const QStringList taken = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    QCOMPARE(taken.size(), 2);
    // The date, then six digits for the time. The ending -2 appears when both runs fall into the
    // same second and the plain name is already taken.
    const QRegularExpression dated(QStringLiteral("^phone-\\d{4}-\\d\\d-\\d\\d-\\d{6}(-2)?\\.mdb$"));
    for (const QString &name : taken) {
        QVERIFY2(dated.match(name).hasMatch(), qPrintable(name));
        QCOMPARE(Fixture::scalar(QDir(folder).filePath(name), QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 4);
    }
    // Which of the two names belongs to the first run depends on the clock. In different seconds
    // it sorts first. In the same second the other one ends in "-2.mdb", and since a hyphen sorts
    // before a full stop, the first run's file comes last.
    QVERIFY2(output == QStringLiteral("Backed up 4 people from %1 to %2.\n").arg(m_path, QDir(folder).filePath(taken.first()))
                 || output == QStringLiteral("Backed up 4 people from %1 to %2.\n").arg(m_path, QDir(folder).filePath(taken.last())),
             qPrintable(output));
    // The folder is the user's: it is not made private and no backups folder appears beside the file.
    QVERIFY(!QFileInfo::exists(m_folder->filePath(QStringLiteral("backups"))));
}

void TestQuelloryDb::exportsAPhoneListOnThePaperOfTheLocale_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("mediaBox");
    // Sizes are in points of 1/72 inch. Letter is 8.5 by 11 inches, so 612 by 792; A4 is 210 by
    // 297 mm, about 595 by 842. The row names give the wrong paper that a failure would mean.
    QTest::newRow("A4 in the United States") << QStringLiteral("en_US.UTF-8") << QByteArray("/MediaBox [0 0 612.000000 792.000000]");
    QTest::newRow("Letter in Germany") << QStringLiteral("de_DE.UTF-8") << QByteArray("/MediaBox [0 0 595.000000 842.000000]");
}

void TestQuelloryDb::exportsAPhoneListOnThePaperOfTheLocale()
{
    QFETCH(QString, language);
    QFETCH(QByteArray, mediaBox);
    // Longer than the list in speakGerman(): LC_PAPER and LC_MEASUREMENT can set the paper or the
    // units apart from the language, and must not override LANG here.
    for (const char *stronger : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LC_PAPER", "LC_MEASUREMENT"})
        m_environment.remove(QString::fromLatin1(stronger));
    m_environment.insert(QStringLiteral("LANG"), language);
    // Makes the tool cope without a platform setting that the surroundings of the test may
    // provide, as when it is called from a plain shell.
    m_environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QCOMPARE(run({QStringLiteral("create"), m_path, QStringLiteral("--sample"), QStringLiteral("300")}), 0);
    const QString list = m_folder->filePath(QStringLiteral("list.pdf"));
    QString output;
    // The ending .pdf alone selects the phone list; no --format is given.
    QCOMPARE(run({QStringLiteral("export"), list, QStringLiteral("--from"), m_path}, nullptr, &output), 0);
    QVERIFY2(output.contains(QStringLiteral("300")), qPrintable(output));
    QFile file(list);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Searched as plain bytes. Every "/Type /Pages" also contains "/Type /Page", so the page tree
    // has to be subtracted in the last check: 7 pages and 1 tree entry give 8 - 1 = 7. Both this
    // and the paper size depend on the spelling and spacing with which the file is written.
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF-"));
    QVERIFY2(pdf.contains(mediaBox), pdf.left(2000).constData());
    // Three hundred people take several pages.
    QVERIFY(pdf.count("/Type /Page") - pdf.count("/Type /Pages") > 1);
}

// Creates an application object without a graphical interface, so the tests run on machines that
// have no display. The .moc file is included below because the class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestQuelloryDb)
#include "tst_quellorydb.moc"
