/*
 * Runs quellory-db sync as a separate process against a Radicale server and a Secret Service
 * started for the test, then checks exit status, printed text, backups and the cards on the
 * server. init() sets up the server, an address book and a phone file with one person. A test then
 * calls startSession(), which fills m_environment, the environment tool() hands to the process; it
 * has to come before tool() and before a test adds variables of its own. sync() builds the command
 * line, attributes() names a keyring entry, and saysAsExpected() compares the texts.
 */
#include "common/fixture.h"
#include "common/radicaleserver.h"
#include "common/secretservice.h"
#include "common/toolprocess.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// quellory-db sync with its password in the desktop keyring: a real Secret Service in a D-Bus session of the
// test's own, a real Radicale, and the tool as a user runs it.
class TestDesktopKeyring : public QObject
{
    Q_OBJECT

public:
    // startSession() treats Locked like Unlocked: the keyring starts open so that a test can still
    // put an entry in, and the test itself calls lock() afterwards.
    enum Session { NoBus, BusAlone, Unlocked, Locked };
    // Where the password was kept: for the address book synced, for it when the sync spells it without its final
    // slash, for another.
    enum KeptAt { ThisBook, ThisBookSyncedWithoutSlash, AnotherBook };

private slots:
    void init();
    void cleanup();
    void passwordFromTheKeyring_data();
    void passwordFromTheKeyring();
    void passwordKeptInTheKeyring_data();
    void passwordKeptInTheKeyring();
    void passwordKeptFromATerminal();
    void oneWayToThePasswordAtATime();
    void saysWhatToDoInGerman_data();
    void saysWhatToDoInGerman();

private:
    // The session a desktop user would have, or lack; the keyring, when there is one, still empty.
    void startSession(Session session);
    // The tool in that session, input on its standard input.
    ToolProcess::Result tool(const QStringList &arguments, const QByteArray &input = {}) const
    {
        // m_environment replaces the process's environment, so a session is chosen by
        // startSession() alone and a test can change one variable without touching its own
        // process.
        return ToolProcess::run(arguments, m_environment, input);
    }
    // The options go between the user and the file name, which stays last.
    QStringList sync(const QStringList &options) const;
    QStringList attributes(const QString &url, const QString &user) const;
    // A folder that does not exist lists as empty, so a run that made no backup counts as zero
    // without a check of its own.
    QStringList backups() const { return QDir(m_folder->filePath(QStringLiteral("backups"))).entryList(QDir::Files); }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<RadicaleServer> m_server;
    std::unique_ptr<SecretService> m_keyring;
    // Empty until startSession() assigns it; that assignment drops whatever was inserted earlier.
    QProcessEnvironment m_environment;
    QUrl m_book;
    QString m_file;
};

void TestDesktopKeyring::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<RadicaleServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_book = m_server->makeAddressBook(QStringLiteral("contacts"));
    QVERIFY(m_book.isValid());
    // One person in the file and none in the new address book is why a successful first sync
    // reports "1 sent" and leaves one card on the server.
    m_file = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Lovelace"), QStringLiteral("Ada")}});
    // Constructed but not started: startSession() starts it with or without a keyring, or leaves
    // it alone for NoBus.
    m_keyring = std::make_unique<SecretService>();
}

void TestDesktopKeyring::cleanup()
{
    // The two services stop before the folder goes, because the environment and the phone file of
    // a test may point into that folder.
    m_keyring.reset();
    m_server.reset();
    m_folder.reset();
}

// A failed QVERIFY2 in here returns from this helper alone, not from the test that called it.
// Callers that ask for a bus therefore look at QTest::currentTestFailed() next and return, or they
// would run the tool in a half-made session.
void TestDesktopKeyring::startSession(Session session)
{
    if (session == NoBus) {
        // No bus named and none where one is looked for, and no display to start one from.
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_environment.remove(QStringLiteral("DISPLAY"));
        m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // D-Bus clients fall back to a socket named "bus" in XDG_RUNTIME_DIR when no address is
        // set. Pointing it at the test's folder keeps them from finding the bus of whoever runs
        // the tests.
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder->path());
    } else {
        QVERIFY2(m_keyring->start(session == BusAlone ? SecretService::Keyring::Absent : SecretService::Keyring::Unlocked),
                 qPrintable(m_keyring->error()));
        m_environment = m_keyring->environment();
    }
    // Done for both branches, since a password in the developer's own environment would otherwise
    // reach the tool and could hide a keyring that gave nothing.
    m_environment.remove(QStringLiteral("QUELLORY_DAV_PASSWORD"));
}

QStringList TestDesktopKeyring::sync(const QStringList &options) const
{
    // The URL is at index 2 of this list; passwordFromTheKeyring() shortens it there, so a new
    // argument in front of it needs a change in that test too.
    return QStringList{QStringLiteral("sync"), QStringLiteral("--url"), m_book.toString(), QStringLiteral("--user"),
                       QLatin1String(RadicaleServer::User)}
        + options + QStringList{m_file};
}

QStringList TestDesktopKeyring::attributes(const QString &url, const QString &user) const
{
    // Names and values alternate in one flat list. They have to match what the tool searches by,
    // down to the final slash of the URL, or an entry stored by a test is not found.
    return {QStringLiteral("service"), QStringLiteral("quellory-db"), QStringLiteral("url"), url, QStringLiteral("user"), user};
}

// "BOOK" in an expected text is the address book's URL, and "*" stands for any text: secret-tool's own words, or
// the rest of the output.
static bool saysAsExpected(const QString &said, QString expected, const QUrl &book)
{
    // The URL goes in before the text is escaped, so its dots and slashes match as themselves and
    // not as parts of a pattern.
    expected.replace(QLatin1String("BOOK"), book.toString());
    // For example "*refused the login (401).\n*" splits into an empty part, the sentence and
    // another empty part. Joined again it reads: some text, the sentence, some text.
    QStringList parts = expected.split(QLatin1Char('*'));
    for (QString &part : parts)
        part = QRegularExpression::escape(part);
    // The pattern is anchored at both ends, so a text without "*" has to be the whole output. Each
    // "*" needs at least one character, and it may run over line ends because the dot matches them
    // too.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(parts.join(QLatin1String(".+"))),
                                     QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(said).hasMatch();
}

// An empty keptFor means that nothing is stored. The text in said is compared with the first line
// of the output when status is 0, and with the error output otherwise.
void TestDesktopKeyring::passwordFromTheKeyring_data()
{
    QTest::addColumn<int>("session");
    QTest::addColumn<QString>("keptFor");
    QTest::addColumn<int>("keptAt");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("withoutSecretTool");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");

    const QString user = QLatin1String(RadicaleServer::User);
    const QString password = QLatin1String(RadicaleServer::Password);
    // "alice" is written out here and in the other expected texts, while sync() passes
    // RadicaleServer::User, so the two have to stay the same name.
    const QString noEntry = QStringLiteral("quellory-db: the desktop keyring holds no password for alice at BOOK: keep one there with "
                                           "quellory-db sync --url BOOK --user alice --store-password-in-keyring.\n");
    const QString unreachable = QStringLiteral("quellory-db: the desktop keyring could not be reached (*): run the sync in a desktop "
                                               "session, or start a Secret Service such as gnome-keyring.\n");
    QTest::newRow("the password kept for this address book and user is used, not the environment's")
        << int(Unlocked) << user << int(ThisBook) << password << false << 0 << QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts\n");
    QTest::newRow("the password kept for the address book is found when the sync spells it without its final slash")
        << int(Unlocked) << user << int(ThisBookSyncedWithoutSlash) << password << false << 0
        << QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts\n");
    // The login is refused after the backup was made, so this row expects one backup but no card
    // on the server.
    QTest::newRow("a wrong password kept there is a refused login")
        << int(Unlocked) << user << int(ThisBook) << QStringLiteral("s3cret-wrong") << false << 1 << QStringLiteral("*refused the login (401).\n*");
    QTest::newRow("another user's password is not taken") << int(Unlocked) << QStringLiteral("bob") << int(ThisBook) << password << false << 1 << noEntry;
    QTest::newRow("another address book's password is not taken") << int(Unlocked) << user << int(AnotherBook) << password << false << 1 << noEntry;
    // The entry exists but holds just a line end, and it has to give the same message as a missing
    // entry.
    QTest::newRow("an empty line kept there is no password, not a locked keyring")
        << int(Unlocked) << user << int(ThisBook) << QStringLiteral("\n") << false << 1 << noEntry;
    QTest::newRow("an empty keyring says how to keep the password there") << int(Unlocked) << QString() << int(ThisBook) << QString() << false << 1
                                                                          << noEntry;
    QTest::newRow("a locked keyring says to unlock it, not that there is nothing")
        << int(Locked) << user << int(ThisBook) << password << false << 1
        << QStringLiteral("quellory-db: the desktop keyring is locked: unlock it (logging in to the desktop does) and sync again.\n");
    QTest::newRow("no Secret Service in the session says how to get one")
        << int(BusAlone) << QString() << int(ThisBook) << QString() << false << 1 << unreachable;
    QTest::newRow("no D-Bus session at all says where to sync") << int(NoBus) << QString() << int(ThisBook) << QString() << false << 1 << unreachable;
    QTest::newRow("no secret-tool says which package has it")
        << int(Unlocked) << user << int(ThisBook) << password << true << 1
        << QStringLiteral("quellory-db: secret-tool, which reads the desktop keyring, was not found: install it (on Debian, the "
                          "package libsecret-tools).\n");
}

// The password is looked up by the address book and the user, and when the keyring cannot give it the run ends
// before any backup or request, saying what to do.
void TestDesktopKeyring::passwordFromTheKeyring()
{
    QFETCH(int, session);
    QFETCH(QString, keptFor);
    QFETCH(int, keptAt);
    QFETCH(QString, kept);
    QFETCH(bool, withoutSecretTool);
    QFETCH(int, status);
    QFETCH(QString, said);
    startSession(Session(session));
    // startSession() may have failed inside its own QVERIFY2, which does not end this function.
    if (QTest::currentTestFailed())
        return;
    if (!keptFor.isEmpty()) {
        // The other book lies on the same server and belongs to the same user, so the path alone
        // tells the two entries apart.
        const QString url = keptAt == AnotherBook ? m_server->root().toString() + QStringLiteral("alice/work/") : m_book.toString();
        QVERIFY(m_keyring->store(attributes(url, keptFor), kept.toUtf8()));
    }
    // Locking comes after storing, because a locked keyring does not take a new password.
    if (session == Locked)
        QVERIFY2(m_keyring->lock(), qPrintable(m_keyring->error()));
    // Set after startSession(), which removes this variable. The value is wrong on purpose: a run
    // that took it instead of the keyring's password would be refused, so a successful row proves
    // where the password came from.
    m_environment.insert(QStringLiteral("QUELLORY_DAV_PASSWORD"), QStringLiteral("s3cret-wrong"));
    // PATH then names just the test's folder, where no secret-tool is placed, so the tool's search
    // for it comes up empty.
    if (withoutSecretTool)
        m_environment.insert(QStringLiteral("PATH"), m_folder->path());

    QStringList arguments = sync({QStringLiteral("--password-keyring")});
    // Cuts the final slash from the URL on the command line; the entry was stored above with the
    // slash still on.
    if (keptAt == ThisBookSyncedWithoutSlash)
        arguments[2].chop(1);
    const ToolProcess::Result run = tool(arguments);
    QCOMPARE(run.status, status);
    // Takes the first line with its line end. Without a line end indexOf() gives -1, left(0) is
    // empty and the comparison below fails.
    const QString summary = run.output.left(run.output.indexOf(QLatin1Char('\n')) + 1);
    QVERIFY2(saysAsExpected(status == 0 ? summary : run.errors, said, m_book), qPrintable(run.output + run.errors));
    QVERIFY2(!run.output.contains(QLatin1String(RadicaleServer::Password)) && !run.errors.contains(QLatin1String(RadicaleServer::Password)),
             qPrintable(run.output + run.errors));
    // Read off the expected text: a summary has "sent" and a refusal has "login". The locked
    // message says "logging in", which contains neither. A new row whose text has one of these
    // words by chance would expect a backup.
    const bool reachedTheServer = said.contains(QLatin1String("sent")) || said.contains(QLatin1String("login"));
    QCOMPARE(backups().size(), reachedTheServer ? 1 : 0);
    QCOMPARE(m_server->cards(m_book).size(), status == 0 ? 1 : 0);
}

// Here given is what the tool reads from standard input, and syncSays is what a sync run straight
// afterwards has to print.
void TestDesktopKeyring::passwordKeptInTheKeyring_data()
{
    QTest::addColumn<int>("session");
    QTest::addColumn<QString>("keptBefore");
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("syncSays");

    const QByteArray password = QByteArray(RadicaleServer::Password);
    const QString keptThere =
        QStringLiteral("The password for alice at BOOK is in the desktop keyring; sync with --password-keyring to use it.\n");
    // Ends in "*" because this test compares the whole output of the sync, where more follows the
    // summary line.
    const QString synced = QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts\n*");
    // This row ends its input with a line end and the next one does not; both have to log in
    // afterwards, so the line end must not count as part of the password.
    QTest::newRow("a password read from standard input is kept, and the next sync takes it")
        << int(Unlocked) << QString() << password + '\n' << 0 << keptThere << synced;
    QTest::newRow("a password kept before for the same book and user is replaced")
        << int(Unlocked) << QStringLiteral("s3cret-wrong") << password << 0 << keptThere << synced;
    QTest::newRow("nothing given keeps nothing") << int(Unlocked) << QString() << QByteArray() << 1
                                                 << QStringLiteral("quellory-db: no password was given, so none was kept.\n")
                                                 << QStringLiteral("*holds no password for alice at BOOK*");
    // The keyring is still locked for the sync that follows, but it holds no entry, so the message
    // is that there is no password. The locked message in the other tests comes with an entry
    // stored first.
    QTest::newRow("a locked keyring keeps nothing and says so")
        << int(Locked) << QString() << password << 1 << QStringLiteral("quellory-db: the desktop keyring did not keep the password (*).\n")
        << QStringLiteral("*holds no password for alice at BOOK*");
}

// Kept once, from standard input or the prompt, then used by every sync; keeping it syncs nothing and writes no file.
void TestDesktopKeyring::passwordKeptInTheKeyring()
{
    QFETCH(int, session);
    QFETCH(QString, keptBefore);
    QFETCH(QByteArray, given);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(QString, syncSays);
    startSession(Session(session));
    if (QTest::currentTestFailed())
        return;
    if (!keptBefore.isEmpty())
        QVERIFY(m_keyring->store(attributes(m_book.toString(), QLatin1String(RadicaleServer::User)), keptBefore.toUtf8()));
    if (session == Locked)
        QVERIFY2(m_keyring->lock(), qPrintable(m_keyring->error()));
    // Taken before the tool runs; below, a new QFileInfo reads the time afresh, since an existing
    // object may answer from its cache.
    const QDateTime before = QFileInfo(m_file).lastModified();

    const ToolProcess::Result keeping = tool(sync({QStringLiteral("--store-password-in-keyring")}), given);
    QCOMPARE(keeping.status, status);
    QVERIFY2(saysAsExpected(status == 0 ? keeping.output : keeping.errors, said, m_book), qPrintable(keeping.output + keeping.errors));
    QVERIFY2(!keeping.output.contains(QLatin1String(RadicaleServer::Password)) && !keeping.errors.contains(QLatin1String(RadicaleServer::Password)),
             qPrintable(keeping.output + keeping.errors));
    QCOMPARE(QFileInfo(m_file).lastModified(), before);
    QVERIFY(backups().isEmpty());
    QCOMPARE(m_server->cards(m_book).size(), 0);

    // Run in every row, also after a failure, to show from outside what the keyring really holds.
    // The card count then follows the status of the first run.
    const ToolProcess::Result syncing = tool(sync({QStringLiteral("--password-keyring")}));
    QVERIFY2(saysAsExpected(syncing.status == 0 ? syncing.output : syncing.errors, syncSays, m_book), qPrintable(syncing.output + syncing.errors));
    QCOMPARE(m_server->cards(m_book).size(), status == 0 ? 1 : 0);
}

// On a terminal the password is asked for as a sync asks, without echo, and is shown nowhere.
void TestDesktopKeyring::passwordKeptFromATerminal()
{
    startSession(Unlocked);
    if (QTest::currentTestFailed())
        return;
    QProcess terminal;
    terminal.setProcessEnvironment(m_environment);
    // script gives the tool a pseudo-terminal, without which it would read standard input instead
    // of asking. With -e script ends with the tool's own exit code, which is checked below, and
    // /dev/null takes the recording.
    terminal.start(QStringLiteral("script"), {QStringLiteral("-qefc"),
                                              QStringLiteral("'%1' sync --url '%2' --user %3 --store-password-in-keyring")
                                                  .arg(QStringLiteral(QUELLORY_DB_TOOL), m_book.toString(), QLatin1String(RadicaleServer::User)),
                                              QStringLiteral("/dev/null")});
    QByteArray screen;
    // The password is written once the prompt is there, as a terminal echoes what arrives while
    // echo is still on, and that would fail the check on shown. If no output comes for 20 seconds
    // the loop gives up and the checks below report what was seen.
    while (!screen.contains("Password for") && terminal.waitForReadyRead(20000))
        screen += terminal.readAllStandardOutput();
    terminal.write(QByteArray(RadicaleServer::Password) + '\n');
    QVERIFY(terminal.waitForFinished(60000));
    // Joins what was read while waiting for the prompt with what came after it, so the search for
    // the password covers the whole screen.
    const QString shown = QString::fromUtf8(screen + terminal.readAllStandardOutput());
    QVERIFY2(terminal.exitCode() == 0, qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Password for alice at %1: ").arg(m_book.toString())), qPrintable(shown));
    QVERIFY2(shown.contains(QLatin1String("is in the desktop keyring")), qPrintable(shown));
    QVERIFY2(!shown.contains(QLatin1String(RadicaleServer::Password)), qPrintable(shown));

    // A login that works shows that the typed line was kept without its line end.
    const ToolProcess::Result syncing = tool(sync({QStringLiteral("--password-keyring")}));
    QVERIFY2(syncing.status == 0, qPrintable(syncing.errors));
    QCOMPARE(m_server->cards(m_book).size(), 1);
}

// There is no bus here, yet the status is 2 and not 1 as for an unreachable keyring: the options
// are refused before a keyring is looked for.
void TestDesktopKeyring::oneWayToThePasswordAtATime()
{
    startSession(NoBus);
    const QList<QStringList> twoWays{
        {QStringLiteral("--password-keyring"), QStringLiteral("--password-command"), QStringLiteral("true")},
        {QStringLiteral("--store-password-in-keyring"), QStringLiteral("--password-keyring")}};
    for (const QStringList &options : twoWays) {
        const ToolProcess::Result run = tool(sync(options));
        QCOMPARE(run.status, 2);
        QVERIFY2(run.errors.startsWith(QLatin1String("quellory-db: --password-command, --password-keyring and --store-password-in-keyring go "
                                                  "one at a time\n")),
                 qPrintable(run.errors));
    }
}

void TestDesktopKeyring::saysWhatToDoInGerman_data()
{
    QTest::addColumn<int>("session");
    QTest::addColumn<QString>("said");
    QTest::newRow("a locked keyring") << int(Locked)
                                      << QStringLiteral("quellory-db: der Schlüsselbund des Desktops ist gesperrt: entsperren Sie ihn (die "
                                                        "Anmeldung am Desktop tut das) und gleichen Sie erneut ab.\n");
    QTest::newRow("no password kept, the user and the address book each in its place")
        << int(Unlocked)
        << QStringLiteral("quellory-db: der Schlüsselbund des Desktops hat kein Passwort für alice bei BOOK: legen Sie eines dort ab mit "
                          "quellory-db sync --url BOOK --user alice --store-password-in-keyring.\n");
}

// On a German desktop the way out is told in German, with the user and the address book where the sentence needs them.
void TestDesktopKeyring::saysWhatToDoInGerman()
{
    QFETCH(int, session);
    QFETCH(QString, said);
    startSession(Session(session));
    if (QTest::currentTestFailed())
        return;
    // The entry is needed for the locked message, as the note on an empty locked keyring above
    // shows. The other row leaves the keyring empty to get the message about a missing password.
    if (session == Locked) {
        QVERIFY(m_keyring->store(attributes(m_book.toString(), QLatin1String(RadicaleServer::User)), RadicaleServer::Password));
        QVERIFY2(m_keyring->lock(), qPrintable(m_keyring->error()));
    }
    // These variables take precedence over LANG when the language of messages is chosen, so one
    // left over from the developer's session would keep the output out of German.
    for (const char *stronger : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        m_environment.remove(QString::fromLatin1(stronger));
    m_environment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    const ToolProcess::Result run = tool(sync({QStringLiteral("--password-keyring")}));
    QCOMPARE(run.status, 1);
    QVERIFY2(saysAsExpected(run.errors, said, m_book), qPrintable(run.errors));
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestDesktopKeyring)
#include "tst_desktopkeyring.moc"
