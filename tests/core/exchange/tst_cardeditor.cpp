/*
 * Edits vCard text through CardEditor and compares the result byte by byte, because an upload must
 * not disturb what was not edited. The first test reads a card, changes one column and writes it
 * back, then reads the result again. The second checks what reading puts into Notes. The third
 * merges edits made to the lines kept from a card into the server's own copy of that card. All
 * inputs are literals in the data functions, so no state passes from one row to the next.
 */
#include "core/exchange/cardeditor.h"

#include <QTest>

namespace {

// Puts the given lines between the head and the end of one card. Each line must bring its own CR
// LF, since END:VCARD follows directly.
QByteArray card(const QByteArray &lines, const QByteArray &version = "3.0")
{
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + lines + "END:VCARD\r\n";
}

// The name must stand in columnNames() exactly as given: its position there becomes the enum
// value, with no check for a name that is not found.
ContactTable::Column columnNamed(const QString &name)
{
    return ContactTable::Column(ContactTable::columnNames().indexOf(name));
}

}

// A card edited for upload: the lines of the columns that changed are written anew, all others keep their bytes.
class TestCardEditor : public QObject
{
    Q_OBJECT

private slots:
    void edited_data();
    void edited();
    void readsOnlyColumns_data();
    void readsOnlyColumns();
    void withKeptEdits_data();
    void withKeptEdits();
};

// Each row changes a single column. The column WorkPhone goes with TYPE=HOME here and HomePhone
// with TYPE=WORK, so a 9 set in WorkPhone is expected on the home line.
void TestCardEditor::edited_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    const QByteArray name = "N:Lovelace;Ada;;;\r\nFN:Ada Lovelace\r\n";
    QTest::newRow("third phone, e-mail and folded photo keep their bytes")
        << card(name + "TEL;TYPE=HOME:1\r\nTEL;TYPE=CELL:3\r\nEMAIL:a@b.c\r\nPHOTO;ENCODING=b:AAAA\r\n BBBB\r\n")
        << QStringLiteral("WorkPhone") << QStringLiteral("9")
        << card(name + "TEL;TYPE=HOME:9\r\nTEL;TYPE=CELL:3\r\nEMAIL:a@b.c\r\nPHOTO;ENCODING=b:AAAA\r\n BBBB\r\n");
    QTest::newRow("second home phone is not the home column")
        << card(name + "TEL;TYPE=HOME:1\r\nTEL;TYPE=HOME:2\r\n") << QStringLiteral("WorkPhone") << QStringLiteral("9")
        << card(name + "TEL;TYPE=HOME:9\r\nTEL;TYPE=HOME:2\r\n");
    // The preferred number wins the column although it stands second: 2 becomes 9, and the line
    // with 1 is left alone.
    QTest::newRow("the preferred of two home phones is the home column, as the import places it")
        << card(name + "TEL;TYPE=HOME:1\r\nTEL;TYPE=HOME,PREF:2\r\n") << QStringLiteral("WorkPhone") << QStringLiteral("9")
        << card(name + "TEL;TYPE=HOME:1\r\nTEL;TYPE=HOME,PREF:9\r\n");
    // The work line holds 2, which leaves one free place for two numbers. The mobile 3 gets it
    // before the untyped 1, so the 9 lands on the CELL line.
    QTest::newRow("a mobile before an untyped number takes the free home place")
        << card(name + "TEL:1\r\nTEL;TYPE=CELL:3\r\nTEL;TYPE=WORK:2\r\n") << QStringLiteral("WorkPhone") << QStringLiteral("9")
        << card(name + "TEL:1\r\nTEL;TYPE=CELL:9\r\nTEL;TYPE=WORK:2\r\n");
    QTest::newRow("a fax never takes a place, so a new work number is added")
        << card(name + "TEL;TYPE=WORK,FAX:5\r\n") << QStringLiteral("HomePhone") << QStringLiteral("9")
        << card(name + "TEL;TYPE=WORK,FAX:5\r\nTEL;TYPE=work:9\r\n");
    // The old parameters have to go together with the old value, or the plain text would be
    // labelled as quoted-printable.
    QTest::newRow("a quoted-printable note of version 2.1 is written anew as plain text")
        << card(name + "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:caf=C3=A9\r\n", "2.1") << QStringLiteral("Notes")
        << QStringLiteral("tea") << card(name + "NOTE:tea\r\n", "2.1");
    // TEL:1 takes the home place and TEL:2 the work place, so setting HomePhone changes the second
    // line.
    QTest::newRow("untyped phone fills home first, then work")
        << card(name + "TEL:1\r\nTEL:2\r\n") << QStringLiteral("HomePhone") << QStringLiteral("9") << card(name + "TEL:1\r\nTEL:9\r\n");
    QTest::newRow("grouped line with parameters keeps its head")
        << card(name + "item1.TEL;type=WORK;type=pref:1\r\nitem1.X-ABLabel:desk\r\n") << QStringLiteral("HomePhone")
        << QStringLiteral("9") << card(name + "item1.TEL;type=WORK;type=pref:9\r\nitem1.X-ABLabel:desk\r\n");
    // The column holds the number without its scheme. Writing puts tel: back in front, so +1-556
    // becomes tel:+1-556.
    QTest::newRow("tel: URI keeps its scheme")
        << card(name + "TEL;VALUE=uri;TYPE=work:tel:+1-555\r\n", "4.0") << QStringLiteral("HomePhone") << QStringLiteral("+1-556")
        << card(name + "TEL;VALUE=uri;TYPE=work:tel:+1-556\r\n", "4.0");
    QTest::newRow("emptied column takes its line away")
        << card(name + "TEL;TYPE=WORK:1\r\nEMAIL:a@b.c\r\n") << QStringLiteral("HomePhone") << QString() << card(name + "EMAIL:a@b.c\r\n");
    // The city is the fourth of the seven parts of ADR, hence three semicolons on either side. The
    // comma within the city is escaped, as a bare one would separate two values.
    QTest::newRow("new column goes in before END")
        << card(name + "EMAIL:a@b.c\r\n") << QStringLiteral("HomeCity") << QStringLiteral("Wien, Ost")
        << card(name + "EMAIL:a@b.c\r\nADR;TYPE=work:;;;Wien\\, Ost;;;\r\n");
    // One part of N changes and the other four come through as they were, while FN has to follow
    // the new last name.
    QTest::newRow("changed name keeps prefix and suffix of N")
        << card("N:Lovelace;Ada;Augusta;Countess;Esq.\r\nFN:Ada Lovelace\r\n") << QStringLiteral("LastName") << QStringLiteral("King")
        << card("N:King;Ada;Augusta;Countess;Esq.\r\nFN:Ada King\r\n");
    // Both NOTE lines feed the one column, so the new text takes the place of the first and the
    // second goes. The semicolon and the line break in the value are escaped.
    QTest::newRow("several notes become one when the notes change")
        << card(name + "NOTE:one\r\nEMAIL:a@b.c\r\nNOTE:two\r\n") << QStringLiteral("Notes") << QStringLiteral("one;\nthree")
        << card(name + "NOTE:one\\;\\nthree\r\nEMAIL:a@b.c\r\n");
    // A ü takes two bytes in UTF-8: the 5 bytes of NOTE: and 35 letters make 75, the longest line
    // vCard advises. The other 5 letters follow after CR LF and one space.
    QTest::newRow("long new value is folded without splitting a character")
        << card(name) << QStringLiteral("Notes") << QString(40, QChar(0x00FC))
        << card(name + "NOTE:" + QString(35, QChar(0x00FC)).toUtf8() + "\r\n " + QString(5, QChar(0x00FC)).toUtf8() + "\r\n");
}

void TestCardEditor::edited()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    // Taken without a check, so every card in the before column has to be readable.
    const Contact row = *CardEditor::read(before).contact;
    Contact changed = row;
    changed[columnNamed(column)] = value;
    const QByteArray edited = CardEditor::edited(before, changed);
    QCOMPARE(edited, after);
    // Reading the result back shows that the escapes and folds written above are undone again and
    // give the same columns as the changed contact.
    const auto reading = CardEditor::read(edited);
    QVERIFY2(reading.contact, qPrintable(reading.problem));
    QVERIFY(CardEditor::sameColumns(*reading.contact, changed));
}

void TestCardEditor::readsOnlyColumns_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("notes");
    // Three numbers compete for two phone places, and the prefix Countess and X-A stand beside
    // them. Whatever finds no column must not turn up in Notes, or it would look like text the
    // person had written.
    QTest::newRow("details without a column stay out of Notes")
        << card("N:Lovelace;Ada;;Countess;\r\nEMAIL:a@b.c\r\nTEL;TYPE=CELL:3\r\nTEL:1\r\nTEL:2\r\nX-A:b\r\nNOTE:Analyst\r\n")
        << QStringLiteral("Analyst");
    // The = at the end of the line is a soft break in the middle of é, whose bytes are C3 A9. The
    // lines must be joined before the bytes are decoded as UTF-8. N has just two of its five parts
    // here, which is enough.
    QTest::newRow("quoted-printable note of version 2.1")
        << card("N:Lovelace;Ada\r\nNOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:caf=C3=\r\n=A9 au lait\r\n", "2.1")
        << QStringLiteral("caf\u00e9 au lait");
}

void TestCardEditor::readsOnlyColumns()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, notes);
    const auto reading = CardEditor::read(text);
    QVERIFY2(reading.contact, qPrintable(reading.problem));
    QCOMPARE(reading.contact->value(ContactTable::Column::Notes), notes);
    QCOMPARE(reading.contact->value(ContactTable::Column::LastName), QStringLiteral("Lovelace"));
}

// Each row gives the server's card, the kept lines as they are now and the card expected. The kept
// lines before the edit are the same for all rows and stand in withKeptEdits().
void TestCardEditor::withKeptEdits_data()
{
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<QByteArray>("now");
    QTest::addColumn<QByteArray>("expected");
    // The kept lines as the import read them from the phone.
    const QByteArray server = card("N:Appleseed;Johnny;;;\r\nitem1.EMAIL;TYPE=INTERNET,pref:jo@example.com\r\n"
                                   "item1.X-ABLABEL:Other\r\nORG:Apple\r\nNICKNAME:Jo\r\n");
    // The kept lines equal those before, so there is no edit to carry over. That the server writes
    // ORG:Apple without the semicolon does not count as one.
    QTest::newRow("nothing edited leaves the server's bytes, its own case and order of parameters")
        << server << QByteArray("item1.EMAIL;type=INTERNET;type=pref:jo@example.com\r\nitem1.X-ABLabel:Other\r\nORG:Apple;\r\nNICKNAME:Jo\r\n")
        << server;
    // The address changes from .com to .org. The server's line has to be found although it writes
    // TYPE=INTERNET,pref where the kept line has two type parameters, and then just its value is
    // replaced.
    QTest::newRow("an edited value keeps the server's group and parameters where the line stands")
        << server << QByteArray("item1.EMAIL;type=INTERNET;type=pref:jo@example.org\r\nitem1.X-ABLabel:Other\r\nORG:Apple;\r\nNICKNAME:Jo\r\n")
        << card("N:Appleseed;Johnny;;;\r\nitem1.EMAIL;TYPE=INTERNET,pref:jo@example.org\r\nitem1.X-ABLABEL:Other\r\nORG:Apple\r\n"
                "NICKNAME:Jo\r\n");
    // NICKNAME stands in the lines before but not in those now, which makes it a removal. The
    // other lines are in both and stay.
    QTest::newRow("a line gone from the kept lines takes the server's line away")
        << server << QByteArray("item1.EMAIL;type=INTERNET;type=pref:jo@example.com\r\nitem1.X-ABLabel:Other\r\nORG:Apple;\r\n")
        << card("N:Appleseed;Johnny;;;\r\nitem1.EMAIL;TYPE=INTERNET,pref:jo@example.com\r\nitem1.X-ABLABEL:Other\r\nORG:Apple\r\n");
    // PREF=1 is how version 4.0 marks a preferred value. This card is version 3.0, so the mark is
    // written as TYPE=pref.
    QTest::newRow("a new line goes before the end in the card's version")
        << server << QByteArray("item1.EMAIL;type=INTERNET;type=pref:jo@example.com\r\nitem1.X-ABLabel:Other\r\nORG:Apple;\r\nNICKNAME:Jo\r\n"
                                "URL;PREF=1:https://example.com\r\n")
        << card("N:Appleseed;Johnny;;;\r\nitem1.EMAIL;TYPE=INTERNET,pref:jo@example.com\r\nitem1.X-ABLABEL:Other\r\nORG:Apple\r\n"
                "NICKNAME:Jo\r\nURL;TYPE=pref:https://example.com\r\n");
    // URL is new compared with the lines before, yet the server has it already. The e-mail, its
    // label and ORG are gone from the kept lines, but this card has none of them, so those
    // removals change nothing.
    const QByteArray withUrl = card("N:Appleseed;Johnny;;;\r\nNICKNAME:Jo\r\nURL:https://example.com\r\n");
    QTest::newRow("a new line the server holds already is not written twice")
        << withUrl << QByteArray("NICKNAME:Jo\r\nURL:https://example.com\r\n") << withUrl;
}

// Edits the person made to their kept lines go onto the server's card, which the server may have written anew.
void TestCardEditor::withKeptEdits()
{
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, now);
    QFETCH(QByteArray, expected);
    // The common starting point: an edit is a difference between these lines and those now, never
    // one between the kept lines and the server's card.
    const QByteArray before = "item1.EMAIL;type=INTERNET;type=pref:jo@example.com\r\nitem1.X-ABLabel:Other\r\nORG:Apple;\r\nNICKNAME:Jo\r\n";
    QCOMPARE(CardEditor::withKeptEdits(server, before, now), expected);
}

QTEST_GUILESS_MAIN(TestCardEditor)
#include "tst_cardeditor.moc"
