/*
 * Puts the whole phone book window in front of files that are missing, damaged, locked, read-only,
 * oddly numbered, huge or full of difficult text, and checks what it says, shows and leaves on
 * disk. A test writes its file, loads it through a WindowFixture, works the controls with
 * simulated clicks and keys, then compares the recorded message boxes and the file's contents. An
 * answer to a question has to be set before the click that raises it. The program also has a
 * second role: started with a special argument, it is the child process of the memory test and
 * loads one file under a limit.
 */
#include "common/windowfixture.h"

#include "core/data/contacttable.h"
#include "core/data/sqliteconnection.h"
#include "core/index/nameindex.h"
#include "gui/window/messagebox.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include <QProcess>

#include <cstdio>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

using Fixture::Person;
using Shown = MessageBox::Shown;

namespace {

const QStringList CannotOpen{QStringLiteral("Can't open database."), QStringLiteral("Exiting....")};

// A path that cannot be opened as a file, such as a missing one or a folder, gives a fixed marker
// instead of a hash. Comparing before and after therefore also works for those cases, and notices
// a file that was created where none had been.
QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<no file>");
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The file system's immutable flag, which stops even root from writing; SQLite then opens the file read-only.
bool setImmutable(const QString &path, bool immutable)
{
    // Reading rights are enough for the flag calls, and needed here: an immutable file can no
    // longer be opened for writing, so the flag could not be cleared through a writable
    // descriptor.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (descriptor < 0)
        return false;
    int flags = 0;
    // The present flags are read first so that only the immutable bit changes. If reading them
    // fails, done is false and the && below skips the writing call.
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(descriptor);
    // False when the file system has no such flag or the process may not set it; the read-only
    // test then falls back on the file's mode.
    return done;
}

// PhoneList with every column the window binds, its ID declared as given.
void createForeignPhoneList(const QString &path, const QString &idDeclaration)
{
    // Opening for writing leaves a file of zero bytes, which SQLite takes as an empty database, so
    // the CREATE TABLE below has one to work in.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Fixture::execute(path, QStringLiteral("CREATE TABLE PhoneList (%1, LastName TEXT, FirstName TEXT, WorkPhone TEXT, "
                                          "WorkAddress TEXT, WorkCity TEXT, WorkRegion TEXT, WorkCountry TEXT, "
                                          "WorkPostalCode TEXT, HomePhone TEXT, HomeAddress TEXT, HomeCity TEXT, "
                                          "HomeRegion TEXT, HomeCountry TEXT, HomePostalCode TEXT, Notes TEXT)")
                               .arg(idDeclaration));
}

// Compared as whole boxes, these two pin the number and the last text as well as the prompt;
// prompts() below is for tests that care about the wording alone.
const Shown NotUpdatable{QStringLiteral("Record is not updatable."), 0, QStringLiteral("Quellory")};
const Shown CommitChanges{QStringLiteral("Commit Changes?"), 52, QStringLiteral("Quellory")};

QStringList prompts(const QList<Shown> &shown)
{
    QStringList texts;
    for (const Shown &box : shown)
        texts << box.prompt;
    return texts;
}

}

class TestBadFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startUpRefusesWhatIsNoAddressBook_data();
    void startUpRefusesWhatIsNoAddressBook();
    void extraColumnsAreCarriedAlong();
    void nullsInEveryColumn();
    void readOnlyFileBrowsesButTakesNoUpdate();
    void recordNumbersThatAreNoKeyBrowseOnly_data();
    void recordNumbersThatAreNoKeyBrowseOnly();
    void recordNumbersThatAreNotWholeBrowseOnly_data();
    void recordNumbersThatAreNotWholeBrowseOnly();
    void uniqueRecordNumbersThatAreNotTheRowidTakeEveryChange();
    void hardInputSurvivesAndShows();
    void extremeRecordNumbersArePickedAndSaved();
    void fileTooLargeForTheMemoryEndsWithAMessage();

private:
    QString caption() const { return m_fixture->control<QLabel>("caption")->text(); }
    // Several controls can share one name, and member picks among them: tPost with member 1 is the
    // home postal code, while 0 is the default.
    QLineEdit *lineEdit(const char *name, int member = 0) const { return m_fixture->control<QLineEdit>(name, member); }
    void click(const char *name) { QTest::mouseClick(m_fixture->control<QWidget>(name), Qt::LeftButton); }
    // Saves an "x" typed before the first person's first name, then adds Clark, Cy and answers Yes.
    void editThenAddClark();
    QByteArray openForBrowsingOnly(const QString &idDeclaration, const QString &rows);

    std::unique_ptr<WindowFixture> m_fixture;
    // Path of the file whose immutable flag is set, empty when there is none. Cleanup relies on
    // it, so it is filled as soon as the flag is on.
    QString m_immutable;
};

void TestBadFiles::editThenAddClark()
{
    // The cursor stands before the text, so "Al" becomes "xAl".
    QTest::keyClicks(lineEdit("tFName"), QStringLiteral("x"));
    click("cUpdate");
    click("cNew");
    QTest::keyClicks(lineEdit("tLName"), QStringLiteral("Clark"));
    QTest::keyClicks(lineEdit("tFName"), QStringLiteral("Cy"));
    // Only the saving of the new person asks "Commit Changes?"; the edit above is saved without a
    // question.
    MessageBox::setNextAnswer(MessageBox::Yes);
    click("cUpdate");
}

void TestBadFiles::init()
{
    m_fixture = std::make_unique<WindowFixture>();
}

void TestBadFiles::cleanup()
{
    // Cleanup runs after a failed test too, which is why the flag is cleared here and not at the
    // end of the test. It must go before the fixture does, since an immutable file cannot be
    // deleted. The exchange empties the path, so a later cleanup does not try again.
    if (!m_immutable.isEmpty())
        setImmutable(std::exchange(m_immutable, QString()), false);
    m_fixture.reset();
}

void TestBadFiles::startUpRefusesWhatIsNoAddressBook_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("messages");
    const QString unreadable = QStringLiteral("The address book could not be read: ");
    // No branch of the test deals with "missing", so nothing is written and the path stays empty
    // of any file.
    QTest::newRow("missing file") << QStringLiteral("missing") << CannotOpen;
    QTest::newRow("folder named phone.mdb") << QStringLiteral("folder") << CannotOpen;
    QTest::newRow("random bytes") << QStringLiteral("random") << CannotOpen;
    QTest::newRow("text file") << QStringLiteral("text") << CannotOpen;
    // Zero bytes are a valid SQLite database without tables, so opening succeeds and the complaint
    // is about the table instead.
    QTest::newRow("empty file of zero bytes") << QStringLiteral("empty")
                                              << QStringList{unreadable + QStringLiteral("no such table: PhoneList")};
    QTest::newRow("truncated copy") << QStringLiteral("truncated") << CannotOpen;
    QTest::newRow("file another program holds locked") << QStringLiteral("locked") << CannotOpen;
    QTest::newRow("database without PhoneList") << QStringLiteral("other table")
                                                << QStringList{unreadable + QStringLiteral("no such table: PhoneList")};
    QTest::newRow("PhoneList without a bound column")
        << QStringLiteral("no notes") << QStringList{unreadable + QStringLiteral("The column Notes is not in the table.")};
    // This table lacks most of the bound columns as well, yet ID is the one that gets reported.
    QTest::newRow("PhoneList without record numbers")
        << QStringLiteral("no id") << QStringList{unreadable + QStringLiteral("no such column: ID")};
}

void TestBadFiles::startUpRefusesWhatIsNoAddressBook()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, messages);
    const QString path = m_fixture->path();
    // The file closes as the lambda returns, so the bytes are on disk before the digest below is
    // taken.
    const auto write = [&path](const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(m_fixture->folder()).mkdir(QStringLiteral("phone.mdb")));
    } else if (kind == QLatin1String("random")) {
        QByteArray bytes(8192, '\0');
        // A fixed seed gives the same bytes on each run. The state wraps at 32 bits and its top
        // byte is used, because the low bits of such a generator repeat quickly. The first state
        // is 3554416254, whose top byte is 0xD3, so the file does not begin with the "S" of an
        // SQLite header.
        quint32 state = 12345;
        for (char &byte : bytes)
            byte = char((state = state * 1103515245u + 12345u) >> 24);
        write(bytes);
    } else if (kind == QLatin1String("text")) {
        write(QByteArray("LastName,FirstName\nSmith,John\n").repeated(100));
    } else if (kind == QLatin1String("empty")) {
        write(QByteArray());
    } else if (kind == QLatin1String("truncated")) {
        // Three thousand people spread the table over many pages. Cut to a third, the file still
        // has its header at the front but has lost most of the pages that belong to it.
        QList<Person> people;
        for (int i = 0; i < 3000; ++i)
            people << Person{QStringLiteral("Name%1").arg(i), QStringLiteral("First%1").arg(i)};
        m_fixture->createPhoneFile(people);
        QVERIFY(QFile::resize(path, QFileInfo(path).size() / 3));
    } else if (kind == QLatin1String("other table")) {
        m_fixture->createPhoneFile({});
        Fixture::execute(path, QStringLiteral("DROP TABLE PhoneList; CREATE TABLE Contacts (Name TEXT)"));
    } else if (kind == QLatin1String("no notes")) {
        m_fixture->createPhoneFile({{QStringLiteral("Adams"), QStringLiteral("Al")}});
        Fixture::execute(path, QStringLiteral("ALTER TABLE PhoneList DROP COLUMN Notes"));
    } else if (kind == QLatin1String("no id")) {
        write(QByteArray());
        Fixture::execute(path, QStringLiteral("CREATE TABLE PhoneList (LastName TEXT, FirstName TEXT)"));
    }
    // Declared outside the branch because the exclusive transaction has to stay open while the
    // window loads.
    std::unique_ptr<SqliteConnection> otherProgram;
    if (kind == QLatin1String("locked")) {
        m_fixture->createPhoneFile({{QStringLiteral("Adams"), QStringLiteral("Al")}});
        otherProgram = std::make_unique<SqliteConnection>(path);
        otherProgram->execute(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    // Taken after all preparation, so that a difference later can come only from the attempt to
    // load.
    const QByteArray before = digestOf(path);
    QVERIFY(!m_fixture->load());
    // Closing the other connection ends its transaction, which changed nothing, so the digest must
    // still match.
    otherProgram.reset();
    QCOMPARE(prompts(MessageBox::takeShown()), messages);
    QVERIFY(!m_fixture->window().isVisible());
    QCOMPARE(digestOf(path), before);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
}

void TestBadFiles::extraColumnsAreCarriedAlong()
{
    m_fixture->createPhoneFile({{QStringLiteral("Adams"), QStringLiteral("Al")}, {QStringLiteral("Brown"), QStringLiteral("Bo")}});
    // Both values follow from the ID: person 1 gets 1970-01-01 and 41, person 2 gets 1970-01-02
    // and 42. A value that ended up with the wrong person would show.
    Fixture::execute(m_fixture->path(), QStringLiteral("ALTER TABLE PhoneList ADD COLUMN Birthday TEXT;"
                                                       "ALTER TABLE PhoneList ADD COLUMN Score INTEGER;"
                                                       "UPDATE PhoneList SET Birthday = '1970-01-0' || ID, Score = 40 + ID"));
    QVERIFY(m_fixture->load());
    editThenAddClark();
    const auto rows = Fixture::rows(m_fixture->path());
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).value(QStringLiteral("FirstName")).toString(), QStringLiteral("xAl"));
    QCOMPARE(rows.at(0).value(QStringLiteral("Birthday")).toString(), QStringLiteral("1970-01-01"));
    QCOMPARE(rows.at(0).value(QStringLiteral("Score")).toInt(), 41);
    QCOMPARE(rows.at(1).value(QStringLiteral("Birthday")).toString(), QStringLiteral("1970-01-02"));
    // The window knows nothing of Birthday, so the added person has null there, the column's
    // default.
    QVERIFY(rows.at(2).value(QStringLiteral("Birthday")).isNull());
    QCOMPARE(caption(), QStringLiteral("Clark, Cy"));
}

void TestBadFiles::nullsInEveryColumn()
{
    m_fixture->createPhoneFile({{QVariant(), QVariant()}, {QStringLiteral("Adams"), QStringLiteral("Al")}});
    QVERIFY(m_fixture->load());
    // The row with no names comes first in the order; it has no display name and no place in the index.
    QCOMPARE(caption(), QString());
    QCOMPARE(lineEdit("tLName")->text(), QString());
    QCOMPARE(lineEdit("tPhone")->text(), QString());
    QTest::keyClicks(lineEdit("tPhone"), QStringLiteral("555"));
    click("cUpdate");
    // The phone number alone cannot be saved, as the person still has no names.
    QCOMPARE(prompts(MessageBox::takeShown()), QStringList{QStringLiteral("First and last name must have a value")});
    QTest::mouseClick(m_fixture->control<QWidget>("Next"), Qt::LeftButton);
    // Update still being enabled means that the typed number is still pending: the step to the
    // next person has not dropped it.
    QVERIFY(m_fixture->control<QWidget>("cUpdate")->isEnabled());
    const auto rows = Fixture::rows(m_fixture->path());
    // The check is for null and not for empty text, so a save that turned the nulls into empty
    // strings would fail here.
    for (const QString &column : rows.at(0).keys())
        if (column != QLatin1String("ID"))
            QVERIFY2(rows.at(0).value(column).isNull(), qPrintable(column));
}

void TestBadFiles::readOnlyFileBrowsesButTakesNoUpdate()
{
    const QString path = m_fixture->createPhoneFile(
        {{QStringLiteral("Adams"), QStringLiteral("Al")}, {QStringLiteral("Brown"), QStringLiteral("Bo")}});
    // Root writes through any mode bits, so the immutable flag when it can be set, the mode otherwise; either
    // way the file must refuse to open for writing, or the case would prove nothing.
    if (setImmutable(path, true))
        m_immutable = path;
    else
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    QFile probe(path);
    QVERIFY2(!probe.open(QIODevice::ReadWrite), "no way to make a file read-only here");
    const QByteArray before = digestOf(path);
    QVERIFY(m_fixture->load());
    QTest::mouseClick(m_fixture->control<QWidget>("Next"), Qt::LeftButton);
    QCOMPARE(caption(), QStringLiteral("Brown, Bo"));
    QTest::keyClicks(lineEdit("tFName"), QStringLiteral("x"));
    click("cUpdate");
    // This takes every box since the load, so it also proves that a read-only file opens without
    // any message.
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{NotUpdatable});
    QVERIFY(m_fixture->control<QWidget>("cUpdate")->isEnabled());
    QCOMPARE(lineEdit("tFName")->text(), QStringLiteral("xBo"));
    // A pick from the index answered Yes saves as Update would, so it is refused alike and the edit stays.
    m_fixture->unfold(QStringLiteral("A"));
    MessageBox::setNextAnswer(MessageBox::Yes);
    m_fixture->clickIndexText(QStringLiteral("Adams, Al"));
    QCOMPARE(MessageBox::takeShown(), (QList<Shown>{CommitChanges, NotUpdatable}));
    QCOMPARE(caption(), QStringLiteral("Brown, Bo"));
    QCOMPARE(lineEdit("tFName")->text(), QStringLiteral("xBo"));
    QVERIFY(m_fixture->control<QWidget>("cUpdate")->isEnabled());
    QCOMPARE(digestOf(path), before);
}

// Makes a table with that record number column and rows, opens it, and checks the one sentence start-up says
// of record numbers that cannot tell one person from another; gives the file's digest before the window opened it.
QByteArray TestBadFiles::openForBrowsingOnly(const QString &idDeclaration, const QString &rows)
{
    const QString path = m_fixture->path();
    createForeignPhoneList(path, idDeclaration);
    Fixture::execute(path, QStringLiteral("INSERT INTO PhoneList (ID, LastName, FirstName) VALUES ") + rows);
    const QByteArray before = digestOf(path);
    // QVERIFY and QCOMPARE leave with a plain return, which a function that returns a QByteArray
    // cannot contain, so they run inside a lambda called on the spot. A failure leaves only the
    // lambda and the digest is still returned, which is why the callers ask currentTestFailed
    // before they go on.
    [&] {
        QVERIFY(m_fixture->load());
        QCOMPARE(MessageBox::takeShown(),
                 (QList<Shown>{{QStringLiteral("The record numbers (column ID) of this address book are not a unique key, "
                                               "so one person cannot be told from another: it is opened for browsing only."),
                                0, QStringLiteral("Quellory")}}));
    }();
    return before;
}

void TestBadFiles::recordNumbersThatAreNoKeyBrowseOnly_data()
{
    QTest::addColumn<QString>("idDeclaration");
    QTest::addColumn<QString>("rows");
    QTest::newRow("ID without a key, one number held twice")
        << QStringLiteral("ID INTEGER") << QStringLiteral("(1, 'Adams', 'Al'), (1, 'Brown', 'Bo')");
    // The numbers happen to differ, but no key in the table keeps them so, and the file is still
    // opened for browsing only.
    QTest::newRow("ID without a key, every number different")
        << QStringLiteral("ID INTEGER") << QStringLiteral("(1, 'Adams', 'Al'), (2, 'Brown', 'Bo')");
    // SQLite allows nulls in a UNIQUE column, so uniqueness alone does not give each row a number.
    // Aaron sorts before Adams, yet the test expects Adams, Al as the first person shown: the row
    // without a number is passed over.
    QTest::newRow("unique ID, one of them null and first in the order")
        << QStringLiteral("ID INTEGER UNIQUE") << QStringLiteral("(NULL, 'Aaron', 'Ace'), (1, 'Adams', 'Al'), (2, 'Brown', 'Bo')");
}

void TestBadFiles::recordNumbersThatAreNoKeyBrowseOnly()
{
    QFETCH(QString, idDeclaration);
    QFETCH(QString, rows);
    const QString path = m_fixture->path();
    const QByteArray before = openForBrowsingOnly(idDeclaration, rows);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(caption(), QStringLiteral("Adams, Al"));
    // Add and Delete are refused before they ask anything, Update once the change is typed.
    click("cNew");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{NotUpdatable});
    QCOMPARE(caption(), QStringLiteral("Adams, Al"));
    m_fixture->clickIndexText(QStringLiteral("A"));
    // Delete should be refused without asking. If it did ask, the question would appear in the
    // list below, and this Yes would let the deletion go ahead and change the digest.
    MessageBox::setNextAnswer(MessageBox::Yes);
    click("cDelete");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{NotUpdatable});
    QTest::keyClicks(lineEdit("tFName"), QStringLiteral("x"));
    click("cUpdate");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{NotUpdatable});
    QCOMPARE(lineEdit("tFName")->text(), QStringLiteral("xAl"));
    QVERIFY(m_fixture->control<QWidget>("cUpdate")->isEnabled());
    QCOMPARE(digestOf(path), before);
}

void TestBadFiles::recordNumbersThatAreNotWholeBrowseOnly_data()
{
    QTest::addColumn<QString>("idDeclaration");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("stepped");
    const QStringList adamsClark{QStringLiteral("Adams, Al"), QStringLiteral("Clark, Cy")};
    // Cut to a whole number, 1.5 would be 1, the number Adams already has. Baker is left out of
    // the expected steps, as in the next two rows.
    QTest::newRow("a fraction, not read as the whole number before it")
        << QStringLiteral("ID REAL UNIQUE") << QStringLiteral("(1, 'Adams', 'Al'), (1.5, 'Baker', 'Bea'), (2, 'Clark', 'Cy')")
        << adamsClark;
    // SQLite converts 'b2' to 0 when it needs an integer, and 0 is Clark's own number, so the two
    // could be confused.
    QTest::newRow("a text, not read as 0")
        << QStringLiteral("ID UNIQUE") << QStringLiteral("(1, 'Adams', 'Al'), ('b2', 'Baker', 'Bea'), (0, 'Clark', 'Cy')")
        << adamsClark;
    // With no declared type the column keeps '2' as text, which SQLite does not hold equal to the
    // integer 2.
    QTest::newRow("a text of digits among numbers")
        << QStringLiteral("ID UNIQUE") << QStringLiteral("(1, 'Adams', 'Al'), ('2', 'Baker', 'Bea'), (3, 'Clark', 'Cy')")
        << adamsClark;
    // A REAL column stores 1 and 2 as 1.0 and 2.0. Both people can still be reached, but the file
    // stays browse-only.
    QTest::newRow("whole numbers stored as REAL")
        << QStringLiteral("ID REAL UNIQUE") << QStringLiteral("(1, 'Adams', 'Al'), (2, 'Clark', 'Cy')") << adamsClark;
}

void TestBadFiles::recordNumbersThatAreNotWholeBrowseOnly()
{
    QFETCH(QString, idDeclaration);
    QFETCH(QString, rows);
    QFETCH(QStringList, stepped);
    const QString path = m_fixture->path();
    const QByteArray before = openForBrowsingOnly(idDeclaration, rows);
    if (QTest::currentTestFailed())
        return;
    // Each person the bar reaches is shown once, as themselves.
    QStringList seen{caption()};
    // Four clicks are more than the people there are. A click at the end leaves the caption as it
    // was and adds nothing, so Adams then Clark gives two entries, while showing Baker or starting
    // over would give more.
    for (int step = 0; step < 4; ++step) {
        QTest::mouseClick(m_fixture->control<QWidget>("Next"), Qt::LeftButton);
        if (caption() != seen.last())
            seen << caption();
    }
    QCOMPARE(seen, stepped);
    QCOMPARE(lineEdit("tFName")->text(), QStringLiteral("Cy"));
    QTest::keyClicks(lineEdit("tFName"), QStringLiteral("x"));
    click("cUpdate");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{NotUpdatable});
    QCOMPARE(digestOf(path), before);
}

void TestBadFiles::uniqueRecordNumbersThatAreNotTheRowidTakeEveryChange()
{
    const QString path = m_fixture->path();
    // In SQLite only an INTEGER PRIMARY KEY is another name for the rowid, so here ID is a column
    // of its own. The IDs 70 and 7 sit on rowids 1 and 2, and a save that mixed up the two kinds
    // of number would miss its row.
    createForeignPhoneList(path, QStringLiteral("ID INTEGER NOT NULL UNIQUE"));
    Fixture::execute(path, QStringLiteral("INSERT INTO PhoneList (ID, LastName, FirstName) VALUES (70, 'Adams', 'Al'), (7, 'Brown', 'Bo')"));
    QVERIFY(m_fixture->load());
    QCOMPARE(MessageBox::takeShown(), QList<Shown>());
    editThenAddClark();
    QCOMPARE(prompts(MessageBox::takeShown()), QStringList{QStringLiteral("Commit Changes?")});
    QCOMPARE(caption(), QStringLiteral("Clark, Cy"));
    // The new person takes the number after the highest, as the table cannot give one itself.
    QCOMPARE(Fixture::scalar(path, QStringLiteral("SELECT group_concat(ID || ' ' || FirstName, ', ') FROM "
                                                  "(SELECT * FROM PhoneList ORDER BY ID)")).toString(),
             QStringLiteral("7 Bo, 70 xAl, 71 Cy"));
}

void TestBadFiles::hardInputSurvivesAndShows()
{
    // Ten thousand characters in each name; the leading Q decides the index letter under which
    // this person is looked for at the end.
    const QString longLast = QStringLiteral("Q") + QString(9999, QLatin1Char('w'));
    const QString longFirst = QString(10000, QChar(u'\u00e9'));
    QString megabyteOfNotes;
    // Each line carries the length reached before it, so no two are alike and a lost or repeated
    // piece would show. The first says 0 and the second 21, as the emoji counts as two UTF-16
    // units.
    while (megabyteOfNotes.size() < 1'000'000)
        megabyteOfNotes += QStringLiteral("Line %1 \u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 \U0001F600\n").arg(megabyteOfNotes.size());
    // Accented, right-to-left and Chinese text, with characters beyond 16 bits that need surrogate
    // pairs and two emoji held together by a joiner.
    const QString everyPlane = QStringLiteral("Z\u00fcrich \u05e2\u05d1\u05e8\u05d9\u05ea \u4e2d\u6587 \U0001D400\U0001F468\u200D\U0001F469 \U00020000");
    QVariantMap columns{{QStringLiteral("Notes"), megabyteOfNotes}};
    // Two places with six columns each. The text ends in the name of its own column, so a field
    // bound to the wrong one is found out: tCity must end in WorkCity.
    for (const ContactTable::Place &place : {ContactTable::WorkPlace, ContactTable::HomePlace})
        for (const ContactTable::Column column : {place.phone, place.address, place.city, place.region, place.country, place.postalCode})
            columns.insert(ContactTable::columnName(column), everyPlane + ContactTable::columnName(column));
    m_fixture->createPhoneFile({{longLast, longFirst, columns},
                                {QStringLiteral("Young"), everyPlane}});
    QVERIFY(m_fixture->load());
    QCOMPARE(lineEdit("tLName")->text(), longLast);
    QCOMPARE(lineEdit("tFName")->text(), longFirst);
    QCOMPARE(lineEdit("tCity")->text(), everyPlane + QStringLiteral("WorkCity"));
    QCOMPARE(m_fixture->control<QPlainTextEdit>("tAddress")->toPlainText(), everyPlane + QStringLiteral("WorkAddress"));
    // Label2 brings up the home fields, Label3 the notes and Label1 the work fields again.
    click("Label2");
    QCOMPARE(lineEdit("tPost", 1)->text(), everyPlane + QStringLiteral("HomePostalCode"));
    click("Label3");
    // The notes beyond the first screenful follow while the window is idle.
    QTRY_COMPARE(m_fixture->control<QPlainTextEdit>("tNotes")->toPlainText(), megabyteOfNotes);
    // A change to one field saves that field alone; everything else stays as it was, to the byte, even a field
    // that another program changed meanwhile and the window still shows as it was.
    Fixture::execute(m_fixture->path(), QStringLiteral("UPDATE PhoneList SET HomeCity = 'written elsewhere' WHERE ID = 1"));
    click("Label1");
    // At the end of the text, so the saved number is the old one followed by 9.
    lineEdit("tPhone")->end(false);
    QTest::keyClicks(lineEdit("tPhone"), QStringLiteral("9"));
    click("cUpdate");
    QCOMPARE(MessageBox::takeShown(), QList<Shown>());
    QVERIFY(!m_fixture->control<QWidget>("cUpdate")->isEnabled());
    QCOMPARE(caption(), longLast + QStringLiteral(", ") + longFirst);
    const auto rows = Fixture::rows(m_fixture->path());
    QCOMPARE(rows.at(0).value(QStringLiteral("WorkPhone")).toString(), everyPlane + QStringLiteral("WorkPhone9"));
    QCOMPARE(rows.at(0).value(QStringLiteral("HomeCity")).toString(), QStringLiteral("written elsewhere"));
    QCOMPARE(rows.at(0).value(QStringLiteral("HomePhone")).toString(), everyPlane + QStringLiteral("HomePhone"));
    QCOMPARE(rows.at(0).value(QStringLiteral("LastName")).toString(), longLast);
    QCOMPARE(rows.at(0).value(QStringLiteral("Notes")).toString(), megabyteOfNotes);
    QCOMPARE(rows.at(1).value(QStringLiteral("FirstName")).toString(), everyPlane);
    // The index lists both under their letters and finds them by name.
    m_fixture->clickIndexText(QStringLiteral("Y"));
    // Return opens the letter just clicked, so that the name beneath it can be clicked next.
    QTest::keyClick(m_fixture->control<QWidget>("Outline1"), Qt::Key_Return);
    m_fixture->clickIndexText(QStringLiteral("Young, ") + everyPlane);
    QCOMPARE(caption(), QStringLiteral("Young, ") + everyPlane);
    m_fixture->clickIndexText(QStringLiteral("Q"));
    QTest::keyClick(m_fixture->control<QWidget>("Outline1"), Qt::Key_Return);
    m_fixture->clickIndexText(longLast + QStringLiteral(", ") + longFirst);
    QCOMPARE(lineEdit("tFName")->text(), longFirst);
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestBadFiles::extremeRecordNumbersArePickedAndSaved()
{
    // The two ends of the signed 64-bit range that SQLite integers have. A record number that
    // passed through 32 bits, or for the highest one through a double, would come back changed and
    // find no row or the wrong one.
    m_fixture->createPhoneFile(
        {{QStringLiteral("Adams"), QStringLiteral("Al"), {{QStringLiteral("ID"), std::numeric_limits<qint64>::max()}}},
         {QStringLiteral("Brown"), QStringLiteral("Bo"), {{QStringLiteral("ID"), std::numeric_limits<qint64>::min()}}}});
    QVERIFY(m_fixture->load());
    m_fixture->clickIndexText(QStringLiteral("B"));
    QTest::keyClick(m_fixture->control<QWidget>("Outline1"), Qt::Key_Return);
    m_fixture->clickIndexText(QStringLiteral("Brown, Bo"));
    QCOMPARE(caption(), QStringLiteral("Brown, Bo"));
    QTest::keyClicks(lineEdit("tFName"), QStringLiteral("x"));
    click("cUpdate");
    QCOMPARE(caption(), QStringLiteral("Brown, xBo"));
    QCOMPARE(MessageBox::takeShown(), QList<Shown>());
    QCOMPARE(Fixture::scalar(m_fixture->path(), QStringLiteral("SELECT FirstName FROM PhoneList WHERE ID = -9223372036854775808")).toString(),
             QStringLiteral("xBo"));
    // The person at the other end of the range must not have been touched.
    QCOMPARE(Fixture::scalar(m_fixture->path(), QStringLiteral("SELECT FirstName FROM PhoneList WHERE ID = 9223372036854775807")).toString(),
             QStringLiteral("Al"));
}

void TestBadFiles::fileTooLargeForTheMemoryEndsWithAMessage()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than the limit this case sets");
#endif
    // One name of 150 MB: reading it and filing it in the index needs several times that.
    m_fixture->createPhoneFile({});
    // Each zero byte becomes two hex digits, so 75,000,000 of them give 150,000,000 characters,
    // all turned into M. SQLite builds the name itself and the test never holds it.
    Fixture::execute(m_fixture->path(), QStringLiteral("INSERT INTO PhoneList (LastName, FirstName) "
                                                       "VALUES (replace(hex(zeroblob(75000000)), '0', 'M'), 'Big')"));
    // The memory limit applies to a whole process, so the load runs in a second copy of this
    // program and the remaining tests keep their memory.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--load-under-memory-limit"), m_fixture->folder()});
    QVERIFY(child.waitForFinished(120'000));
    // An allocation failure that nobody caught would abort the child and count as a crash. Exit
    // code 1 means that loading was refused, as against 0 for loaded and 2 for a limit that could
    // not be set.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(),
             QStringLiteral("The address book could not be read: there is not enough memory for it."));
}

namespace {

// The child: loads the window as the program does, with room in memory for the window but not for the file.
int loadUnderMemoryLimit(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Recording starts before the window exists, so a box raised at any point can be printed
    // below.
    MessageBox::startRecording();
    Phone window(QString::fromLocal8Bit(argv[2]));
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 2;
    // The first number in statm is the process's whole address space in pages, the same quantity
    // that RLIMIT_AS restricts. With 100,000 pages of 4096 bytes the limit becomes 409,600,000 +
    // 200,000,000 = 609,600,000 bytes. The window is already built and counted in, so the extra
    // 200 MB are what the load has to manage with.
    const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
    const rlimit limit{rlim_t(pages * sysconf(_SC_PAGESIZE) + 200'000'000), RLIM_INFINITY};
    // Text that is not a number parses as 0 and is turned away here, before it could produce a far
    // too small limit.
    if (pages <= 0 || setrlimit(RLIMIT_AS, &limit) != 0)
        return 2;
    const bool loaded = window.Load();
    // The parent reads these lines from standard output and expects exactly one message.
    for (const MessageBox::Shown &shown : MessageBox::takeShown())
        std::printf("%s\n", shown.prompt.toUtf8().constData());
    return loaded ? 0 : 1;
}

}

int main(int argc, char *argv[])
{
    // Checked before anything else, since the child makes its own QApplication and a process may
    // have only one, and since Qt Test would not know the argument.
    if (argc == 3 && qstrcmp(argv[1], "--load-under-memory-limit") == 0)
        return loadUnderMemoryLimit(argc, argv);
    QApplication application(argc, argv);
    TestBadFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_badfiles.moc"
