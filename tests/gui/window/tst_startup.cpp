/*
 * Takes the program from its arguments to a shown window inside a private home folder, and checks
 * which address book opens, which message boxes appear and what is left on the disk. A test
 * prepares the folders and, where a question is expected, the answer, then calls start(), which
 * joins Startup::choose() to a real Phone window. The choice hands over either a path for the
 * window to load or a status to end with. The boxes are read back from MessageBox's recorder
 * afterwards, so the answer has to be set before start() and the list taken after it.
 */
#include "common/fixture.h"

#include "core/data/addressbooklocation.h"
#include "gui/window/messagebox.h"
#include "gui/window/phone.h"
#include "gui/window/startup.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <memory>

namespace {

// The owner, group and other bits of a mode, without Qt's copy of the owner's bits for the current user.
constexpr QFileDevice::Permissions ModeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::WriteOther | QFileDevice::ExeOther;

}

// From the command line and the files on the disk to the window that opens, with every question recorded.
// HOME and XDG_DATA_HOME point into a temporary folder, so the real user's data folder is never touched.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each data row, not just each function, so the No
    // row does not find the address book that the Yes row made.
    void init();
    void cleanup();
    void opensTheFileItFinds_data();
    void opensTheFileItFinds();
    void asksOnceBeforeMakingTheFirstAddressBook_data();
    void asksOnceBeforeMakingTheFirstAddressBook();
    void saysWhyTheFirstAddressBookCannotBeMade();
    void anExistingDataFolderKeepsItsModes();
    void endsAtOnceForHelpAndBadArguments_data();
    void endsAtOnceForHelpAndBadArguments();

private:
    // Chooses as main() does, then loads a real window over the choice; the window's people, or nothing.
    std::optional<QStringList> start(const QStringList &arguments, Startup::Choice *choice = nullptr);
    // The path is spelled out here and not asked of Startup, so a changed folder or file name
    // there makes the tests fail.
    QString dataFile() const { return m_home->dataHome() + QStringLiteral("/Quellory/phone.mdb"); }

    // Declared before m_window because members are destroyed in reverse order: the window has to
    // go before the home that holds its file.
    std::unique_ptr<Fixture::PrivateHome> m_home;
    std::unique_ptr<Phone> m_window;
};

void TestStartup::init()
{
    m_home = std::make_unique<Fixture::PrivateHome>();
    QVERIFY(m_home->isValid());
    // Has to come before start(), since a question can be asked while the path is still being
    // chosen and a test has nobody to click a real box.
    MessageBox::startRecording();
}

void TestStartup::cleanup()
{
    // The window goes first, while its file is still there and a box raised on closing would still
    // be recorded.
    m_window.reset();
    MessageBox::stopRecording();
    m_home.reset();
}

// An empty list and nothing mean different things: an empty list is an address book that opened
// with nobody in it, nothing is a start that ended early, failed to load, was not exposed or
// showed the wrong person.
std::optional<QStringList> TestStartup::start(const QStringList &arguments, Startup::Choice *choice)
{
    // The program's name goes in front, as in a real argument list, so the tests pass only what
    // follows it.
    const Startup::Choice chosen = Startup::choose(QStringList{QStringLiteral("quellory")} + arguments, m_home->programFolder());
    if (choice)
        *choice = chosen;
    // Asks whether there is a status, not whether it is nonzero: --help gives 0 and must still
    // stop here, before a window is made.
    if (chosen.exitCode)
        return std::nullopt;
    // Kept in the member, so the window outlives this call until a test or cleanup() closes it.
    m_window = std::make_unique<Phone>(m_home->programFolder());
    m_window->setDatabasePath(chosen.path);
    if (!m_window->Load())
        return std::nullopt;
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return std::nullopt;
    // Lets events still queued after the exposure run before the window's field is read.
    QCoreApplication::processEvents();
    QStringList names;
    // The names are read from the file itself, independently of the window, so the two can be
    // compared below.
    for (const QVariantMap &row : Fixture::rows(chosen.path))
        names << row.value(QStringLiteral("LastName")).toString();
    // The window shows the first of them: it opened that very file.
    auto *lastName = m_window->findChild<QWidget *>(QStringLiteral("tLName"));
    // With no rows there is no name to compare, so an empty address book only needs the field to
    // exist.
    if (!lastName || (!names.isEmpty() && lastName->property("text").toString() != names.first()))
        return std::nullopt;
    return names;
}

void TestStartup::opensTheFileItFinds_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the file beside the program, not the data folder's") << QStringList{QStringLiteral("program"), QStringLiteral("data")} << false
                                                                         << "program";
    QTest::newRow("the data folder's when nothing is beside the program") << QStringList{QStringLiteral("data")} << false << "data";
    QTest::newRow("--file opens the named file over both") << QStringList{QStringLiteral("program"), QStringLiteral("data"), QStringLiteral("elsewhere")} << true << "elsewhere";
}

void TestStartup::opensTheFileItFinds()
{
    // The last name in each file tells which one was opened: with files in program and data and no
    // --file, the answer must be the single name "program".
    QFETCH(QStringList, folders);
    QFETCH(bool, named);
    QFETCH(QString, expected);
    for (const QString &folder : folders) {
        const QString path = folder == QLatin1String("data") ? m_home->dataHome() + QStringLiteral("/Quellory")
                                                             : m_home->filePath(folder);
        QVERIFY(QDir().mkpath(path));
        // Each file holds one person named after its folder.
        Fixture::createPhoneFile(path, {{folder, QStringLiteral("X")}});
    }
    // Relies on createPhoneFile() naming its file phone.mdb; the path is used only by the row that
    // passes --file.
    const QString other = m_home->filePath(QStringLiteral("elsewhere/phone.mdb"));
    const auto names = start(named ? QStringList{QStringLiteral("--file"), other} : QStringList{});
    QCOMPARE(names, QStringList{expected});
    // A file that is found opens without any question or message.
    QCOMPARE(MessageBox::takeShown(), QList<MessageBox::Shown>{});
}

void TestStartup::asksOnceBeforeMakingTheFirstAddressBook_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes makes an owner-only file in an owner-only folder") << MessageBox::Yes;
    QTest::newRow("No makes nothing and ends as a missing file does") << MessageBox::No;
}

void TestStartup::asksOnceBeforeMakingTheFirstAddressBook()
{
    QFETCH(int, answer);
    MessageBox::setNextAnswer(answer);
    Startup::Choice choice;
    const auto names = start({}, &choice);
    const QString folder = m_home->dataHome() + QStringLiteral("/Quellory");
    // The question is expected in both rows; the No row adds two more boxes below, and the order
    // counts.
    QList<MessageBox::Shown> expected{
        {Startup::createQuestion(folder), MessageBox::YesNo | MessageBox::QuestionIcon, QStringLiteral("Quellory")}};
    // The expected box is built with createQuestion() itself, so its wording is checked separately
    // against the literal text.
    QCOMPARE(Startup::createQuestion(folder),
             QStringLiteral("There is no address book yet. Create an empty one in %1?").arg(folder));
    if (answer == MessageBox::Yes) {
        QCOMPARE(names, QStringList{});
        QCOMPARE(choice.path, dataFile());
        // The mask drops the current user's copy of the bits, leaving exactly 0600 for the file
        // and 0700 for the folder.
        QCOMPARE(QFileInfo(dataFile()).permissions() & ModeBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(QFileInfo(folder).permissions() & ModeBits,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    } else {
        // No ends the way a missing file always has.
        QCOMPARE(names, std::nullopt);
        // Looks at the parent of the Quellory folder, so a refusal must not leave even an empty
        // data home behind.
        QVERIFY(!QFileInfo::exists(m_home->dataHome()));
        expected << MessageBox::Shown{QStringLiteral("Can't open database."), MessageBox::OkOnly, QStringLiteral("Quellory")}
                 << MessageBox::Shown{QStringLiteral("Exiting...."), MessageBox::OkOnly, QStringLiteral("Quellory")};
    }
    QCOMPARE(MessageBox::takeShown(), expected);

    // The next start finds what the first made, and asks nothing.
    if (answer == MessageBox::Yes) {
        // Closes the first window before the second start, which would otherwise choose its path
        // and build a new window while the old one is still open.
        m_window.reset();
        QCOMPARE(start({}), QStringList{});
        QCOMPARE(MessageBox::takeShown(), QList<MessageBox::Shown>{});
    }
}

void TestStartup::saysWhyTheFirstAddressBookCannotBeMade()
{
    // A plain file where the data folder should be: nothing can be made inside it.
    QFile blocker(m_home->dataHome());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    MessageBox::setNextAnswer(MessageBox::Yes);
    Startup::Choice choice;
    QCOMPARE(start({}, &choice), std::nullopt);
    // Unlike the No answer, this sets a status, so start() returns before making a window and no
    // "Can't open database." box follows.
    QCOMPARE(choice.exitCode, 1);
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    // The size is checked first because at(1) needs two entries: the question, then the reason.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(1).prompt, QStringLiteral("The address book could not be created: The folder %1 could not be made.")
                                     .arg(m_home->dataHome() + QStringLiteral("/Quellory")));
    QCOMPARE(shown.at(1).buttons, MessageBox::OkOnly);
    // The file in the way must survive as a file, not be replaced by a folder.
    QVERIFY(QFileInfo(m_home->dataHome()).isFile());
}

void TestStartup::anExistingDataFolderKeepsItsModes()
{
    // A folder the user made, and opened to the group, before the first start.
    const QString folder = m_home->dataHome() + QStringLiteral("/Quellory");
    // These modes are 0750, which differs from the 0700 given to a folder the program makes, so
    // any tightening would show.
    const QFileDevice::Permissions modes = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, modes));
    // The folder alone is not an address book, so the file still has to be created, with 0600 even
    // inside the more open folder.
    MessageBox::setNextAnswer(MessageBox::Yes);
    QCOMPARE(start({}), QStringList{});
    QCOMPARE(QFileInfo(dataFile()).permissions() & ModeBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(QFileInfo(folder).permissions() & ModeBits, modes);
}

void TestStartup::endsAtOnceForHelpAndBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("--help ends with status 0, no window") << QStringList{QStringLiteral("--help")} << 0;
    QTest::newRow("--version ends with status 0, no window") << QStringList{QStringLiteral("--version")} << 0;
    QTest::newRow("unknown option refused with status 2") << QStringList{QStringLiteral("--frobnicate")} << 2;
    QTest::newRow("--file without a path refused with status 2") << QStringList{QStringLiteral("--file")} << 2;
    // A path is accepted only after --file; a bare one is a bad argument, even with the address
    // book's own file name.
    QTest::newRow("stray argument refused with status 2") << QStringList{QStringLiteral("phone.mdb")} << 2;
}

void TestStartup::endsAtOnceForHelpAndBadArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    Startup::Choice choice;
    // Help and refusals alike give no window; only the status, 0 or 2, tells them apart.
    QCOMPARE(start(arguments, &choice), std::nullopt);
    QCOMPARE(choice.exitCode, exitCode);
    // Nothing is asked and nothing is made, even with no address book anywhere.
    QCOMPARE(MessageBox::takeShown(), QList<MessageBox::Shown>{});
    QVERIFY(!QFileInfo::exists(m_home->dataHome()));
}

// Starts a full GUI application, which the real Phone window needs.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
