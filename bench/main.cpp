// Times the real window on a copy of one sample address book, each measure beside its floor from the same run:
// the least work SQLite itself must do for it, read or written through its C library in this process.
// Usage: quellory-bench FOLDER [UPDATES], where FOLDER holds phone.mdb; the sample itself is never written.

#include "benchtable.h"
#include "timing.h"
#include "blackbox.h"
#include "processmemory.h"

#include "core/data/contacttable.h"
#include "core/data/dbengine.h"
#include "core/data/nameorder.h"
#include "core/data/navigator.h"
#include "core/data/recordset.h"
#include "core/data/storeerror.h"
#include "core/index/nameindex.h"
#include "core/index/outline.h"
#include "core/search/bookfinder.h"
#include "gui/index/outlineview.h"
#include "gui/window/messagebox.h"
#include "gui/window/phone.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QToolButton>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace {

double medianSeconds(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(secondsOf(work));
    return median(times);
}

[[noreturn]] void fail(const QString &why)
{
    QTextStream(stderr) << "quellory-bench: " << why << '\n';
    std::exit(2);
}

const char *const OrderedRead = "SELECT ID, LastName, FirstName FROM PhoneList ORDER BY LastName, FirstName";

// A bare connection through the SQLite C library, for the floors and for checking what the window saved.
class BareFile
{
public:
    BareFile(const QString &path, int flags)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_database, flags, nullptr) != SQLITE_OK)
            fail(QStringLiteral("cannot open %1").arg(path));
        exec("PRAGMA synchronous = FULL");
    }
    ~BareFile()
    {
        for (sqlite3_stmt *statement : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_database);
    }
    BareFile(const BareFile &) = delete;
    BareFile &operator=(const BareFile &) = delete;

    void exec(const char *sql) { sqlite3_exec(m_database, sql, nullptr, nullptr, nullptr); }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_database, sql, -1, &statement, nullptr) != SQLITE_OK)
            fail(QStringLiteral("cannot prepare %1: %2").arg(QLatin1String(sql), QString::fromUtf8(sqlite3_errmsg(m_database))));
        m_statements.push_back(statement);
        return statement;
    }
    sqlite3 *handle() const { return m_database; }

private:
    sqlite3 *m_database = nullptr;
    std::vector<sqlite3_stmt *> m_statements;
};

void bind(sqlite3_stmt *statement, int slot, const QByteArray &text)
{
    sqlite3_bind_text(statement, slot, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// Steps a statement to its end, touching every column of every row; the number of rows.
qint64 drain(sqlite3_stmt *statement)
{
    qint64 rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        for (int column = 0; column < sqlite3_column_count(statement); ++column)
            sqlite3_column_text(statement, column);
    }
    sqlite3_reset(statement);
    return rows;
}

// The read every start-up needs at least: record number and names of everyone, in name order.
void orderedRead(sqlite3_stmt *statement)
{
    qint64 bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        bytes += sqlite3_column_int64(statement, 0);
        sqlite3_column_text(statement, 1);
        sqlite3_column_text(statement, 2);
        bytes += sqlite3_column_bytes(statement, 1) + sqlite3_column_bytes(statement, 2);
    }
    sqlite3_reset(statement);
    if (bytes == 0)
        fail(QStringLiteral("the floor read nothing"));
}

QString textOf(sqlite3_stmt *statement)
{
    QString text;
    if (sqlite3_step(statement) == SQLITE_ROW)
        text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_reset(statement);
    return text;
}

// An address book with the sample's tables and indexes and nobody in it.
void makeEmptyCopy(const QString &sample, const QString &empty)
{
    BareFile from(sample, SQLITE_OPEN_READONLY);
    BareFile to(empty, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_stmt *schema = from.prepare("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' "
                                        "ORDER BY type = 'table' DESC");
    while (sqlite3_step(schema) == SQLITE_ROW)
        to.exec(reinterpret_cast<const char *>(sqlite3_column_text(schema, 0)));
}

// The high-water mark of one phase of the run, and of the whole run.
class Phases
{
public:
    void start() { ProcessMemory::resetPeak(); }
    double end()
    {
        const double peak = ProcessMemory::peakBytes();
        m_wholeRun = std::max(m_wholeRun, peak);
        return peak;
    }
    double wholeRun() const { return m_wholeRun; }

private:
    double m_wholeRun = 0;
};

std::unique_ptr<Phone> openWindow(const QString &folder)
{
    auto window = std::make_unique<Phone>(folder);
    if (!window->Load())
        fail(QStringLiteral("the window did not load %1").arg(folder));
    window->show();
    window->repaint();
    QCoreApplication::processEvents();
    return window;
}

template <typename Control>
Control *control(QWidget *window, const char *name)
{
    auto *found = window->findChild<Control *>(QLatin1String(name));
    if (!found)
        fail(QStringLiteral("the window has no %1").arg(QLatin1String(name)));
    return found;
}

qint64 currentId(Phone &window)
{
    return window.findChild<Navigator *>()->Recordset().value(ContactTable::IdColumn).toLongLong();
}

// Types over a field's text as a user does, starting from a selection of all of it.
void typeOver(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

}

// Rows of the saves name it when the window's find index was still being built meanwhile: the build reads the
// book in batches and writes its own file beside the saves, which both wait for.
QString duringBuild(Phone &window, const QString &what)
{
    const auto *finder = window.findChild<BookFinder *>();
    return finder && finder->isBuilding() ? what + QStringLiteral(", index building (median)")
                                          : what + QStringLiteral(" (median)");
}

int main(int argc, char *argv[])
{
    // The find indexes the windows build go into a cache of the run's own beside the copies, not the user's.
    const QTemporaryDir cacheFolder(QDir(QString::fromLocal8Bit(argc > 1 ? argv[1] : ".")).filePath(QStringLiteral("copy-cache-XXXXXX")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheFolder.path()));
    QApplication application(argc, argv);
    MessageBox::startRecording();
    const QString sampleFolder = application.arguments().value(1, QStringLiteral("."));
    const QString sample = QDir(sampleFolder).filePath(QStringLiteral("phone.mdb"));
    if (!QFile::exists(sample))
        fail(QStringLiteral("no phone.mdb in %1").arg(sampleFolder));

    // Everything that writes works on a copy beside the sample; an empty file with its schema is the other end.
    QTemporaryDir copyFolder(QDir(sampleFolder).filePath(QStringLiteral("copy-XXXXXX")));
    QTemporaryDir emptyFolder(QDir(sampleFolder).filePath(QStringLiteral("empty-XXXXXX")));
    const QString path = QDir(copyFolder.path()).filePath(QStringLiteral("phone.mdb"));
    const QString emptyPath = QDir(emptyFolder.path()).filePath(QStringLiteral("phone.mdb"));
    if (!copyFolder.isValid() || !emptyFolder.isValid() || !QFile::copy(sample, path))
        fail(QStringLiteral("cannot copy %1").arg(sample));
    makeEmptyCopy(sample, emptyPath);

    const qint64 people = [&] {
        BareFile counting(path, SQLITE_OPEN_READONLY);
        return textOf(counting.prepare("SELECT count(*) FROM PhoneList")).toLongLong();
    }();
    BenchTable table(people);
    const int runs = people >= 10'000'000 ? 3 : people >= 1'000'000 ? 5 : 9;
    const int updates = application.arguments().value(2, QStringLiteral("100")).toInt();
    const int adds = std::min(updates, 20);
    Phases phases;

    // The memory floor: the same window over an empty file, which also loads what any window needs once.
    double emptyResident = 0;
    double emptyPeak = 0;
    {
        phases.start();
        auto window = openWindow(emptyFolder.path());
        emptyResident = ProcessMemory::residentBytes();
        emptyPeak = phases.end();
    }

    // The floors, read and written through the C library.
    double floorRead = 0;
    double floorEmptyRead = 0;
    double floorRow = 0;
    double floorFind = 0;
    double floorSave = 0;
    double floorInsert = 0;
    double floorDelete = 0;
    {
        BareFile bare(emptyPath, SQLITE_OPEN_READONLY);
        sqlite3_stmt *ordered = bare.prepare(OrderedRead);
        floorEmptyRead = medianSeconds(runs, [&] { drain(ordered); });
    }
    {
        // Everything the floors hold goes with this scope, so the window's memory is not charged with it.
        BareFile bare(path, SQLITE_OPEN_READWRITE);
        sqlite3_stmt *ordered = bare.prepare(OrderedRead);
        orderedRead(ordered);
        floorRead = medianSeconds(runs, [&] { orderedRead(ordered); });

        std::vector<qint64> ids;
        sqlite3_stmt *allIds = bare.prepare("SELECT ID FROM PhoneList");
        while (sqlite3_step(allIds) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(allIds, 0));
        sqlite3_reset(allIds);
        std::mt19937 random(11);
        sqlite3_stmt *row = bare.prepare("SELECT * FROM PhoneList WHERE ID = ?");
        floorRow = medianSeconds(2000, [&] {
            sqlite3_bind_int64(row, 1, ids[random() % ids.size()]);
            drain(row);
        });
        sqlite3_stmt *names = bare.prepare("SELECT LastName, FirstName FROM PhoneList WHERE ID = ?");
        sqlite3_stmt *byName = bare.prepare("SELECT ID FROM PhoneList WHERE LastName = ? AND FirstName = ?");
        std::vector<std::pair<QByteArray, QByteArray>> picked;
        for (int i = 0; i < 2000; ++i) {
            sqlite3_bind_int64(names, 1, ids[random() % ids.size()]);
            if (sqlite3_step(names) == SQLITE_ROW)
                picked.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(names, 0)),
                                    reinterpret_cast<const char *>(sqlite3_column_text(names, 1)));
            sqlite3_reset(names);
        }
        // A find by name is the indexed look-up of the number, then the row.
        size_t next = 0;
        floorFind = medianSeconds(int(picked.size()), [&] {
            const auto &[lastName, firstName] = picked[next++];
            bind(byName, 1, lastName);
            bind(byName, 2, firstName);
            qint64 id = 0;
            if (sqlite3_step(byName) == SQLITE_ROW)
                id = sqlite3_column_int64(byName, 0);
            sqlite3_reset(byName);
            sqlite3_bind_int64(row, 1, id);
            drain(row);
        });

        sqlite3_stmt *save = bare.prepare("UPDATE PhoneList SET Notes = ? WHERE ID = ?");
        int round = 0;
        floorSave = medianSeconds(runs, [&] {
            bind(save, 1, QByteArray("floor ") + QByteArray::number(++round));
            sqlite3_bind_int64(save, 2, ids[size_t(round) % ids.size()]);
            sqlite3_step(save);
            sqlite3_reset(save);
        });
        sqlite3_stmt *insert = bare.prepare("INSERT INTO PhoneList (LastName, FirstName) VALUES ('Floor', 'Row')");
        sqlite3_stmt *remove = bare.prepare("DELETE FROM PhoneList WHERE ID = ?");
        std::vector<double> inserts;
        std::vector<double> deletes;
        for (int i = 0; i < runs; ++i) {
            inserts.push_back(secondsOf([&] {
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }));
            const qint64 added = sqlite3_last_insert_rowid(bare.handle());
            deletes.push_back(secondsOf([&] {
                sqlite3_bind_int64(remove, 1, added);
                sqlite3_step(remove);
                sqlite3_reset(remove);
            }));
        }
        floorInsert = median(inserts);
        floorDelete = median(deletes);
    }

    // Start-up of the real window: construction, Load, the first paint and the events that follow it.
    phases.start();
    std::unique_ptr<Phone> window;
    const double startup = secondsOf([&] { window = openWindow(copyFolder.path()); });
    table.time(QStringLiteral("start-up of the window"), startup, floorRead);
    table.memory(QStringLiteral("memory after start-up"), ProcessMemory::residentBytes(), emptyResident);
    table.memory(QStringLiteral("peak memory, start-up"), phases.end(), emptyPeak);

    auto *next = control<QToolButton>(window.get(), "Next");
    auto *first = control<QToolButton>(window.get(), "First");
    auto *last = control<QToolButton>(window.get(), "Last");
    table.time(QStringLiteral("first navigator step after start-up"), secondsOf([&] { next->click(); }), floorRow);

    // Steps: MoveNext through the bar's button and the RecordMoved that follows, then the same with a paint
    // of the whole window, beside a paint of the window alone.
    phases.start();
    std::vector<double> steps;
    std::vector<double> paintedSteps;
    for (int i = 0; i < 2000; ++i) {
        if (i % 500 == 0)
            first->click();
        steps.push_back(secondsOf([&] { next->click(); }));
    }
    window->repaint();
    const double paintAlone = medianSeconds(200, [&] { window->repaint(); });
    for (int i = 0; i < 2000; ++i) {
        if (i % 500 == 0)
            first->click();
        paintedSteps.push_back(secondsOf([&] {
            next->click();
            window->repaint();
        }));
    }
    // The paint a step causes by itself: only what changed, as the event loop does it after a click.
    std::vector<double> updatedSteps;
    for (int i = 0; i < 2000; ++i) {
        if (i % 500 == 0) {
            first->click();
            QCoreApplication::processEvents();
        }
        updatedSteps.push_back(secondsOf([&] {
            next->click();
            QCoreApplication::processEvents();
        }));
    }
    table.time(QStringLiteral("navigator step (median)"), median(steps), floorRow);
    table.time(QStringLiteral("navigator step, paint of the window (median)"), median(paintedSteps),
               floorRow + paintAlone);
    table.time(QStringLiteral("navigator step, paint of what changed (median)"), median(updatedSteps),
               floorRow);
    table.memory(QStringLiteral("memory after 2,000 steps"), ProcessMemory::residentBytes(), emptyResident);
    table.memory(QStringLiteral("peak memory, steps"), phases.end(), emptyPeak);

    // The first jump to the far end looks up a name past every one seen so far.
    phases.start();
    table.time(QStringLiteral("first Last after the steps"), secondsOf([&] { last->click(); }), floorRow);

    // A find: picking a name in the index, as a click on it does.
    auto *view = control<OutlineView>(window.get(), "Outline1");
    auto *outline = static_cast<Outline *>(view->model());
    std::mt19937 random(7);
    std::vector<double> finds;
    for (int i = 0; i < 2000 && outline->itemCount() > 26; ++i) {
        int item = int(random() % quint32(outline->itemCount()));
        while (outline->Indent(item) != 2)
            item = (item + 1) % outline->itemCount();
        outline->setListIndex(item);
        finds.push_back(secondsOf([&] { emit view->Click(); }));
    }
    if (!finds.empty())
        table.time(QStringLiteral("find by name (median)"), median(finds), floorFind);
    phases.end();

    // Updates of the shown person: each types a first name the person never had, saves it with Update and is
    // checked against the file.
    auto *firstName = control<QLineEdit>(window.get(), "tFName");
    auto *lastName = control<QLineEdit>(window.get(), "tLName");
    auto *update = control<QAbstractButton>(window.get(), "cUpdate");
    auto *add = control<QAbstractButton>(window.get(), "cNew");
    auto *remove = control<QAbstractButton>(window.get(), "cDelete");
    // Opened only now, so that its page cache is not charged to the window's start-up.
    BareFile check(path, SQLITE_OPEN_READONLY);
    sqlite3_stmt *firstNameOf = check.prepare("SELECT FirstName FROM PhoneList WHERE ID = ?");
    sqlite3_stmt *idOf = check.prepare("SELECT ID FROM PhoneList WHERE LastName = ? AND FirstName = ?");
    first->click();
    phases.start();
    std::vector<double> saves;
    for (int i = 0; i < updates; ++i) {
        const qint64 id = currentId(*window);
        const QString typed = QStringLiteral("Renamed %1").arg(i);
        typeOver(firstName, typed);
        if (!update->isEnabled())
            fail(QStringLiteral("typing did not start an edit"));
        saves.push_back(secondsOf([&] { update->click(); }));
        sqlite3_bind_int64(firstNameOf, 1, id);
        if (textOf(firstNameOf) != typed || currentId(*window) != id || update->isEnabled())
            fail(QStringLiteral("Update %1 did not save %2").arg(i).arg(typed));
    }
    if (!saves.empty()) {
        table.time(duringBuild(*window, QStringLiteral("Update of a shown person")), median(saves), floorSave);
        table.memory(QStringLiteral("memory after %1 Updates").arg(updates), ProcessMemory::residentBytes(), emptyResident);
        table.memory(QStringLiteral("peak memory, Updates"), phases.end(), emptyPeak);
    }

    // Add, Update, Yes for a new person, then Delete, Yes for the same person, each checked against the file.
    phases.start();
    std::vector<double> addedSaves;
    std::vector<double> deletions;
    for (int i = 0; i < adds; ++i) {
        add->click();
        const QString typed = QStringLiteral("Added %1").arg(i);
        typeOver(lastName, QStringLiteral("Quellbench"));
        typeOver(firstName, typed);
        MessageBox::setNextAnswer(MessageBox::Yes);
        addedSaves.push_back(secondsOf([&] { update->click(); }));
        bind(idOf, 1, "Quellbench");
        bind(idOf, 2, typed.toUtf8());
        const qint64 added = textOf(idOf).toLongLong();
        if (added == 0 || currentId(*window) != added)
            fail(QStringLiteral("Add %1 did not save %2").arg(i).arg(typed));
        MessageBox::setNextAnswer(MessageBox::Yes);
        deletions.push_back(secondsOf([&] { remove->click(); }));
        if (textOf(idOf).toLongLong() != 0)
            fail(QStringLiteral("Delete %1 left %2 in the file").arg(i).arg(typed));
    }
    MessageBox::takeShown();
    if (!addedSaves.empty()) {
        table.time(duringBuild(*window, QStringLiteral("Update of a new person")), median(addedSaves), floorInsert);
        table.time(duringBuild(*window, QStringLiteral("Delete of a person")), median(deletions), floorDelete);
    }
    phases.end();
    table.memory(QStringLiteral("peak memory over the window's run"), phases.wholeRun(), emptyPeak);
    window.reset();

    // The data part of start-up: the window over the sample less the same window over an empty file, both
    // warm, taken in turns.
    // The floor is read again in each turn, so that a busy machine weighs on both alike, and the data part's
    // ratio is the median of the turns' own, as the load drifts between turns more than within one.
    std::vector<double> fullStartups;
    std::vector<double> emptyStartups;
    std::vector<double> floorReads;
    std::vector<double> dataRatios;
    {
        BareFile bare(path, SQLITE_OPEN_READONLY);
        sqlite3_stmt *ordered = bare.prepare(OrderedRead);
        for (int i = 0; i < runs; ++i) {
            emptyStartups.push_back(secondsOf([&] { window = openWindow(emptyFolder.path()); }));
            window.reset();
            floorReads.push_back(secondsOf([&] { orderedRead(ordered); }));
            fullStartups.push_back(secondsOf([&] { window = openWindow(copyFolder.path()); }));
            window.reset();
            dataRatios.push_back((fullStartups.back() - emptyStartups.back()) / floorReads.back());
        }
    }
    table.time(QStringLiteral("start-up, warm (median)"), median(fullStartups), median(floorReads));
    table.time(QStringLiteral("start-up, warm, empty file (median)"), median(emptyStartups), floorEmptyRead);
    table.time(QStringLiteral("start-up, data part (full less empty)"), median(fullStartups) - median(emptyStartups),
               median(floorReads), median(dataRatios));

    {
        auto connection = DBEngine::OpenDatabase(path);
        auto records = Recordset::open(*connection, ContactTable::Query);
        Outline index;
        NameIndex names(index);
        const double fill = medianSeconds(runs, [&] {
            names.FillOutline(*records, [](const StoreError &) {});
            names.CollapseOutline();
        });
        table.time(QStringLiteral("FillOutline + Collapse (median)"), fill, floorRead);

        // What the order of a language costs the read of everyone: the same read in the file's order beside it,
        // in turns, the ratio the median of the turns'.
        const QStringList prefetch{ContactTable::LastNameColumn, ContactTable::FirstNameColumn};
        const auto english = std::make_shared<NameOrder>(QLocale(QStringLiteral("en_US")));
        std::vector<double> fileOrder;
        std::vector<double> languageOrder;
        std::vector<double> ratios;
        for (int i = 0; i < runs; ++i) {
            fileOrder.push_back(secondsOf([&] { Recordset::open(*connection, ContactTable::Query, prefetch, people); }));
            languageOrder.push_back(
                secondsOf([&] { Recordset::open(*connection, ContactTable::Query, prefetch, people, english); }));
            ratios.push_back(languageOrder.back() / fileOrder.back());
        }
        table.time(QStringLiteral("read of everyone, English order"), median(languageOrder), median(fileOrder),
                   median(ratios));
    }

    // The real program as a user starts it, under a private X server, beside the command-line read of the same
    // columns; each program runs from a folder of its own holding its phone.mdb.
    BlackBox blackBox;
    if (!blackBox.isReady()) {
        table.note(QStringLiteral("black-box start-up"), QStringLiteral("not measured: ") + blackBox.failure());
        return 0;
    }
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quellory"));
    const QString fullProgram = QDir(copyFolder.path()).filePath(QStringLiteral("quellory"));
    const QString emptyProgram = QDir(emptyFolder.path()).filePath(QStringLiteral("quellory"));
    if (!QFile::copy(program, fullProgram) || !QFile::copy(program, emptyProgram))
        fail(QStringLiteral("cannot copy %1").arg(program));
    const auto medianRun = [&](const std::function<BlackBox::Run()> &start) {
        std::vector<double> seconds;
        std::vector<double> mapped;
        std::vector<double> peaks;
        for (int i = 0; i < runs; ++i) {
            const BlackBox::Run run = start();
            if (!run.ok)
                fail(run.failure);
            seconds.push_back(run.seconds);
            mapped.push_back(run.mappedSeconds);
            peaks.push_back(run.peakBytes);
        }
        BlackBox::Run result;
        result.seconds = median(seconds);
        result.mappedSeconds = median(mapped);
        result.peakBytes = median(peaks);
        return result;
    };
    const QString orderedRead = QString::fromLatin1(OrderedRead);
    const BlackBox::Run cliFull = medianRun([&] {
        return BlackBox::sqliteRead(path, orderedRead);
    });
    const BlackBox::Run cliEmpty = medianRun([&] {
        return BlackBox::sqliteRead(emptyPath, orderedRead);
    });
    const BlackBox::Run full = medianRun([&] { return blackBox.window(fullProgram); });
    const BlackBox::Run empty = medianRun([&] { return blackBox.window(emptyProgram); });
    table.time(QStringLiteral("black-box start-up, window mapped"), full.mappedSeconds, cliFull.seconds);
    table.time(QStringLiteral("black-box start-up, names painted"), full.seconds, cliFull.seconds);
    table.time(QStringLiteral("black-box start-up, empty file, painted"), empty.seconds, cliEmpty.seconds);
    table.time(QStringLiteral("black-box start-up, data part"), full.seconds - empty.seconds,
               cliFull.seconds - cliEmpty.seconds);
    table.memory(QStringLiteral("black-box peak memory of the window"), full.peakBytes, empty.peakBytes);
    table.memory(QStringLiteral("black-box peak memory of the sqlite3 read"), cliFull.peakBytes, cliEmpty.peakBytes);
    return 0;
}
