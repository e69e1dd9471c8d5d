/*
 * Sends a thousand sample people from one phone file to a new address book on a local server,
 * fetches them into a second file and compares the two. The order matters: the server must be
 * running and m_book set before sync is called, and the first file must be sent before the second
 * can receive.
 */
#include "common/fixture.h"
#include "common/radicaleserver.h"
#include "core/data/sqliteconnection.h"
#include "core/sync/davclient.h"
#include "samplepeople.h"
#include "core/sync/syncengine.h"

#include <QTemporaryDir>
#include <QTest>

// A thousand people up and down again: the server takes most of the time, so this runs beside the other tests.
class TestSyncVolume : public QObject
{
    Q_OBJECT

private slots:
    void roundTripOfAThousand();

private:
    SyncEngine::Summary sync(const QString &file);

    RadicaleServer m_server;
    QUrl m_book;
};

SyncEngine::Summary TestSyncVolume::sync(const QString &file)
{
    DavClient client(m_book, QLatin1String(RadicaleServer::User), QLatin1String(RadicaleServer::Password));
    return SyncEngine(file, m_book, client).run();
}

void TestSyncVolume::roundTripOfAThousand()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    m_book = m_server.makeAddressBook(QStringLiteral("contacts"));
    QVERIFY(m_book.isValid());
    QTemporaryDir folder;
    const QString first = Fixture::createPhoneFile(folder.path(), {});
    {
        // The inner block closes this connection before sync opens the same file.
        SqliteConnection connection(first);
        SamplePeople::add(connection, 1000);
    }
    QTemporaryDir otherFolder;
    const QString second = Fixture::createPhoneFile(otherFolder.path(), {});
    QCOMPARE(sync(first).sent, 1000);
    QCOMPARE(sync(second).received, 1000);
    const auto people = [](const QString &file) {
        QStringList all;
        for (QVariantMap row : Fixture::rows(file)) {
            // Dropped so that the comparison does not depend on how each file numbers its rows.
            row.remove(QStringLiteral("ID"));
            QStringList values;
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                values << it.key() + QLatin1Char('=') + it.value().toString();
            all << values.join(QLatin1Char('|'));
        }
        // Sorted because the rows may have arrived in another order.
        all.sort();
        return all;
    };
    const QStringList expected = people(first);
    // Two empty lists would also compare equal, so the size is checked first.
    QCOMPARE(expected.size(), 1000);
    QCOMPARE(people(second), expected);
    // Nothing left to do shows that the first run recorded what it sent.
    QCOMPARE(sync(first).line(), QStringLiteral("0 sent, 0 received, 0 deleted here, 0 conflicts"));
}

QTEST_GUILESS_MAIN(TestSyncVolume)
#include "tst_syncvolume.moc"
