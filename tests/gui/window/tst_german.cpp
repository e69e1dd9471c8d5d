/*
 * Runs the window and its questions under a German locale and compares the texts a user would read
 * with fixed German strings, along with the codes and answers that must not change with the
 * language. main() sets the environment, creates the application and installs the translations, in
 * that order, before a test runs. A new fixture is built around each data row. Answers are queued
 * before the action that asks, and takeShown() then gives the boxes that came up. The last test
 * turns that recording off and works a real box.
 */
#include "common/windowfixture.h"

#include "gui/window/messagebox.h"
#include "gui/window/phone.h"
#include "gui/window/startup.h"
#include "i18n/translations.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using Shown = MessageBox::Shown;

// The window on a German desktop: its texts and questions come from the German catalogue, while the buttons
// codes of the questions and the answers they take stay what they are in English.
class TestGerman : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void controlsReadGerman();
    void firstAddressBookIsAskedForInGerman_data();
    void firstAddressBookIsAskedForInGerman();
    void questionsAreGermanAndKeepTheirCodes_data();
    void questionsAreGermanAndKeepTheirCodes();
    void qtsOwnButtonsAreGerman();

private:
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestGerman::init()
{
    // Qt Test calls init() before every data row, not once per test function, so a person deleted
    // in one row is back in the next.
    m_fixture = std::make_unique<WindowFixture>();
}

void TestGerman::cleanup()
{
    // Runs after a failed check too. Without it the old fixture would live until init() assigns
    // the new one, which is built before the old one is destroyed.
    m_fixture.reset();
}

void TestGerman::controlsReadGerman()
{
    m_fixture->createPhoneFile({{QStringLiteral("Adams"), QStringLiteral("Al")}});
    QVERIFY(m_fixture->load());
    QCOMPARE(m_fixture->control<QPushButton>("cNew")->text(), QStringLiteral("&Hinzufügen"));
    QCOMPARE(m_fixture->control<QPushButton>("cUpdate")->text(), QStringLiteral("&Speichern"));
    QCOMPARE(m_fixture->control<QPushButton>("cExit")->text(), QStringLiteral("&Beenden"));
    QCOMPARE(m_fixture->control<QLabel>("Label2")->text(), QStringLiteral("Arbeit"));
    QCOMPARE(m_fixture->control<QLabel>("Label4")->text(), QStringLiteral("Nachname:"));
    QCOMPARE(m_fixture->control<QWidget>("tPhone", 1)->accessibleName(), QStringLiteral("Telefon (Arbeit)"));
    QCOMPARE(m_fixture->control<QWidget>("Line1")->accessibleName(), QStringLiteral("Trennlinie"));
    QCOMPARE(m_fixture->control<QWidget>("pTab2")->accessibleName(), QStringLiteral("Seitenreiter, Arbeit vorn"));
    QCOMPARE(m_fixture->window().findChild<QToolButton *>(QStringLiteral("Next"))->toolTip(),
             QStringLiteral("Nächster Datensatz"));
}

void TestGerman::firstAddressBookIsAskedForInGerman_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes makes it") << MessageBox::Yes;
    QTest::newRow("No makes nothing") << MessageBox::No;
}

void TestGerman::firstAddressBookIsAskedForInGerman()
{
    QFETCH(int, answer);
    // HOME and XDG_DATA_HOME both point into the fixture's folder, so the path offered in the
    // question can be worked out here and the address book is made there.
    qputenv("HOME", QFile::encodeName(m_fixture->folder()));
    const QString dataHome = m_fixture->folder() + QStringLiteral("/data");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    // Queued first, because choose() asks its question and takes the answer before it returns.
    MessageBox::setNextAnswer(answer);
    const Startup::Choice choice =
        Startup::choose({QStringLiteral("quellory")}, m_fixture->folder() + QStringLiteral("/program"));
    const QString folder = dataHome + QStringLiteral("/Quellory");
    // The whole list is compared, so a second box would fail the row as well. The %1 is filled
    // with the data folder plus /Quellory, and the title is the same as in English.
    QCOMPARE(MessageBox::takeShown(),
             (QList<Shown>{{QStringLiteral("Es gibt noch kein Adressbuch. Soll ein leeres in %1 angelegt werden?").arg(folder),
                            MessageBox::YesNo | MessageBox::QuestionIcon, QStringLiteral("Quellory")}}));
    // No exit code in either row: answering No leaves the address book unmade but does not by
    // itself end the program.
    QCOMPARE(choice.exitCode, std::nullopt);
    QCOMPARE(QFileInfo::exists(folder + QStringLiteral("/phone.mdb")), answer == MessageBox::Yes);
}

void TestGerman::questionsAreGermanAndKeepTheirCodes_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("pickFirst");
    QTest::addColumn<int>("answer");
    QTest::addColumn<Shown>("asked");
    QTest::addColumn<int>("peopleLeft");
    QTest::addColumn<bool>("ended");
    // The codes 36 and 64 are written out as numbers instead of being put together from the
    // MessageBox constants, so a constant that changed its value would show up here too.
    const Shown quit{QStringLiteral("Wollen Sie das Programm wirklich beenden?"), 36, QStringLiteral("Zandrel V2.0")};
    const Shown sureToDelete{QStringLiteral("Wollen Sie diese Person wirklich löschen?"), 36, QStringLiteral("Person löschen")};
    // The file starts with one person, so 1 means nobody was deleted. Ending the program leaves
    // that person in the file.
    QTest::newRow("Exit, Yes ends") << QStringLiteral("cExit") << false << MessageBox::Yes << quit << 1 << true;
    QTest::newRow("Exit, No stays") << QStringLiteral("cExit") << false << MessageBox::No << quit << 1 << false;
    QTest::newRow("Delete, Yes deletes") << QStringLiteral("cDelete") << true << MessageBox::Yes << sureToDelete << 0 << false;
    QTest::newRow("Delete, No keeps") << QStringLiteral("cDelete") << true << MessageBox::No << sureToDelete << 1 << false;
    QTest::newRow("Delete with nothing picked")
        << QStringLiteral("cDelete") << false << MessageBox::Ok
        << Shown{QStringLiteral("Löschen nicht möglich. Im Index ist kein Eintrag ausgewählt."), 64,
                 QStringLiteral("Fehler beim Löschen")}
        << 1 << false;
}

void TestGerman::questionsAreGermanAndKeepTheirCodes()
{
    QFETCH(QString, button);
    QFETCH(bool, pickFirst);
    QFETCH(int, answer);
    QFETCH(Shown, asked);
    QFETCH(int, peopleLeft);
    QFETCH(bool, ended);
    m_fixture->createPhoneFile({{QStringLiteral("Adams"), QStringLiteral("Al")}});
    QVERIFY(m_fixture->load());
    if (pickFirst)
        m_fixture->clickIndexText(QStringLiteral("A"));
    // The spy has to be connected before the click, since a signal sent while the click is handled
    // would otherwise go uncounted.
    QSignalSpy programEnded(&m_fixture->window(), &Phone::programEnded);
    MessageBox::setNextAnswer(answer);
    QTest::mouseClick(m_fixture->window().findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(MessageBox::takeShown(), QList<Shown>{asked});
    // Counted in the file itself, so a delete that changed just the window would not pass.
    QCOMPARE(Fixture::rows(m_fixture->path()).size(), peopleLeft);
    QCOMPARE(programEnded.count(), ended ? 1 : 0);
}

void TestGerman::qtsOwnButtonsAreGerman()
{
    // With recording off, show() opens a real QMessageBox, which is where the button texts can be
    // read.
    MessageBox::stopRecording();
    QString yes;
    QString no;
    // show() blocks until the box is answered, so the answer is arranged beforehand: the timer
    // fires in the event loop the box runs. The locals captured by reference are still alive then,
    // because this function is waiting in show().
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        yes = box->button(QMessageBox::Yes)->text();
        no = box->button(QMessageBox::No)->text();
        // Both texts are read before this click, which closes the box and lets show() return Yes.
        box->button(QMessageBox::Yes)->click();
    });
    const int given = MessageBox::show(nullptr, QStringLiteral("?"), MessageBox::YesNo | MessageBox::QuestionIcon);
    QCOMPARE(yes, QStringLiteral("&Ja"));
    QCOMPARE(no, QStringLiteral("&Nein"));
    QCOMPARE(given, MessageBox::Yes);
}

// A main() of its own instead of QTEST_MAIN, because the variables must be set before the
// application exists and the translations installed after it, but before the first test.
int main(int argc, char *argv[])
{
    // A German desktop as it sets the variables, with nothing stronger than LANG left from the caller's own;
    // the locale itself need not be generated on the machine.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANGUAGE");
    qputenv("LANG", "de_DE.UTF-8");
    QApplication application(argc, argv);
    Translations::install();
    TestGerman test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_german.moc"
