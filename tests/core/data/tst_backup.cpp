#include "common/fixture.h"

#include "core/data/backup.h"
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
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

constexpr int FirstPeople = 200;

// Long enough that one round's notes spread over many pages, so a copy torn mid-save shows two rounds.
QString notesOfRound(qint64 round)
{
    return QStringLiteral("round %1 ").arg(round).repeated(500);
}

// The child: round after round, in one transaction each, gives everyone the round's notes and adds one person.
int saveRounds(const QString &path)
{
    try {
        SqliteConnection connection(path);
        SqliteStatement update(connection, QStringLiteral("UPDATE PhoneList SET Notes = ?"));
        SqliteStatement insert(connection, QStringLiteral("INSERT INTO PhoneList (LastName, FirstName, Notes) VALUES (?, ?, ?)"));
        for (qint64 round = 1;; ++round) {
            connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
            update.execute({notesOfRound(round)});
            insert.execute({QStringLiteral("Round"), QString::number(round), notesOfRound(round)});
            connection.execute(QStringLiteral("COMMIT"));
            std::printf("%lld\n", static_cast<long long>(round));
            std::fflush(stdout);
        }
    } catch (const StoreError &error) {
        std::fprintf(stderr, "%s\n", error.text().toUtf8().constData());
        return 1;
    }
}

QString integrityOf(const QString &path)
{
    return Fixture::scalar(path, QStringLiteral("PRAGMA integrity_check")).toString();
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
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

private:
    void copyWhileSaving();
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
        if (integrityOf(copy) != QLatin1String("ok"))
            return -1;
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
    QVERIFY(writer.waitForReadyRead(30000));
    QList<qint64> rounds;
    QElapsedTimer clock;
    clock.start();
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
    const QList<QByteArray> reported = writer.readAllStandardOutput().trimmed().split('\n');
    const QString last = m_folder->filePath(QStringLiteral("last.mdb"));
    Backup::copy(m_path, last);
    const qint64 lastRound = roundOf(last);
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
    QVERIFY(!(modes & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)));
    QCOMPARE(Backup::checkAddressBook(copy), FirstPeople);

    Fixture::execute(m_path, QStringLiteral("DELETE FROM PhoneList"));
    const QByteArray before = bytesOf(copy);
    QVERIFY_THROWS_EXCEPTION(StoreError, Backup::copy(m_path, copy));
    QCOMPARE(bytesOf(copy), before);
    QVERIFY(!QFileInfo::exists(copy + QStringLiteral(".part")));
}

void TestBackup::newNamesNeverCollide()
{
    const QString folder = m_folder->filePath(QStringLiteral("backups"));
    QVERIFY(QDir().mkpath(folder));
    const QDateTime when(QDate(2026, 12, 22), QTime(9, 30, 5));
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        const QString path = Backup::newPathIn(folder, m_path, when);
        Backup::copy(m_path, path);
        names << QFileInfo(path).fileName();
    }
    QCOMPARE(names, (QStringList{QStringLiteral("phone-2026-12-22-093005.mdb"), QStringLiteral("phone-2026-12-22-093005-2.mdb"),
                                 QStringLiteral("phone-2026-12-22-093005-3.mdb")}));
    QCOMPARE(Backup::folderFor(m_path), QDir(m_folder->path()).filePath(QStringLiteral("backups")));
}

void TestBackup::pruneKeepsTheNewest_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("removed");
    QStringList twelve;
    for (int day = 1; day <= 12; ++day)
        twelve << QStringLiteral("phone-2026-11-%1-080000.mdb").arg(day, 2, 10, QLatin1Char('0'));
    QTest::newRow("more than ten kept") << twelve << QStringList{twelve.at(0), twelve.at(1)};
    QTest::newRow("ten or fewer thinned out") << twelve.mid(2) << QStringList{};
    QStringList sameSecond{QStringLiteral("phone-2026-12-01-080000-3.mdb"), QStringLiteral("phone-2026-12-01-080000.mdb"),
                           QStringLiteral("phone-2026-12-01-080000-2.mdb")};
    QTest::newRow("second copy of a second taken for older") << twelve.mid(3) + sameSecond
                                                             << QStringList{twelve.at(3), twelve.at(4)};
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
        QFile file(QDir(folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList expected;
    for (const QString &name : removed)
        expected << QDir(folder).filePath(name);
    QStringList actual = Backup::prune(folder, m_path);
    actual.sort();
    expected.sort();
    QCOMPARE(actual, expected);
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
        Fixture::execute(m_path, QStringLiteral("DELETE FROM PhoneList WHERE ID > 3"));
    } else {
        QVERIFY(QFile::remove(m_path));
        if (current == QLatin1String("damaged")) {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(damage);
            QFile journal(m_path + QStringLiteral("-journal"));
            QVERIFY(journal.open(QIODevice::WriteOnly));
            journal.write("pages of the damaged file");
        }
    }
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
        window.execute(QStringLiteral("BEGIN IMMEDIATE"));
        window.execute(QStringLiteral("UPDATE PhoneList SET Notes = 'being typed'"));
        try {
            Backup::restore(backup, m_path);
            QFAIL("restored over a write transaction");
        } catch (const StoreError &error) {
            QVERIFY2(error.text().contains(QStringLiteral("nothing was restored")), qPrintable(error.text()));
        }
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

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--save-rounds") == 0)
        return saveRounds(QString::fromLocal8Bit(argv[2]));
    TestBackup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backup.moc"
