#include "core/sync/multistatus.h"

#include <QTest>

// Answers of a server are untrusted: whatever is not a whole multistatus is an error, never a half list of cards.
class TestMultistatus : public QObject
{
    Q_OBJECT

private slots:
    void garbage_data();
    void garbage();
    void syncReport();
};

void TestMultistatus::garbage_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty answer") << QByteArray();
    QTest::newRow("plain text") << QByteArray("Radicale works!");
    QTest::newRow("an HTML page") << QByteArray("<html><body><h1>Welcome</h1></body></html>");
    QTest::newRow("multistatus without the DAV namespace") << QByteArray("<multistatus><response><href>/a.vcf</href></response></multistatus>");
    QTest::newRow("answer cut half-way")
        << QByteArray("<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/a/b.vcf</d:href>"
                      "<d:propstat><d:prop><d:getetag>\"1\"</d:getetag>");
    QTest::newRow("entity that expands without end")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
                      "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>&f;</d:href></d:response></d:multistatus>");
}

void TestMultistatus::garbage()
{
    QFETCH(QByteArray, body);
    const Multistatus answer = Multistatus::parse(body);
    QVERIFY(!answer.error.isEmpty());
    QVERIFY(answer.resources.isEmpty());
}

void TestMultistatus::syncReport()
{
    const Multistatus answer = Multistatus::parse(
        "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
        "<response><href>/u/b/new.vcf</href><propstat><prop><getetag>\"e1\"</getetag></prop>"
        "<status>HTTP/1.1 200 OK</status></propstat><propstat><prop><C:address-data/></prop>"
        "<status>HTTP/1.1 404 Not Found</status></propstat></response>"
        "<response><href>/u/b/gone.vcf</href><status>HTTP/1.1 404 Not Found</status></response>"
        "<response><href>/u/b/</href><propstat><prop><resourcetype><collection/><C:addressbook/></resourcetype>"
        "<getetag>\"x\"</getetag></prop><status>HTTP/1.1 403 Forbidden</status></propstat></response>"
        "<sync-token>http://example.org/sync/7</sync-token></multistatus>");
    QCOMPARE(answer.error, QString());
    QCOMPARE(answer.syncToken, QStringLiteral("http://example.org/sync/7"));
    QCOMPARE(answer.resources.size(), 3);
    QCOMPARE(answer.resources.at(0).etag, QByteArray("\"e1\""));
    QCOMPARE(answer.resources.at(0).status, 200);
    QCOMPARE(answer.resources.at(1).status, 404);
    // Properties under a status other than 2xx were not given.
    QVERIFY(!answer.resources.at(2).isAddressBook);
    QVERIFY(answer.resources.at(2).etag.isEmpty());
}

QTEST_GUILESS_MAIN(TestMultistatus)
#include "tst_multistatus.moc"
