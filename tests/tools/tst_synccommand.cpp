/*
 * Runs the built sync tool as a child process against a CardDAV server started on this machine,
 * and checks exit status, printed text, backup files and the cards left on the server. Qt Test
 * calls init() before a test row and cleanup() after it, so the folder, the server and the address
 * book URL held in the class are new for each row. The functions ending in _data hold the cases;
 * they run before init(), so they write words such as BOOK, ROOT or SERVER_PEM where an address or
 * path is known only later, and the test function puts the real value in. A test then writes a
 * small phone file, starts the tool on it and compares both sides. Where a terminal is needed, the
 * tool runs under script(1).
 */
#include "common/fixture.h"
#include "common/misbehavingfront.h"
#include "common/radicaleserver.h"
#include "common/toolprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>
#include <sys/file.h>

// quellory-db sync as a user runs it: arguments, the password's way in, the exit status and what it says.
class TestSyncCommand : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: init() and cleanup() are called around each row, and a
    // slot named like a test with _data added supplies that test's rows. Renaming only one of such
    // a pair cuts the test off from its rows, and QFETCH then has nothing to read.
    void init();
    void cleanup();
    void run_data();
    void run();
    void onATerminal();
    void signalAtThePrompt_data();
    void statusTellsTheLastRun();
    void signalAtThePrompt();
    void passwordCommand_data();
    void passwordCommand();
    void restoredPeopleComeBackOnTheServer_data();
    void restoredPeopleComeBackOnTheServer();
    void certificatesAndOtherHosts_data();
    void certificatesAndOtherHosts();

private:
    // The tool with the password in the environment: its exit status and standard output.
    std::pair<int, QString> tool(const QStringList &arguments);

    // Holds the phone file, the backups folder beside it and the certificate files a test makes.
    // Being new for each row, it lets a test count backups from zero.
    std::unique_ptr<QTemporaryDir> m_folder;
    // A fresh server for each row, so that the card counts start at zero.
    // certificatesAndOtherHosts() starts another one of its own and leaves this one alone.
    std::unique_ptr<RadicaleServer> m_server;
    // The address book named contacts on m_server, set by init(). It is the place where most tests
    // count cards, so it has to be fetched after the server is up.
    QUrl m_book;
};

void TestSyncCommand::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<RadicaleServer>();
    // A failed check in init() keeps the test function from running, so the tests can use m_server
    // and m_book without checking them again.
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_book = m_server->makeAddressBook(QStringLiteral("contacts"));
    QVERIFY(m_book.isValid());
}

void TestSyncCommand::cleanup()
{
    m_server.reset();
    m_folder.reset();
}

void TestSyncCommand::run_data()
{
    // Either a full URL, the word BOOK for m_book, or ROOT with a path after it. The server does
    // not exist yet when the rows are written, so run() fills these in.
    QTest::addColumn<QString>("url");
    // Goes to the tool through the environment; an empty one leaves the variable unset.
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("holdLock");
    QTest::addColumn<int>("status");
    // Compared in full with standard output, but only for status 0; for a failure run() expects
    // standard output to be empty. ROOT inside it is replaced as in the URL.
    QTest::addColumn<QString>("output");
    // A part that standard error must contain. Empty means more than no check: standard error must
    // then be empty too. run() also reads from this text whether a backup is expected, so a new
    // row with a refusal before the server needs one of the phrases tested there.
    QTest::addColumn<QString>("errors");
    // Counted in the address book contacts, even where the URL of the row points elsewhere.
    QTest::addColumn<int>("cardsAfter");
    QTest::addColumn<bool>("secondBook");
    // The tool runs as on a German desktop.
    QTest::addColumn<bool>("german");

    QTest::newRow("sync sends and prints the summary") << QStringLiteral("BOOK") << QString::fromLatin1(RadicaleServer::Password) << false << 0
                                                       << QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts\n")
                                                       << QString() << 1 << false << false;
    QTest::newRow("wrong password fails, names the URL, never shows the password")
        << QStringLiteral("BOOK") << QStringLiteral("s3cret-wrong") << false << 1 << QString()
        << QStringLiteral("refused the login (401)") << 0 << false << false;
    // The slash within the path is written %2F, and run() looks for the URL in the message exactly
    // as passed, so a tool that decoded or tidied the address before printing it would fail here.
    QTest::newRow("a refused login names the address as given, an escaped slash and all")
        << QStringLiteral("ROOTalice%2Fcontacts/") << QStringLiteral("s3cret-wrong") << false << 1 << QString()
        << QStringLiteral("refused the login (401)") << 0 << false << false;
    QTest::newRow("no password and no terminal fails") << QStringLiteral("BOOK") << QString() << false << 1 << QString()
                                                       << QStringLiteral("set QUELLORY_DAV_PASSWORD") << 0 << false << false;
    // The address is from a range reserved for documentation, so a request sent by mistake would
    // reach nobody's machine.
    QTest::newRow("plain http to another machine is refused before any request")
        << QStringLiteral("http://192.0.2.1/dav/") << QString::fromLatin1(RadicaleServer::Password) << false << 1 << QString()
        << QStringLiteral("plain http to another machine; use https") << 0 << false << false;
    QTest::newRow("a second sync of the same file waits for none and fails")
        << QStringLiteral("BOOK") << QString::fromLatin1(RadicaleServer::Password) << true << 1 << QString()
        << QStringLiteral("Another sync of") << 0 << false << false;
    // Nothing usually listens on port 1, so the connection is refused at once and no server has to
    // be stopped for this case.
    QTest::newRow("server down fails with the URL") << QStringLiteral("http://127.0.0.1:1/alice/contacts/")
                                                    << QString::fromLatin1(RadicaleServer::Password) << false << 1 << QString()
                                                    << QStringLiteral("Cannot reach http://127.0.0.1:1/alice/contacts/") << 0 << false << false;
    QTest::newRow("a path with no address book fails and finds no other")
        << QStringLiteral("ROOTalice/nothing/") << QString::fromLatin1(RadicaleServer::Password) << false << 1 << QString()
        << QStringLiteral("There is no address book at") << 0 << false << false;
    // secondBook has run() add a book named work to the one from init(), which makes the two in
    // the message. With only one book the same URL succeeds, as the next row shows.
    QTest::newRow("several address books at the server are listed, none is synced")
        << QStringLiteral("ROOT") << QString::fromLatin1(RadicaleServer::Password) << false << 1 << QString()
        << QStringLiteral("There are 2 address books at") << 0 << true << false;
    QTest::newRow("the one address book is found from the server root")
        << QStringLiteral("ROOT") << QString::fromLatin1(RadicaleServer::Password) << false << 0
        << QStringLiteral("  address book ROOTalice/contacts/; give it as --url to skip the search next time\n"
                          "1 sent, 0 received, 0 deleted here, 0 conflicts\n")
        << QString() << 1 << false << false;
    QTest::newRow("in German: the found address book and the summary, a count of none in the plural")
        << QStringLiteral("ROOT") << QString::fromLatin1(RadicaleServer::Password) << false << 0
        << QStringLiteral("  Adressbuch ROOTalice/contacts/; geben Sie es mit --url an, dann entfällt beim nächsten Mal die Suche\n"
                          "1 gesendet, 0 empfangen, 0 hier gelöscht, 0 Konflikte\n")
        << QString() << 1 << false << true;
    QTest::newRow("in German: a refused login")
        << QStringLiteral("BOOK") << QStringLiteral("s3cret-wrong") << false << 1 << QString()
        << QStringLiteral("hat die Anmeldung abgelehnt (401).") << 0 << false << true;
}

// Turns a row into a real command line, runs it to the end and then checks from the outside in:
// exit status, backups, both output streams, and last the cards on the server. The order matters
// for the text, because the line about the backup can only be built once the backup's file name
// has been read from the folder.
void TestSyncCommand::run()
{
    QFETCH(QString, url);
    QFETCH(QString, password);
    QFETCH(bool, holdLock);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QFETCH(int, cardsAfter);
    QFETCH(bool, secondBook);
    QFETCH(bool, german);
    if (secondBook)
        QVERIFY(m_server->makeAddressBook(QStringLiteral("work")).isValid());

    // One person, hence the count of 1 sent in the rows that succeed.
    const QString file = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Lovelace"), QStringLiteral("Ada")}});
    // Another sync holds the file itself, as the tool does: an flock on it, which the system drops with the holder.
    QFile held(file);
    // flock needs only an open descriptor, so reading is enough even for an exclusive lock. The
    // file object lives until the end of the function and so keeps the lock for the whole run of
    // the tool.
    QVERIFY(held.open(QIODevice::ReadOnly));
    // LOCK_NB makes a lock that cannot be had fail the test instead of leaving it waiting.
    if (holdLock)
        QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    if (url == QLatin1String("BOOK"))
        url = m_book.toString();
    // Four letters are cut off: ROOTalice/nothing/ becomes the server's root address followed by
    // alice/nothing/. The variable itself is changed, since the check of the error text below
    // looks for the full address.
    if (url.startsWith(QLatin1String("ROOT")))
        url = m_server->root().toString() + url.mid(4);

    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A password set in the shell that runs the tests would otherwise answer for the row that has
    // none.
    environment.remove(QStringLiteral("QUELLORY_DAV_PASSWORD"));
    // LC_ALL, LC_MESSAGES and LANGUAGE take precedence over LANG when the language of messages is
    // chosen, so they have to go or the setting of LANG would have no effect.
    if (german) {
        for (const char *stronger : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            environment.remove(QString::fromLatin1(stronger));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    }
    if (!password.isEmpty())
        environment.insert(QStringLiteral("QUELLORY_DAV_PASSWORD"), password);
    tool.setProcessEnvironment(environment);
    // Without this the tool could inherit a terminal from whoever runs the tests, and the row
    // without a password would wait at a prompt instead of failing.
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start(QStringLiteral(QUELLORY_DB_TOOL),
               {QStringLiteral("sync"), QStringLiteral("--url"), url, QStringLiteral("--user"), QLatin1String(RadicaleServer::User), file});
    // Also false when the tool could not be started at all, so a missing program ends the test
    // here and not at a puzzling exit code.
    QVERIFY(tool.waitForFinished(60000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QCOMPARE(tool.exitCode(), status);
    // A sync that gets as far as the server first takes a backup, named last, after the summary or the failure;
    // a command line refused before that takes none.
    const bool refusedBeforeTheServer = errors.contains(QLatin1String("QUELLORY_DAV_PASSWORD")) || errors.contains(QLatin1String("plain http"));
    const QDir backups(m_folder->filePath(QStringLiteral("backups")));
    const QStringList taken = backups.entryList(QDir::Files);
    // The row with the lock held counts as having got far enough: it expects one backup as well.
    // Only the two refusals named above expect none.
    QCOMPARE(taken.size(), refusedBeforeTheServer ? 0 : 1);
    // Built from the file name found in the folder, so the tool must name the very backup it made.
    // It stays empty where no backup is expected, and value(0) gives an empty string for an empty
    // list.
    const QString kept = refusedBeforeTheServer
        ? QString()
        : (german ? QStringLiteral("Das Adressbuch in seinem vorigen Stand bleibt in %1 erhalten.\n")
                  : QStringLiteral("The address book as it was is kept in %1.\n"))
              .arg(backups.filePath(taken.value(0)));
    // On success the summary comes first and the backup line last, with nothing before, between or
    // after. On failure standard output must stay empty, so that a script reading it gets no half
    // result.
    QCOMPARE(out, status == 0 ? QString(output).replace(QLatin1String("ROOT"), m_server->root().toString()) + kept : QString());
    QVERIFY2(errors.isEmpty() ? err.isEmpty() : err.contains(errors), qPrintable(err));
    // An empty kept matches any ending, so for the refusals without a backup this check passes by
    // itself.
    if (status != 0)
        QVERIFY2(err.endsWith(kept), qPrintable(err));
    // Every failure that concerns the server names it.
    if (status != 0 && !holdLock)
        QVERIFY2(err.contains(url), qPrintable(err));
    // The test for an empty password is needed because every string contains the empty string, and
    // the row without a password would then fail.
    if (!password.isEmpty())
        QVERIFY(!err.contains(password) && !out.contains(password));
    QCOMPARE(m_server->cards(m_book).size(), cardsAfter);
}

// On a terminal the password is asked for without echo and progress is shown on standard error; script(1) gives
// the tool a terminal of its own, into which the test types the password.
void TestSyncCommand::onATerminal()
{
    // Sixty different last names, so that the summary and the count on the server can both be
    // checked against 60.
    QList<Fixture::Person> people;
    for (int i = 0; i < 60; ++i)
        people.append({QStringLiteral("Person%1").arg(i), QStringLiteral("Number")});
    const QString file = Fixture::createPhoneFile(m_folder->path(), people);
    QProcess terminal;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUELLORY_DAV_PASSWORD"));
    terminal.setProcessEnvironment(environment);
    // With -e script ends with the exit status of the command, which makes the exitCode() below
    // the tool's own; -q leaves out script's own messages, -c gives the command line to a shell,
    // and the record of the session goes to /dev/null. The single quotes keep a path with spaces
    // together in that shell.
    terminal.start(QStringLiteral("script"), {QStringLiteral("-qefc"),
                                              QStringLiteral("'%1' sync --url '%2' --user %3 '%4'")
                                                  .arg(QStringLiteral(QUELLORY_DB_TOOL), m_book.toString(),
                                                       QLatin1String(RadicaleServer::User), file),
                                              QStringLiteral("/dev/null")});
    // Typed once the question is on the screen, as a person would: what was typed before it is thrown away.
    QByteArray screen;
    // The prompt may arrive in pieces, so the search is made in all that was read so far. The loop
    // also ends after 20 seconds of silence or when the process ends; the check for the full
    // prompt further down then fails the test.
    while (!screen.contains("Password for") && terminal.waitForReadyRead(20000))
        screen += terminal.readAllStandardOutput();
    terminal.write(QByteArray(RadicaleServer::Password) + '\n');
    QVERIFY(terminal.waitForFinished(60000));
    // What the loop has read is gone from the process, so it is joined with the rest to get the
    // whole screen.
    const QString shown = QString::fromUtf8(screen + terminal.readAllStandardOutput());
    QVERIFY2(terminal.exitCode() == 0, qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Password for alice at %1: ").arg(m_book.toString())), qPrintable(shown));
    // The terminal would show typed characters if echo were on, so the password missing from the
    // screen shows that echo was off while it was typed.
    QVERIFY2(!shown.contains(QLatin1String(RadicaleServer::Password)), qPrintable(shown));
    QVERIFY2(shown.contains(QLatin1String(" up, ")), qPrintable(shown));
    QVERIFY2(shown.contains(QLatin1String("60 sent, 0 received, 0 deleted here, 0 conflicts")), qPrintable(shown));
    QCOMPARE(m_server->cards(m_book).size(), 60);
}

namespace {

// The newest process under this one, following the first child down: the program a shell started on a terminal.
qint64 deepestChild(qint64 pid)
{
    for (;;) {
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        if (!children.open(QIODevice::ReadOnly))
            return pid;
        const QList<QByteArray> ids = children.readAll().simplified().split(' ');
        // Splitting an empty text still gives one empty piece, so it is the second condition that
        // recognises a process without children.
        if (ids.isEmpty() || ids.first().isEmpty())
            return pid;
        pid = ids.first().toLongLong();
    }
}

}

void TestSyncCommand::signalAtThePrompt_data()
{
    // The signal's number. signalAtThePrompt() sends SIGINT as a typed key and the others with
    // kill.
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl+C at the password prompt gives the echo back") << int(SIGINT);
    QTest::newRow("SIGTERM at the password prompt gives the echo back") << int(SIGTERM);
    QTest::newRow("SIGHUP at the password prompt gives the echo back") << int(SIGHUP);
}

// The terminal's settings are read by stty after the tool has gone, in the same shell on the same terminal.
void TestSyncCommand::signalAtThePrompt()
{
    QFETCH(int, signal);
    const QString file = Fixture::createPhoneFile(m_folder->path(), {});
    QProcess terminal;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUELLORY_DAV_PASSWORD"));
    terminal.setProcessEnvironment(environment);
    // Ctrl+C goes to every process in the terminal's foreground group, so the shell gets it too;
    // the trap keeps the shell alive to run stty after the tool has ended. A signal sent to the
    // tool alone leaves the shell untouched, and it goes on to the stty at the end of the line.
    // Either way the settings are printed once the tool is gone.
    terminal.start(QStringLiteral("script"),
                   {QStringLiteral("-qefc"),
                    QStringLiteral("trap 'echo; stty -a; exit 3' INT TERM HUP; '%1' sync --url '%2' --user %3 '%4'; echo; stty -a")
                        .arg(QStringLiteral(QUELLORY_DB_TOOL), m_book.toString(), QLatin1String(RadicaleServer::User), file),
                    QStringLiteral("/dev/null")});
    QByteArray screen;
    while (!screen.contains("Password for") && terminal.waitForReadyRead(20000))
        screen += terminal.readAllStandardOutput();
    // The signal is only of interest while the prompt waits with echo off, so the test stops here
    // if the prompt never came.
    QVERIFY2(screen.contains("Password for"), screen.constData());
    // Byte 3 is Ctrl+C. The terminal turns it into SIGINT, as it does for a person, so this also
    // depends on the prompt having left the terminal's signal keys on.
    if (signal == SIGINT)
        terminal.write("\x03");
    else
        QCOMPARE(::kill(pid_t(deepestChild(terminal.processId())), signal), 0);
    QVERIFY(terminal.waitForFinished(20000));
    const QString shown = QString::fromUtf8(screen + terminal.readAllStandardOutput());
    // stty prints echo when it is on and -echo when it is off, among longer words such as echoe
    // and echok. Asking for white space on both sides finds the echo in "iexten echo echoe" but
    // neither -echo nor echoe.
    static const QRegularExpression echoOn(QStringLiteral("(^|\\s)echo(\\s|$)"));
    QVERIFY2(echoOn.match(shown).hasMatch() && !shown.contains(QLatin1String(" -echo ")), qPrintable(shown));
    QCOMPARE(m_server->cards(m_book).size(), 0);
}

// For a sync that runs unattended: how the last run ended, with the people it named, and nothing before a run.
void TestSyncCommand::statusTellsTheLastRun()
{
    // The second person has no name at all. That record is not sent and is reported by record,
    // which is why two people give only 1 sent.
    const QString file = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Lovelace"), QStringLiteral("Ada")}, {QString(), QString()}});
    // Within this function it hides the member of the same name. It returns standard output alone,
    // without the errors, because the first answer below is compared in full.
    const auto tool = [&](const QStringList &arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUELLORY_DAV_PASSWORD"), QLatin1String(RadicaleServer::Password));
        process.setProcessEnvironment(environment);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(QStringLiteral(QUELLORY_DB_TOOL), arguments);
        process.waitForFinished(60000);
        return std::make_pair(process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()));
    };
    QCOMPARE(tool({QStringLiteral("sync"), QStringLiteral("--status"), file}),
             std::make_pair(0, QStringLiteral("%1 has not been synced yet.\n").arg(file)));
    QCOMPARE(tool({QStringLiteral("sync"), QStringLiteral("--url"), m_book.toString(), QStringLiteral("--user"),
                   QLatin1String(RadicaleServer::User), file})
                 .first,
             0);
    const auto [status, shown] = tool({QStringLiteral("sync"), QStringLiteral("--status"), file});
    QCOMPARE(status, 0);
    // Only the beginning and the end are compared, since the time of finishing differs from run to
    // run.
    QVERIFY2(shown.startsWith(QStringLiteral("Last sync of %1, finished 20").arg(file)), qPrintable(shown));
    QVERIFY2(shown.contains(QLatin1String("  not sent: record ")) && shown.endsWith(QLatin1String("1 sent, 0 received, 0 deleted here, 0 conflicts\n")),
             qPrintable(shown));
    // A run that failed is told as it failed.
    tool({QStringLiteral("sync"), QStringLiteral("--url"), QStringLiteral("http://127.0.0.1:1/alice/contacts/"), QStringLiteral("--user"),
          QLatin1String(RadicaleServer::User), file});
    const QString failed = tool({QStringLiteral("sync"), QStringLiteral("--status"), file}).second;
    QVERIFY2(failed.contains(QLatin1String("http://127.0.0.1:1/alice/contacts/")), qPrintable(failed));
}

void TestSyncCommand::passwordCommand_data()
{
    QTest::addColumn<QString>("command");
    // The password placed in the environment beside the command; empty for none. It is chosen to
    // give the opposite result to the command, so that a tool using the wrong one of the two is
    // caught.
    QTest::addColumn<QString>("environment");
    QTest::addColumn<int>("status");
    // Looked for in standard output when the status is 0, otherwise in standard error. If it
    // starts with "quellory-db: the password", passwordCommand() takes it for a failed command and
    // compares standard error with it in full.
    QTest::addColumn<QString>("said");

    const QString password = QLatin1String(RadicaleServer::Password);
    // arg() replaces only a percent sign with a number, so %s is left for printf in the shell. The
    // command prints the password on one line and "second line" on the next.
    QTest::newRow("the first line of the command's output is the password, the rest is not")
        << QStringLiteral("printf '%s\\nsecond line\\n' '%1'").arg(password) << QString() << 0
        << QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts");
    QTest::newRow("a line without its end and the shell's own quoting") << QStringLiteral("printf %s \"%1\"").arg(password) << QString() << 0
                                                                         << QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts");
    QTest::newRow("the command wins over the environment")
        << QStringLiteral("echo %1").arg(password) << QStringLiteral("s3cret-wrong") << 0 << QStringLiteral("1 sent, 0 received");
    // The environment holds the right password in this and the next two rows. Falling back to it
    // would make the sync succeed with status 0, so these rows also show that a failed command is
    // final.
    QTest::newRow("a command that fails is named with its status")
        << QStringLiteral("echo %1; exit 3").arg(password) << password << 1
        << QStringLiteral("quellory-db: the password command 'echo %1; exit 3' failed with exit status 3.\n").arg(password);
    QTest::newRow("a command that says nothing is named") << QStringLiteral("true") << password << 1
                                                          << QStringLiteral("quellory-db: the password command 'true' gave no password.\n");
    // The shell puts its own process number for $$ and so kills itself, which leaves no exit
    // status to report.
    QTest::newRow("a command killed is named") << QStringLiteral("kill -9 $$") << password << 1
                                               << QStringLiteral("quellory-db: the password command 'kill -9 $$' did not run to its end.\n");
    QTest::newRow("a wrong password from the command is a refused login") << QStringLiteral("echo s3cret-wrong") << QString() << 1
                                                                          << QStringLiteral("refused the login (401)");
}

// The user's own command, as mail programs run it; its output is the password and goes nowhere else.
void TestSyncCommand::passwordCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, environment);
    QFETCH(int, status);
    QFETCH(QString, said);
    const QString file = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Lovelace"), QStringLiteral("Ada")}});
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.remove(QStringLiteral("QUELLORY_DAV_PASSWORD"));
    if (!environment.isEmpty())
        variables.insert(QStringLiteral("QUELLORY_DAV_PASSWORD"), environment);
    process.setProcessEnvironment(variables);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(QUELLORY_DB_TOOL), {QStringLiteral("sync"), QStringLiteral("--url"), m_book.toString(), QStringLiteral("--user"),
                                                     QLatin1String(RadicaleServer::User), QStringLiteral("--password-command"), command, file});
    QVERIFY(process.waitForFinished(60000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), status);
    QVERIFY2((status == 0 ? out : err).contains(said), qPrintable(out + err));
    // A command that fails is named before anything else happens; otherwise the password goes to the server alone.
    const bool commandFailed = said.startsWith(QLatin1String("quellory-db: the password"));
    // Compared in full, so a failed command may print its one message and nothing about a backup
    // or the server.
    if (commandFailed)
        QCOMPARE(err, said);
    else
        QVERIFY2(!out.contains(QLatin1String(RadicaleServer::Password)) && !err.contains(QLatin1String(RadicaleServer::Password)),
                 qPrintable(out + err));
    // A refused login still leaves a backup, because the password was obtained and the run went
    // on; a failed command leaves none.
    QCOMPARE(QDir(m_folder->filePath(QStringLiteral("backups"))).entryList(QDir::Files).size(), commandFailed ? 0 : 1);
    QCOMPARE(m_server->cards(m_book).size(), status == 0 ? 1 : 0);
}

// The text returned is standard output followed by standard error. Callers can look for a message
// without knowing which stream it went to, but cannot tell from it in what order the two were
// written.
std::pair<int, QString> TestSyncCommand::tool(const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUELLORY_DAV_PASSWORD"), QLatin1String(RadicaleServer::Password));
    const ToolProcess::Result result = ToolProcess::run(arguments, environment);
    return std::make_pair(result.status, result.output + result.errors);
}

void TestSyncCommand::restoredPeopleComeBackOnTheServer_data()
{
    // The number of people deleted, besides two who stay: 1 makes a file of three, 7 a file of
    // nine.
    QTest::addColumn<int>("deleted");
    QTest::newRow("a person deleted by mistake comes back") << 1;
    // Seven of nine deleted would stop a sync as a mass delete; restored, they are changes here, not deletes.
    QTest::newRow("most of the file deleted by mistake comes back without --allow-mass-delete") << 7;
}

// A backup holds the sync state of its day: people deleted by mistake and synced, then restored, come back on
// both sides with the next sync instead of being deleted again, and a card edited there since is merged, not doubled.
void TestSyncCommand::restoredPeopleComeBackOnTheServer()
{
    QFETCH(int, deleted);
    const QVariantMap phone{{QStringLiteral("HomePhone"), QStringLiteral("+1 555")}};
    QList<Fixture::Person> people{{QStringLiteral("Lovelace"), QStringLiteral("Ada"), phone},
                                  {QStringLiteral("Curie"), QStringLiteral("Marie"), phone}};
    // What the file should hold at the end: Curie with the number edited on the server, the others
    // with their old one.
    QStringList namesAfter{QStringLiteral("Curie +1 777"), QStringLiteral("Lovelace +1 555")};
    for (int i = 1; i <= deleted; ++i) {
        people.append({QStringLiteral("Babbage%1").arg(i), QStringLiteral("Charles"), phone});
        namesAfter << QStringLiteral("Babbage%1 +1 555").arg(i);
    }
    namesAfter.sort();
    const QString file = Fixture::createPhoneFile(m_folder->path(), people);
    const QStringList sync{QStringLiteral("sync"), QStringLiteral("--url"), m_book.toString(), QStringLiteral("--user"),
                           QLatin1String(RadicaleServer::User), file};
    QCOMPARE(tool(sync).first, 0);
    QCOMPARE(tool(sync).first, 0);
    const QString backup = m_folder->filePath(QStringLiteral("before.mdb"));
    QCOMPARE(tool({QStringLiteral("backup"), file, QStringLiteral("--to"), backup}).first, 0);

    Fixture::execute(file, QStringLiteral("DELETE FROM PhoneList WHERE LastName LIKE 'Babbage%'"));
    // The option is given in both cases, though only seven of nine needs it. The deletions are
    // counted as sent: seven deleted people give "7 sent, 0 received".
    const QString deleting = tool(sync + QStringList{QStringLiteral("--allow-mass-delete")}).second;
    QVERIFY2(deleting.contains(QStringLiteral("%1 sent, 0 received, 0 deleted here, 0 conflicts").arg(deleted)), qPrintable(deleting));
    QCOMPARE(m_server->cards(m_book).size(), 2);
    const QMap<QString, QByteArray> cards = m_server->cards(m_book);
    for (auto it = cards.cbegin(); it != cards.cend(); ++it) {
        if (!it.value().contains("Curie"))
            continue;
        // The keys are paths on the server, so they are resolved against the book's address to get
        // a full URL.
        const QUrl card = m_book.resolved(QUrl(it.key()));
        const RadicaleServer::Answer current = m_server->request("GET", card);
        // If-Match carries the tag of the card just read, so the server takes the change only if
        // the card is still that one. The body is copied first because replace() changes it in
        // place. If the old number were not found, the comparison of names at the end would show
        // it.
        QCOMPARE(m_server->request("PUT", card, QByteArray(current.body).replace("+1 555", "+1 777"), "text/vcard",
                                   {{"If-Match", current.etag}})
                     .status,
                 201);
    }

    const auto [status, said] = tool({QStringLiteral("restore"), backup, file, QStringLiteral("--yes")});
    QCOMPARE(status, 0);
    QVERIFY2(said.contains(QStringLiteral("The next sync takes %1 people as changed here: those the server no longer has are "
                                          "sent to it again, and none of them is deleted here.\n")
                               .arg(deleted + 2)),
             qPrintable(said));
    // Run without --allow-mass-delete. For seven deleted people the result is "7 sent, 1
    // received": the seven missing on the server go up again, the edited Curie comes down, and
    // Lovelace, the same on both sides, adds to neither count.
    const QString after = tool(sync).second;
    QVERIFY2(after.contains(QLatin1String("kept Charles Babbage1: deleted on the server, changed here; sent again"))
                 && after.contains(QStringLiteral("%1 sent, 1 received, 0 deleted here, 0 conflicts").arg(deleted)),
             qPrintable(after));
    QStringList names;
    for (const QVariantMap &row : Fixture::rows(file))
        names << row.value(QStringLiteral("LastName")).toString() + QLatin1Char(' ') + row.value(QStringLiteral("HomePhone")).toString();
    // Both lists are sorted the same way, so the order of rows in the file does not matter.
    names.sort();
    QCOMPARE(names, namesAfter);
    QCOMPARE(m_server->cards(m_book).size(), deleted + 2);
    // One more sync finds nothing to do, which shows that the two sides agree and that the
    // restored people have not been sent as second cards.
    QVERIFY(tool(sync).second.contains(QLatin1String("0 sent, 0 received, 0 deleted here, 0 conflicts")));
    QCOMPARE(m_server->cards(m_book).size(), deleted + 2);
}

void TestSyncCommand::certificatesAndOtherHosts_data()
{
    // Through a front that redirects every request to the server at 127.0.0.2, another host of this machine.
    QTest::addColumn<bool>("redirect");
    // After --url, --user and the file; SERVER_PEM is the server's certificate, OTHER_PEM another self-signed one.
    QTest::addColumn<QStringList>("options");
    // 2 stands for a command line that is wrong in itself, 1 for a run that failed, including one
    // whose certificate file cannot be used.
    QTest::addColumn<int>("status");
    // Looked for in both streams together. A text starting with "quellory-db:" also has the test
    // check that no backups folder was made, so the prefix is more than wording.
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("cardsAfter");

    const QString sent = QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts");
    const QString caFile = QStringLiteral("--ca-file");
    const QString allowHost = QStringLiteral("--allow-host");
    QTest::newRow("a self-signed server is trusted with its certificate as --ca-file")
        << false << QStringList{caFile, QStringLiteral("SERVER_PEM")} << 0 << sent << 1;
    QTest::newRow("a self-signed server without --ca-file fails with the certificate's reason and the option")
        << false << QStringList() << 1
        << QStringLiteral("the certificate of 127.0.0.1 is not trusted (The certificate is self-signed, and untrusted); a certificate "
                          "of your own is trusted with --ca-file FILE.\n")
        << 0;
    QTest::newRow("another server's certificate does not make this one trusted")
        << false << QStringList{caFile, QStringLiteral("OTHER_PEM")} << 1 << QStringLiteral("is not trusted") << 0;
    QTest::newRow("a certificate file that is not there ends the run before it starts")
        << false << QStringList{caFile, QStringLiteral("MISSING_PEM")} << 1 << QStringLiteral("quellory-db: Cannot read MISSING_PEM: ") << 0;
    QTest::newRow("a folder for a certificate file ends the run before it starts")
        << false << QStringList{caFile, QStringLiteral("FOLDER_PEM")} << 1 << QStringLiteral("quellory-db: Cannot read FOLDER_PEM: it is a folder.\n")
        << 0;
    QTest::newRow("a file of text that is no certificate ends the run before it starts")
        << false << QStringList{caFile, QStringLiteral("GARBAGE_PEM")} << 1
        << QStringLiteral("quellory-db: GARBAGE_PEM holds no certificate in PEM form (-----BEGIN CERTIFICATE-----).\n") << 0;
    QTest::newRow("a key in PEM is no certificate")
        << false << QStringList{caFile, QStringLiteral("KEY_PEM")} << 1 << QStringLiteral("KEY_PEM holds no certificate in PEM form") << 0;
    QTest::newRow("a redirect to a host not named stops and says how to name it")
        << true << QStringList{caFile, QStringLiteral("SERVER_PEM")} << 1 << QStringLiteral("give --allow-host 127.0.0.2.\n") << 0;
    QTest::newRow("a redirect to the host named with --allow-host syncs there")
        << true << QStringList{caFile, QStringLiteral("SERVER_PEM"), allowHost, QStringLiteral("127.0.0.2")} << 0 << sent << 1;
    // The host that is needed comes first and another one second, so a tool that kept only the
    // last value given would stop at the redirect.
    QTest::newRow("--allow-host given twice names both hosts")
        << true << QStringList{allowHost, QStringLiteral("127.0.0.2"), allowHost, QStringLiteral("127.0.0.3"), caFile, QStringLiteral("SERVER_PEM")}
        << 0 << sent << 1;
    QTest::newRow("--allow-host with a URL for a host is a usage error")
        << true << QStringList{allowHost, QStringLiteral("https://127.0.0.2/")} << 2
        << QStringLiteral("quellory-db: --allow-host takes a host name or address alone, not https://127.0.0.2/\n") << 0;
    QTest::newRow("--allow-host with a port is a usage error")
        << true << QStringList{allowHost, QStringLiteral("127.0.0.2:8443")} << 2
        << QStringLiteral("quellory-db: --allow-host takes a host name or address alone, not 127.0.0.2:8443\n") << 0;
    // The status is 1 and not 2: the brackets are accepted as a host, and the run goes on until
    // the redirect, which leads to a host not named.
    QTest::newRow("--allow-host with an IPv6 address in brackets is a host, though not this one")
        << true << QStringList{allowHost, QStringLiteral("[::1]"), caFile, QStringLiteral("SERVER_PEM")} << 1
        << QStringLiteral("give --allow-host 127.0.0.2.\n") << 0;
    QTest::newRow("--allow-host without a host is a usage error") << true << QStringList{allowHost} << 2
                                                                  << QStringLiteral("quellory-db: --allow-host needs a value\n") << 0;
}

// A server of one's own over https, and a search that leads to another host, as the tool's options handle them.
void TestSyncCommand::certificatesAndOtherHosts()
{
    QFETCH(bool, redirect);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(int, cardsAfter);

    RadicaleServer server;
    server.useHttps();
    server.alsoListenOn(QStringLiteral("127.0.0.2"));
    QVERIFY2(server.start(), qPrintable(server.error()));
    const QUrl book = server.makeAddressBook(QStringLiteral("contacts"));
    QVERIFY(book.isValid());
    MisbehavingFront front(quint16(book.port()));
    QVERIFY(front.start());
    // Status 307 tells the client to repeat the request with the same method and body at the new
    // address, which the methods used in a sync depend on. Only the rows with redirect go through
    // the front; the others use the book's address directly.
    front.setFault(MisbehavingFront::Fault::Redirect, QStringLiteral("https://127.0.0.2:%1").arg(book.port()), 0, 307);

    const QString other = m_folder->filePath(QStringLiteral("other.pem"));
    // Made for the same address as the server's own certificate, so the host matches and the only
    // thing wrong with it is that it is not the server's.
    QVERIFY(RadicaleServer::makeCertificate(other, m_folder->filePath(QStringLiteral("other-key.pem")), {QStringLiteral("127.0.0.1")}));
    const QString garbage = m_folder->filePath(QStringLiteral("garbage.pem"));
    QFile text(garbage);
    QVERIFY(text.open(QIODevice::WriteOnly));
    // The lines that begin and end a certificate are there, but nothing between them can be read,
    // so finding the first line alone is not enough to accept the file.
    text.write("-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n");
    text.close();
    // The missing file is named but never created, and the folder is the test's own.
    const QMap<QString, QString> files{{QStringLiteral("SERVER_PEM"), server.certificateFile()},
                                       {QStringLiteral("OTHER_PEM"), other},
                                       {QStringLiteral("KEY_PEM"), QFileInfo(server.certificateFile()).dir().filePath(QStringLiteral("key.pem"))},
                                       {QStringLiteral("MISSING_PEM"), m_folder->filePath(QStringLiteral("missing.pem"))},
                                       {QStringLiteral("FOLDER_PEM"), m_folder->path()},
                                       {QStringLiteral("GARBAGE_PEM"), garbage}};
    for (QString &option : options)
        option = files.value(option, option);
    // Here the words stand inside a sentence, so they are replaced within the text: "Cannot read
    // MISSING_PEM: " gets the full path of missing.pem.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        said.replace(it.key(), it.value());

    const QString file = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Lovelace"), QStringLiteral("Ada")}});
    const QUrl url = redirect ? front.through(QUrl(QStringLiteral("http://127.0.0.1/alice/contacts/"))) : book;
    // The row's options come last on the command line, so the row with --allow-host alone really
    // leaves it without a value.
    const auto [exitCode, output] = tool(QStringList{QStringLiteral("sync"), QStringLiteral("--url"), url.toString(), QStringLiteral("--user"),
                                                     QLatin1String(RadicaleServer::User), file}
                                         + options);
    // Checked before the exit status, so that a failure shows what the tool said and not just two
    // numbers.
    QVERIFY2(output.contains(said), qPrintable(output));
    QCOMPARE(exitCode, status);
    QVERIFY(!output.contains(QLatin1String(RadicaleServer::Password)));
    // A certificate file that cannot be used, like a command line, stops the run before the file is touched.
    if (said.startsWith(QLatin1String("quellory-db:")))
        QVERIFY(!QDir(m_folder->filePath(QStringLiteral("backups"))).exists());
    QCOMPARE(server.cards(book).size(), cardsAfter);
}

// Needs no display, since only a core application is set up. The generated file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSyncCommand)
#include "tst_synccommand.moc"

