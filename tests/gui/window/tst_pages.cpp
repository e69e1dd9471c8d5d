/*
 * Checks that a click on a page label or a Ctrl key combination moves the window between its Home,
 * Work and Notes pages, and that the fields and the index show what the phone file holds. Before a
 * test function or data row runs, a fresh fixture writes the same six people and loads the window,
 * so a test starts on the Home page at the person sorted first, 7up. The tests then drive the real
 * widgets with simulated clicks and keys, and read the result back through the fixture by control
 * name and member number. Two helpers turn widget visibility into comparable values: a list of the
 * visible address fields and the name of the page on show.
 */
#include "common/windowfixture.h"

#include "core/index/outline.h"
#include "gui/window/messagebox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

// QtTest runs the private slots as tests, takes the rows for a slot from the slot of the same name
// ending in _data, and calls init and cleanup around each row. The helpers stay outside the slots
// section, because a slot there would be run as a test.
class TestPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void labelsSwitchPages_data();
    void labelsSwitchPages();
    void keysSwitchPages_data();
    void keysSwitchPages();
    void addressFieldsAreNamedByTheirPage();
    void homePageShowsTheWorkColumns();
    void fieldsShowTheStoredValues();
    void startupFillsTheIndexFolded();

private:
    QStringList visibleAddressFields() const;
    QString shownPage() const;
    // Owns the window under test and its file. It is replaced for each row, so widget pointers
    // taken from it must not be kept between tests.
    std::unique_ptr<WindowFixture> m_fixture;
};

// If the load fails here, QtTest records the failure and does not run the test function, so the
// tests can rely on a loaded window.
void TestPages::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    // The people are deliberately unsorted and each covers a case: brown and Brown differ only in
    // case, 7up starts with a digit, and Zed has a null first name. Adams alone has address
    // columns, with different Work and Home values so that a mix-up of the two shows. Changing
    // this list changes the expected values in several tests below.
    m_fixture->createPhoneFile(
        {{QStringLiteral("Adams"), QStringLiteral("Al"),
          {{QStringLiteral("WorkPhone"), QStringLiteral("555-0100")}, {QStringLiteral("HomePhone"), QStringLiteral("555-0199")},
           {QStringLiteral("WorkCity"), QStringLiteral("Leeds")}, {QStringLiteral("HomeCity"), QStringLiteral("York")},
           {QStringLiteral("Notes"), QStringLiteral("first line\nsecond line")}}},
         {QStringLiteral("brown"), QStringLiteral("Bo")},
         {QStringLiteral("Brown"), QStringLiteral("Amy")},
         {QStringLiteral("7up"), QStringLiteral("Soda")},
         {QStringLiteral("Zed"), QVariant()},
         {QStringLiteral("Young"), QStringLiteral("Yu")}});
    QVERIFY(m_fixture->load());
}

void TestPages::cleanup()
{
    // Destroys the old window and its file before the next init. Without this, the assignment
    // there would build the new fixture while the old one still existed.
    m_fixture.reset();
}

// Lists the visible fields as name(member), by name first and then by member. A page showing both
// members of a pair would give "tPhone(0)", "tPhone(1)" and so on, which matches no expected list.
QStringList TestPages::visibleAddressFields() const
{
    QStringList shown;
    for (const char *name : {"tPhone", "tAddress", "tCity", "tRegion", "tCountry", "tPost"})
        for (int member = 0; member < 2; ++member)
            if (m_fixture->control<QWidget>(name, member)->isVisible())
                shown << QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(member);
    return shown;
}

void TestPages::labelsSwitchPages_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("member");
    QTest::addColumn<bool>("notes");
    QTest::newRow("Home") << QStringLiteral("Label1") << QStringLiteral("pTab1") << 0 << false;
    // The member column says which of each pair of address fields the page shows: 0 for Home, 1
    // for Work. The -1 for Notes stands for no address fields at all.
    QTest::newRow("Work") << QStringLiteral("Label2") << QStringLiteral("pTab2") << 1 << false;
    QTest::newRow("Notes") << QStringLiteral("Label3") << QStringLiteral("pTab3") << -1 << true;
}

void TestPages::labelsSwitchPages()
{
    QFETCH(QString, label);
    QFETCH(QString, picture);
    QFETCH(int, member);
    QFETCH(bool, notes);
    // Twice: clicking the label of the page already shown changes nothing.
    for (int click = 0; click < 2; ++click) {
        // The array made by toLatin1() lives until the end of the full expression, so the pointer
        // is valid during the call but must not be stored.
        QTest::mouseClick(m_fixture->control<QLabel>(label.toLatin1().constData()), Qt::LeftButton);
        // The picture behind the labels must equal the one kept in the page's own pTab control.
        // Comparing images compares pixels, so it does not matter whether the two share one
        // pixmap.
        QCOMPARE(m_fixture->control<QLabel>("Picture2")->pixmap().toImage(),
                 m_fixture->control<QLabel>(picture.toLatin1().constData())->pixmap().toImage());
        QCOMPARE(m_fixture->control<QWidget>("tNotes")->isVisible(), notes);
        QCOMPARE(m_fixture->control<QWidget>("tLName")->isVisible(), !notes);
        QCOMPARE(m_fixture->control<QWidget>("tFName")->isVisible(), !notes);
        // Stays empty for Notes, so that row demands that no address field is visible. The names
        // are in the same order as in visibleAddressFields, because the list comparison depends on
        // order.
        QStringList expected;
        if (member >= 0)
            for (const char *name : {"tPhone", "tAddress", "tCity", "tRegion", "tCountry", "tPost"})
                expected << QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(member);
        QCOMPARE(visibleAddressFields(), expected);
    }
    QVERIFY(MessageBox::takeShown().isEmpty());
}

// Notes has to be tested first: tPhone(0) is hidden on that page too, so without the first check
// Notes would be reported as Work.
QString TestPages::shownPage() const
{
    if (m_fixture->control<QWidget>("tNotes")->isVisible())
        return QStringLiteral("Notes");
    return m_fixture->control<QWidget>("tPhone", 0)->isVisible() ? QStringLiteral("Home") : QStringLiteral("Work");
}

void TestPages::keysSwitchPages_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("pages");
    // Each list starts with the page reached by the first key press from Home. Three presses come
    // back to Home, which also proves that the pages wrap round in both directions.
    const QStringList forward{QStringLiteral("Work"), QStringLiteral("Notes"), QStringLiteral("Home")};
    const QStringList backward{QStringLiteral("Notes"), QStringLiteral("Work"), QStringLiteral("Home")};
    const int control = Qt::ControlModifier;
    const int controlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("Ctrl+Tab in the last name") << QStringLiteral("tLName") << int(Qt::Key_Tab) << control << forward;
    // Shift with Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier, so both
    // forms have a row and both must go backward.
    QTest::newRow("Ctrl+Shift+Tab in the last name")
        << QStringLiteral("tLName") << int(Qt::Key_Backtab) << controlShift << backward;
    QTest::newRow("Ctrl+Shift+Tab as Tab with Shift")
        << QStringLiteral("tLName") << int(Qt::Key_Tab) << controlShift << backward;
    QTest::newRow("Ctrl+PgDown in the address") << QStringLiteral("tAddress") << int(Qt::Key_PageDown) << control << forward;
    QTest::newRow("Ctrl+Tab in the address") << QStringLiteral("tAddress") << int(Qt::Key_Tab) << control << forward;
    QTest::newRow("Ctrl+PgUp in the index") << QStringLiteral("Outline1") << int(Qt::Key_PageUp) << control << backward;
    QTest::newRow("Ctrl+Tab on a button") << QStringLiteral("cNew") << int(Qt::Key_Tab) << control << forward;
}

void TestPages::keysSwitchPages()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, pages);
    QWidget *focused = m_fixture->control<QWidget>(focus.toLatin1().constData());
    focused->setFocus(Qt::OtherFocusReason);
    // Focus may arrive only after the event loop has run, so this waits for it rather than
    // checking once.
    QTRY_COMPARE(QApplication::focusWidget(), focused);
    QCOMPARE(shownPage(), QStringLiteral("Home"));
    for (const QString &page : pages) {
        // The key goes to whatever has the focus now, not to the widget focused at the start:
        // tLName, for example, is hidden once Notes is shown and can no longer hold the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(shownPage(), page);
        // The focus stays where it can be seen, and nothing was typed.
        QVERIFY(QApplication::focusWidget()->isVisible());
    }
    // Still 7up means that the keys neither edited the name nor moved to another person, which
    // Page Down in the index might otherwise do. The disabled cUpdate confirms that no edit is
    // pending.
    QCOMPARE(m_fixture->control<QLineEdit>("tLName")->text(), QStringLiteral("7up"));
    QVERIFY(!m_fixture->control<QWidget>("cUpdate")->isEnabled());
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestPages::addressFieldsAreNamedByTheirPage()
{
    // Runs parallel to the fields list below, so the two must keep the same length and order.
    // Index 3, for example, pairs tRegion with "state" and expects "Home state" for member 0 and
    // "Work state" for member 1.
    const QStringList captions{QStringLiteral("phone"), QStringLiteral("address"), QStringLiteral("city"),
                               QStringLiteral("state"), QStringLiteral("country"), QStringLiteral("zip code")};
    const QList<const char *> fields{"tPhone", "tAddress", "tCity", "tRegion", "tCountry", "tPost"};
    for (int i = 0; i < fields.size(); ++i) {
        QCOMPARE(m_fixture->control<QWidget>(fields[i], 0)->accessibleName(), QStringLiteral("Home ") + captions[i]);
        QCOMPARE(m_fixture->control<QWidget>(fields[i], 1)->accessibleName(), QStringLiteral("Work ") + captions[i]);
    }
    // Members 0 lie on the page headed Home.
    QTest::mouseClick(m_fixture->control<QLabel>("Label1"), Qt::LeftButton);
    QVERIFY(m_fixture->control<QWidget>("tPhone", 0)->isVisible());
}

// Fixes which stored columns appear on which page: the Home page shows WorkPhone and WorkCity, and
// the Work page shows HomePhone and HomeCity. The accessible names follow the page, not the
// column.
void TestPages::homePageShowsTheWorkColumns()
{
    // The window starts at 7up, who has no phone numbers, and one step forward reaches Adams, who
    // has both.
    QTest::mouseClick(m_fixture->control<QWidget>("Next"), Qt::LeftButton);
    // Takes whichever tPhone is visible, so the check rests on what the user sees and not on a
    // member number.
    auto *shownPhone = [this] {
        for (int member = 0; member < 2; ++member)
            if (auto *field = m_fixture->control<QLineEdit>("tPhone", member); field->isVisible())
                return field;
        // The cast gives this return the same type as the one in the loop, as a lambda with a
        // deduced return type requires.
        return static_cast<QLineEdit *>(nullptr);
    }();
    QCOMPARE(shownPhone->text(), QStringLiteral("555-0100"));
    QTest::mouseClick(m_fixture->control<QLabel>("Label2"), Qt::LeftButton);
    QCOMPARE(m_fixture->control<QLineEdit>("tPhone", 1)->text(), QStringLiteral("555-0199"));
    QCOMPARE(m_fixture->control<QLineEdit>("tCity", 1)->text(), QStringLiteral("York"));
    QVERIFY(m_fixture->control<QLineEdit>("tPhone", 1)->isVisible());
    // Notes hides the names and addresses; going back shows the same person's Work columns again.
    QTest::mouseClick(m_fixture->control<QLabel>("Label3"), Qt::LeftButton);
    QCOMPARE(m_fixture->control<QPlainTextEdit>("tNotes")->toPlainText(), QStringLiteral("first line\nsecond line"));
    QTest::mouseClick(m_fixture->control<QLabel>("Label1"), Qt::LeftButton);
    QCOMPARE(m_fixture->control<QLineEdit>("tCity", 0)->text(), QStringLiteral("Leeds"));
}

// 7up was stored without a region, so both members must show an empty field. A null and an empty
// QString compare equal here.
void TestPages::fieldsShowTheStoredValues()
{
    QCOMPARE(m_fixture->control<QLineEdit>("tLName")->text(), QStringLiteral("7up"));
    QCOMPARE(m_fixture->control<QLineEdit>("tRegion", 0)->text(), QString());
    QTest::mouseClick(m_fixture->control<QLabel>("Label2"), Qt::LeftButton);
    QCOMPARE(m_fixture->control<QLineEdit>("tRegion", 1)->text(), QString());
}

void TestPages::startupFillsTheIndexFolded()
{
    auto &window = m_fixture->window();
    auto *view = window.findChild<QAbstractItemView *>(QStringLiteral("Outline1"));
    QAbstractItemModel *model = view->model();
    // Rows 0 to 25 are the letters and row 26 is the item for other initials. A name unfolded at
    // the top level would raise the count above 27.
    QCOMPARE(model->rowCount(), 27);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("A"));
    QCOMPARE(model->index(25, 0).data().toString(), QStringLiteral("Z"));
    // The digit initial goes under the item after Z, the missing first name under its letter.
    QCOMPARE(model->index(26, 0).data().toString(), QStringLiteral("#"));
    QString lettersWithNames;
    for (int row = 0; row < 27; ++row)
        if (model->index(row, 0).data(Outline::HasSubItemsRole).toBool())
            lettersWithNames += model->index(row, 0).data().toString();
    // A comes from Adams, B from brown and Brown together, Y from Young, Z from Zed and # from
    // 7up. The other letters must report no sub-items.
    QCOMPARE(lettersWithNames, QStringLiteral("ABYZ#"));
    QVERIFY(MessageBox::takeShown().isEmpty());
}

// Creates the QApplication that widgets need and runs the slots. The moc output is included
// afterwards because a Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestPages)
#include "tst_pages.moc"
