/*
 * Checks which address book is the default: the file beside the program if there is one, otherwise
 * the path in the data folder, whether or not a file is there. init() makes a new private home for
 * every case and cleanup() drops it, so files made for one case are gone in the next. The data
 * folder itself is checked against the XDG default and against Qt's own answer.
 */
#include "common/fixture.h"

#include "core/data/addressbooklocation.h"

#include <QDir>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

// Which phone.mdb is used when nobody names one. Every case runs with HOME and XDG_DATA_HOME in a
// temporary folder, so the real user's data folder is never looked at.
class TestAddressBookLocation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void choosesTheFile_data();
    void choosesTheFile();
    void dataFolderFollowsHomeWithoutXdgDataHome();
    void dataFolderIsTheWindowsAppDataLocation();

private:
    std::unique_ptr<Fixture::PrivateHome> m_home;
};

void TestAddressBookLocation::init()
{
    m_home = std::make_unique<Fixture::PrivateHome>();
    QVERIFY(m_home->isValid());
}

void TestAddressBookLocation::cleanup()
{
    m_home.reset();
}

void TestAddressBookLocation::choosesTheFile_data()
{
    // A row's name says what has gone wrong when that row fails.
    QTest::addColumn<bool>("besideProgram");
    QTest::addColumn<bool>("inDataFolder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("data folder chosen over the file beside the program") << true << true << "program/phone.mdb";
    QTest::newRow("file beside the program ignored") << true << false << "program/phone.mdb";
    QTest::newRow("data folder ignored when nothing is beside") << false << true << "data/Quellory/phone.mdb";
    QTest::newRow("nothing anywhere names no file in the data folder") << false << false << "data/Quellory/phone.mdb";
}

void TestAddressBookLocation::choosesTheFile()
{
    QFETCH(bool, besideProgram);
    QFETCH(bool, inDataFolder);
    QFETCH(QString, expected);
    if (besideProgram)
        Fixture::createPhoneFile(m_home->programFolder(), {});
    // The data folder is made only for the rows that want it; the last check relies on its being
    // absent otherwise.
    if (inDataFolder) {
        QVERIFY(QDir().mkpath(m_home->dataHome() + QStringLiteral("/Quellory")));
        Fixture::createPhoneFile(m_home->dataHome() + QStringLiteral("/Quellory"), {});
    }
    QCOMPARE(AddressBookLocation::defaultFile(m_home->programFolder()), m_home->filePath(expected));
    // Choosing looks and never makes anything.
    QCOMPARE(QFileInfo::exists(m_home->dataHome()), inDataFolder);
}

void TestAddressBookLocation::dataFolderFollowsHomeWithoutXdgDataHome()
{
    // Without the variable the XDG default applies, which is .local/share below HOME.
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(AddressBookLocation::dataFolder(), m_home->filePath(QStringLiteral(".local/share/Quellory")));
}

void TestAddressBookLocation::dataFolderIsTheWindowsAppDataLocation()
{
    // Qt ends AppDataLocation with the application's name, so the test borrows the program's name
    // for that one question. Its own name is back before dataFolder() is called, so the answer
    // cannot come from the borrowed one.
    const QString testName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(AddressBookLocation::applicationName());
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setApplicationName(testName);
    QCOMPARE(AddressBookLocation::dataFolder(), appData);
    // The tool runs under another name and still finds the same folder.
    QCOMPARE(AddressBookLocation::dataFolder(), m_home->dataHome() + QStringLiteral("/Quellory"));
}

QTEST_GUILESS_MAIN(TestAddressBookLocation)
#include "tst_addressbooklocation.moc"
