/*
 * Checks the low-level reading and writing of vCard text against tables of input and expected
 * output. For reading, raw bytes go from a buffer through ByteSource into LineReader, which joins
 * folded lines; quoted-printable decoding, unescaping and parameter parsing are tested separately
 * on single values or lines. For writing, escaping and folding are checked by the bytes they
 * append to an empty output. Each slot ending in _data supplies the rows that Qt Test feeds to the
 * slot of the same name without that ending.
 */
#include "core/exchange/bytesource.h"
#include "core/exchange/vcardsyntax.h"

#include <QBuffer>
#include <QtTest>

using namespace VCardSyntax;

namespace {

QByteArrayList logicalLines(const QByteArray &bytes)
{
    QBuffer buffer;
    // QBuffer ignores setData once it is open, so the bytes go in first.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ByteSource source(buffer, QStringLiteral("test"));
    LineReader reader(source);
    QByteArrayList lines;
    LineReader::Logical logical;
    // The same Logical is passed in for each line, so next has to replace its text rather than add
    // to it.
    while (reader.next(logical))
        lines << logical.text;
    return lines;
}

}

class TestVCardSyntax : public QObject
{
    Q_OBJECT

private slots:
    void quotedPrintable_data();
    void quotedPrintable();
    void unfolding_data();
    void unfolding();
    void unescaping_data();
    void unescaping();
    void escapingForVersion4_data();
    void escapingForVersion4();
    void foldingAt75Octets_data();
    void foldingAt75Octets();
    void parameters();
};

void TestVCardSyntax::quotedPrintable_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("decoded");
    // The pair ends exactly at the last index (= at 1, digits at 2 and 3), which a bounds check
    // off by one would leave undecoded. The result is a raw byte; no character set is applied
    // here.
    QTest::newRow("hex pair as the last bytes") << QByteArray("M=FC") << QByteArray("M\xFC");
    QTest::newRow("value that is one hex pair") << QByteArray("=41") << QByteArray("A");
    QTest::newRow("lower-case hex") << QByteArray("=c3=bc") << QByteArray("\xC3\xBC");
    // A general number parser would accept a sign or a leading blank and read "-3", " A" or "+F"
    // as a number. Both characters after = must be hex digits, or the text stays as it is.
    QTest::newRow("= before a minus is kept") << QByteArray("5=-3") << QByteArray("5=-3");
    QTest::newRow("= before a space is kept, no line break") << QByteArray("x= Ay") << QByteArray("x= Ay");
    QTest::newRow("= before a plus is not hex") << QByteArray("=+F") << QByteArray("=+F");
    QTest::newRow("one hex digit at the end is kept") << QByteArray("ab=4") << QByteArray("ab=4");
    QTest::newRow("lone = at the end is kept") << QByteArray("ab=") << QByteArray("ab=");
    QTest::newRow("CR LF pair") << QByteArray("a=0D=0Ab") << QByteArray("a\r\nb");
}

void TestVCardSyntax::quotedPrintable()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, decoded);
    QCOMPARE(decodeQuotedPrintable(encoded), decoded);
}

void TestVCardSyntax::unfolding_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::newRow("continuation with a space") << QByteArray("NOTE:ab\r\n cd\r\nFN:x\r\n") << QByteArrayList{"NOTE:abcd", "FN:x"};
    QTest::newRow("continuation with a tab") << QByteArray("NOTE:ab\n\tcd\n") << QByteArrayList{"NOTE:abcd"};
    // The extra CR must neither stay in the text nor produce an empty line between the two.
    QTest::newRow("CR CR LF line ends") << QByteArray("FN:A\r\r\nN:B;C\r\r\n") << QByteArrayList{"FN:A", "N:B;C"};
    // The soft break takes away the final = and joins the next line though it has no leading
    // blank. The =0A stays encoded, since joining comes before decoding.
    QTest::newRow("quoted-printable soft break")
        << QByteArray("NOTE;ENCODING=QUOTED-PRINTABLE:a=0A=\r\nb\r\nFN:x\r\n")
        << QByteArrayList{"NOTE;ENCODING=QUOTED-PRINTABLE:a=0Ab", "FN:x"};
    QTest::newRow("bare 2.1 quoted-printable soft break")
        << QByteArray("NOTE;QUOTED-PRINTABLE:a=\nb\n") << QByteArrayList{"NOTE;QUOTED-PRINTABLE:ab"};
    // Here = is base64 padding. Joining on it would swallow the TEL line into the photo.
    QTest::newRow("base64 ending in = is no soft break")
        << QByteArray("PHOTO;ENCODING=BASE64:QUJD=\r\nTEL;HOME:222\r\n") << QByteArrayList{"PHOTO;ENCODING=BASE64:QUJD=", "TEL;HOME:222"};
    QTest::newRow("= at the end of a plain value is no soft break")
        << QByteArray("NOTE:1+1=\r\nFN:x\r\n") << QByteArrayList{"NOTE:1+1=", "FN:x"};
    // The literal is split because B and E are hex digits, and \xBF would otherwise run on into
    // BEGIN.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "BEGIN:VCARD\r\n") << QByteArrayList{"BEGIN:VCARD"};
    QTest::newRow("no colon, then folded lines") << QByteArray("garbage\r\n more\r\n =\r\nFN:x\r\n")
                                                 << QByteArrayList{"garbagemore=", "FN:x"};
}

void TestVCardSyntax::unfolding()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArrayList, lines);
    QCOMPARE(logicalLines(file), lines);
}

void TestVCardSyntax::unescaping_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("version21");
    QTest::addColumn<QString>("text");
    QTest::newRow("3.0 escapes") << QStringLiteral("a\\, b\\; c\\\\ d\\ne") << false << QStringLiteral("a, b; c\\ d\ne");
    // Under the 3.0 rules the \n in this path would turn into a line break.
    QTest::newRow("2.1 keeps a backslash it does not escape") << QStringLiteral("C:\\new\\path") << true << QStringLiteral("C:\\new\\path");
    QTest::newRow("2.1 escaped semicolon") << QStringLiteral("Acme\\;Sons") << true << QStringLiteral("Acme;Sons");
}

void TestVCardSyntax::unescaping()
{
    QFETCH(QString, value);
    QFETCH(bool, version21);
    QFETCH(QString, text);
    QCOMPARE(unescaped(value, version21), text);
}

void TestVCardSyntax::escapingForVersion4_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("escaped");
    QTest::newRow("comma") << QByteArray("Smith, Jr") << QByteArray("Smith\\, Jr");
    QTest::newRow("semicolon") << QByteArray("a;b") << QByteArray("a\\;b");
    QTest::newRow("backslash") << QByteArray("C:\\x") << QByteArray("C:\\\\x");
    QTest::newRow("line feed") << QByteArray("a\nb") << QByteArray("a\\nb");
    QTest::newRow("CR LF is one break") << QByteArray("a\r\nb") << QByteArray("a\\nb");
    QTest::newRow("lone CR") << QByteArray("a\rb") << QByteArray("a\\nb");
    QTest::newRow("colon stays") << QByteArray("a:b") << QByteArray("a:b");
}

void TestVCardSyntax::escapingForVersion4()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, escaped);
    QByteArray out;
    appendEscaped(out, text);
    QCOMPARE(out, escaped);
}

void TestVCardSyntax::foldingAt75Octets_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("folded");
    QTest::newRow("75 octets stay whole") << QByteArray(75, 'x') << QByteArray(75, 'x') + "\r\n";
    QTest::newRow("76 octets fold") << QByteArray(76, 'x') << QByteArray(75, 'x') + "\r\n x\r\n";
    // 150 octets split as 75, then a space with 74, then a space with the last 1: the space counts
    // towards the limit of 75, the CR LF does not.
    QTest::newRow("continuation holds 74 octets after its space")
        << QByteArray(75 + 75, 'x') << QByteArray(75, 'x') + "\r\n " + QByteArray(74, 'x') + "\r\n x\r\n";
    // The two-byte character would take up octets 75 and 76, so the line breaks after 74.
    QTest::newRow("never inside a character") << QByteArray(74, 'x') + "\xC3\xA9" << QByteArray(74, 'x') + "\r\n \xC3\xA9\r\n";
    // A cut at 75 would leave " BEGIN:VCARD" as a line of its own. Cutting one octet earlier moves
    // an x in front of it.
    QTest::newRow("no continuation reads BEGIN:VCARD alone, which would start a card")
        << QByteArray(75, 'x') + "BEGIN:VCARD" << QByteArray(74, 'x') + "\r\n xBEGIN:VCARD\r\n";
    QTest::newRow("no continuation reads END:VCARD alone, blanks and all")
        << QByteArray(75, 'x') + "  end:vcard" << QByteArray(74, 'x') + "\r\n x  end:vcard\r\n";
}

void TestVCardSyntax::foldingAt75Octets()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, folded);
    QByteArray out;
    appendFolded(out, line);
    QCOMPARE(out, folded);
}

void TestVCardSyntax::parameters()
{
    // The group prefix "item1." is not part of the name, and the quoted type list is split at its
    // comma. The value starts after the first colon, so its own colon and semicolon remain.
    const auto content = parse("item1.TEL;type=\"work,voice\";PREF=2;X-FOO=bar:tel:+1;ext=2", 7);
    QVERIFY(content);
    QCOMPARE(content->name, QByteArray("TEL"));
    QCOMPARE(content->types, (QByteArrayList{"work", "voice"}));
    QCOMPARE(content->preference, 2);
    QCOMPARE(content->value, QByteArray("tel:+1;ext=2"));
    QCOMPARE(content->line, 7);
    // In the bare 2.1 form the types come out in lower case, and the encoding is not counted among
    // them.
    const auto bare = parse("TEL;WORK;FAX;QUOTED-PRINTABLE:1", 1);
    QCOMPARE(bare->types, (QByteArrayList{"work", "fax"}));
    QVERIFY(bare->isQuotedPrintable());
    QVERIFY(!parse("no colon here", 1));
}

QTEST_GUILESS_MAIN(TestVCardSyntax)
#include "tst_vcardsyntax.moc"
