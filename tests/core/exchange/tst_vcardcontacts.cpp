/*
 * Checks the vCard reader and writer against small cards written out in the tests. For reading,
 * raw bytes go through ContactFiles::readCards, and the resulting contacts are compared along with
 * the ImportReport that tells which lines were left out or read as Windows-1252. For writing, a
 * Contact is filled from a map of column names and VCardWriter::card must give the expected bytes
 * exactly. Most inputs come from the helper card, whose fixed first two lines also settle the line
 * numbers the reports are checked for.
 */
#include "common/contactfiles.h"

#include "core/exchange/vcardcontacts.h"

#include <QtTest>

using Columns = QMap<QString, QString>;
using ContactFiles::Text;
using ContactFiles::columns;

namespace {

QByteArray card(const QByteArray &version, const QByteArray &lines)
{
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + lines + "END:VCARD\r\n";
}

// Gives the Notes text expected when the card has no note of its own and the heading comes first.
QString kept(const Text &details)
{
    return QStringLiteral("--- Also on the card ---\n") + details.text;
}

}

class TestVCardContacts : public QObject
{
    Q_OBJECT

private slots:
    void cardsGiveColumns_data();
    void cardsGiveColumns();
    void badLinesAreLeftOutAndTheCardKept_data();
    void badLinesAreLeftOutAndTheCardKept();
    void aLineOverTheBoundIsLeftOut();
    void writtenCards_data();
    void writtenCards();
};

void TestVCardContacts::cardsGiveColumns_data()
{
    QTest::addColumn<QByteArray>("file");
    // Compared as a whole map, so a row also proves that nothing landed in a column it doesn't
    // name.
    QTest::addColumn<Columns>("columns");
    QTest::addColumn<int>("windows1252Lines");

    // Typed numbers get their places before the rest: 222 goes home although 111 came first, and
    // the mobile takes the work place left over.
    QTest::newRow("mobile listed first leaves the home number its place")
        << card("3.0", "N:Doe;John;;;\r\nTEL;TYPE=CELL:111\r\nTEL;TYPE=HOME:222\r\n")
        << columns({{"LastName", "Doe"}, {"FirstName", "John"}, {"HomePhone", "222"}, {"WorkPhone", "111"}}) << 0;
    // FAX outweighs WORK: the work column stays empty even though no other number wants it.
    QTest::newRow("work fax takes no phone column")
        << card("3.0", "N:Doe;John\r\nTEL;TYPE=WORK,FAX:333\r\nTEL;TYPE=HOME:222\r\n")
        << columns({{"LastName", "Doe"}, {"FirstName", "John"}, {"HomePhone", "222"}, {"Notes", kept("Work fax: 333")}}) << 0;
    QTest::newRow("2.1 bare WORK;FAX takes no phone column")
        << card("2.1", "N:Doe;John\r\nTEL;WORK;FAX:333\r\n")
        << columns({{"LastName", "Doe"}, {"FirstName", "John"}, {"Notes", kept("Work fax: 333")}}) << 0;
    // Both columns are free and still none of these is used. A kind without a label of its own is
    // shown in brackets, in small letters.
    QTest::newRow("pager, modem and X- kinds take no phone column")
        << card("3.0", "N:Doe;John\r\nTEL;TYPE=PAGER:1\r\nTEL;TYPE=MODEM:2\r\nTEL;TYPE=X-SATELLITE:3\r\nTEL;TYPE=TEXT:4\r\n")
        << columns({{"LastName", "Doe"}, {"FirstName", "John"},
                   {"Notes", kept("Pager: 1\nModem: 2\nPhone (x-satellite): 3\nPhone (text): 4")}}) << 0;
    // Both ask for the home place and PREF decides, not the order. The loser takes the free work
    // column rather than going to the notes.
    QTest::newRow("preferred of two home numbers goes home, the other fills work")
        << card("3.0", "N:Doe;John\r\nTEL;TYPE=HOME:1\r\nTEL;TYPE=HOME,PREF:2\r\n")
        << columns({{"LastName", "Doe"}, {"FirstName", "John"}, {"HomePhone", "2"}, {"WorkPhone", "1"}}) << 0;
    // After 9 has taken work, one place is free. The mobile 8 gets it before the untyped 7, which
    // is listed earlier, so 7 ends in the notes.
    QTest::newRow("mobile before untyped for a free place, the rest kept with its kind")
        << card("4.0", "N:Doe;John\r\nTEL;TYPE=work:9\r\nTEL:7\r\nTEL;TYPE=cell:8\r\n")
        << columns({{"LastName", "Doe"}, {"FirstName", "John"}, {"WorkPhone", "9"}, {"HomePhone", "8"}, {"Notes", kept("Phone: 7")}}) << 0;
    // Addresses follow the rule for numbers: the typed one is placed first, and the untyped one
    // fills what is left.
    QTest::newRow("untyped address first leaves the home address its place")
        << card("3.0", "N:Doe;John\r\nADR:;;1 Any St;Town;;;\r\nADR;TYPE=HOME:;;2 Home Rd;Village;;;\r\n")
        << columns({{"LastName", "Doe"}, {"FirstName", "John"}, {"HomeAddress", "2 Home Rd"}, {"HomeCity", "Village"},
                   {"WorkAddress", "1 Any St"}, {"WorkCity", "Town"}}) << 0;
    // An N of nothing but separators counts as no name, so FN supplies the last name and is not
    // repeated in the notes. ORG keeps its trailing semicolon.
    QTest::newRow("company card with an empty N")
        << card("3.0", "N:;;;;\r\nFN:Acme Plumbing\r\nORG:Acme Plumbing;\r\n")
        << columns({{"LastName", "Acme Plumbing"}, {"Notes", kept("ORG: Acme Plumbing;")}}) << 0;
    QTest::newRow("one-word formatted name") << card("3.0", "FN:Madonna\r\n") << columns({{"LastName", "Madonna"}}) << 0;
    // What stands before the comma becomes the last name, and both words after it the first name.
    QTest::newRow("formatted name written last name first, split at its last word")
        << card("2.1", "FN:Doe, John Paul\r\n") << columns({{"LastName", "Doe"}, {"FirstName", "John Paul"}}) << 0;
    // A lone CR doesn't end a line, so it reaches the property name and has to be turned into a
    // line break when stored.
    QTest::newRow("a CR inside the name of a property kept in the notes is stored as a line break")
        << card("3.0", "N:Doe;John;;;\r\nX-A\rB:c\r\n") << columns({{"LastName", "Doe"}, {"FirstName", "John"}, {"Notes", kept("X-A\nB: c")}})
        << 0;
    // A CR left behind would cling to the last value on a line, here the country, and to the END
    // line.
    QTest::newRow("CR CR LF line ends leave no CR")
        << QByteArray("BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nN:Doe;Jane;;;\r\r\nADR;TYPE=HOME:;;1 Main St;Springfield;IL;62701;USA\r\r\n"
                      "NOTE:hi\r\r\nEND:VCARD\r\r\n")
        << columns({{"LastName", "Doe"}, {"FirstName", "Jane"}, {"HomeAddress", "1 Main St"}, {"HomeCity", "Springfield"},
                   {"HomeRegion", "IL"}, {"HomePostalCode", "62701"}, {"HomeCountry", "USA"}, {"Notes", "hi"}}) << 0;
    // The inner number 999 must not reach the outer person, and the inner END must not close the
    // outer card: 222 comes after it and still counts. The helper survives as a name in the notes.
    QTest::newRow("nested AGENT card keeps the outer card")
        << card("2.1", "N:Boss;Big\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nN:Helper;Jane\r\nTEL;HOME:999\r\nEND:VCARD\r\n"
                       "TEL;HOME:222\r\n")
        << columns({{"LastName", "Boss"}, {"FirstName", "Big"}, {"HomePhone", "222"}, {"Notes", kept("AGENT: Jane Helper")}}) << 0;
    // This SOUND holds a reading of the name, not audio, so it is shown as text: the filled parts
    // are joined by a space and the empty ones dropped.
    QTest::newRow("phonetic names kept as text")
        << card("2.1", "N:Yamada;Taro\r\nSOUND;X-IRMC-N;CHARSET=UTF-8:\xE3\x83\xA4\xE3\x83\x9E\xE3\x83\x80;\xE3\x82\xBF\xE3\x83\xAD\xE3\x82\xA6;;;\r\n"
                       "X-PHONETIC-FIRST-NAME:Taro\r\n")
        << columns({{"LastName", "Yamada"}, {"FirstName", "Taro"},
                   {"Notes", kept(QStringLiteral("Phonetic name: \u30E4\u30DE\u30C0 \u30BF\u30ED\u30A6\nX-PHONETIC-FIRST-NAME: Taro"))}}) << 0;
    // Left in place, the mark would become part of the word BEGIN and the card would not be
    // recognised.
    QTest::newRow("byte-order mark before the first card")
        << QByteArray("\xEF\xBB\xBF") + card("3.0", "N:Bom;Bo\r\n") << columns({{"LastName", "Bom"}, {"FirstName", "Bo"}}) << 0;
    // In quoted-printable a bare = at the end of a line joins the next one. Here the last =
    // belongs to the pair =BC, so the value ends with its line.
    QTest::newRow("quoted-printable value ending in a hex pair")
        << card("2.1", "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BC\r\n")
        << columns({{"LastName", QStringLiteral("M\u00fcller")}, {"FirstName", QStringLiteral("J\u00fc")}}) << 0;
    // The closing = is base64 padding. Taken for a quoted-printable line join, it would pull the
    // TEL line into the picture and lose 222.
    QTest::newRow("base64 ending in = does not swallow the next line")
        << card("2.1", "N:Pic;Pat\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:QUJD=\r\nTEL;HOME:222\r\n")
        << columns({{"LastName", "Pic"}, {"FirstName", "Pat"}, {"HomePhone", "222"},
                   {"Notes", kept("PHOTO: (a picture or other data, kept with the card)")}}) << 0;
    QTest::newRow("formatted name that differs from N is kept")
        << card("3.0", "N:Doe;John\r\nFN:Dr. John Doe\r\n")
        << columns({{"LastName", "Doe"}, {"FirstName", "John"}, {"Notes", kept("Formatted name: Dr. John Doe")}}) << 0;
    // Runs of spaces compare as one, so "John  Doe" adds nothing to first and last name.
    QTest::newRow("formatted name like N is not kept twice")
        << card("3.0", "N:Doe;John\r\nFN:John  Doe\r\n") << columns({{"LastName", "Doe"}, {"FirstName", "John"}}) << 0;
    QTest::newRow("quoted-printable CR LF stores no CR")
        << card("2.1", "N:Line;Lou\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=0D=0Ab\r\n")
        << columns({{"LastName", "Line"}, {"FirstName", "Lou"}, {"Notes", "a\nb"}}) << 0;
    QTest::newRow("2.1 ORG drops the backslash of an escaped semicolon")
        << card("2.1", "N:Org;Olly\r\nORG:Smith\\;Sons\r\n")
        << columns({{"LastName", "Org"}, {"FirstName", "Olly"}, {"Notes", kept("ORG: Smith;Sons")}}) << 0;
    // In 2.1 only the escaped semicolon is undone. Under the 3.0 rules the \n in this path would
    // become a line break.
    QTest::newRow("2.1 keeps a backslash it does not escape")
        << card("2.1", "N:Path;Pam\r\nNOTE:C:\\new\\table\\, 5\\\\\r\n")
        << columns({{"LastName", "Path"}, {"FirstName", "Pam"}, {"Notes", "C:\\new\\table\\, 5\\\\"}}) << 0;
    QTest::newRow("3.0 escapes undone")
        << card("3.0", "N:Esc;Ed\r\nNOTE:a\\, b\\; c\\\\ d\\ne\r\n")
        << columns({{"LastName", "Esc"}, {"FirstName", "Ed"}, {"Notes", "a, b; c\\ d\ne"}}) << 0;
    // The bytes FC, F6 and 80 don't form valid UTF-8 here, which leads to the fallback; 80 is the
    // euro sign there. The expected 2 counts lines, not characters: N has two such letters and
    // NOTE one sign.
    QTest::newRow("2.1 8-bit text without CHARSET read as Windows-1252")
        << card("2.1", "N:M\xFCller;J\xF6rg\r\nNOTE:\x80 5\r\n")
        << columns({{"LastName", QStringLiteral("M\u00fcller")}, {"FirstName", QStringLiteral("J\u00f6rg")}, {"Notes", QStringLiteral("\u20ac 5")}})
        << 2;
    // Each property is decoded by its own CHARSET, so one card can mix three. As the encoding is
    // named, no line counts as read by the fallback.
    QTest::newRow("CHARSET names any encoding: ISO-8859-2, KOI8-R, Shift_JIS")
        << card("2.1", "N;CHARSET=ISO-8859-2:\xA3ukasz;Pawe\xB3\r\nADR;HOME;CHARSET=KOI8-R:;;;\xED\xCF\xD3\xCB\xD7\xC1\r\n"
                       "NOTE;CHARSET=Shift_JIS:\x93\x8C\x8B\x9E\r\n")
        << columns({{"LastName", QStringLiteral("\u0141ukasz")}, {"FirstName", QStringLiteral("Pawe\u0142")},
                    {"HomeCity", QStringLiteral("\u041c\u043e\u0441\u043a\u0432\u0430")}, {"Notes", QStringLiteral("\u6771\u4eac")}})
        << 0;
}

void TestVCardContacts::cardsGiveColumns()
{
    QFETCH(QByteArray, file);
    QFETCH(Columns, columns);
    QFETCH(int, windows1252Lines);
    ImportReport report;
    const QList<Contact> contacts = ContactFiles::readCards(file, &report);
    QCOMPARE(report.skippedCount, 0);
    QCOMPARE(report.passedOverCount, 0);
    // Checked before first() is called, which must not be used on an empty list; a failed QCOMPARE
    // leaves the function.
    QCOMPARE(contacts.size(), 1);
    QCOMPARE(ContactFiles::columnsOf(contacts.first()), columns);
    QCOMPARE(report.windows1252Lines, windows1252Lines);
}

void TestVCardContacts::badLinesAreLeftOutAndTheCardKept_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("notes");
    QTest::newRow("comment line") << card("3.0", "N:Doe;John\r\n# exported by hand\r\nTEL;TYPE=HOME:222\r\n") << 4
                                  << QStringLiteral("a comment line") << QString();
    QTest::newRow("line without a colon") << card("3.0", "N:Doe;John\r\ngarbage here\r\nTEL;TYPE=HOME:222\r\n") << 4
                                          << QStringLiteral("the line has no ':'") << QString();
    QTest::newRow("2.1 value continued after a backslash")
        << card("2.1", "N:Doe;John\r\nNOTE:first\\\r\nsecond\r\nTEL;HOME:222\r\n") << 5 << QStringLiteral("the line has no ':'")
        << QStringLiteral("first\\");
}

void TestVCardContacts::badLinesAreLeftOutAndTheCardKept()
{
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QString, reason);
    QFETCH(QString, notes);
    ImportReport report;
    const QList<Contact> contacts = ContactFiles::readCards(file, &report);
    QCOMPARE(contacts.size(), 1);
    QCOMPARE(contacts.first().value(ContactTable::Column::LastName), QStringLiteral("Doe"));
    QCOMPARE(contacts.first().value(ContactTable::Column::FirstName), QStringLiteral("John"));
    // In each row the number stands after the bad line, so it shows that reading went on within
    // the same card.
    QCOMPARE(contacts.first().value(ContactTable::Column::HomePhone), QStringLiteral("222"));
    QCOMPARE(contacts.first().value(ContactTable::Column::Notes), notes);
    QCOMPARE(report.skippedCount, 0);
    // A line left out is counted here and not in skippedCount, which stays 0 because the card
    // itself came in.
    QCOMPARE(report.passedOverCount, 1);
    QCOMPARE(report.passedOver.first().line, line);
    QCOMPARE(report.passedOver.first().reason, reason);
    // The summary must name the line and the reason in words, as this is the text a person gets to
    // read.
    QVERIFY(report.summary(QStringLiteral("in.vcf"))
                .contains(QStringLiteral("  line %1 left out, the rest of its card kept: %2").arg(line).arg(reason)));
}

void TestVCardContacts::aLineOverTheBoundIsLeftOut()
{
    // Memory is bounded per line: a huge folded note is left out, the card and the next one kept.
    QByteArray huge = "NOTE:";
    const QByteArray fold = "\r\n " + QByteArray(72, 'x');
    // A fold is 75 bytes, 72 of them text. At 17 MB that leaves about 17.1 million bytes once the
    // folds are undone, still above 16 MB (16,777,216), so the bound is passed whether or not line
    // breaks and leading spaces are counted.
    while (huge.size() < 17 * 1024 * 1024)
        huge += fold;
    ImportReport report;
    const QList<Contact> contacts = ContactFiles::readCards(card("3.0", "N:Big;Bo\r\n" + huge + "\r\nTEL;TYPE=HOME:1\r\n")
                                                                + card("3.0", "N:Next;Ned\r\n"),
                                                            &report);
    QCOMPARE(contacts.size(), 2);
    QCOMPARE(ContactFiles::columnsOf(contacts.first()), columns({{"LastName", "Big"}, {"FirstName", "Bo"}, {"HomePhone", "1"}}));
    QCOMPARE(report.passedOverCount, 1);
    // The line where the note begins, after BEGIN, VERSION and N, though its folds run over more
    // than two hundred thousand lines of the file.
    QCOMPARE(report.passedOver.first().line, 4);
    QCOMPARE(report.passedOver.first().reason, QStringLiteral("the line is longer than 16 MB"));
}

void TestVCardContacts::writtenCards_data()
{
    QTest::addColumn<Columns>("columns");
    QTest::addColumn<QByteArray>("expected");
    // FN puts the first name before the last, N the other way round. Escaping is done within each
    // part, so the semicolons that separate the parts of N stay bare.
    QTest::newRow("commas, semicolons and backslashes escaped")
        << columns({{"LastName", "Smith, Jr"}, {"FirstName", "A;B"}, {"Notes", "C:\\x, y; z"}})
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\\;B Smith\\, Jr\r\nN:Smith\\, Jr;A\\;B;;;\r\nNOTE:C:\\\\x\\, y\\; z\r\nEND:VCARD\r\n");
    // CR LF, LF and a lone CR each become one \n escape; a CR LF pair must not give two.
    QTest::newRow("line breaks in notes and addresses")
        << columns({{"LastName", "Eve"}, {"FirstName", "Ann"}, {"HomeAddress", "Flat 3\r\n12 Quay St"}, {"Notes", "one\ntwo\rthree"}})
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Eve\r\nN:Eve;Ann;;;\r\nADR;TYPE=home:;;Flat 3\\n12 Quay St;;;;\r\n"
                      "NOTE:one\\ntwo\\nthree\r\nEND:VCARD\r\n");
    // The address parts follow the card's order, not that of the map: three empty parts, Leeds, an
    // empty region, LS1, UK. There is no home ADR, since no home address column is filled.
    QTest::newRow("work before home, address parts in order")
        << columns({{"LastName", "Ward"}, {"FirstName", "Wes"}, {"WorkPhone", "1"}, {"WorkCity", "Leeds"}, {"WorkCountry", "UK"},
                   {"WorkPostalCode", "LS1"}, {"HomePhone", "2"}})
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Wes Ward\r\nN:Ward;Wes;;;\r\nTEL;TYPE=work:1\r\nADR;TYPE=work:;;;Leeds;;LS1;UK\r\n"
                      "TEL;TYPE=home:2\r\nEND:VCARD\r\n");
    // No space is left in FN where the first name would be, and N still has its five parts.
    QTest::newRow("empty first name") << columns({{"LastName", "Madonna"}})
                                      << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Madonna\r\nN:Madonna;;;;\r\nEND:VCARD\r\n");
}

void TestVCardContacts::writtenCards()
{
    QFETCH(Columns, columns);
    QFETCH(QByteArray, expected);
    Contact contact;
    // The position of a name in columnNames() is also its index in values. The keys must be exact
    // column names: an unknown one gives -1, which is no valid index.
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        contact.values[size_t(ContactTable::columnNames().indexOf(it.key()))] = it.value();
    QCOMPARE(VCardWriter::card(contact), expected);
}

QTEST_GUILESS_MAIN(TestVCardContacts)
#include "tst_vcardcontacts.moc"
