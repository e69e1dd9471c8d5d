/*
 * Feeds WebDAV multistatus answers to the parser, whole through Multistatus::parse and in pieces
 * through MultistatusReader. Broken or foreign answers have to give an error and no resources.
 * Good ones have to give their resources with status, etag and card, and the sync token. The
 * reader passes resources to a callback, while its error and token are asked for after the last
 * piece.
 */
#include "core/sync/multistatus.h"
#include "core/sync/multistatusreader.h"

#include <QTest>

// Answers of a server are untrusted: whatever is not a whole multistatus is an error, never a half list of cards.
class TestMultistatus : public QObject
{
    Q_OBJECT

private slots:
    void garbage_data();
    void garbage();
    void syncReport();
    void piecesReadAsTheWhole_data();
    void piecesReadAsTheWhole();
};

void TestMultistatus::garbage_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty answer") << QByteArray();
    QTest::newRow("plain text") << QByteArray("Radicale works!");
    QTest::newRow("an HTML page") << QByteArray("<html><body><h1>Welcome</h1></body></html>");
    // The element names are right, but without the namespace DAV: they are other elements, so the
    // answer counts as foreign.
    QTest::newRow("multistatus without the DAV namespace") << QByteArray("<multistatus><response><href>/a.vcf</href></response></multistatus>");
    // What is there is well formed as far as it goes, so only the missing end shows that the
    // answer was cut.
    QTest::newRow("answer cut half-way")
        << QByteArray("<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/a/b.vcf</d:href>"
                      "<d:propstat><d:prop><d:getetag>\"1\"</d:getetag>");
    // Each entity holds ten of the one before: a is 10 characters, b 100, and f a million. An
    // answer of well under a thousand bytes would grow to that size if it were expanded.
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
    // An error alone is not enough: a caller that looked only at the list must not find part of an
    // answer there.
    QVERIFY(answer.resources.isEmpty());
}

void TestMultistatus::syncReport()
{
    // Three kinds of response in one answer: a card with one property found and one missing, a
    // deleted card whose status stands directly under the response, and a collection whose
    // properties were refused.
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
    // The 404 in the second propstat belongs to the missing card text alone, so the resource keeps
    // its 200.
    QCOMPARE(answer.resources.at(0).status, 200);
    QCOMPARE(answer.resources.at(1).status, 404);
    // Properties under a status other than 2xx were not given.
    QVERIFY(!answer.resources.at(2).isAddressBook);
    // The etag was in the answer but under a 403, so it must be dropped along with the resource
    // type.
    QVERIFY(answer.resources.at(2).etag.isEmpty());
}

void TestMultistatus::piecesReadAsTheWhole_data()
{
    QTest::addColumn<int>("pieceSize");
    QTest::newRow("the whole answer at once") << 100000;
    QTest::newRow("one byte at a time, every reference and element cut") << 1;
    // An even piece size and an odd one, as in the next row, cut the same text at different
    // places.
    QTest::newRow("pieces of 2, a reference's & alone at a piece's end") << 2;
    QTest::newRow("pieces of 7") << 7;
    QTest::newRow("pieces of 64") << 64;
}

// An answer arrives in pieces that end anywhere, inside a name, a reference or a card; what is read is the same.
void TestMultistatus::piecesReadAsTheWhole()
{
    QFETCH(int, pieceSize);
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\" "
                            "xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><D:response><D:href>/u/b/a%3Bb.vcf</D:href>"
                            "<D:propstat><D:prop><D:getetag>\"e1\"</D:getetag><C:address-data>BEGIN:VCARD\r\n"
                            "N:Ad&#x1;a;M\x01&#1;&#x1F600;ller &amp; S\xc3\xb6hne;;;\r\nNOTE:a&#9;b&lt;c\r\n"
                            "END:VCARD\r\n</C:address-data></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>"
                            "</D:response><D:response><D:href>/u/b/gone.vcf</D:href><D:status>HTTP/1.1 404 Not Found"
                            "</D:status></D:response><D:sync-token>http://example.org/sync/8</D:sync-token>"
                            "</D:multistatus>\n";
    QList<DavResource> resources;
    // The callback fills the list by reference, so the list is declared first and outlives the
    // reader.
    MultistatusReader reader([&resources](DavResource &&resource) { resources << resource; });
    // mid() stops at the end of the data, so the last piece may be shorter, and a piece size of
    // 100,000 gives the whole body in one step.
    for (qsizetype at = 0; at < body.size(); at += pieceSize)
        reader.addData(body.mid(at, pieceSize));
    // finish() is what tells a complete answer from one that merely stopped, and an empty string
    // means no error. The token and the list are checked after it.
    QCOMPARE(reader.finish(), QString());
    QCOMPARE(reader.syncToken(), QStringLiteral("http://example.org/sync/8"));
    QCOMPARE(resources.size(), 2);
    // The href stays as the server wrote it: %3B is not turned into a semicolon.
    QCOMPARE(resources.at(0).href, QStringLiteral("/u/b/a%3Bb.vcf"));
    QCOMPARE(resources.at(0).etag, QByteArray("\"e1\""));
    // Characters XML forbids, raw or as references, are left out; every other reference is read, and line ends
    // are what XML makes of them.
    QCOMPARE(resources.at(0).addressData,
             QByteArray("BEGIN:VCARD\nN:Ada;M\xf0\x9f\x98\x80ller & S\xc3\xb6hne;;;\nNOTE:a\tb<c\nEND:VCARD\n"));
    QCOMPARE(resources.at(1).status, 404);
}

QTEST_GUILESS_MAIN(TestMultistatus)
#include "tst_multistatus.moc"
