/*
 * Checks that a vCard file survives a trip through the phone file: bytes are imported into a fresh
 * database, the rows are sometimes changed with SQL, and the export is compared with what went in.
 * importFresh and exported are the two halves of that trip and pass the database path between
 * them. factsOf boils card bytes down to sorted texts, so files written in different vCard
 * versions can be compared. The tests share just the temporary folder, which is new for each run,
 * so file and folder names need to differ only within one test.
 */
#include "common/contactfiles.h"
#include "common/fixture.h"

#include "core/data/contactrows.h"
#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"
#include "core/exchange/bytesource.h"
#include "core/exchange/exporter.h"
#include "core/exchange/importer.h"
#include "core/exchange/textcodec.h"
#include "core/exchange/vcardsyntax.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestKeptCard : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and again before each data row, so no row sees
    // the files of another.
    void init();

    // QtTest finds the rows by the _data suffix, so a test and its table must be renamed together,
    // or QFETCH finds no data.
    void importThenExportGivesBackEveryProperty_data();
    void importThenExportGivesBackEveryProperty();
    void editsInTheNotesBlockReachTheCard_data();
    void editsInTheNotesBlockReachTheCard();
    void aChangedPlaceGoesOutAsThePlace();
    void cardGoesWithItsPerson();
    void fileWithoutTheTableStillExports();

private:
    QString importFresh(const QByteArray &cards, const QString &name);
    // Gives an empty array when the written file can't be opened. An empty card would pass a check
    // for absent text, so such checks are paired with one for text that must be there.
    QByteArray exported(const QString &book, const QString &name);

    // Owns the folder on disk. Replacing the pointer in init deletes the former folder with its
    // databases and exports.
    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

using namespace VCardSyntax;

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QStringList texts(std::initializer_list<const char *> utf8)
{
    QStringList list;
    for (const char *one : utf8)
        list << text(one);
    return list;
}

// Compares without regard to ASCII case, so a KIND of "GROUP" counts as a group too.
bool is(const QByteArray &a, const char *b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The facts of each card, one text a property: the name, its kinds and its value decoded, so that a property
// written in another version's form compares equal.
QStringList factsOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ByteSource source(buffer, QStringLiteral("test"));
    LineReader lines(source);
    LineReader::Logical logical;
    QStringList facts;
    QStringList card;
    bool version21 = false;
    bool group = false;
    int depth = 0;
    while (lines.next(logical)) {
        const std::optional<ContentLine> content = parse(logical.text, logical.number);
        // Lines that don't parse yield no fact, so losing them on the way through is not counted
        // as a difference.
        if (!content)
            continue;
        const QByteArray &name = content->name;
        // A nested AGENT card is shown in the notes only.
        if (name == "BEGIN") {
            // The old depth is tested, then raised. An outer BEGIN sees 0 and starts a new card; a
            // nested one sees 1 and leaves the facts gathered so far alone.
            if (depth++ == 0) {
                card.clear();
                group = false;
            }
            continue;
        }
        if (name == "END") {
            // The new depth is tested here: a nested END goes from 2 to 1 and adds nothing, the
            // outer one goes from 1 to 0 and hands the card over. A group card is dropped whole at
            // this point, wherever its KIND line stood.
            if (--depth == 0 && !group)
                facts += card;
            continue;
        }
        if (depth > 1)
            continue;
        if (name == "VERSION") {
            version21 = content->value == "2.1";
            continue;
        }
        if (name == "KIND" && is(content->value, "group"))
            group = true;
        // Changes in these properties go unseen by the comparison of facts. The byte comparison of
        // two exports and the tests of the notes block look at names and notes.
        if (name == "PRODID" || name == "REV" || name == "N" || name == "FN" || name == "NOTE")
            continue;
        if (name == "PHOTO" || name == "LOGO" || name == "KEY" || name == "SOUND") {
            QByteArray data = content->value;
            // A 4.0 card may wrap the data in a URI, older ones give bare base64. Cutting through
            // the first comma makes "data:image/jpeg;base64,QUJD" and "QUJD" both end as 414243.
            // The kinds of the picture are not part of the fact.
            if (data.startsWith("data:"))
                data = data.mid(data.indexOf(',') + 1);
            data.replace(' ', "");
            card << QString::fromUtf8(name) + QStringLiteral(" data ") + QString::fromLatin1(QByteArray::fromBase64(data).toHex());
            continue;
        }
        // The order matters: quoted-printable gives bytes, the charset turns bytes into text, and
        // only then are escapes undone. In an encoding such as Shift_JIS a backslash byte can be
        // half of a character, so unescaping the bytes would damage it.
        const QByteArray raw = content->isQuotedPrintable() ? decodeQuotedPrintable(content->value) : content->value;
        const QString text = unescaped(TextCodec::decode(raw, content->charset, nullptr), version21);
        QByteArrayList types = content->types;
        // Sorted because TYPE=HOME,VOICE and TYPE=VOICE,HOME mean the same.
        std::sort(types.begin(), types.end());
        const QString kinds = QString::fromUtf8(types.join(',') + ' ' + QByteArray::number(content->preference));
        if (name == "TEL") {
            // A number given as a tel: URI equals the same number given as plain text.
            card << QStringLiteral("TEL ") + kinds + QLatin1Char(':') + (text.startsWith(QLatin1String("tel:")) ? text.mid(4) : text).trimmed();
            continue;
        }
        if (name == "ADR") {
            QStringList parts;
            // Takes the text before unescaping, since an escaped semicolon must still be told from
            // one that separates parts. Empty parts are dropped and line breaks split a part
            // further: ";;1 Main St;Springfield;;;" becomes "1 Main St|Springfield". Text that
            // moved from one part to another is therefore not noticed.
            for (const QString &part : components(TextCodec::decode(raw, content->charset, nullptr), version21))
                if (!part.trimmed().isEmpty())
                    parts << part.split(QLatin1Char('\n'));
            card << QStringLiteral("ADR ") + kinds + QLatin1Char(':') + parts.join(QLatin1Char('|'));
            continue;
        }
        card << QString::fromUtf8(name) + QLatin1Char(' ') + kinds + QLatin1Char(':') + TextCodec::withLineFeeds(text);
    }
    // Sorting lets properties and cards come back in another order. Duplicates stay in the list,
    // so a property lost from a pair still shows.
    facts.sort();
    return facts;
}

}

void TestKeptCard::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

QString TestKeptCard::importFresh(const QByteArray &cards, const QString &name)
{
    // Each name gets a folder of its own, so two imports within one test don't share a database.
    const QString folder = m_folder->filePath(name);
    QDir().mkpath(folder);
    const QString book = Fixture::createPhoneFile(folder, {});
    QBuffer buffer;
    buffer.setData(cards);
    buffer.open(QIODevice::ReadOnly);
    // Nothing is checked here; a failed import shows in what the caller reads from the database or
    // the export.
    Importer::importDevice(buffer, name, ExchangeFormat::VCard, book);
    return book;
}

QByteArray TestKeptCard::exported(const QString &book, const QString &name)
{
    const QString target = m_folder->filePath(name);
    Exporter::exportFile(book, target, ExchangeFormat::VCard, true);
    QFile file(target);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestKeptCard::importThenExportGivesBackEveryProperty_data()
{
    QTest::addColumn<QString>("sample");

    QTest::newRow("Android 2.1, quoted-printable and CHARSET") << "android-21.vcf";
    QTest::newRow("iOS 3.0, item groups and an inline photo") << "ios-30.vcf";
    QTest::newRow("Outlook 2.1, a photo over indented lines and a label") << "outlook-2007.vcf";
    QTest::newRow("Google 3.0, e-mails, categories, an escaped colon") << "google-30.vcf";
    QTest::newRow("Evolution 3.0, UID and X-EVOLUTION properties") << "evolution-30.vcf";
    QTest::newRow("KDE 3.0, X-KADDRESSBOOK properties and a name prefix") << "kde-30.vcf";
    QTest::newRow("4.0, a tel URI, a data URI photo and a group card") << "v40-with-group.vcf";
    QTest::newRow("RFC 6350 example") << "rfc6350-example.vcf";
    QTest::newRow("RFC 2426 examples") << "rfc2426-examples.vcf";
    QTest::newRow("hand-edited 2.1 with a nested AGENT") << "hand-edited-21.vcf";
    QTest::newRow("company card") << "company-card.vcf";
}

void TestKeptCard::importThenExportGivesBackEveryProperty()
{
    QFETCH(QString, sample);
    const QByteArray original = ContactFiles::sample(sample);
    // An unreadable sample would give no facts on either side and the comparison below would pass
    // for nothing.
    QVERIFY(!original.isEmpty());
    const QByteArray first = exported(importFresh(original, QStringLiteral("first")), QStringLiteral("first.vcf"));
    QStringList expected = factsOf(original);
    // Taken out of the expected facts only, so an AGENT property that did go out would fail the
    // comparison.
    expected.erase(std::remove_if(expected.begin(), expected.end(), [](const QString &fact) { return fact.startsWith(QLatin1String("AGENT")); }),
                   expected.end());
    QStringList got = factsOf(first);
    // An individual is what a card without KIND describes, so writing or omitting it makes no
    // difference. The two spaces are the empty list of types followed by preference 0. Other kinds
    // are still compared.
    got.removeAll(QStringLiteral("KIND  0:individual"));
    expected.removeAll(QStringLiteral("KIND  0:individual"));
    QCOMPARE(got, expected);
    // Written by us and read again, a card gives the same bytes.
    const QByteArray second = exported(importFresh(first, QStringLiteral("second")), QStringLiteral("second.vcf"));
    // Comparing bytes also covers what factsOf passes over, such as N, FN and NOTE, and the order
    // of the properties.
    QCOMPARE(second, first);
}

void TestKeptCard::editsInTheNotesBlockReachTheCard_data()
{
    // The new text of the whole Notes column. The next two columns hold lines the export must
    // contain and fragments it must not, and the last one the complete NOTE line.
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QString>("note");

    // Must match what the import writes for the card in the test below, which checks this first.
    // The rows are made by replacing parts of it, and a replacement that finds nothing would leave
    // the block unedited.
    const QString block = QStringLiteral("Own words\n--- Also on the card ---\nEMAIL (home): ann@example.org\nBDAY: 1990-02-03\nMobile: 111");
    QTest::newRow("block as imported: the properties, not the block, go out")
        << block << texts({"EMAIL;TYPE=home:ann@example.org", "TEL;TYPE=cell:111", "BDAY:1990-02-03"}) << texts({"Also on the card"})
        << text("NOTE:Own words");
    QTest::newRow("an edited e-mail address goes out as the new one")
        << QString(block).replace(QStringLiteral("ann@example.org"), QStringLiteral("ann@new.example"))
        << texts({"EMAIL;TYPE=home:ann@new.example", "TEL;TYPE=cell:111"}) << texts({"ann@example.org"}) << text("NOTE:Own words");
    QTest::newRow("an edited mobile keeps its kind")
        << QString(block).replace(QStringLiteral("Mobile: 111"), QStringLiteral("Mobile: 222")) << texts({"TEL;TYPE=cell:222"})
        << texts({":111"}) << text("NOTE:Own words");
    // The line break goes with the line, so the block is left without a blank line.
    QTest::newRow("a line deleted from the block drops the property")
        << QString(block).remove(QStringLiteral("\nBDAY: 1990-02-03")) << texts({"TEL;TYPE=cell:111"}) << texts({"BDAY"})
        << text("NOTE:Own words");
    QTest::newRow("a property added in the block goes out")
        << block + QStringLiteral("\nEMAIL (work): ann@work.example") << texts({"EMAIL;TYPE=work:ann@work.example", "EMAIL;TYPE=home:ann@example.org"})
        << texts({}) << text("NOTE:Own words");
    // A line that isn't read as a property keeps the heading in the note with it, while the
    // property lines above it still leave the note. The doubled backslash is the card's own \n
    // escape, not a line break.
    QTest::newRow("free text added in the block stays in the notes")
        << block + QStringLiteral("\nmet at the fair") << texts({"BDAY:1990-02-03"}) << texts({})
        << text("NOTE:Own words\\n--- Also on the card ---\\nmet at the fair");
    // With the heading gone nothing counts as deleted, unlike the row above that takes one line
    // out of a block still there.
    QTest::newRow("notes emptied of the block keep the card whole")
        << QStringLiteral("New words") << texts({"EMAIL;TYPE=home:ann@example.org", "BDAY:1990-02-03"}) << texts({})
        << text("NOTE:New words");
}

void TestKeptCard::editsInTheNotesBlockReachTheCard()
{
    QFETCH(QString, notes);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(QString, note);
    // The work and home numbers fill both phone columns, which pushes the mobile into the notes
    // block. It stands last there, although BDAY follows it on the card.
    const QString book = importFresh("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nNOTE:Own words\r\nEMAIL;TYPE=home:ann@example.org\r\n"
                                     "TEL;TYPE=work:1\r\nTEL;TYPE=home:2\r\nTEL;TYPE=cell:111\r\nBDAY:1990-02-03\r\nEND:VCARD\r\n",
                                     QStringLiteral("edits"));
    QCOMPARE(Fixture::scalar(book, QStringLiteral("SELECT Notes FROM PhoneList")).toString(),
             QStringLiteral("Own words\n--- Also on the card ---\nEMAIL (home): ann@example.org\nBDAY: 1990-02-03\nMobile: 111"));
    // What the window does when the person edits the notes.
    SqliteConnection connection(book);
    // Needs no WHERE, as the import made one person. Binding the text spares quoting it.
    SqliteStatement(connection, QStringLiteral("UPDATE PhoneList SET Notes = ?")).execute({notes});
    const QString card = QString::fromUtf8(exported(book, QStringLiteral("edited.vcf")));
    // The line end is part of the match, so 111 can't pass as the start of a longer number.
    for (const QString &line : present)
        QVERIFY2(card.contains(line + QStringLiteral("\r\n")), qPrintable(line + QStringLiteral(" missing from\n") + card));
    for (const QString &text : absent)
        QVERIFY2(!card.contains(text), qPrintable(text + QStringLiteral(" still in\n") + card));
    // Bounded on both sides: a NOTE that still carried the block after its own words would fail.
    QVERIFY2(card.contains(QStringLiteral("\r\n") + note + QStringLiteral("\r\n")), qPrintable(card));
}

void TestKeptCard::aChangedPlaceGoesOutAsThePlace()
{
    const QString book = importFresh("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nTEL;TYPE=CELL,VOICE:111\r\n"
                                     "TEL;TYPE=HOME:222\r\nADR;TYPE=HOME,PREF:;;1 Main St;Springfield;;;\r\nEND:VCARD\r\n",
                                     QStringLiteral("place"));
    // The mobile took the free work place; untouched, it goes out as the mobile it was.
    QByteArray card = exported(book, QStringLiteral("place1.vcf"));
    // One unbroken string checks the order too, and that the capitals, VOICE and PREF come back as
    // they were read.
    QVERIFY2(card.contains("\r\nTEL;TYPE=CELL,VOICE:111\r\nTEL;TYPE=HOME:222\r\nADR;TYPE=HOME,PREF:;;1 Main St;Springfield;;;\r\n"), card);
    // Typed anew, a place says what the place is.
    Fixture::execute(book, QStringLiteral("UPDATE PhoneList SET WorkPhone = '333', HomeCity = 'Shelbyville'"));
    card = exported(book, QStringLiteral("place2.vcf"));
    // One changed city rewrites the whole address from the columns: the street stays, PREF is gone
    // and the type is written anew. The home number was not touched and keeps its original
    // TYPE=HOME.
    QVERIFY2(card.contains("\r\nTEL;TYPE=work:333\r\nTEL;TYPE=HOME:222\r\nADR;TYPE=home:;;1 Main St;Shelbyville;;;\r\n"), card);
    QVERIFY(!card.contains("111"));
}

void TestKeptCard::cardGoesWithItsPerson()
{
    const QString book = importFresh(ContactFiles::sample(QStringLiteral("google-30.vcf")), QStringLiteral("delete"));
    // Shows that the card was there, so the 0 after the delete means something.
    QCOMPARE(Fixture::scalar(book, QStringLiteral("SELECT count(*) FROM ContactCard")).toInt(), 1);
    // Whoever deletes the person, the card goes too, so a record number used again finds no stranger's card.
    Fixture::execute(book, QStringLiteral("DELETE FROM PhoneList"));
    QCOMPARE(Fixture::scalar(book, QStringLiteral("SELECT count(*) FROM ContactCard")).toInt(), 0);
}

void TestKeptCard::fileWithoutTheTableStillExports()
{
    // A file of an older version, opened read-only: no table is made, and the people go out as they are.
    const QString book = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Ng"), QStringLiteral("Bo")}});
    // Leaves the owner no right to write, so an attempt to add the table can't go through
    // unnoticed. Where such rights don't bind, as for root on Unix, the count at the end still
    // tells.
    QFile(book).setPermissions(QFileDevice::ReadOwner);
    const QByteArray card = exported(book, QStringLiteral("old.vcf"));
    QVERIFY(card.contains("N:Ng;Bo;;;\r\n"));
    QCOMPARE(Fixture::scalar(book, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = 'ContactCard'")).toInt(), 0);
}

// Runs without a GUI. The moc file is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestKeptCard)
#include "tst_keptcard.moc"
