#include "common/fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestQuelloryDb : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void createsAnEmptyAddressBookForItsOwnerOnly();
    void sampleHoldsTheHardCases();
    void neverOverwritesAFile();
    void importsAndExportsWithASummary();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void helpAndVersionGoToStandardOutput_data();
    void helpAndVersionGoToStandardOutput();
    void importFailuresEndWithAStatusAndNameTheFile_data();
    void importFailuresEndWithAStatusAndNameTheFile();
    void exportNeverDestroysTheAddressBook();
    void progressOnlyOnATerminal();

private:
    int run(const QStringList &arguments, QString *errors = nullptr, QString *output = nullptr);
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

void TestQuelloryDb::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_path = m_folder->filePath(QStringLiteral("phone.mdb"));
}

int TestQuelloryDb::run(const QStringList &arguments, QString *errors, QString *output)
{
    QProcess tool;
    tool.start(QStringLiteral(QUELLORY_DB_TOOL), arguments);
    if (!tool.waitForFinished(120000))
        return -1;
    if (errors)
        *errors = QString::fromUtf8(tool.readAllStandardError());
    if (output)
        *output = QString::fromUtf8(tool.readAllStandardOutput());
    return tool.exitCode();
}

void TestQuelloryDb::createsAnEmptyAddressBookForItsOwnerOnly()
{
    QCOMPARE(run({QStringLiteral("create"), m_path}), 0);
    const QFileDevice::Permissions permissions = QFileInfo(m_path).permissions();
    QVERIFY(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(!(permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)));
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 0);
    // The names order and compare without regard to letter case.
    QVERIFY(Fixture::scalar(m_path, QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'PhoneList'"))
                .toString()
                .contains(QStringLiteral("LastName TEXT COLLATE NOCASE")));
}

void TestQuelloryDb::sampleHoldsTheHardCases()
{
    QCOMPARE(run({QStringLiteral("create"), m_path, QStringLiteral("--sample"), QStringLiteral("2000")}), 0);
    auto count = [this](const char *where) {
        return Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList WHERE ") + QLatin1String(where)).toInt();
    };
    QCOMPARE(count("1"), 2000);
    QVERIFY(count("substr(LastName, 1, 1) BETWEEN 'a' AND 'z' COLLATE BINARY") > 0);
    QVERIFY(count("instr(LastName, '''') > 0 OR instr(FirstName, '''') > 0") > 0);
    QVERIFY(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM PhoneList GROUP BY LastName, "
                                                   "FirstName HAVING count(*) > 1)"))
                .toInt()
            > 0);
    QVERIFY(count("Notes IS NOT NULL") > 0);
}

void TestQuelloryDb::neverOverwritesAFile()
{
    QCOMPARE(run({QStringLiteral("create"), m_path, QStringLiteral("--sample"), QStringLiteral("3")}), 0);
    QString errors;
    QCOMPARE(run({QStringLiteral("create"), m_path}, &errors), 1);
    QVERIFY2(errors.contains(QStringLiteral("already exists")), qPrintable(errors));
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 3);
}

void TestQuelloryDb::importsAndExportsWithASummary()
{
    const QString cards = m_folder->filePath(QStringLiteral("in.vcf"));
    QFile file(cards);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Adams;Al\r\nEMAIL:al@example.org\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:555\r\nEND:VCARD\r\n");
    file.close();
    QString output;
    QString errors;
    QCOMPARE(run({QStringLiteral("import"), cards, QStringLiteral("--into"), m_path}, &errors, &output), 1);
    QVERIFY2(errors.contains(QStringLiteral("does not exist")), qPrintable(errors));
    QCOMPARE(run({QStringLiteral("create"), m_path}), 0);
    QCOMPARE(run({QStringLiteral("import"), cards, QStringLiteral("--into"), m_path}, &errors, &output), 0);
    QCOMPARE(output, QStringLiteral("Read 2 people from %1: added 1, skipped 1.\n"
                                    "  skipped at line 6: the card has no name (N or FN)\n"
                                    "Kept 1 detail that has no column of its own in Notes, under \"--- Also on the card ---\".\n")
                         .arg(cards));
    const QString table = m_folder->filePath(QStringLiteral("out.txt"));
    QCOMPARE(run({QStringLiteral("export"), table, QStringLiteral("--from"), m_path, QStringLiteral("--format"), QStringLiteral("csv")},
                 &errors, &output),
             0);
    QCOMPARE(output, QStringLiteral("Wrote 1 person to %1.\n").arg(table));
    QFile written(table);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("Adams,Al,"));
    QCOMPARE(run({QStringLiteral("export"), m_folder->filePath(QStringLiteral("out.txt")), QStringLiteral("--from"), m_path}, &errors), 2);
}

void TestQuelloryDb::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing") << QStringList() << QStringLiteral("a command is needed");
    QTest::newRow("unknown command") << QStringList{QStringLiteral("drop")} << QStringLiteral("unknown command drop");
    QTest::newRow("no file") << QStringList{QStringLiteral("create")} << QStringLiteral("create takes one FILE");
    QTest::newRow("sample not a number") << QStringList{QStringLiteral("create"), QStringLiteral("x.mdb"),
                                                        QStringLiteral("--sample"), QStringLiteral("many")}
                                         << QStringLiteral("--sample takes a number of people from 0 to 10000000, not many");
    QTest::newRow("sample without a number") << QStringList{QStringLiteral("create"), QStringLiteral("x.mdb"), QStringLiteral("--sample")}
                                             << QStringLiteral("--sample needs a value");
    QTest::newRow("sample past the bound") << QStringList{QStringLiteral("create"), QStringLiteral("x.mdb"), QStringLiteral("--sample"),
                                                          QStringLiteral("10000001")}
                                           << QStringLiteral("from 0 to 10000000, not 10000001");
    QTest::newRow("unknown option named") << QStringList{QStringLiteral("create"), QStringLiteral("x.mdb"), QStringLiteral("--smaple"),
                                                         QStringLiteral("5")}
                                          << QStringLiteral("unknown option --smaple");
    QTest::newRow("unknown option before a command") << QStringList{QStringLiteral("--frobnicate")}
                                                     << QStringLiteral("unknown option --frobnicate");
    QTest::newRow("export option on import") << QStringList{QStringLiteral("import"), QStringLiteral("x.vcf"), QStringLiteral("--force")}
                                             << QStringLiteral("unknown option --force");
}

void TestQuelloryDb::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    for (QString &argument : arguments)
        if (argument.endsWith(QLatin1String(".mdb")))
            argument = m_folder->filePath(argument);
    QString errors;
    QString output;
    QCOMPARE(run(arguments, &errors, &output), 2);
    QVERIFY2(errors.startsWith(QStringLiteral("quellory-db: ")) && errors.contains(error), qPrintable(errors));
    QVERIFY(output.isEmpty());
    QVERIFY(QDir(m_folder->path()).isEmpty());
}

void TestQuelloryDb::helpAndVersionGoToStandardOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("start");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << QStringLiteral("usage: quellory-db create FILE");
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
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");
    QTest::newRow("nobody could be added") << QStringLiteral("empty.vcf") << QByteArray("BEGIN:VCARD\nVERSION:3.0\nTEL:1\nEND:VCARD\n")
                                           << QStringLiteral("Read 1 person from %1: added 0, skipped 1.") << QString();
    QTest::newRow("a CSV given as vCard") << QStringLiteral("table.vcf") << QByteArray("Last Name,First Name\nAsh,Ann\n") << QString()
                                          << QStringLiteral("quellory-db: %1 looks like a CSV table, not a vCard file; nothing was added.\n");
    QTest::newRow("a file that is not there") << QStringLiteral("missing.vcf") << QByteArray() << QString()
                                              << QStringLiteral("quellory-db: Cannot read %1: ");
}

void TestQuelloryDb::importFailuresEndWithAStatusAndNameTheFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, output);
    QFETCH(QString, error);
    QCOMPARE(run({QStringLiteral("create"), m_path}), 0);
    const QString path = m_folder->filePath(name);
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
    QCOMPARE(run({QStringLiteral("export"), m_path, QStringLiteral("--from"), m_path, QStringLiteral("--format"), QStringLiteral("csv"),
                  QStringLiteral("--force")},
                 &errors),
             1);
    QCOMPARE(errors, QStringLiteral("quellory-db: %1 is the address book being exported; nothing was written.\n").arg(m_path));
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 5);
}

void TestQuelloryDb::progressOnlyOnATerminal()
{
    QCOMPARE(run({QStringLiteral("create"), m_path, QStringLiteral("--sample"), QStringLiteral("2500")}), 0);
    const QString cards = m_folder->filePath(QStringLiteral("all.vcf"));
    QString errors;
    QString output;
    QCOMPARE(run({QStringLiteral("export"), cards, QStringLiteral("--from"), m_path}, &errors, &output), 0);
    QCOMPARE(errors, QString());
    QCOMPARE(output, QStringLiteral("Wrote 2500 people to %1.\n").arg(cards));
    const QString copy = m_folder->filePath(QStringLiteral("copy.mdb"));
    QCOMPARE(run({QStringLiteral("create"), copy}), 0);
    QCOMPARE(run({QStringLiteral("import"), cards, QStringLiteral("--into"), copy}, &errors, &output), 0);
    // Standard error is a pipe here: no progress line, only the summary on standard output.
    QCOMPARE(errors, QString());
    QCOMPARE(output, QStringLiteral("Read 2500 people from %1: added 2500, skipped 0.\n").arg(cards));
}

QTEST_GUILESS_MAIN(TestQuelloryDb)
#include "tst_quellorydb.moc"
