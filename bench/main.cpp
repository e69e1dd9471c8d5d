// Times the real window and its index on one sample address book, each measure beside its floor: the bare
// ordered read of record number, last and first name through the SQLite C library, in the same process.
// Usage: quellory-bench FOLDER, where FOLDER holds phone.mdb.

#include "benchtable.h"
#include "app/messagebox.h"
#include "app/phone.h"
#include "data/contacttable.h"
#include "data/dbengine.h"
#include "data/recordset.h"
#include "data/storeerror.h"
#include "index/nameindex.h"
#include "index/outline.h"
#include "index/outlineview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>
#include <QKeyEvent>
#include <QToolButton>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace {

double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double medianSeconds(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(secondsOf(work));
    return median(times);
}

void bareOrderedRead(sqlite3 *database)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(database, "SELECT ID, LastName, FirstName FROM PhoneList ORDER BY LastName, FirstName", -1,
                       &statement, nullptr);
    qint64 bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        bytes += sqlite3_column_int64(statement, 0);
        sqlite3_column_text(statement, 1);
        sqlite3_column_text(statement, 2);
        bytes += sqlite3_column_bytes(statement, 1) + sqlite3_column_bytes(statement, 2);
    }
    sqlite3_finalize(statement);
    if (bytes == 0)
        QTextStream(stderr) << "the floor read nothing\n";
}

}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    MessageBox::startRecording();
    const QString folder = application.arguments().value(1, QStringLiteral("."));
    const QString path = QDir(folder).filePath(QStringLiteral("phone.mdb"));

    qint64 people = 0;
    {
        auto connection = DBEngine::OpenDatabase(path);
        people = Recordset::open(*connection, ContactTable::Query)->recordCount();
    }
    BenchTable table(people);
    const int runs = people >= 1'000'000 ? 5 : 9;
    sqlite3 *database = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr);
    bareOrderedRead(database);
    const double floor = medianSeconds(runs, [&] { bareOrderedRead(database); });
    sqlite3_close(database);

    // Start-up of the real window: construction, Load and the first paint.
    std::unique_ptr<Phone> window;
    const double startup = secondsOf([&] {
        window = std::make_unique<Phone>(folder);
        if (!window->Load())
            qFatal("the window did not load");
        window->show();
        window->repaint();
        QCoreApplication::processEvents();
    });
    table.ratio(QStringLiteral("start-up of the window"), startup, floor);

    {
        auto connection = DBEngine::OpenDatabase(path);
        auto records = Recordset::open(*connection, ContactTable::Query);
        Outline outline;
        NameIndex index(outline);
        const double fill = medianSeconds(runs, [&] {
            index.FillOutline(*records, [](const StoreError &) {});
            index.CollapseOutline();
        });
        table.ratio(QStringLiteral("FillOutline + Collapse"), fill, floor);
    }

    // A step: MoveNext through the bar's button and the RecordMoved that follows.
    auto *next = window->findChild<QToolButton *>(QStringLiteral("Next"));
    auto *first = window->findChild<QToolButton *>(QStringLiteral("First"));
    std::vector<double> steps;
    for (int i = 0; i < 2000; ++i) {
        if (i % 500 == 0)
            first->click();
        steps.push_back(secondsOf([&] { next->click(); }));
    }
    table.micro(QStringLiteral("navigator step (median)"), median(steps));

    // A find: picking a name in the index, as a click on it does.
    auto *view = window->findChild<OutlineView *>(QStringLiteral("Outline1"));
    auto *outline = static_cast<Outline *>(view->model());
    std::mt19937 random(7);
    std::vector<double> finds;
    for (int i = 0; i < 2000; ++i) {
        int item = int(random() % quint32(outline->itemCount()));
        while (outline->Indent(item) != 2)
            item = (item + 1) % outline->itemCount();
        outline->setListIndex(item);
        finds.push_back(secondsOf([&] { emit view->Click(); }));
    }
    table.micro(QStringLiteral("find by name (median)"), median(finds));

    // The whole Update of an edited person: save, refresh, fill, fold and find, against the floor plus one bare
    // save of a single row.
    sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(database, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    sqlite3_stmt *save = nullptr;
    sqlite3_prepare_v2(database, "UPDATE PhoneList SET Notes = ?1 WHERE ID = 1", -1, &save, nullptr);
    const double bareSave = medianSeconds(runs, [&] {
        static int round = 0;
        const QByteArray notes = QByteArray::number(++round);
        sqlite3_bind_text(save, 1, notes.constData(), int(notes.size()), SQLITE_TRANSIENT);
        sqlite3_step(save);
        sqlite3_reset(save);
    });
    sqlite3_finalize(save);
    sqlite3_close(database);
    auto *firstName = window->findChild<QWidget *>(QStringLiteral("tFName"));
    auto *update = window->findChild<QAbstractButton *>(QStringLiteral("cUpdate"));
    std::vector<double> updates;
    for (int i = 0; i < runs; ++i) {
        QKeyEvent press(QEvent::KeyPress, i % 2 ? Qt::Key_Backspace : Qt::Key_X, Qt::NoModifier,
                        i % 2 ? QStringLiteral("\b") : QStringLiteral("x"));
        QCoreApplication::sendEvent(firstName, &press);
        if (!update->isEnabled())
            qFatal("typing did not start an edit");
        updates.push_back(secondsOf([&] { update->click(); }));
    }
    table.ratio(QStringLiteral("Update of a person"), median(updates), floor + bareSave);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    table.megabytes(QStringLiteral("peak memory"), double(usage.ru_maxrss) * 1024.0);
    return 0;
}
