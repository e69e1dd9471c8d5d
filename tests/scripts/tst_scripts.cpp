#include "common/fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The README's commands as a newcomer runs them, with a home folder of the test's own: the scripts are copied
// into a tree of their own, and a folder put first on PATH holds stand-ins that write down how they were called.
// apt-get and sudo only record; dpkg-query reports every package missing; cmake records and, asked to build,
// puts the real quellory-db and a stand-in window that records its arguments where the build puts them.
class TestScripts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void runInstallsBuildsAndShowsTheSample_data();
    void runInstallsBuildsAndShowsTheSample();
    void runLeavesAnExistingAddressBookAlone();
    void installSaysHowManFindsThePages_data();
    void installSaysHowManFindsThePages();

private:
    void addStub(const QString &name, const QByteArray &body);
    int runScript(const QString &name, QString *output);
    QString recorded(const QString &name) const;
    QString dataFolder() const { return m_folder->filePath(QStringLiteral("home/.local/share/Quellory")); }

    std::unique_ptr<QTemporaryDir> m_folder;
    QProcessEnvironment m_environment;
};

void TestScripts::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    const QDir tree(m_folder->path());
    QVERIFY(tree.mkpath(QStringLiteral("tree/scripts")) && tree.mkpath(QStringLiteral("stubs")) && tree.mkpath(QStringLiteral("home")));
    for (const char *script : {"setup", "run", "install"}) {
        const QString copy = tree.filePath(QStringLiteral("tree/scripts/") + QLatin1String(script));
        QVERIFY(QFile::copy(QStringLiteral(QUELLORY_SOURCE_DIR "/scripts/") + QLatin1String(script), copy));
    }
    addStub(QStringLiteral("apt-get"), "echo \"$*\" >> \"$LOGS/apt-get\"\n");
    addStub(QStringLiteral("sudo"), "echo \"$*\" >> \"$LOGS/sudo\"\nexec \"$@\"\n");
    addStub(QStringLiteral("dpkg-query"), "exit 1\n");
    addStub(QStringLiteral("cmake"),
            "echo \"$*\" >> \"$LOGS/cmake\"\n"
            "if [ \"$1\" = --build ]; then\n"
            "    mkdir -p build/default/bin\n"
            "    cp \"$TOOL\" build/default/bin/quellory-db\n"
            "    printf '#!/bin/sh\\necho \"$*\" >> \"$LOGS/quellory\"\\n' > build/default/bin/quellory\n"
            "    chmod +x build/default/bin/quellory\n"
            "    for step in 1 2 3 4; do echo \"[$step/4] Building CXX object step$step.o\"; done\n"
            "fi\n");
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("HOME"), m_folder->filePath(QStringLiteral("home")));
    m_environment.remove(QStringLiteral("XDG_DATA_HOME"));
    m_environment.insert(QStringLiteral("LOGS"), m_folder->path());
    m_environment.insert(QStringLiteral("TOOL"), QStringLiteral(QUELLORY_DB_TOOL));
    m_environment.insert(QStringLiteral("PATH"), tree.filePath(QStringLiteral("stubs")) + QLatin1Char(':') + m_environment.value(QStringLiteral("PATH")));
}

void TestScripts::addStub(const QString &name, const QByteArray &body)
{
    QFile stub(QDir(m_folder->filePath(QStringLiteral("stubs"))).filePath(name));
    QVERIFY(stub.open(QIODevice::WriteOnly));
    stub.write("#!/bin/bash\n" + body);
    stub.close();
    QVERIFY(stub.setPermissions(stub.permissions() | QFileDevice::ExeOwner));
}

int TestScripts::runScript(const QString &name, QString *output)
{
    QProcess script;
    script.setProcessEnvironment(m_environment);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.setStandardInputFile(QProcess::nullDevice());
    script.start(m_folder->filePath(QStringLiteral("tree/scripts/") + name), {});
    if (!script.waitForFinished(120000))
        return -1;
    *output = QString::fromUtf8(script.readAll());
    return script.exitCode();
}

QString TestScripts::recorded(const QString &name) const
{
    QFile log(m_folder->filePath(name));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

void TestScripts::runInstallsBuildsAndShowsTheSample_data()
{
    QTest::addColumn<bool>("root");
    QTest::newRow("as root, through sudo") << true;
    QTest::newRow("as a user, without sudo") << false;
}

void TestScripts::runInstallsBuildsAndShowsTheSample()
{
    QFETCH(bool, root);
    if (!root)
        addStub(QStringLiteral("id"), "echo 1000\n");
    QString output;
    QCOMPARE(runScript(QStringLiteral("run"), &output), 0);

    // The packages first, with sudo only for a user who is not root.
    const QString apt = recorded(QStringLiteral("apt-get"));
    QVERIFY2(apt.startsWith(QStringLiteral("update -qq\ninstall -y -qq --no-install-recommends cmake ninja-build g++ qt6-base-dev")),
             qPrintable(apt));
    QCOMPARE(recorded(QStringLiteral("sudo")).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), root ? 0 : 2);
    // Then the build, with its progress shown instead of silence.
    QVERIFY2(recorded(QStringLiteral("cmake")).contains(QStringLiteral("--build --preset default")), qPrintable(recorded(QStringLiteral("cmake"))));
    QVERIFY2(output.contains(QStringLiteral("the first build takes a minute or two")) && output.contains(QStringLiteral("  [4/4]")),
             qPrintable(output));

    // The window opens the sample, a book of its own, and the data folder holds no address book of the user's.
    const QString sample = QDir(dataFolder()).filePath(QStringLiteral("sample.mdb"));
    QCOMPARE(recorded(QStringLiteral("quellory")), QStringLiteral("--file %1\n").arg(sample));
    QCOMPARE(Fixture::scalar(sample, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 200);
    QVERIFY(!QFileInfo::exists(QDir(dataFolder()).filePath(QStringLiteral("phone.mdb"))));
    QCOMPARE(QFileInfo(dataFolder()).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Kept as it is when there, made again when missing.
    Fixture::execute(sample, QStringLiteral("DELETE FROM PhoneList WHERE ID > 10"));
    QCOMPARE(runScript(QStringLiteral("run"), &output), 0);
    QCOMPARE(Fixture::scalar(sample, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 10);
    QVERIFY(QFile::remove(sample));
    QCOMPARE(runScript(QStringLiteral("run"), &output), 0);
    QCOMPARE(Fixture::scalar(sample, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 200);
}

void TestScripts::runLeavesAnExistingAddressBookAlone()
{
    const QString book = Fixture::createPhoneFile(dataFolder(), {{QStringLiteral("Lovelace"), QStringLiteral("Ada")}});
    QFile file(book);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QString output;
    QCOMPARE(runScript(QStringLiteral("run"), &output), 0);
    // The window opens the user's own book, as it does without the script; no sample is made beside it.
    QCOMPARE(recorded(QStringLiteral("quellory")), QStringLiteral("\n"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir(dataFolder()).entryList(QDir::Files), QStringList{QStringLiteral("phone.mdb")});
}

void TestScripts::installSaysHowManFindsThePages_data()
{
    QTest::addColumn<bool>("onPath");
    QTest::newRow("~/.local/bin on PATH told to add it") << true;
    QTest::newRow("~/.local/bin not on PATH left unsaid") << false;
}

void TestScripts::installSaysHowManFindsThePages()
{
    QFETCH(bool, onPath);
    const QString bin = m_folder->filePath(QStringLiteral("home/.local/bin"));
    if (onPath)
        m_environment.insert(QStringLiteral("PATH"), m_environment.value(QStringLiteral("PATH")) + QLatin1Char(':') + bin);
    QString output;
    QCOMPARE(runScript(QStringLiteral("install"), &output), 0);
    QVERIFY2(recorded(QStringLiteral("cmake")).contains(QStringLiteral("--install build/default --prefix %1")
                                                            .arg(m_folder->filePath(QStringLiteral("home/.local")))),
             qPrintable(recorded(QStringLiteral("cmake"))));
    const QString advice = QStringLiteral("export PATH=\"$HOME/.local/bin:$PATH\"");
    QCOMPARE(output.contains(advice), !onPath);
    QCOMPARE(output.contains(QStringLiteral("man -l %1/share/man/man1/quellory-db.1").arg(m_folder->filePath(QStringLiteral("home/.local")))),
             !onPath);
}

QTEST_GUILESS_MAIN(TestScripts)
#include "tst_scripts.moc"
