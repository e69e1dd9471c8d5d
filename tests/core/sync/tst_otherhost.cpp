/*
 * Checks which hosts a sync may go on to with the user's password when a server points it
 * elsewhere. The first test compares pairs of hosts by the public suffix list. The second runs
 * whole syncs through a front that sends the search to another address, where either a real server
 * or a silent listener waits. Whether a row expects a refusal decides which of the two is set up
 * and which checks follow.
 */
#include "common/fixture.h"
#include "common/misbehavingfront.h"
#include "common/radicaleserver.h"
#include "core/exchange/exchangeerror.h"
#include "core/sync/davclient.h"
#include "core/sync/publicsuffixlist.h"
#include "core/sync/syncengine.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Fault = MisbehavingFront::Fault;

// Linux answers on the whole of 127/8, so this is another host on this machine.
const QString OtherHost = QStringLiteral("127.0.0.2");

}

// Where the search for an address book leads elsewhere, the password follows only over https, and only to a
// host the user named or one of the same registrable domain; anywhere else the run stops before a byte goes there.
class TestOtherHost : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void registrableDomain_data();
    void registrableDomain();
    void passwordGoesElsewhereOnlyWhenAllowed_data();
    void passwordGoesElsewhereOnlyWhenAllowed();

private:
    // Holds the phone file of a sync run. In the domain test it stays empty, so a path in it
    // serves as a list that does not exist.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestOtherHost::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestOtherHost::cleanup()
{
    m_folder.reset();
}

void TestOtherHost::registrableDomain_data()
{
    QTest::addColumn<bool>("withList");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("other");
    // The domain expected for the first host alone; an empty one means that the host has none.
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("sameSite");

    QTest::newRow("a subdomain shares its parent's domain") << true << "dav.example.org"
                                                            << "example.org"
                                                            << "example.org" << true;
    QTest::newRow("numbered contact hosts share their provider's domain")
        << true << "p12-contacts.icloud.com"
        << "contacts.icloud.com"
        << "icloud.com" << true;
    // The suffix is co.uk, and the domain is that plus one label: b.co.uk. Taking the last two
    // labels would make co.uk itself the domain and join all names under it.
    QTest::newRow("under a suffix of two labels the domain has three") << true << "a.b.co.uk"
                                                                       << "b.co.uk"
                                                                       << "b.co.uk" << true;
    QTest::newRow("two names under one public suffix are two domains") << true << "a.b.co.uk"
                                                                       << "c.co.uk"
                                                                       << "b.co.uk" << false;
    QTest::newRow("a public suffix itself has no domain") << true << "co.uk"
                                                          << "a.co.uk" << QString() << false;
    // The list names github.io as a suffix, so alice and bob are as separate as two domains under
    // org.
    QTest::newRow("names under a private suffix are domains of their own") << true << "alice.github.io"
                                                                           << "bob.github.io"
                                                                           << "alice.github.io" << false;
    // The rule *.kawasaki.jp makes b.kawasaki.jp a suffix, so the domain needs a fourth label, and
    // a and c are two sites.
    QTest::newRow("a wildcard rule makes one more label the suffix") << true << "a.b.kawasaki.jp"
                                                                     << "c.b.kawasaki.jp"
                                                                     << "a.b.kawasaki.jp" << false;
    // Under the wildcard city.kawasaki.jp would be a suffix without a domain. The list's exception
    // makes it a domain, which the name with www then shares.
    QTest::newRow("an exception to a wildcard is a domain") << true << "www.city.kawasaki.jp"
                                                            << "city.kawasaki.jp"
                                                            << "city.kawasaki.jp" << true;
    QTest::newRow("letter case and a trailing dot change nothing") << true << "DAV.Example.ORG."
                                                                   << "example.org"
                                                                   << "example.org" << true;
    // The name is compared in its encoded form, so the typed umlaut and the xn-- spelling have to
    // come out the same.
    QTest::newRow("an international name is its ASCII form") << true << QStringLiteral("dav.bücher.de")
                                                             << "xn--bcher-kva.de"
                                                             << "xn--bcher-kva.de" << true;
    // badexample.org ends with the text example.org, so comparing the ends of the names without
    // regard to the dots would take it for a subdomain.
    QTest::newRow("similar names of other domains are not the same") << true << "example.org"
                                                                     << "badexample.org"
                                                                     << "example.org" << false;
    QTest::newRow("two addresses are two hosts") << true << "127.0.0.1"
                                                 << "127.0.0.2" << QString() << false;
    QTest::newRow("an address is the same host as itself") << true << "127.0.0.1"
                                                           << "127.0.0.1" << QString() << true;
    QTest::newRow("an IPv6 address in two spellings is one host") << true << "::1"
                                                                  << "0:0:0:0:0:0:0:1" << QString() << true;
    QTest::newRow("an IPv6 address in brackets, as typed, is that address") << true << "[::1]"
                                                                            << "::1" << QString() << true;
    // The names are compared as written and not looked up, so what a resolver answers has no say
    // in where the password may go.
    QTest::newRow("a name is not the address it stands for") << true << "localhost"
                                                             << "127.0.0.1" << QString() << false;
    // Read as names, both would end in the label 10 and share the domain 1.10. Addresses have to
    // be recognised before the suffix rules are applied.
    QTest::newRow("an address that looks like a name under a suffix is no domain") << true << "192.168.1.10"
                                                                                   << "10.168.1.10" << QString() << false;
    QTest::newRow("a single label has no domain") << true << "localhost"
                                                  << "mail.localhost" << QString() << false;
    // Without rules nothing tells a domain from a suffix, so the answer falls back to the narrow
    // side and only the very same host matches.
    QTest::newRow("without the list every host is a domain of its own") << false << "dav.example.org"
                                                                        << "example.org" << QString() << false;
    QTest::newRow("without the list the same host still is") << false << "dav.example.org"
                                                             << "DAV.example.org" << QString() << true;
}

void TestOtherHost::registrableDomain()
{
    QFETCH(bool, withList);
    QFETCH(QString, host);
    QFETCH(QString, other);
    QFETCH(QString, domain);
    QFETCH(bool, sameSite);
    // The rows with a list read the system's own file, so it has to be installed where the test
    // runs. The other rows name a file that is not there, which has to give an empty list and no
    // failure.
    const PublicSuffixList list(withList ? QString::fromLatin1(PublicSuffixList::SystemFile)
                                         : m_folder->filePath(QStringLiteral("no-such-list.dat")));
    // Checked first, so a machine without the system's list fails here and not with a puzzling
    // domain further down.
    QCOMPARE(list.isEmpty(), !withList);
    QCOMPARE(list.registrableDomain(host), domain);
    QCOMPARE(list.sameSite(host, other), sameSite);
    // The answer must not depend on which host is asked about first.
    QCOMPARE(list.sameSite(other, host), sameSite);
}

void TestOtherHost::passwordGoesElsewhereOnlyWhenAllowed_data()
{
    // How the search gets elsewhere: a redirect of the address given, or an address book home on another host.
    QTest::addColumn<bool>("redirect");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("allowed");
    // Empty when the run goes there and syncs; else what its message says.
    QTest::addColumn<QStringList>("refusal");

    // PORT stands for the listener's port, which is known only once it is listening; the check at
    // the end of the test puts the number in.
    QTest::newRow("a redirect to another host over http is refused and names it")
        << true << "http" << OtherHost << QStringList() << QStringList{QStringLiteral("http://127.0.0.2:PORT/alice/contacts/"), QStringLiteral("over plain http")};
    // Naming the host lifts only the rule about other hosts. Over plain http the password could be
    // read on the way, so the refusal stays.
    QTest::newRow("a redirect to a named host over http is refused all the same")
        << true << "http" << OtherHost << QStringList{OtherHost} << QStringList{QStringLiteral("http://127.0.0.2:PORT/"), QStringLiteral("over plain http")};
    QTest::newRow("a redirect to another host over https not named is refused and says how to name it")
        << true << "https" << OtherHost << QStringList() << QStringList{QStringLiteral("https://127.0.0.2:PORT/"), QStringLiteral("--allow-host 127.0.0.2")};
    // The list has an entry, but for another address: each host has to be named itself.
    QTest::newRow("a redirect to a host other than the one named is refused")
        << true << "https" << OtherHost << QStringList{QStringLiteral("127.0.0.3")} << QStringList{QStringLiteral("--allow-host 127.0.0.2")};
    // The path in the message is /alice/, the home the search was sent to, and not the address
    // book below it.
    QTest::newRow("an address book home on another host over https not named is refused")
        << false << "https" << OtherHost << QStringList() << QStringList{QStringLiteral("https://127.0.0.2:PORT/alice/"), QStringLiteral("--allow-host 127.0.0.2")};
    QTest::newRow("an address book home on another host over http is refused")
        << false << "http" << OtherHost << QStringList{OtherHost} << QStringList{QStringLiteral("http://127.0.0.2:PORT/alice/"), QStringLiteral("over plain http")};
    // The host that counts is second in the list, so the whole list has to be looked through.
    QTest::newRow("a redirect to a named host over https goes there and syncs")
        << true << "https" << OtherHost << QStringList{QStringLiteral("127.0.0.9"), OtherHost} << QStringList();
    // The host is the one the run started at, with another scheme and another port. Neither of
    // them makes it a different host, so it need not be named.
    QTest::newRow("a redirect to the same host over https goes there unnamed")
        << true << "https" << QStringLiteral("127.0.0.1") << QStringList() << QStringList();
}

// A refused run is watched by a listener at the other host, which must see no connection at all; one that goes
// there reaches a real Radicale over https, its certificate trusted as --ca-file trusts it.
void TestOtherHost::passwordGoesElsewhereOnlyWhenAllowed()
{
    QFETCH(bool, redirect);
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(QStringList, allowed);
    QFETCH(QStringList, refusal);

    // What the front forwards to, for the steps of the search before it leads elsewhere.
    RadicaleServer start;
    QVERIFY2(start.start(), qPrintable(start.error()));
    // The first server has an address book too, so a run that wrongly carried on there would have
    // somewhere to put the card, and the last check of the test would see it.
    QVERIFY(start.makeAddressBook(QStringLiteral("contacts")).isValid());
    MisbehavingFront front(quint16(start.root().port()));
    QVERIFY(front.start());

    // Just one of these two is started. Both are declared out here so that they live until the end
    // of the test and stay reachable for the checks.
    QTcpServer watcher;
    RadicaleServer elsewhere;
    quint16 port = 0;
    if (refusal.isEmpty()) {
        elsewhere.useHttps();
        // Listens on the other address as well, since one of the two rows that go through leads
        // there and the other to 127.0.0.1.
        elsewhere.alsoListenOn(OtherHost);
        QVERIFY2(elsewhere.start(), qPrintable(elsewhere.error()));
        QVERIFY(elsewhere.makeAddressBook(QStringLiteral("contacts")).isValid());
        port = quint16(elsewhere.root().port());
    } else {
        // Port 0 lets the system pick a free port, which is read back in the next line. The
        // listener accepts at the socket level but sends no answer.
        QVERIFY(watcher.listen(QHostAddress(host), 0));
        port = watcher.serverPort();
    }
    const QString there = QStringLiteral("%1://%2:%3").arg(scheme, host).arg(port);
    if (redirect)
        front.setFault(Fault::Redirect, there, 0, 301);
    else
        front.setFault(Fault::HomeElsewhere, there);
    // With a redirect the run starts at the address book, whose address is answered with a 301.
    // Otherwise it starts at the root, so that the search has to ask for the home and is sent
    // elsewhere by that.
    const QUrl url = front.through(redirect ? start.root().resolved(QUrl(QStringLiteral("/alice/contacts/"))) : start.root());

    // One person in the file and none on the servers makes the expected result exactly one card
    // sent.
    const QString file = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Lovelace"), QStringLiteral("Ada")}});
    DavClient client(url, QLatin1String(RadicaleServer::User), QLatin1String(RadicaleServer::Password));
    client.allowHosts(allowed);
    // Only a run that is to go through needs the server's certificate. The others have to stop
    // before any https connection is made.
    if (refusal.isEmpty())
        client.trustCertificates(QSslCertificate::fromPath(elsewhere.certificateFile()));
    // Without the refusal a request there would wait for the listener's answer until this gives up.
    client.setSlowestRate(300, 1024);
    SyncEngine engine(file, url, client);

    SyncEngine::Summary summary;
    QString message;
    // The message stays empty when the run ends normally, so it also tells the two outcomes apart
    // below. Other kinds of exception are not caught and fail the test.
    try {
        summary = engine.run();
    } catch (const ExchangeError &error) {
        message = error.text();
    }
    if (refusal.isEmpty()) {
        // Checked before the summary, so that a run refused by mistake fails with its own message.
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(summary.line(), QStringLiteral("1 sent, 0 received, 0 deleted here, 0 conflicts"));
        // The address book is where the search ended, so the next run can be told it.
        const QString found = QStringLiteral("https://%1:%2/alice/contacts/").arg(host).arg(port);
        QVERIFY2(summary.notes.join(QLatin1Char('\n')).contains(found), qPrintable(summary.notes.join(QLatin1Char('\n'))));
        // Counted on the server itself, so the one reported as sent did arrive at the other host.
        QCOMPARE(elsewhere.cards(elsewhere.root().resolved(QUrl(QStringLiteral("/alice/contacts/")))).size(), 1);
        // The next run searches again, by the same rule, and finds the same address book it keeps.
        QCOMPARE(SyncEngine(file, url, client).run().line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
        // The checks that follow are for refused runs, which must have given a message.
        return;
    }
    for (QString part : std::as_const(refusal))
        QVERIFY2(message.contains(part.replace(QLatin1String("PORT"), QString::number(port))), qPrintable(message));
    // The sentence may stand on its own or inside a longer one, so both spellings of its first
    // letter are accepted.
    QVERIFY2(message.contains(QLatin1String("Nothing was sent there")) || message.contains(QLatin1String("nothing was sent there")),
             qPrintable(message));
    // The message is shown to the user and may be copied elsewhere, so the password must not be in
    // it.
    QVERIFY2(!message.contains(QLatin1String(RadicaleServer::Password)), qPrintable(message));
    QVERIFY(!watcher.hasPendingConnections());
    // A connection may have reached the socket without having been taken in by Qt yet. The wait of
    // 200 milliseconds lets it show up, so the silence is not just a matter of timing.
    QVERIFY(!watcher.waitForNewConnection(200));
    // The run must not fall back to the first server either: its address book is as empty as
    // before.
    QVERIFY(start.cards(start.root().resolved(QUrl(QStringLiteral("/alice/contacts/")))).isEmpty());
}

QTEST_GUILESS_MAIN(TestOtherHost)
#include "tst_otherhost.moc"
