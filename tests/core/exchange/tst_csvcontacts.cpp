/*
 * Feeds CSV text to the import and checks the contacts it gives, then checks the bytes the CSV
 * writer makes of a contact. Reading goes through ContactFiles::readTable(), which also fills an
 * ImportReport with refused rows and with lines that were not UTF-8. Expected people are maps from
 * column name to value, so a row lists just the columns that hold something. The reading rows
 * cover separators, encodings, line ends and the header names of several programs and languages.
 */
#include "common/contactfiles.h"

#include "core/exchange/csvcontacts.h"

#include <QtTest>

using Columns = QMap<QString, QString>;
using ContactFiles::Text;
using ContactFiles::columns;

class TestCsvContacts : public QObject
{
    Q_OBJECT

private slots:
    void rowsGiveColumns_data();
    void rowsGiveColumns();
    void extraFieldsWithTextAreRefused();
    void writtenRows_data();
    void writtenRows();
};

// Each row gives the bytes of a file, the people expected in file order, and how many of its lines
// were read as Windows-1252.
void TestCsvContacts::rowsGiveColumns_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<Columns>>("people");
    QTest::addColumn<int>("windows1252Lines");

    // The header has three fields and each row four. The surplus one is empty, so it is dropped
    // and the row is kept.
    QTest::newRow("Thunderbird's one more empty field a row")
        << QByteArray("First Name,Last Name,Home Phone\nAnn,Ash,1,\nBob,Birch,2,\n")
        << QList<Columns>{columns({{"FirstName", "Ann"}, {"LastName", "Ash"}, {"HomePhone", "1"}}),
                          columns({{"FirstName", "Bob"}, {"LastName", "Birch"}, {"HomePhone", "2"}})}
        << 0;
    // Inside the quotes the single CR after a and the one after c become LF, while the CR LF after
    // b is left alone. The result is a, LF, b, CR LF, c, LF.
    QTest::newRow("a CR on its own in a quoted field is a line break, CR LF stays as written")
        << QByteArray("Last Name,Notes\nAsh,\"a\rb\r\nc\r\"\n")
        << QList<Columns>{columns({{"LastName", "Ash"}, {"Notes", "a\nb\r\nc\n"}})} << 0;
    // Left in place, the first mark would become part of the header name Last Name. The later ones
    // are kept as U+FEFF. The literal is split before Ash because its A would otherwise be read as
    // a further hex digit.
    QTest::newRow("a byte-order mark is the file's only at its start, text within")
        << QByteArray("\xEF\xBB\xBFLast Name,Notes\n\xEF\xBB\xBF" "Ash,\xEF\xBB\xBFhi\n")
        << QList<Columns>{columns({{"LastName", QChar(0xFEFF) + QStringLiteral("Ash")}, {"Notes", QChar(0xFEFF) + QStringLiteral("hi")}})}
        << 0;
    // The last field holds both a semicolon and a comma. Its quotes keep it whole, whichever of
    // the two separates the fields.
    QTest::newRow("semicolons as separators")
        << QByteArray("Last Name;First Name;Home City;Notes\r\nM\xC3\xBCller;J\xC3\xB6rg;K\xC3\xB6ln;\"a; b, c\"\r\n")
        << QList<Columns>{columns({{"LastName", QStringLiteral("M\u00fcller")}, {"FirstName", QStringLiteral("J\u00f6rg")},
                                   {"HomeCity", QStringLiteral("K\u00f6ln")}, {"Notes", "a; b, c"}})}
        << 0;
    // The comma in Jane, Jr is plain text once tabs separate the fields. A City named neither home
    // nor business goes to the home address.
    QTest::newRow("tabs as separators")
        << QByteArray("Last Name\tFirst Name\tCity\nDoe\tJane, Jr\tParis\n")
        << QList<Columns>{columns({{"LastName", "Doe"}, {"FirstName", "Jane, Jr"}, {"HomeCity", "Paris"}})} << 0;
    QTest::newRow("Given Name is the first name")
        << QByteArray("Given Name,Family Name\nAnn,Ash\n") << QList<Columns>{columns({{"FirstName", "Ann"}, {"LastName", "Ash"}})} << 0;
    // 222 is of type Home and takes that place, and the mobile 111 gets the work place left free.
    // The fax 333 never takes a place, so it goes into Notes with its type. The formatted address
    // and the full name repeat what other fields say and leave no trace.
    QTest::newRow("Google's numbered phones and addresses")
        << QByteArray("Name,Given Name,Family Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value,"
                      "Phone 3 - Type,Phone 3 - Value,Address 1 - Type,Address 1 - Formatted,Address 1 - Street,Address 1 - City,"
                      "Address 1 - Region,Address 1 - Postal Code,Address 1 - Country\n"
                      "John Doe,John,Doe,Mobile,111,Home,222,Work Fax,333,Home,\"1 Main St, Springfield\",1 Main St,Springfield,"
                      "IL,62701,USA\n")
        << QList<Columns>{columns({{"FirstName", "John"}, {"LastName", "Doe"}, {"HomePhone", "222"}, {"WorkPhone", "111"},
                                   {"HomeAddress", "1 Main St"}, {"HomeCity", "Springfield"}, {"HomeRegion", "IL"},
                                   {"HomePostalCode", "62701"}, {"HomeCountry", "USA"},
                                   {"Notes", "--- Also on the card ---\nWork fax: 333"}})}
        << 0;
    // First and last name give John Doe, so Dr. would be lost. The whole display name is therefore
    // added to Notes under the heading for details without a column.
    QTest::newRow("display name that says more than the names is kept")
        << QByteArray("First Name,Last Name,Display Name\nJohn,Doe,Dr. John Doe\n")
        << QList<Columns>{columns({{"FirstName", "John"}, {"LastName", "Doe"}, {"Notes", "--- Also on the card ---\nDisplay Name: Dr. John Doe"}})}
        << 0;
    QTest::newRow("display name alone gives the names")
        << QByteArray("Display Name,Notes\nJohn Doe,hi\n")
        << QList<Columns>{columns({{"FirstName", "John"}, {"LastName", "Doe"}, {"Notes", "hi"}})} << 0;
    // The comma shows that Doe is the last name, so both words after it belong to the first name.
    // Split as it stands, Paul would become the last name.
    QTest::newRow("display name written last name first, split at its last word")
        << QByteArray("Name,Notes\n\"Doe, John Paul\",hi\n")
        << QList<Columns>{columns({{"FirstName", "John Paul"}, {"LastName", "Doe"}, {"Notes", "hi"}})} << 0;
    // The ::: separates two numbers of one field. The starred 3 takes the home place, 1 moves to
    // the free work place, and 2 finds none left and goes to Notes with its type.
    QTest::newRow("Google's several numbers in one field, the starred type preferred")
        << QByteArray("Given Name,Family Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value\n"
                      "Ann,Ash,Home,1 ::: 2,* Home,3\n")
        << QList<Columns>{columns({{"FirstName", "Ann"}, {"LastName", "Ash"}, {"HomePhone", "3"}, {"WorkPhone", "1"},
                                   {"Notes", "--- Also on the card ---\nHome phone: 2"}})}
        << 0;
    QTest::newRow("Outlook mobile fills the free home place")
        << QByteArray("First Name,Last Name,Business Phone,Mobile Phone,Business Fax\nAnn,Ash,1,2,3\n")
        << QList<Columns>{columns({{"FirstName", "Ann"}, {"LastName", "Ash"}, {"WorkPhone", "1"}, {"HomePhone", "2"},
                                   {"Notes", "--- Also on the card ---\nWork fax: 3"}})}
        << 0;
    // FC and F6 are not UTF-8 here, so the line is read as Windows-1252, where 80 is the euro
    // sign; in Latin-1 it would be a control character. The count is of lines, not bytes: three
    // such bytes give 1, and the plain second person adds nothing.
    QTest::newRow("Latin-1 bytes read as Windows-1252")
        << QByteArray("Last Name,First Name,Notes\nM\xFCller,J\xF6rg,\x80 5\nPlain,Pat,\n")
        << QList<Columns>{columns({{"LastName", QStringLiteral("M\u00fcller")}, {"FirstName", QStringLiteral("J\u00f6rg")},
                                   {"Notes", QStringLiteral("\u20ac 5")}}),
                          columns({{"LastName", "Plain"}, {"FirstName", "Pat"}})}
        << 1;
    // Both CRs belong to the row end. Otherwise the last column would read USA with a CR behind
    // it, and the last header name would not be recognised.
    QTest::newRow("CR CR LF row ends leave no CR")
        << QByteArray("LastName,FirstName,HomeCountry\r\r\nDoe,Jane,USA\r\r\n")
        << QList<Columns>{columns({{"LastName", "Doe"}, {"FirstName", "Jane"}, {"HomeCountry", "USA"}})} << 0;
    // Work and home numbers are both given, so the mobile has no place to fill. It is added below
    // the note already there, on a new line, and does not replace it.
    QTest::newRow("German Outlook headers")
        << QByteArray("Vorname;Nachname;Stra\xC3\x9F" "e gesch\xC3\xA4" "ftlich;Ort gesch\xC3\xA4" "ftlich;Postleitzahl gesch\xC3\xA4" "ftlich;"
                      "Telefon gesch\xC3\xA4" "ftlich;Telefon privat;Mobiltelefon;Notizen\r\n"
                      "J\xC3\xB6rg;M\xC3\xBCller;Hauptstr. 1;K\xC3\xB6ln;50667;0221 1;0221 2;0170 3;hallo\r\n")
        << QList<Columns>{columns({{"FirstName", QStringLiteral("J\u00f6rg")}, {"LastName", QStringLiteral("M\u00fcller")},
                                   {"WorkAddress", "Hauptstr. 1"}, {"WorkCity", QStringLiteral("K\u00f6ln")}, {"WorkPostalCode", "50667"},
                                   {"WorkPhone", "0221 1"}, {"HomePhone", "0221 2"},
                                   {"Notes", "hallo\n--- Also on the card ---\nMobile: 0170 3"}})}
        << 0;
    // Anzeigename holds Ann Ash, the same as first and last name together, so nothing is added to
    // Notes.
    QTest::newRow("German Thunderbird headers")
        << QByteArray("Vorname,Nachname,Anzeigename,Tel. dienstlich,Privat: Ort,Privat: PLZ\nAnn,Ash,Ann Ash,1,Bonn,53111\n")
        << QList<Columns>{columns({{"FirstName", "Ann"}, {"LastName", "Ash"}, {"WorkPhone", "1"}, {"HomeCity", "Bonn"},
                                   {"HomePostalCode", "53111"}})}
        << 0;
    // There is no home number in this file, so the mobile 06 2 takes that place, as with the
    // English headers.
    QTest::newRow("French Outlook headers")
        << QByteArray("Pr\xC3\xA9nom,Nom,Ville (domicile),Code postal (domicile),T\xC3\xA9l\xC3\xA9phone (bureau),T\xC3\xA9l. mobile\n"
                      "Ren\xC3\xA9" "e,Martin,Lyon,69001,04 1,06 2\n")
        << QList<Columns>{columns({{"FirstName", QStringLiteral("Ren\u00e9e")}, {"LastName", "Martin"}, {"HomeCity", "Lyon"},
                                   {"HomePostalCode", "69001"}, {"WorkPhone", "04 1"}, {"HomePhone", "06 2"}})}
        << 0;
    QTest::newRow("Spanish Outlook names and notes")
        << QByteArray("Nombre,Apellidos,Notas\nAna,Garc\xC3\xAD" "a,x\n")
        << QList<Columns>{columns({{"FirstName", "Ana"}, {"LastName", QStringLiteral("Garc\u00eda")}, {"Notes", "x"}})} << 0;
    // The empty first name does not get the row refused, and an empty field does not appear among
    // the columns.
    QTest::newRow("a name alone is enough") << QByteArray("Last Name,First Name\nMadonna,\n")
                                            << QList<Columns>{columns({{"LastName", "Madonna"}})} << 0;
}

void TestCsvContacts::rowsGiveColumns()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<Columns>, people);
    QFETCH(int, windows1252Lines);
    ImportReport report;
    QList<Columns> read;
    for (const Contact &contact : ContactFiles::readTable(file, &report))
        read << ContactFiles::columnsOf(contact);
    // Checked before the people, so that a refused row shows as such and not just as a difference
    // between the lists.
    QCOMPARE(report.skippedCount, 0);
    QCOMPARE(read, people);
    QCOMPARE(report.windows1252Lines, windows1252Lines);
    // The sentence is written for exactly one line, the second of the file. A data row with
    // another count or place would need a text of its own.
    if (windows1252Lines > 0)
        QCOMPARE(report.summary(QStringLiteral("in.csv")).last(),
                 QStringLiteral("1 line was not UTF-8 and read as Windows-1252 (the first at line 2)."));
}

void TestCsvContacts::extraFieldsWithTextAreRefused()
{
    ImportReport report;
    const QList<Contact> read = ContactFiles::readTable("Last Name,First Name\nAsh,Ann,,\nBirch,Bob,,x\n", &report);
    QCOMPARE(read.size(), 1);
    QCOMPARE(report.skippedCount, 1);
    QCOMPARE(report.skipped.first().line, 3);
    QCOMPARE(report.skipped.first().reason, QStringLiteral("4 fields where the header has 2"));
}

// A row has 15 fields and so 14 separating commas, including those of empty columns at its end.
void TestCsvContacts::writtenRows_data()
{
    QTest::addColumn<Columns>("values");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("double quote without a comma is quoted and doubled")
        << columns({{"LastName", "O\"Neil"}, {"FirstName", "Ann"}}) << QByteArray("\"O\"\"Neil\",Ann,,,,,,,,,,,,,\r\n");
    QTest::newRow("comma quoted") << columns({{"LastName", "Smith, Jr"}, {"FirstName", "Al"}})
                                  << QByteArray("\"Smith, Jr\",Al,,,,,,,,,,,,,\r\n");
    QTest::newRow("line break quoted") << columns({{"LastName", "Eve"}, {"Notes", "a\nb"}})
                                       << QByteArray("Eve,,,,,,,,,,,,,,\"a\nb\"\r\n");
    // Without quotes, a reader that trims its fields would lose the spaces.
    QTest::newRow("spaces at the ends quoted") << columns({{"LastName", " Pad "}}) << QByteArray("\" Pad \",,,,,,,,,,,,,,\r\n");
    // The map is sorted by name and has HomePhone first. The row goes by position in the table
    // instead: seven commas lead to W, and H follows directly.
    QTest::newRow("columns in table order") << columns({{"LastName", "L"}, {"WorkPostalCode", "W"}, {"HomePhone", "H"}})
                                            << QByteArray("L,,,,,,,W,H,,,,,,\r\n");
}

void TestCsvContacts::writtenRows()
{
    QFETCH(Columns, values);
    QFETCH(QByteArray, expected);
    Contact contact;
    // Keys must be exact column names, because the position found is used as an index without a
    // check.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        contact.values[size_t(ContactTable::columnNames().indexOf(it.key()))] = it.value();
    QCOMPARE(CsvWriter::row(contact), expected);
    // appendHeader() adds to what it is given, so the buffer starts empty. The names must come in
    // the same order as the fields of row(), or values would end up under the wrong heading.
    QByteArray header;
    CsvWriter::appendHeader(header);
    QCOMPARE(header, QByteArray("LastName,FirstName,WorkPhone,WorkAddress,WorkCity,WorkRegion,WorkCountry,WorkPostalCode,"
                                "HomePhone,HomeAddress,HomeCity,HomeRegion,HomeCountry,HomePostalCode,Notes\r\n"));
}

QTEST_GUILESS_MAIN(TestCsvContacts)
#include "tst_csvcontacts.moc"
