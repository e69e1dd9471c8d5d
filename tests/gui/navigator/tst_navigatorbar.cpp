#include "common/fixture.h"

#include "core/data/contacttable.h"
#include "core/data/navigator.h"
#include "core/data/storeerror.h"
#include "gui/navigator/navigatorbar.h"
#include "gui/window/textfield.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

class TestNavigatorBar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stepsThroughThePeople();
    void aFailedStepGoesToTheReporter();

private:
    void click(const char *button);

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    std::unique_ptr<QWidget> m_window;
    Navigator *m_navigator = nullptr;
    TextField *m_first = nullptr;
    NavigatorBar *m_bar = nullptr;
    QList<StoreError> m_reported;
};

void TestNavigatorBar::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_path = Fixture::createPhoneFile(m_folder->path(), {{QStringLiteral("Adams"), QStringLiteral("Al")},
                                                         {QStringLiteral("Brown"), QStringLiteral("Bo")}});
    m_window = std::make_unique<QWidget>();
    m_navigator = new Navigator(m_window.get());
    m_navigator->setDatabaseName(m_path);
    m_navigator->setRecordSource(ContactTable::Query);
    m_first = new TextField(QStringLiteral("tFName"), ContactTable::FirstNameColumn, m_window.get());
    m_navigator->bind(m_first);
    m_reported.clear();
    m_bar = new NavigatorBar(*m_navigator, [this](const StoreError &error) { m_reported.append(error); }, m_window.get());
    m_navigator->Refresh();
    m_window->show();
}

void TestNavigatorBar::cleanup()
{
    m_window.reset();
}

void TestNavigatorBar::click(const char *button)
{
    auto *found = m_bar->findChild<QToolButton *>(QLatin1String(button));
    QVERIFY2(found, button);
    QTest::mouseClick(found, Qt::LeftButton);
}

void TestNavigatorBar::stepsThroughThePeople()
{
    click("Next");
    QCOMPARE(m_first->text(), QStringLiteral("Bo"));
    click("First");
    QCOMPARE(m_first->text(), QStringLiteral("Al"));
    QVERIFY(m_reported.isEmpty());
}

void TestNavigatorBar::aFailedStepGoesToTheReporter()
{
    // The step first saves what was typed, which the file refuses; the person stays, and so does the text.
    Fixture::execute(m_path, QStringLiteral("CREATE TRIGGER Frozen BEFORE UPDATE ON PhoneList "
                                            "BEGIN SELECT RAISE(ABORT, 'the list is frozen'); END"));
    m_first->end(false);
    QTest::keyClicks(m_first, QStringLiteral("an"));
    click("Next");
    QCOMPARE(m_reported.size(), 1);
    QCOMPARE(m_reported.first().number(), StoreError::CommitFailed);
    QVERIFY2(m_reported.first().text().contains(QStringLiteral("the list is frozen")), qPrintable(m_reported.first().text()));
    QCOMPARE(m_first->text(), QStringLiteral("Alan"));
}

QTEST_MAIN(TestNavigatorBar)
#include "tst_navigatorbar.moc"
