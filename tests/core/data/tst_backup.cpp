/*
 * Tests copying, naming, pruning and restoring of backups on real SQLite files, partly against a
 * second process that writes at the same time. That process is this same executable: main() turns
 * it into a writer when it is started with one of two switches, and it reports to the test through
 * its standard output. init() gives every case a new folder with an address book of FirstPeople
 * people, all with the notes of round 0, and the checks tell one state of the file from another by
 * counting people and comparing notes.
 */
#include "common/fixture.h"

#include "core/data/backup.h"
#include "core/data/filesizelimit.h"
#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"
#include "core/data/storeerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <memory>

#include <sys/resource.h>

namespace {

constexpr int FirstPeople = 200;

// Long enough that one round's notes spread over many pages, so a copy torn mid-save shows two rounds.
QString notesOfRound(qint64 round)
{
    // For round 7 this is "round 7 " 500 times, 4000 characters, so 200 people carry about 800 kB
    // of notes.
    return QStringLiteral("round %1 ").arg(round).repeated(500);
}

// The child: round after round, in one transaction each, gives everyone the round's notes and adds one person.
int saveRounds(const QString &path)
{
    try {
        SqliteConnection connection(path);
        SqliteStatement update(connection, QStringLiteral("UPDATE PhoneList SET Notes = ?"));
        SqliteStatement insert(connection, QStringLiteral("INSERT INTO PhoneList (LastName, FirstName, Notes) VALUES (?, ?, ?)"));
        // Once round n is committed, everyone has the notes of round n and n people called Round
        // have been added, with the first names 1 to n. copyWhileSaving() checks copies against
        // exactly this, so the two must change together. The loop has no end of its own; the test
        // kills the process.
        for (qint64 round = 1;; ++round) {
            // Takes the write lock at once and ties the update and the insert together, so that no
            // reader can find one without the other.
            connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
            update.execute({notesOfRound(round)});
            insert.execute({QStringLiteral("Round"), QString::number(round), notesOfRound(round)});
            connection.execute(QStringLiteral("COMMIT"));
            // Printed only after the commit, so a reported round is in the file. The flush is
            // needed because output into a pipe is otherwise held back until a buffer fills.
            std::printf("%lld\n", static_cast<long long>(round));
            std::fflush(stdout);
        }
    } catch (const StoreError &error) {
        std::fprintf(stderr, "%s\n", error.text().toUtf8().constData());
        return 1;
    }
}

// The child: once a copy of the file has begun in the folder (its half copy is there), takes the write lock and
// saves, as the window would, holding the lock for a second before it commits.
int saveWhenACopyBegins(const QString &folder, const QString &path)
{
    try {
        // A folder that does not exist yet also gives an empty list, so this process may be
        // started before the restore has made it. The short sleep lets it notice the copy soon
        // after it begins.
        while (QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty())
            QThread::usleep(200);
        SqliteConnection connection(path);
        connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
        connection.execute(QStringLiteral("UPDATE PhoneList SET Notes = 'saved meanwhile' WHERE ID = 1"));
        // Tells the test that the lock was really taken; the test compares the whole output with
        // this one line.
        std::printf("locked\n");
        std::fflush(stdout);
        QThread::sleep(1);
        connection.execute(QStringLiteral("COMMIT"));
        return 0;
    } catch (const StoreError &error) {
        std::fprintf(stderr, "%s\n", error.text().toUtf8().constData());
        return 1;
    }
}

QString integrityOf(const QString &path)
{
    // SQLite answers "ok" for a sound database and describes the problems otherwise.
    return Fixture::scalar(path, QStringLiteral("PRAGMA integrity_check")).toString();
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so comparing it with expected contents fails
    // rather than passes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void copyIsWholeWhileAnotherProcessSaves();
    void copyIsPrivateAndNeverOverwrites();
    void newNamesNeverCollide();
    void pruneKeepsTheNewest_data();
    void pruneKeepsTheNewest();
    void restorePutsTheBackupBack_data();
    void restorePutsTheBackupBack();
    void restoreRefusesWhileAnotherConnectionWrites();
    void restoreRefusesWhatTheWindowCannotOpen_data();
    void restoreRefusesWhatTheWindowCannotOpen();
    void copyRemovesHalfCopiesLeftBehind_data();
    void copyRemovesHalfCopiesLeftBehind();
    void restoreRefusedAfterTheCopyAsideLeavesTheFile();
    void restoreCutShortByASizeLimitLeavesTheFile_data();
    void restoreCutShortByASizeLimitLeavesTheFile();

private:
    // The body of copyIsWholeWhileAnotherProcessSaves(), kept apart so that one try block there
    // turns a StoreError from any step into a failure with its text.
    void copyWhileSaving();
    // Adds this many people with 5 kB of notes each, so that copying the file takes a while.
    void addBulk(const QString &path, int people);
    // Held by pointer so that init() can make a new folder for every test function and every data
    // row.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

void TestBackup::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QList<Fixture::Person> people;
    for (int i = 0; i < FirstPeople; ++i)
        people.append({QStringLiteral("Person%1").arg(i), QStringLiteral("First"), {{QStringLiteral("Notes"), notesOfRound(0)}}});
    m_path = Fixture::createPhoneFile(m_folder->path(), people);
}

void TestBackup::cleanup()
{
    m_folder.reset();
}

void TestBackup::copyIsWholeWhileAnotherProcessSaves()
{
    try {
        copyWhileSaving();
    } catch (const StoreError &error) {
        QFAIL(qPrintable(error.text()));
    }
}

void TestBackup::copyWhileSaving()
{
    // One save's state: every note from one round, and one added person for each round before it.
    const auto roundOf = [](const QString &copy) -> qint64 {
        // A damaged copy is ruled out first, since the counts below mean nothing in it.
        if (integrityOf(copy) != QLatin1String("ok"))
            return -1;
        // The number of people gives the round the copy should show: 207 people mean round 7. The
        // notes must then all be alike and be those of round 7, and the highest first name among
        // the added people must be 7. A copy taken before the first save has 200 people, the notes
        // of round 0 and nobody added, which coalesce turns into 0, so it passes as round 0.
        const qint64 round = Fixture::scalar(copy, QStringLiteral("SELECT count(*) FROM PhoneList")).toLongLong() - FirstPeople;
        const bool whole = Fixture::scalar(copy, QStringLiteral("SELECT count(DISTINCT Notes) FROM PhoneList")).toInt() == 1
            && Fixture::scalar(copy, QStringLiteral("SELECT Notes FROM PhoneList LIMIT 1")).toString() == notesOfRound(round)
            && Fixture::scalar(copy, QStringLiteral("SELECT coalesce(max(CAST(FirstName AS INTEGER)), 0) FROM PhoneList "
                                                    "WHERE LastName = 'Round'"))
                    .toLongLong()
                == round;
        return whole ? round : -1;
    };
    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-rounds"), m_path});
    QVERIFY(writer.waitForStarted());
    // The first line of output means that round 1 is committed, so saving is under way before the
    // first copy.
    QVERIFY(writer.waitForReadyRead(30000));
    QList<qint64> rounds;
    QElapsedTimer clock;
    clock.start();
    // Ends after 60 copies or about a minute, whichever comes first; the time is looked at only
    // between copies.
    for (int i = 0; i < 60 && clock.elapsed() < 60000; ++i) {
        const QString copy = m_folder->filePath(QStringLiteral("copy%1.mdb").arg(i));
        Backup::copy(m_path, copy);
        const qint64 round = roundOf(copy);
        QVERIFY2(round >= 0, qPrintable(QStringLiteral("copy %1 is not one save's state").arg(i)));
        rounds << round;
    }
    // Killed mid-save, the writer leaves its journal; the next copy holds the last save that finished.
    writer.kill();
    writer.waitForFinished();
    QVERIFY2(writer.readAllStandardError().isEmpty(), "the writer failed");
    // Read only after the process has ended, so the last line is the last round it managed to
    // report.
    const QList<QByteArray> reported = writer.readAllStandardOutput().trimmed().split('\n');
    const QString last = m_folder->filePath(QStringLiteral("last.mdb"));
    Backup::copy(m_path, last);
    const qint64 lastRound = roundOf(last);
    // The copy may be one round ahead of the report: killed between the commit of round 42 and its
    // printing, the writer has reported 41 while the file holds 42. A lower round would mean that
    // a finished save was lost.
    QVERIFY2(lastRound >= reported.last().toLongLong(), qPrintable(QStringLiteral("round %1").arg(lastRound)));
    // The writer was saving all along: the copies caught different rounds.
    QVERIFY2(rounds.last() > rounds.first(), qPrintable(QStringLiteral("%1 to %2").arg(rounds.first()).arg(rounds.last())));
}

void TestBackup::copyIsPrivateAndNeverOverwrites()
{
    const QString copy = m_folder->filePath(QStringLiteral("copy.mdb"));
    Backup::copy(m_path, copy);
    const QFileDevice::Permissions modes = QFileInfo(copy).permissions();
    QVERIFY(modes.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // An address book is private, so neither the group nor others may read or write the copy.
    QVERIFY(!(modes & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)));
    QCOMPARE(Backup::checkAddressBook(copy), FirstPeople);

    // With the source emptied an overwrite would show: the copy would hold nobody, and its bytes
    // would differ from those read before.
    Fixture::execute(m_path, QStringLiteral("DELETE FROM PhoneList"));
    const QByteArray before = bytesOf(copy);
    QVERIFY_THROWS_EXCEPTION(StoreError, Backup::copy(m_path, copy));
    QCOMPARE(bytesOf(copy), before);
    // The refused copy must not leave its half copy behind either.
    QVERIFY(!QFileInfo::exists(copy + QStringLiteral(".part")));
}

void TestBackup::newNamesNeverCollide()
{
    const QString folder = m_folder->filePath(QStringLiteral("backups"));
    QVERIFY(QDir().mkpath(folder));
    // One fixed moment for all three, so that their names would be the same without a number at
    // the end.
    const QDateTime when(QDate(2026, 12, 22), QTime(9, 30, 5));
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        const QString path = Backup::newPathIn(folder, m_path, when);
        // The copy is made inside the loop so that each name is taken by a real file before the
        // next one is asked for.
        Backup::copy(m_path, path);
        names << QFileInfo(path).fileName();
    }
    QCOMPARE(names, (QStringList{QStringLiteral("phone-2026-12-22-093005.mdb"), QStringLiteral("phone-2026-12-22-093005-2.mdb"),
                                 QStringLiteral("phone-2026-12-22-093005-3.mdb")}));
    QCOMPARE(Backup::folderFor(m_path), QDir(m_folder->path()).filePath(QStringLiteral("backups")));
}

void TestBackup::pruneKeepsTheNewest_data()
{
    // A row's name says what has gone wrong when that row fails.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("removed");
    QStringList twelve;
    for (int day = 1; day <= 12; ++day)
        twelve << QStringLiteral("phone-2026-11-%1-080000.mdb").arg(day, 2, 10, QLatin1Char('0'));
    // Ten are kept, so of the twelve the two oldest go, those of 1 and 2 November.
    QTest::newRow("more than ten kept") << twelve << QStringList{twelve.at(0), twelve.at(1)};
    QTest::newRow("ten or fewer thinned out") << twelve.mid(2) << QStringList{};
    QStringList sameSecond{QStringLiteral("phone-2026-12-01-080000-3.mdb"), QStringLiteral("phone-2026-12-01-080000.mdb"),
                           QStringLiteral("phone-2026-12-01-080000-2.mdb")};
    // Nine files from 4 to 12 November and three of one second in December make twelve again, so
    // those of 4 and 5 November go.
    QTest::newRow("second copy of a second taken for older") << twelve.mid(3) + sameSecond
                                                             << QStringList{twelve.at(3), twelve.at(4)};
    // Another address book's backup, a damaged file set aside, a name without a date and a plain
    // text file. The dated ones are older than all of the twelve, so they would be the first to go
    // if they were counted.
    const QStringList others{QStringLiteral("notes.txt"), QStringLiteral("work-2026-01-01-080000.mdb"),
                             QStringLiteral("phone-2026-01-01-080000-damaged.mdb"), QStringLiteral("phone-old.mdb")};
    QTest::newRow("files that are not its backups removed") << others + twelve << QStringList{twelve.at(0), twelve.at(1)};
}

void TestBackup::pruneKeepsTheNewest()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, removed);
    const QString folder = m_folder->filePath(QStringLiteral("backups"));
    QVERIFY(QDir().mkpath(folder));
    for (const QString &name : files) {
        // The files are empty and made within moments of each other, so only their names can tell
        // their age.
        QFile file(QDir(folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList expected;
    for (const QString &name : removed)
        expected << QDir(folder).filePath(name);
    QStringList actual = Backup::prune(folder, m_path);
    // The order in which prune() reports is not checked, only which files it names.
    actual.sort();
    expected.sort();
    QCOMPARE(actual, expected);
    // The folder is looked at as well, so that the report of what was removed is not simply
    // believed.
    QStringList left = QDir(folder).entryList(QDir::Files);
    QStringList kept = files;
    for (const QString &name : removed)
        kept.removeAll(name);
    left.sort();
    kept.sort();
    QCOMPARE(left, kept);
}

void TestBackup::restorePutsTheBackupBack_data()
{
    QTest::addColumn<QString>("current");
    QTest::newRow("changed file not replaced") << "changed";
    QTest::newRow("missing file not made") << "missing";
    QTest::newRow("damaged file lost or kept in place") << "damaged";
}

void TestBackup::restorePutsTheBackupBack()
{
    QFETCH(QString, current);
    const QString backup = m_folder->filePath(QStringLiteral("backup.mdb"));
    Backup::copy(m_path, backup);
    const QByteArray damage("this is not a database, but it was someone's file");
    if (current == QLatin1String("changed")) {
        // Leaves three people, so the file kept aside can be told from the backup with its 200.
        Fixture::execute(m_path, QStringLiteral("DELETE FROM PhoneList WHERE ID > 3"));
    } else {
        // Both other cases begin without the file; "missing" leaves it at that.
        QVERIFY(QFile::remove(m_path));
        if (current == QLatin1String("damaged")) {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(damage);
            // SQLite finds a database's rollback journal by this name alone, so one left lying
            // here could be taken for the restored file's own.
            QFile journal(m_path + QStringLiteral("-journal"));
            QVERIFY(journal.open(QIODevice::WriteOnly));
            journal.write("pages of the damaged file");
        }
    }
    // The result says where the former file was kept: among the backups when it could be read,
    // under a name ending in -damaged.mdb when it could not, and an empty string when there was
    // none.
    const QString keptAs = Backup::restore(backup, m_path);
    QCOMPARE(Backup::checkAddressBook(m_path), FirstPeople);
    QCOMPARE(Fixture::rows(m_path), Fixture::rows(backup));
    QVERIFY(!(QFileInfo(m_path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
    // What was there before is kept beside, never lost.
    if (current == QLatin1String("changed")) {
        QCOMPARE(QFileInfo(keptAs).absolutePath(), Backup::folderFor(m_path));
        QCOMPARE(Backup::checkAddressBook(keptAs), 3);
    } else if (current == QLatin1String("damaged")) {
        QVERIFY2(keptAs.endsWith(QLatin1String("-damaged.mdb")), qPrintable(keptAs));
        QCOMPARE(bytesOf(keptAs), damage);
        // Its journal went with it, and was not applied to the restored file.
        QCOMPARE(bytesOf(keptAs + QStringLiteral("-journal")), QByteArray("pages of the damaged file"));
        QVERIFY(!QFileInfo::exists(m_path + QStringLiteral("-journal")));
    } else {
        QCOMPARE(keptAs, QString());
    }
}

void TestBackup::restoreRefusesWhileAnotherConnectionWrites()
{
    const QString backup = m_folder->filePath(QStringLiteral("backup.mdb"));
    Backup::copy(m_path, backup);
    Fixture::execute(m_path, QStringLiteral("DELETE FROM PhoneList WHERE ID > 3"));
    {
        SqliteConnection window(m_path);
        // Holds the write lock without having committed, as a window does in the middle of a save.
        window.execute(QStringLiteral("BEGIN IMMEDIATE"));
        window.execute(QStringLiteral("UPDATE PhoneList SET Notes = 'being typed'"));
        try {
            Backup::restore(backup, m_path);
            QFAIL("restored over a write transaction");
        } catch (const StoreError &error) {
            QVERIFY2(error.text().contains(QStringLiteral("nothing was restored")), qPrintable(error.text()));
        }
        // The refused restore must not have disturbed the open transaction: it still commits, and
        // the counts below find its notes on all three people.
        window.execute(QStringLiteral("COMMIT"));
    }
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 3);
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList WHERE Notes = 'being typed'")).toInt(), 3);

    // A file that is not an address book is no backup to restore.
    QFile foreign(m_folder->filePath(QStringLiteral("foreign.mdb")));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write("plain text");
    foreign.close();
    QVERIFY_THROWS_EXCEPTION(StoreError, Backup::restore(foreign.fileName(), m_path));
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), 3);
}

void TestBackup::addBulk(const QString &path, int people)
{
    // The recursive part counts from 1 up to people, and every number becomes one row. 2500 random
    // bytes written in hex are 5000 characters, so 300 people add about 1.5 MB and 3000 about 15
    // MB. The first number is not held against the limit, so even 0 would add one person.
    Fixture::execute(path, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                          "INSERT INTO PhoneList (LastName, FirstName, Notes) "
                                          "SELECT 'Bulk' || i, 'B', hex(randomblob(2500)) FROM n")
                               .arg(people));
}

void TestBackup::restoreRefusesWhatTheWindowCannotOpen_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a column the window shows dropped") << QStringLiteral("ALTER TABLE PhoneList DROP COLUMN Notes");
    // Every value is still there, but no longer under the column name the window reads.
    QTest::newRow("no record numbers") << QStringLiteral("ALTER TABLE PhoneList RENAME COLUMN ID TO Number");
}

void TestBackup::restoreRefusesWhatTheWindowCannotOpen()
{
    QFETCH(QString, change);
    const QString backup = m_folder->filePath(QStringLiteral("backup.mdb"));
    Backup::copy(m_path, backup);
    Fixture::execute(backup, change);
    // A copy takes any PhoneList; what the window is to open must hold every column it reads.
    QCOMPARE(Backup::checkAddressBook(backup), FirstPeople);
    QVERIFY_THROWS_EXCEPTION(StoreError, Backup::checkAddressBook(backup, Backup::Use::Window));
    const QByteArray before = bytesOf(m_path);
    QVERIFY_THROWS_EXCEPTION(StoreError, Backup::restore(backup, m_path));
    QCOMPARE(bytesOf(m_path), before);
    // No folder of backups means that the restore refused before it had even copied the current
    // file aside.
    QVERIFY(!QFileInfo::exists(Backup::folderFor(m_path)));
}

void TestBackup::copyRemovesHalfCopiesLeftBehind_data()
{
    // A leftover is removed only when its name is that of a backup with .part added, it is a
    // database, it has not been touched lately and nobody holds it locked. The first two rows meet
    // all of this, and each of the others breaks exactly one condition. Unlike pruning, this also
    // takes in the half copies of another address book.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("database");
    // The time since the last change: 3600 stands for a copy abandoned an hour ago, 0 for one that
    // may still be being written.
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("removed");
    QTest::newRow("a killed backup's half copy left") << QStringLiteral("phone-2026-12-01-080000.mdb.part") << true << 3600 << false << true;
    QTest::newRow("another address book's half copy left")
        << QStringLiteral("work-2026-12-01-080000-2.mdb.part") << true << 3600 << false << true;
    QTest::newRow("a half copy of none of our names removed") << QStringLiteral("film.part") << true << 3600 << false << false;
    QTest::newRow("a text file named like a half copy removed")
        << QStringLiteral("phone-2026-12-01-080000.mdb.part") << false << 3600 << false << false;
    QTest::newRow("a copy just begun removed") << QStringLiteral("phone-2026-12-01-080000.mdb.part") << true << 0 << false << false;
    QTest::newRow("a copy another backup holds locked removed")
        << QStringLiteral("phone-2026-12-01-080000.mdb.part") << true << 3600 << true << false;
}

void TestBackup::copyRemovesHalfCopiesLeftBehind()
{
    QFETCH(QString, name);
    QFETCH(bool, database);
    QFETCH(int, ageSeconds);
    QFETCH(bool, locked);
    QFETCH(bool, removed);
    const QString folder = m_folder->filePath(QStringLiteral("backups"));
    QVERIFY(QDir().mkpath(folder));
    const QString part = QDir(folder).filePath(name);
    if (database) {
        QVERIFY(QFile::copy(m_path, part));
        // A journal lies beside the half copy, as a killed backup may leave one; it must go or
        // stay together with it.
        QFile journal(part + QStringLiteral("-journal"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
    } else {
        QFile file(part);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a download of someone else's");
    }
    QFile aged(part);
    QVERIFY(aged.open(QIODevice::ReadWrite));
    // Set only after the contents are written, since writing would make the file look new again.
    QVERIFY(aged.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    aged.close();
    std::unique_ptr<SqliteConnection> holder;
    if (locked) {
        holder = std::make_unique<SqliteConnection>(part);
        // Stands for another backup still at work on a file that already looks old.
        holder->execute(QStringLiteral("BEGIN EXCLUSIVE"));
    }

    // Nothing here asks for a clean-up; it has to happen as part of an ordinary copy into the same
    // folder.
    Backup::copy(m_path, Backup::newPathIn(folder, m_path));
    QCOMPARE(QFileInfo::exists(part), !removed);
    if (database)
        QCOMPARE(QFileInfo::exists(part + QStringLiteral("-journal")), !removed);
    // The new backup is made whatever becomes of the leftover, and names ending in .part do not
    // match here.
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.mdb")}, QDir::Files).size(), 1);
}

// The current file passes the first check, and a save of the window's begins while it is copied aside: the
// restore must refuse then, and the save must go through, not be overwritten.
void TestBackup::restoreRefusedAfterTheCopyAsideLeavesTheFile()
{
    const QString backup = m_folder->filePath(QStringLiteral("backup.mdb"));
    Backup::copy(m_path, backup);
    // Large enough that copying it aside takes far longer than the other program needs to take the lock.
    addBulk(m_path, 3000);
    QProcess window;
    // The process watches the folder of backups, where the restore puts its copy aside. The backup
    // made above lies outside it, so that copy cannot set the process off too early.
    window.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--save-when-a-copy-begins"), Backup::folderFor(m_path), m_path});
    QVERIFY(window.waitForStarted());
    try {
        Backup::restore(backup, m_path);
        QFAIL("restored while another program was saving");
    } catch (const StoreError &error) {
        QVERIFY2(error.text().contains(QStringLiteral("nothing was restored")), qPrintable(error.text()));
    }
    QVERIFY(window.waitForFinished(30000));
    // Shows that the other process did get its lock, so the refusal above was due to its save and
    // not to something else.
    QCOMPARE(window.readAllStandardOutput(), QByteArray("locked\n"));
    QCOMPARE(window.exitCode(), 0);
    // The backup was taken before the bulk was added and holds only 200 people, so 3200 here means
    // that none of it reached the file.
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), FirstPeople + 3000);
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT Notes FROM PhoneList WHERE ID = 1")).toString(),
             QStringLiteral("saved meanwhile"));
    QCOMPARE(integrityOf(m_path), QStringLiteral("ok"));
}

void TestBackup::restoreCutShortByASizeLimitLeavesTheFile_data()
{
    QTest::addColumn<bool>("fileThere");
    QTest::newRow("an address book left half overwritten") << true;
    QTest::newRow("a new path left holding a half copy") << false;
}

// The page copy onto the file fails part-way, as on a full disk: what was there stays, and a file the restore
// made is taken away again.
void TestBackup::restoreCutShortByASizeLimitLeavesTheFile()
{
    QFETCH(bool, fileThere);
    const QString backup = m_folder->filePath(QStringLiteral("backup.mdb"));
    Backup::copy(m_path, backup);
    // About 1.5 MB of notes that only the backup has, so its pages cannot fit under the limit set
    // below.
    addBulk(backup, 300);
    const QString file = fileThere ? m_path : m_folder->filePath(QStringLiteral("new/phone.mdb"));
    if (!fileThere)
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    const QList<QVariantMap> before = fileThere ? Fixture::rows(m_path) : QList<QVariantMap>{};
    // Makes sure that the limit will bite: it leaves 64 kB above the present file, while the
    // backup is more than 256 kB larger.
    QVERIFY(QFileInfo(backup).size() > QFileInfo(m_path).size() + 256 * 1024);

    // Writing past the limit raises SIGXFSZ, which ends a process by default. This has to come
    // before the limit is set, so that the write fails inside restore() and the test can go on.
    FileSizeLimit::failWritesInsteadOfStopping();
    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Room for the copy aside of the file as it is, not for the backup's pages.
    const rlimit limit{rlim_t(QFileInfo(m_path).size() + 64 * 1024), saved.rlim_max};
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The outcome is only noted here, because a check that fails leaves the function at once, and
    // the limit must be put back before that can happen.
    bool refused = false;
    try {
        Backup::restore(backup, file);
    } catch (const StoreError &) {
        refused = true;
    }
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
    QVERIFY(refused);

    if (fileThere) {
        QCOMPARE(integrityOf(m_path), QStringLiteral("ok"));
        QCOMPARE(Fixture::rows(m_path), before);
        // The copy aside that came before the failure is whole.
        const QStringList kept = QDir(Backup::folderFor(m_path)).entryList({QStringLiteral("*.mdb")}, QDir::Files);
        // Exactly one, so the failed restore left no second backup under a finished name.
        QCOMPARE(kept.size(), 1);
        QCOMPARE(Backup::checkAddressBook(QDir(Backup::folderFor(m_path)).filePath(kept.first())), FirstPeople);
    } else {
        // The folder was made empty for this row, so any file found now, a half copy or a journal,
        // was left by the restore.
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files), QStringList{});
    }
}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The program's own name counts too, so a switch with one path makes 3. Both switches must be
    // caught before qExec(), which would turn them down as unknown options; with any other number
    // of arguments they fall through to it.
    if (argc == 3 && qstrcmp(argv[1], "--save-rounds") == 0)
        return saveRounds(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && qstrcmp(argv[1], "--save-when-a-copy-begins") == 0)
        return saveWhenACopyBegins(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestBackup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backup.moc"
