/*
 * Runs one insert inside a Transaction for each data row and checks that it lasts only when
 * commit() was called, whether the scope ends normally or by an exception. init() makes a new,
 * empty phone file before each data row, so the final count is 0 or 1. othersMayWrite() probes the
 * write lock through a second connection, once while the transaction is open and once after it has
 * ended.
 */
#include "common/fixture.h"

#include "core/data/sqliteconnection.h"
#include "core/data/storeerror.h"
#include "core/data/transaction.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

class TestTransaction : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void keepsOnlyWhatWasCommitted_data();
    void keepsOnlyWhatWasCommitted();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

namespace {

// Whether another connection can take the write lock now; it does not wait for it.
bool othersMayWrite(const QString &path)
{
    SqliteConnection other(path);
    // With no waiting time a held lock gives SQLITE_BUSY at once. Other errors are thrown on, so
    // that a broken file is not taken for a locked one.
    sqlite3_busy_timeout(other.handle(), 0);
    try {
        other.execute(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const StoreError &error) {
        if (error.number() == SQLITE_BUSY)
            return false;
        throw;
    }
    // Gives the lock back, so that asking leaves the file as it was.
    other.execute(QStringLiteral("ROLLBACK"));
    return true;
}

}

void TestTransaction::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_path = Fixture::createPhoneFile(m_folder->path(), {});
}

void TestTransaction::keepsOnlyWhatWasCommitted_data()
{
    QTest::addColumn<Transaction::Mode>("mode");
    QTest::addColumn<bool>("commit");
    QTest::addColumn<bool>("throws");
    QTest::newRow("deferred, committed") << Transaction::Mode::Deferred << true << false;
    QTest::newRow("deferred, left without commit") << Transaction::Mode::Deferred << false << false;
    QTest::newRow("immediate, committed") << Transaction::Mode::Immediate << true << false;
    QTest::newRow("immediate, left by an exception") << Transaction::Mode::Immediate << false << true;
}

void TestTransaction::keepsOnlyWhatWasCommitted()
{
    QFETCH(Transaction::Mode, mode);
    QFETCH(bool, commit);
    QFETCH(bool, throws);
    SqliteConnection connection(m_path);
    try {
        // Lives inside the try block, so its destructor has run before the checks below, however
        // the block was left.
        Transaction transaction(connection, mode);
        QVERIFY(connection.inTransaction());
        // An immediate transaction holds the write lock before it writes anything; a deferred one does not.
        QCOMPARE(othersMayWrite(m_path), mode == Transaction::Mode::Deferred);
        connection.execute(QStringLiteral("INSERT INTO PhoneList (LastName, FirstName) VALUES ('Adams', 'Al')"));
        if (throws)
            throw StoreError(SQLITE_IOERR, QStringLiteral("the save failed"));
        // With both flags false the scope ends here without a commit, and the insert must be
        // undone just as after an exception.
        if (commit)
            transaction.commit();
    } catch (const StoreError &) {
        QVERIFY(throws);
    }
    QVERIFY(!connection.inTransaction());
    QVERIFY(othersMayWrite(m_path));
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT count(*) FROM PhoneList")).toInt(), commit ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
