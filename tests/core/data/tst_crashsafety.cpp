/*
 * Proves that a save which has returned outlives a sudden kill of the program. The test starts its
 * own executable as a child that saves people without end and prints a line after each save. The
 * parent kills it after a random moment, collects the printed lines and from time to time checks
 * that the file is intact and holds every reported row. Both sides work out the expected texts
 * from the same number, so only the record number and that number pass between them.
 */
#include "common/fixture.h"

#include "core/data/contacttable.h"
#include "core/data/dbengine.h"
#include "core/data/recordset.h"
#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"
#include "core/data/storeerror.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

// The text depends on the number alone, so the parent can rebuild it. It is repeated 1 to 673
// times: number 97 gives one copy, number 96 gives 1 + 96 * 7 = 673.
QString notesFor(qint64 number)
{
    // Long enough now and then to spread one save over several pages.
    return QStringLiteral("notes of %1 ").arg(number).repeated(int(1 + number % 97 * 7));
}

// The child: saves people one after another and reports each save once it has returned.
int saveForever(const QString &path)
{
    try {
        auto connection = DBEngine::OpenDatabase(path);
        auto records = Recordset::open(*connection, ContactTable::Query);
        // The loop has no end of its own: the child stops when it is killed or when a StoreError
        // is thrown. A random start gives successive children different texts.
        for (qint64 number = QRandomGenerator::global()->bounded(1'000'000);; ++number) {
            records->AddNew();
            records->setValue(QStringLiteral("LastName"), QStringLiteral("Saved%1").arg(number));
            records->setValue(QStringLiteral("FirstName"), QStringLiteral("Number%1").arg(number));
            records->setValue(QStringLiteral("Notes"), notesFor(number));
            records->Update();
            // Printed only after Update has returned. A kill between the two leaves a row that was
            // never reported, which the parent does not count as an error.
            std::printf("%lld %lld\n", static_cast<long long>(connection->lastInsertId()), static_cast<long long>(number));
            // Output to a pipe is buffered, and a killed process loses its buffer, so each line
            // has to be pushed out at once.
            std::fflush(stdout);
        }
    } catch (const StoreError &error) {
        std::fprintf(stderr, "%s\n", error.text().toUtf8().constData());
        return 1;
    }
}

}

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void everyReturnedSaveSurvivesSigkill();

private:
    void killAndCheck();
};

void TestCrashSafety::everyReturnedSaveSurvivesSigkill()
{
    try {
        killAndCheck();
    } catch (const StoreError &error) {
        QFAIL(qPrintable(error.text()));
    }
}

void TestCrashSafety::killAndCheck()
{
    QTemporaryDir folder;
    const QString path = Fixture::createPhoneFile(folder.path(), {});
    // Record number to the number its texts were made from, gathered over all the children.
    QHash<qint64, qint64> saved;
    QElapsedTimer clock;
    clock.start();
    constexpr int Kills = 250;
    int killsInsideASave = 0;
    const QString journal = path + QStringLiteral("-journal");
    const auto checkFile = [&] {
        // Opened for writing, as the program opens it, so that a save cut short is rolled back first.
        SqliteConnection connection(path);
        // SQLite answers with the single row "ok" when it finds no damage.
        SqliteStatement integrity(connection, QStringLiteral("PRAGMA integrity_check"));
        integrity.start();
        QVERIFY(integrity.step());
        QCOMPARE(integrity.value(0).toString(), QStringLiteral("ok"));
        SqliteStatement select(connection, QStringLiteral("SELECT ID, LastName, FirstName, Notes FROM PhoneList"));
        // Rows that no child reported are read too, but only the reported ones are looked up.
        QHash<qint64, QVariantMap> byId;
        select.start();
        while (select.step())
            byId.insert(select.int64(0), {{QStringLiteral("LastName"), select.value(1)},
                                          {QStringLiteral("FirstName"), select.value(2)},
                                          {QStringLiteral("Notes"), select.value(3)}});
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            const QVariantMap row = byId.value(it.key());
            QVERIFY2(!row.isEmpty(), qPrintable(QStringLiteral("save %1 is gone").arg(it.key())));
            QCOMPARE(row.value(QStringLiteral("LastName")).toString(), QStringLiteral("Saved%1").arg(it.value()));
            QCOMPARE(row.value(QStringLiteral("FirstName")).toString(), QStringLiteral("Number%1").arg(it.value()));
            QCOMPARE(row.value(QStringLiteral("Notes")).toString(), notesFor(it.value()));
        }
    };
    // A fixed number of kills, however long a slow machine takes for them.
    for (int kill = 1; kill <= Kills; ++kill) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-forever"), path});
        QVERIFY(child.waitForStarted());
        // 5 to 59 milliseconds, counted from the child's start, so some kills may come before its
        // first save.
        QTest::qSleep(int(QRandomGenerator::global()->bounded(5, 60)));
        child.kill();
        QVERIFY(child.waitForFinished());
        // A child that gave up on a StoreError would have returned 1 and counted as a normal exit,
        // so this also shows that it was still saving when killed.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // A journal left behind is a save cut short, which the next open must roll back.
        if (QFileInfo(journal).size() > 0)
            ++killsInsideASave;
        // "12 345" records that row 12 was made from number 345. The empty piece after the last
        // line break has one field and is skipped.
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2)
                saved.insert(fields.at(0).toLongLong(), fields.at(1).toLongLong());
        }
        // Checking after each kill would be slow, as every check reads the whole table. With 250
        // kills this makes ten checks.
        if (kill % 25 == 0)
            checkFile();
    }
    checkFile();
    qInfo("%d kills in %lld ms, %d inside a save, %lld saves that returned, all there", Kills,
          static_cast<long long>(clock.elapsed()), killsInsideASave, static_cast<long long>(saved.size()));
    QVERIFY2(killsInsideASave > 0, "no kill cut a save short, so nothing was proven");
    QVERIFY(saved.size() > 0);
}

// Written out instead of using a QTest macro, because the child has to branch off before any test
// runs.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--save-forever") == 0)
        return saveForever(QString::fromLocal8Bit(argv[2]));
    TestCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashsafety.moc"
