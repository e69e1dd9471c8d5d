/*
 * Checks how a Navigator carries text between the current row of a phone file and the fields bound
 * to it, and what it does with typed text when the row is left. Every test starts on the first of
 * three people in a new file. The handler set in open notes each call in m_leaving and answers
 * with m_answer, or by default lets the move go on and saves what changed. What was stored is read
 * back from the file by its path rather than through the navigator.
 */
#include "common/fixture.h"

#include "core/data/boundfield.h"
#include "core/data/contacttable.h"
#include "core/data/navigator.h"
#include "core/data/sqliteconnection.h"
#include "core/data/storeerror.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// A bound field as the navigator sees one, typed into by the test.
class FakeField : public BoundField
{
public:
    explicit FakeField(const QString &column)
        : m_column(column)
    {
    }
    QString dataField() const override { return m_column; }
    // The text now comes from the row, so it no longer counts as a change. A null becomes an empty
    // text, so the field alone cannot tell the two apart.
    void showValue(const QVariant &value) override
    {
        m_text = value.toString();
        m_changed = false;
    }
    QString text() const override { return m_text; }
    bool isChanged() const override { return m_changed; }
    // Marks the field changed even if the text is the same as before. Nothing is signalled; the
    // navigator finds out by asking isChanged.
    void type(const QString &text)
    {
        m_text = text;
        m_changed = true;
    }

private:
    QString m_column;
    QString m_text;
    bool m_changed = false;
};

class TestNavigator : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void refreshShowsTheFirstRowAndRaisesRecordMoved();
    void recordLeavingCarriesTheActionAndTheSaveFlag_data();
    void recordLeavingCarriesTheActionAndTheSaveFlag();
    void moveWithAChangedFieldSavesIt();
    void emptiedFieldIsStoredAsNull();
    void handlerDropsOrCancels_data();
    void handlerDropsOrCancels();
    void commitFieldsSavesWithoutAskingAndFailsAs524();
    void newRowTakesEveryBoundField();
    void updateRefusedByTheHandlerSavesNothing();
    void bindingAColumnTheTableLacksFails();

private:
    void open(const QString &path);

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    std::unique_ptr<Navigator> m_navigator;
    // The same two fields serve every test. The Refresh at the end of open shows them the first
    // row and so clears what an earlier test typed.
    FakeField m_last{QStringLiteral("LastName")};
    FakeField m_first{QStringLiteral("FirstName")};
    QList<QPair<int, bool>> m_leaving;
    // Replaces the decision the navigator would take by itself, go on and save what changed.
    std::function<LeavingDecision()> m_answer;
};

void TestNavigator::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_path = Fixture::createPhoneFile(m_folder->path(),
                                      {{QStringLiteral("Adams"), QStringLiteral("Al")},
                                       {QStringLiteral("Brown"), QStringLiteral("Bo")},
                                       {QStringLiteral("Clark"), QStringLiteral("Cy")}});
    m_leaving.clear();
    m_answer = nullptr;
    open(m_path);
}

void TestNavigator::open(const QString &path)
{
    m_navigator = std::make_unique<Navigator>();
    m_navigator->setDatabaseName(path);
    m_navigator->setRecordSource(ContactTable::Query);
    // A column is looked up in the table at bind, so the file and the source have to be named
    // before.
    m_navigator->bind(&m_last);
    m_navigator->bind(&m_first);
    m_navigator->setLeavingHandler([this](LeavingAction action, bool changed) {
        m_leaving.append({int(action), changed});
        return m_answer ? m_answer() : LeavingDecision{true, changed};
    });
    m_navigator->Refresh();
}

void TestNavigator::refreshShowsTheFirstRowAndRaisesRecordMoved()
{
    // Created after open has refreshed once, so it counts just MoveLast and the second Refresh.
    QSignalSpy moved(m_navigator.get(), &Navigator::RecordMoved);
    m_navigator->Recordset().MoveLast();
    m_navigator->Refresh();
    QCOMPARE(moved.count(), 2);
    QCOMPARE(m_last.text(), QStringLiteral("Adams"));
    QCOMPARE(m_first.text(), QStringLiteral("Al"));
    QCOMPARE(m_navigator->editMode(), Recordset::EditNone);
}

void TestNavigator::recordLeavingCarriesTheActionAndTheSaveFlag_data()
{
    // The codes are written as the numbers the handler is given, so that a renumbering is seen.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("typed");
    // With the same move and both values of typed, the flag can be seen to follow the field and
    // not the action.
    QTest::newRow("next, nothing typed") << QStringLiteral("next") << 3 << false;
    QTest::newRow("next, a name typed") << QStringLiteral("next") << 3 << true;
    QTest::newRow("find") << QStringLiteral("find") << 8 << true;
    QTest::newRow("add") << QStringLiteral("add") << 5 << false;
    QTest::newRow("close") << QStringLiteral("close") << 10 << true;
}

void TestNavigator::recordLeavingCarriesTheActionAndTheSaveFlag()
{
    QFETCH(QString, operation);
    QFETCH(int, action);
    QFETCH(bool, typed);
    if (typed)
        m_first.type(QStringLiteral("Alan"));
    Recordset &records = m_navigator->Recordset();
    if (operation == QLatin1String("next"))
        records.MoveNext();
    else if (operation == QLatin1String("find"))
        records.FindFirst(ContactTable::idCondition(3));
    else if (operation == QLatin1String("add"))
        records.AddNew();
    else
        m_navigator->Close();
    // Exactly one entry: an action that asked the handler twice would fail here.
    QCOMPARE(m_leaving, (QList<QPair<int, bool>>{{action, typed}}));
}

void TestNavigator::moveWithAChangedFieldSavesIt()
{
    m_first.type(QStringLiteral("Alan"));
    // Typing alone opens the edit; no call to Edit is needed.
    QCOMPARE(m_navigator->editMode(), Recordset::EditInProgress);
    m_navigator->Recordset().MoveNext();
    QCOMPARE(m_first.text(), QStringLiteral("Bo"));
    QCOMPARE(Fixture::rows(m_path).at(0).value(QStringLiteral("FirstName")).toString(), QStringLiteral("Alan"));
    QCOMPARE(m_navigator->editMode(), Recordset::EditNone);
}

void TestNavigator::emptiedFieldIsStoredAsNull()
{
    m_first.type(QString());
    m_navigator->Recordset().MoveNext();
    // quote writes NULL for a null and '' for an empty string, two values that would both read as
    // an empty text without it.
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT quote(FirstName) FROM PhoneList WHERE ID = 1")).toString(),
             QStringLiteral("NULL"));
    // A field that is typed into stays text, however it looks.
    m_first.type(QStringLiteral(" "));
    // The first move has made Brown current, so the space goes into ID 2.
    m_navigator->Recordset().MoveNext();
    QCOMPARE(Fixture::scalar(m_path, QStringLiteral("SELECT quote(FirstName) FROM PhoneList WHERE ID = 2")).toString(),
             QStringLiteral("' '"));
}

void TestNavigator::handlerDropsOrCancels_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("save false drops the change") << false;
    QTest::newRow("proceed false cancels the move") << true;
}

void TestNavigator::handlerDropsOrCancels()
{
    QFETCH(bool, cancel);
    // The decision is first whether to proceed, then whether to save. A cancel gives {false,
    // true}: the row stays, "Alan" stays in the field and, in spite of the save flag, is not
    // written. Otherwise {true, false} moves on to Brown and loses "Alan". The file keeps "Al"
    // both ways.
    m_answer = [cancel] { return LeavingDecision{!cancel, cancel}; };
    m_first.type(QStringLiteral("Alan"));
    m_navigator->Recordset().MoveNext();
    QCOMPARE(m_last.text(), cancel ? QStringLiteral("Adams") : QStringLiteral("Brown"));
    QCOMPARE(m_first.text(), cancel ? QStringLiteral("Alan") : QStringLiteral("Bo"));
    QCOMPARE(Fixture::rows(m_path).at(0).value(QStringLiteral("FirstName")).toString(), QStringLiteral("Al"));
}

void TestNavigator::commitFieldsSavesWithoutAskingAndFailsAs524()
{
    m_first.type(QStringLiteral("Alan"));
    m_navigator->CommitFields();
    QVERIFY(m_leaving.isEmpty());
    QCOMPARE(Fixture::rows(m_path).at(0).value(QStringLiteral("FirstName")).toString(), QStringLiteral("Alan"));
    QCOMPARE(m_navigator->editMode(), Recordset::EditNone);

    // A file another program holds refuses the next save: the navigator reports its commit error and keeps
    // what was typed.
    m_first.type(QString(5000, QLatin1Char('x')));
    SqliteConnection blocker(m_path);
    // An exclusive transaction on a second connection keeps every other connection from writing
    // until the rollback below, so the save gets SQLite's locked error.
    blocker.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    try {
        m_navigator->CommitFields();
        QFAIL("a save through a locked file succeeded");
    } catch (const StoreError &error) {
        QCOMPARE(error.number(), StoreError::CommitFailed);
        QVERIFY2(error.text().contains(QStringLiteral("locked")), qPrintable(error.text()));
    }
    blocker.execute(QStringLiteral("ROLLBACK"));
    QCOMPARE(m_first.text(), QString(5000, QLatin1Char('x')));
    QCOMPARE(m_navigator->editMode(), Recordset::EditInProgress);
}

void TestNavigator::newRowTakesEveryBoundField()
{
    m_navigator->Recordset().AddNew();
    QCOMPARE(m_navigator->editMode(), Recordset::EditAdd);
    QCOMPARE(m_last.text(), QString());
    m_last.type(QStringLiteral("Dunn"));
    m_first.type(QStringLiteral("Di"));
    QVERIFY(m_navigator->Recordset().Update());
    // Leaving Adams with nothing typed gives 5 and false; Update asks once more, with 6 and true
    // for the two typed names.
    QCOMPARE(m_leaving, (QList<QPair<int, bool>>{{5, false}, {6, true}}));
    QCOMPARE(Fixture::rows(m_path).size(), 4);
    QCOMPARE(Fixture::rows(m_path).at(3).value(QStringLiteral("LastName")).toString(), QStringLiteral("Dunn"));
    // The row shown before AddNew is current again.
    QCOMPARE(m_last.text(), QStringLiteral("Adams"));
}

void TestNavigator::updateRefusedByTheHandlerSavesNothing()
{
    m_navigator->Recordset().AddNew();
    m_last.type(QStringLiteral("Dunn"));
    m_first.type(QStringLiteral("Di"));
    // Set only after AddNew, which asks the handler too and would be refused by this answer.
    m_answer = [] { return LeavingDecision{false, false}; };
    // A refusal is told by the result, and the new row stays open in EditAdd with nothing
    // inserted.
    QVERIFY(!m_navigator->Recordset().Update());
    QCOMPARE(Fixture::rows(m_path).size(), 3);
    QCOMPARE(m_navigator->editMode(), Recordset::EditAdd);
}

void TestNavigator::bindingAColumnTheTableLacksFails()
{
    FakeField missing(QStringLiteral("Birthday"));
    try {
        // The error comes from bind itself, without waiting for the next Refresh, and names the
        // column.
        m_navigator->bind(&missing);
        QFAIL("bound a column the table lacks");
    } catch (const StoreError &error) {
        QCOMPARE(error.number(), StoreError::ColumnNotFound);
        QVERIFY(error.text().contains(QStringLiteral("Birthday")));
    }
}

QTEST_GUILESS_MAIN(TestNavigator)
#include "tst_navigator.moc"
