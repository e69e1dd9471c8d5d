#include "common/fixture.h"
#include "common/radicaleserver.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/file.h>

// quellory-db sync as a user runs it: arguments, the password's way in, the exit status and what it says.
class TestSyncCommand : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void run_data();
    void run();
    void onATerminal();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<RadicaleServer> m_server;
    QUrl m_book;
};

void TestSyncCommand::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<RadicaleServer>();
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
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("holdLock");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("errors");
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
    QTest::newRow("a refused login names the address as given, an escaped slash and all")
        << QStringLiteral("ROOTalice%2Fcontacts/") << QStringLiteral("s3cret-wrong") << false << 1 << QString()
        << QStringLiteral("refused the login (401)") << 0 << false << false;
    QTest::newRow("no password and no terminal fails") << QStringLiteral("BOOK") << QString() << false << 1 << QString()
                                                       << QStringLiteral("set QUELLORY_DAV_PASSWORD") << 0 << false << false;
    QTest::newRow("plain http to another machine is refused before any request")
        << QStringLiteral("http://192.0.2.1/dav/") << QString::fromLatin1(RadicaleServer::Password) << false << 1 << QString()
        << QStringLiteral("plain http to another machine; use https") << 0 << false << false;
    QTest::newRow("a second sync of the same file waits for none and fails")
        << QStringLiteral("BOOK") << QString::fromLatin1(RadicaleServer::Password) << true << 1 << QString()
        << QStringLiteral("Another sync of") << 0 << false << false;
    QTest::newRow("server down fails with the URL") << QStringLiteral("http://127.0.0.1:1/alice/contacts/")
                                                    << QString::fromLatin1(RadicaleServer::Password) << false << 1 << QString()
                                                    << QStringLiteral("Cannot reach http://127.0.0.1:1/alice/contacts/") << 0 << false << false;
    QTest::newRow("a path with no address book fails and finds no other")
        << QStringLiteral("ROOTalice/nothing/") << QString::fromLatin1(RadicaleServer::Password) << false << 1 << QString()
        << QStringLiteral("There is no address book at") << 0 << false << false;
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

    const QString file = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Lovelace"), QStringLiteral("Ada")}});
    // Another sync holds the file itself, as the tool does: an flock on it, which the system drops with the holder.
    QFile held(file);
    QVERIFY(held.open(QIODevice::ReadOnly));
    if (holdLock)
        QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    if (url == QLatin1String("BOOK"))
        url = m_book.toString();
    if (url.startsWith(QLatin1String("ROOT")))
        url = m_server->root().toString() + url.mid(4);

    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUELLORY_DAV_PASSWORD"));
    if (german) {
        for (const char *stronger : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            environment.remove(QString::fromLatin1(stronger));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    }
    if (!password.isEmpty())
        environment.insert(QStringLiteral("QUELLORY_DAV_PASSWORD"), password);
    tool.setProcessEnvironment(environment);
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start(QStringLiteral(QUELLORY_DB_TOOL),
               {QStringLiteral("sync"), QStringLiteral("--url"), url, QStringLiteral("--user"), QLatin1String(RadicaleServer::User), file});
    QVERIFY(tool.waitForFinished(60000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QCOMPARE(tool.exitCode(), status);
    QCOMPARE(out, QString(output).replace(QLatin1String("ROOT"), m_server->root().toString()));
    QVERIFY2(errors.isEmpty() ? err.isEmpty() : err.contains(errors), qPrintable(err));
    // Every failure that concerns the server names it.
    if (status != 0 && !holdLock)
        QVERIFY2(err.contains(url), qPrintable(err));
    if (!password.isEmpty())
        QVERIFY(!err.contains(password) && !out.contains(password));
    QCOMPARE(m_server->cards(m_book).size(), cardsAfter);
}

// On a terminal the password is asked for without echo and progress is shown on standard error; script(1) gives
// the tool a terminal of its own, into which the test types the password.
void TestSyncCommand::onATerminal()
{
    QList<Fixture::Person> people;
    for (int i = 0; i < 60; ++i)
        people.append({QStringLiteral("Person%1").arg(i), QStringLiteral("Number")});
    const QString file = Fixture::createPhoneFile(m_folder->path(), people);
    QProcess terminal;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUELLORY_DAV_PASSWORD"));
    terminal.setProcessEnvironment(environment);
    terminal.start(QStringLiteral("script"), {QStringLiteral("-qefc"),
                                              QStringLiteral("'%1' sync --url '%2' --user %3 '%4'")
                                                  .arg(QStringLiteral(QUELLORY_DB_TOOL), m_book.toString(),
                                                       QLatin1String(RadicaleServer::User), file),
                                              QStringLiteral("/dev/null")});
    // Typed once the question is on the screen, as a person would: what was typed before it is thrown away.
    QByteArray screen;
    while (!screen.contains("Password for") && terminal.waitForReadyRead(20000))
        screen += terminal.readAllStandardOutput();
    terminal.write(QByteArray(RadicaleServer::Password) + '\n');
    QVERIFY(terminal.waitForFinished(60000));
    const QString shown = QString::fromUtf8(screen + terminal.readAllStandardOutput());
    QVERIFY2(terminal.exitCode() == 0, qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Password for alice at %1: ").arg(m_book.toString())), qPrintable(shown));
    QVERIFY2(!shown.contains(QLatin1String(RadicaleServer::Password)), qPrintable(shown));
    QVERIFY2(shown.contains(QLatin1String(" up, ")), qPrintable(shown));
    QVERIFY2(shown.contains(QLatin1String("60 sent, 0 received, 0 deleted here, 0 conflicts")), qPrintable(shown));
    QCOMPARE(m_server->cards(m_book).size(), 60);
}

QTEST_GUILESS_MAIN(TestSyncCommand)
#include "tst_synccommand.moc"
