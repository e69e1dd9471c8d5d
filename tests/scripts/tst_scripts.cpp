#include "common/fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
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
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // logs or files of another.
    void init();
    void runInstallsBuildsAndShowsTheSample_data();
    void runInstallsBuildsAndShowsTheSample();
    void runLeavesAnExistingAddressBookAlone();
    void installSaysHowManFindsThePages_data();
    void installSaysHowManFindsThePages();
    void installPutsASyncTimer_data();
    void installPutsASyncTimer();
    void syncTimerIsTakenAway();
    void syncTimerRefusesWhatItCannotRun_data();
    void syncTimerRefusesWhatItCannotRun();

private:
    void addStub(const QString &name, const QByteArray &body);
    // Returns the script's exit code, or -1 when it did not start or did not finish in time; the
    // output is then left as it was.
    int runScript(const QString &name, QString *output, const QStringList &arguments = {});
    QString units() const { return m_folder->filePath(QStringLiteral("home/.config/systemd/user")); }
    QString recorded(const QString &name) const;
    QString dataFolder() const { return m_folder->filePath(QStringLiteral("home/.local/share/Quellory")); }

    // Owned through a pointer so that init can swap in a new folder, which deletes the previous
    // one with everything in it.
    std::unique_ptr<QTemporaryDir> m_folder;
    QProcessEnvironment m_environment;
};

void TestScripts::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    const QDir tree(m_folder->path());
    QVERIFY(tree.mkpath(QStringLiteral("tree/scripts")) && tree.mkpath(QStringLiteral("stubs")) && tree.mkpath(QStringLiteral("home")));
    // The copies keep the permissions of their sources, which matters because runScript starts the
    // file itself and not bash with the file as an argument.
    for (const char *script : {"setup", "run", "install"}) {
        const QString copy = tree.filePath(QStringLiteral("tree/scripts/") + QLatin1String(script));
        QVERIFY(QFile::copy(QStringLiteral(QUELLORY_SOURCE_DIR "/scripts/") + QLatin1String(script), copy));
    }
    addStub(QStringLiteral("apt-get"), "echo \"$*\" >> \"$LOGS/apt-get\"\n");
    // It writes down the call and then becomes the command it was given, so apt-get called through
    // sudo appears in both logs and its exit code is passed on.
    addStub(QStringLiteral("sudo"), "echo \"$*\" >> \"$LOGS/sudo\"\nexec \"$@\"\n");
    // A failing query makes every package count as missing, whatever this machine has installed,
    // so the installation step is always reached.
    addStub(QStringLiteral("dpkg-query"), "exit 1\n");
    addStub(QStringLiteral("cmake"),
            "echo \"$*\" >> \"$LOGS/cmake\"\n"
            "if [ \"$1\" = --build ]; then\n"
            "    mkdir -p build/default/bin\n"
            "    cp \"$TOOL\" build/default/bin/quellory-db\n"
            "    printf '#!/bin/sh\\necho \"$*\" >> \"$LOGS/quellory\"\\n' > build/default/bin/quellory\n"
            "    chmod +x build/default/bin/quellory\n"
            "    for step in 1 2 3 4; do echo \"[$step/4] Building CXX object step$step.o\"; done\n"
            "fi\n"
            "if [ \"$1\" = --install ]; then\n"
            "    mkdir -p \"$4/bin\"\n"
            "    cp build/default/bin/quellory-db \"$4/bin/\"\n"
            "fi\n");
    // This user's systemd, as far as the scripts ask it: it answers unless told not to, and writes down each call.
    addStub(QStringLiteral("systemctl"), "echo \"$*\" >> \"$LOGS/systemctl\"\n[ ! -e \"$LOGS/no-user-manager\" ]\n");
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("HOME"), m_folder->filePath(QStringLiteral("home")));
    // Without this variable the data folder falls back to .local/share in HOME, which is where
    // dataFolder() looks. A value from the real session would lead the programs out of the test's
    // home.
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
    // Closing writes out what is still buffered before a script can run the file.
    stub.close();
    QVERIFY(stub.setPermissions(stub.permissions() | QFileDevice::ExeOwner));
}

int TestScripts::runScript(const QString &name, QString *output, const QStringList &arguments)
{
    QProcess script;
    script.setProcessEnvironment(m_environment);
    // Both channels are merged so that one string holds errors and normal output, and a test need
    // not know which of them a message went to.
    script.setProcessChannelMode(QProcess::MergedChannels);
    // A script that asks a question gets the end of the input at once instead of waiting until the
    // time limit.
    script.setStandardInputFile(QProcess::nullDevice());
    // Deliberately not the copied tree: the script has to find its tree without help, and relative
    // paths among its arguments count from here.
    script.setWorkingDirectory(m_folder->path());
    script.start(m_folder->filePath(QStringLiteral("tree/scripts/") + name), arguments);
    if (!script.waitForFinished(120000))
        return -1;
    *output = QString::fromUtf8(script.readAll());
    return script.exitCode();
}

QString TestScripts::recorded(const QString &name) const
{
    // A log that was never written reads as empty, which is how the tests check that a command was
    // not called. A call without arguments leaves a line break and so still shows.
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
    // Only the beginning is fixed: an update, then one install whose list starts with these
    // packages. More packages may follow without breaking the test.
    QVERIFY2(apt.startsWith(QStringLiteral("update -qq\ninstall -y -qq --no-install-recommends cmake ninja-build g++ qt6-base-dev")),
             qPrintable(apt));
    // The user's two lines are the update and the install. As root the log is never written, and
    // splitting its empty text gives 0.
    QCOMPARE(recorded(QStringLiteral("sudo")).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), root ? 0 : 2);
    // Then the build, with its progress shown instead of silence.
    QVERIFY2(recorded(QStringLiteral("cmake")).contains(QStringLiteral("--build --preset default")), qPrintable(recorded(QStringLiteral("cmake"))));
    QVERIFY2(output.contains(QStringLiteral("the first build takes a minute or two")) && output.contains(QStringLiteral("  [4/4]")),
             qPrintable(output));

    // The window opens the sample, a book of its own, and the data folder holds no address book of the user's.
    const QString sample = QDir(dataFolder()).filePath(QStringLiteral("sample.mdb"));
    // The whole log is compared, so the window was started exactly once and with nothing but the
    // sample.
    QCOMPARE(recorded(QStringLiteral("quellory")), QStringLiteral("--file %1\n").arg(sample));
    QCOMPARE(Fixture::scalar(sample, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 200);
    QVERIFY(!QFileInfo::exists(QDir(dataFolder()).filePath(QStringLiteral("phone.mdb"))));
    // The mask keeps the owner, group and other bits of Qt's permissions and drops the bits for
    // the current user (0x0700), which repeat one of the others. What remains must be 0x7000, the
    // same as mode 0700: nobody but the owner gets in.
    QCOMPARE(QFileInfo(dataFolder()).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Kept as it is when there, made again when missing.
    Fixture::execute(sample, QStringLiteral("DELETE FROM PhoneList WHERE ID > 10"));
    QCOMPARE(runScript(QStringLiteral("run"), &output), 0);
    QCOMPARE(Fixture::scalar(sample, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 10);
    // With the file gone the next run has to bring back all 200 entries.
    QVERIFY(QFile::remove(sample));
    QCOMPARE(runScript(QStringLiteral("run"), &output), 0);
    QCOMPARE(Fixture::scalar(sample, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 200);
}

void TestScripts::runLeavesAnExistingAddressBookAlone()
{
    const QString book = Fixture::createPhoneFile(dataFolder(), {{QStringLiteral("Lovelace"), QStringLiteral("Ada")}});
    QFile file(book);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes are kept, not just the entries, so even a rewrite with the same contents that
    // changed the file's layout would be noticed.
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
    // The script prints this for the user to copy, so $HOME and $PATH have to appear as they stand
    // and not filled in.
    const QString advice = QStringLiteral("export PATH=\"$HOME/.local/bin:$PATH\"");
    QCOMPARE(output.contains(advice), !onPath);
    // man derives its page folders from PATH, so with ~/.local/bin on it the pages are found by
    // name. Only without it is the full path of a page worth showing, and the test holds both
    // cases.
    QCOMPARE(output.contains(QStringLiteral("man -l %1/share/man/man1/quellory-db.1").arg(m_folder->filePath(QStringLiteral("home/.local")))),
             !onPath);
    // No timer unless asked for.
    QVERIFY(!QFileInfo::exists(m_folder->filePath(QStringLiteral("home/.config/systemd"))));
    // An empty log means that a plain install does not even ask systemd whether it is running.
    QVERIFY(recorded(QStringLiteral("systemctl")).isEmpty());
}

// PREFIX and FOLDER stand for paths that do not exist yet: this function runs before init has made
// the folder for the row, so the test puts the real paths in.
void TestScripts::installPutsASyncTimer_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("execStart");
    QTest::addColumn<bool>("userManager");
    QTest::addColumn<QString>("said");

    // No way to get the password is named in the arguments, so the unit has to ask for the keyring
    // by itself.
    QTest::newRow("the password from the keyring by default, the tool's own address book")
        << QStringList{QStringLiteral("--sync-timer"), QStringLiteral("--url"), QStringLiteral("https://dav.example.org/"), QStringLiteral("--user"),
                       QStringLiteral("ada")}
        << QStringLiteral("ExecStart=\"PREFIX/bin/quellory-db\" \"sync\" \"--url\" \"https://dav.example.org/\" \"--user\" \"ada\" \"--password-keyring\"")
        << true << QStringLiteral("The timer is on;");
    // Inside a unit % is doubled to %%, $ to $$, and quotes and backslashes get a backslash, so
    // "dav 100%" is written \"dav 100%%\". The relative file becomes an absolute path, because the
    // timer does not run in the user's current folder, and goes last without --file. A password
    // command takes the place of --password-keyring.
    QTest::newRow("quotes, blanks, % and $ in the values reach the tool as typed, not as systemd's specifiers or variables")
        << QStringList{QStringLiteral("--sync-timer"), QStringLiteral("--url"), QStringLiteral("https://dav.example.org/a b%20$HOME\"\\x"),
                       QStringLiteral("--user"), QStringLiteral("ada \"lovelace\""), QStringLiteral("--file"), QStringLiteral("books/phone.mdb"),
                       QStringLiteral("--password-command"), QStringLiteral("pass show \"dav 100%\"; echo $HOME")}
        << QStringLiteral("ExecStart=\"PREFIX/bin/quellory-db\" \"sync\" \"--url\" \"https://dav.example.org/a b%%20$$HOME\\\"\\\\x\" \"--user\" "
                          "\"ada \\\"lovelace\\\"\" \"--password-command\" \"pass show \\\"dav 100%%\\\"; echo $$HOME\" \"FOLDER/books/phone.mdb\"")
        << true << QStringLiteral("The timer is on;");
    // The hosts keep their order but are gathered ahead of --ca-file, although the certificate was
    // given between them. Its relative path is made absolute, like that of the address book.
    QTest::newRow("the hosts the password may go to and the certificates to trust go to every run")
        << QStringList{QStringLiteral("--sync-timer"), QStringLiteral("--url"), QStringLiteral("https://example.org/"), QStringLiteral("--user"),
                       QStringLiteral("ada"), QStringLiteral("--allow-host"), QStringLiteral("p1.example.net"), QStringLiteral("--ca-file"),
                       QStringLiteral("certs/home.pem"), QStringLiteral("--allow-host"), QStringLiteral("127.0.0.2")}
        << QStringLiteral("ExecStart=\"PREFIX/bin/quellory-db\" \"sync\" \"--url\" \"https://example.org/\" \"--user\" \"ada\" \"--password-keyring\" "
                          "\"--allow-host\" \"p1.example.net\" \"--allow-host\" \"127.0.0.2\" \"--ca-file\" \"FOLDER/certs/home.pem\"")
        << true << QStringLiteral("The timer is on;");
    QTest::newRow("without a running systemd the units are written and the way to turn them on is shown")
        << QStringList{QStringLiteral("--sync-timer"), QStringLiteral("--url"), QStringLiteral("https://dav.example.org/"), QStringLiteral("--user"),
                       QStringLiteral("ada")}
        << QStringLiteral("ExecStart=\"PREFIX/bin/quellory-db\" \"sync\" \"--url\" \"https://dav.example.org/\" \"--user\" \"ada\" \"--password-keyring\"")
        << false << QStringLiteral("    systemctl --user daemon-reload && systemctl --user enable --now quellory-sync.timer\n");
}

// An hourly timer beside the installed tool, which runs the sync with the password from the keyring or the
// user's command; the units hold no password, and systemd reads them as written when it is on the machine.
void TestScripts::installPutsASyncTimer()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, execStart);
    QFETCH(bool, userManager);
    QFETCH(QString, said);
    if (!userManager) {
        QFile absent(m_folder->filePath(QStringLiteral("no-user-manager")));
        QVERIFY(absent.open(QIODevice::WriteOnly));
    }
    QString output;
    QCOMPARE(runScript(QStringLiteral("install"), &output, arguments), 0);
    QVERIFY2(output.contains(said), qPrintable(output));
    QFile service(QDir(units()).filePath(QStringLiteral("quellory-sync.service")));
    QFile timer(QDir(units()).filePath(QStringLiteral("quellory-sync.timer")));
    QVERIFY(service.open(QIODevice::ReadOnly) && timer.open(QIODevice::ReadOnly));
    const QString unit = QString::fromUtf8(service.readAll());
    const QString schedule = QString::fromUtf8(timer.readAll());
    // The fetched value is a copy of the row's, so the paths can be put in here without changing
    // the data.
    execStart.replace(QLatin1String("PREFIX"), m_folder->filePath(QStringLiteral("home/.local")))
        .replace(QLatin1String("FOLDER"), m_folder->path());
    // Compared as a whole line, so an argument too many at the end fails as well.
    QVERIFY2(unit.split(QLatin1Char('\n')).contains(execStart), qPrintable(unit));
    // The search respects case: --password-keyring and --password-command are allowed, while a
    // variable with PASSWORD in its name or an Environment setting is not.
    QVERIFY2(!unit.contains(QLatin1String("Environment")) && !unit.contains(QLatin1String("PASSWORD")), qPrintable(unit));
    // The line breaks on both sides make sure that each setting fills its line and is not
    // commented out.
    QVERIFY2(schedule.contains(QLatin1String("\nOnCalendar=hourly\n")) && schedule.contains(QLatin1String("\nWantedBy=timers.target\n")),
             qPrintable(schedule));
    // Only the end of the log is compared, so the script may ask systemd something first. The
    // reload has to come before enabling, or systemd would not know the new units. Without a user
    // manager the log must not end this way.
    const QString turnedOn = QStringLiteral("--user daemon-reload\n--user enable --now quellory-sync.timer\n");
    QCOMPARE(recorded(QStringLiteral("systemctl")).endsWith(turnedOn), userManager);

    // Searched on the PATH of the test itself. Where the program is absent the row still passes on
    // the checks above and leaves a note in the log.
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty()) {
        qInfo("systemd-analyze is not on this machine, so the units were not read as systemd reads them");
        return;
    }
    // It needs a runtime folder of the user's, not a running systemd.
    const QString runtime = m_folder->filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkdir(runtime) && QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcess verify;
    // A copy, so the runtime folder is known to this one call only and the scripts' environment
    // stays as init made it.
    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    verify.setProcessEnvironment(environment);
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(analyze, {QStringLiteral("--user"), QStringLiteral("verify"), timer.fileName(), service.fileName()});
    QVERIFY(verify.waitForFinished(60000));
    const QString verdict = QString::fromUtf8(verify.readAll());
    // Complaints can come with exit code 0, so the output has to be empty too.
    QVERIFY2(verify.exitCode() == 0 && verdict.trimmed().isEmpty(), qPrintable(verdict));
}

// Off again with one command, which builds nothing and leaves the program installed.
void TestScripts::syncTimerIsTakenAway()
{
    QString output;
    // The timer is first put on by the script itself, so that the removal works on what an install
    // really leaves.
    QCOMPARE(runScript(QStringLiteral("install"), &output,
                       {QStringLiteral("--sync-timer"), QStringLiteral("--url"), QStringLiteral("https://dav.example.org/"), QStringLiteral("--user"),
                        QStringLiteral("ada")}),
             0);
    QVERIFY(QFileInfo::exists(QDir(units()).filePath(QStringLiteral("quellory-sync.timer"))));
    // Remembered so that the comparison after the second run shows that cmake was not called
    // again, neither to build nor to install.
    const QString built = recorded(QStringLiteral("cmake"));
    QCOMPARE(runScript(QStringLiteral("install"), &output, {QStringLiteral("--no-sync-timer")}), 0);
    QVERIFY2(output.contains(QStringLiteral("The sync timer is off")), qPrintable(output));
    // Both units have to be gone, the service as well as the timer.
    QCOMPARE(QDir(units()).entryList(QDir::Files), QStringList());
    // The timer is disabled first and systemd reloads its units last; the log of the earlier
    // install stands before these two lines.
    QVERIFY2(recorded(QStringLiteral("systemctl")).endsWith(QStringLiteral("--user disable --now quellory-sync.timer\n--user daemon-reload\n")),
             qPrintable(recorded(QStringLiteral("systemctl"))));
    QCOMPARE(recorded(QStringLiteral("cmake")), built);
    QVERIFY(QFileInfo::exists(m_folder->filePath(QStringLiteral("home/.local/bin/quellory-db"))));
}

void TestScripts::syncTimerRefusesWhatItCannotRun_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    // Each row pairs a command line with a part of the message it must get, so a refusal for
    // another reason does not pass.
    QTest::newRow("a timer without the user") << QStringList{QStringLiteral("--sync-timer"), QStringLiteral("--url"), QStringLiteral("https://dav.example.org/")}
                                              << QStringLiteral("--sync-timer needs --url URL and --user NAME");
    // The name would end its line in the unit, and the rest would be read as a setting that runs a
    // command before each sync.
    QTest::newRow("a line break in a value, which would start another setting of the unit")
        << QStringList{QStringLiteral("--sync-timer"), QStringLiteral("--url"), QStringLiteral("https://dav.example.org/"), QStringLiteral("--user"),
                       QStringLiteral("ada\nExecStartPre=/bin/false")}
        << QStringLiteral("a value for the timer holds a control character");
    QTest::newRow("the timer's values without the timer")
        << QStringList{QStringLiteral("--url"), QStringLiteral("https://dav.example.org/")} << QStringLiteral("are for --sync-timer");
    QTest::newRow("a certificate file without the timer")
        << QStringList{QStringLiteral("--ca-file"), QStringLiteral("home.pem")} << QStringLiteral("are for --sync-timer");
    QTest::newRow("on and off at once") << QStringList{QStringLiteral("--sync-timer"), QStringLiteral("--no-sync-timer")}
                                        << QStringLiteral("go one at a time");
    QTest::newRow("an argument it does not know") << QStringList{QStringLiteral("--sync-every")} << QStringLiteral("unknown argument --sync-every");
}

// Refused before anything is built, installed or written.
void TestScripts::syncTimerRefusesWhatItCannotRun()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    QString output;
    // Exit code 2 is kept for wrong arguments, so a script that breaks halfway with another code
    // does not count as a refusal.
    QCOMPARE(runScript(QStringLiteral("install"), &output, arguments), 2);
    QVERIFY2(output.contains(said) && output.contains(QLatin1String("usage: scripts/install")), qPrintable(output));
    // The home folder starts empty, so even an empty .config would show that the script had begun
    // to write.
    QVERIFY(!QFileInfo::exists(m_folder->filePath(QStringLiteral("home/.config"))));
    QVERIFY(recorded(QStringLiteral("cmake")).isEmpty());
    QVERIFY(recorded(QStringLiteral("systemctl")).isEmpty());
}

QTEST_GUILESS_MAIN(TestScripts)
#include "tst_scripts.moc"
