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
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("unknown command") << QStringList{QStringLiteral("drop")};
    QTest::newRow("no file") << QStringList{QStringLiteral("create")};
    QTest::newRow("sample not a number") << QStringList{QStringLiteral("create"), QStringLiteral("x.mdb"),
                                                        QStringLiteral("--sample"), QStringLiteral("many")};
}

void TestQuelloryDb::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    for (QString &argument : arguments)
        if (argument.endsWith(QLatin1String(".mdb")))
            argument = m_folder->filePath(argument);
    QCOMPARE(run(arguments), 2);
    QVERIFY(QDir(m_folder->path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestQuelloryDb)
#include "tst_quellorydb.moc"
