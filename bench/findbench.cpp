// The find box and its index at one size: the background build beside a bare FTS5 fill of the same texts, the
// time to the first matches for 1, 3 and 6 typed characters beside a bare FTS5 query of the same text, and the
// tool's find of every match beside the sqlite3 program's query.
#include "benchtable.h"
#include "timing.h"
#include "processmemory.h"
#include "toolrun.h"

#include "core/search/bookfinder.h"
#include "core/search/findindex.h"
#include "gui/find/finddialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <functional>
#include <vector>

namespace {

[[noreturn]] void fail(const QString &why)
{
    QTextStream(stderr) << "quellory-bench-find: " << why << '\n';
    std::exit(2);
}

sqlite3 *openBare(const QString &path, int flags)
{
    sqlite3 *database = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &database, flags, nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot open %1").arg(path));
    return database;
}

sqlite3_stmt *prepare(sqlite3 *database, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot prepare %1: %2").arg(QLatin1String(sql), QString::fromUtf8(sqlite3_errmsg(database))));
    return statement;
}

// The floor of the build: SQLite filling a bare trigram table with the texts the index holds, in one
// transaction through one prepared statement, read from the finished index.
double bareFill(const QString &indexPath, const QString &barePath)
{
    sqlite3 *bare = openBare(barePath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_exec(bare, "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
    sqlite3_exec(bare, "CREATE VIRTUAL TABLE t USING fts5(body, tokenize = 'trigram case_sensitive 1', detail = none)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(bare, ("ATTACH '" + indexPath.toUtf8() + "' AS found").constData(), nullptr, nullptr, nullptr);
    const double seconds = secondsOf([&] {
        sqlite3_exec(bare, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *read = prepare(bare, "SELECT rank, body FROM found.entry");
        sqlite3_stmt *insert = prepare(bare, "INSERT INTO t (rowid, body) VALUES (?, ?)");
        while (sqlite3_step(read) == SQLITE_ROW) {
            sqlite3_bind_int64(insert, 1, sqlite3_column_int64(read, 0));
            sqlite3_bind_text(insert, 2, reinterpret_cast<const char *>(sqlite3_column_text(read, 1)),
                              sqlite3_column_bytes(read, 1), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(read);
        sqlite3_finalize(insert);
        sqlite3_exec(bare, "COMMIT", nullptr, nullptr, nullptr);
    });
    sqlite3_close(bare);
    return seconds;
}

}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QString sampleFolder = application.arguments().value(1, QStringLiteral("."));
    const QString book = QDir(sampleFolder).filePath(QStringLiteral("phone.mdb"));
    if (!QFile::exists(book))
        fail(QStringLiteral("no phone.mdb in %1").arg(sampleFolder));
    QTemporaryDir work(QDir(sampleFolder).filePath(QStringLiteral("find-XXXXXX")));
    if (!work.isValid())
        fail(QStringLiteral("cannot make a folder in %1").arg(sampleFolder));
    // The tool finds the same index where the window keeps it, in a cache folder of this run's own.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(QDir(work.path()).filePath(QStringLiteral("cache"))));
    const QString indexPath = FindIndex::pathFor(book);
    QDir().mkpath(QFileInfo(indexPath).absolutePath());

    qint64 people = 0;
    {
        sqlite3 *counting = openBare(book, SQLITE_OPEN_READONLY);
        sqlite3_stmt *count = prepare(counting, "SELECT count(*) FROM PhoneList");
        sqlite3_step(count);
        people = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        sqlite3_close(counting);
    }
    BenchTable table(people);

    // The build runs here as it runs on the window's background thread, alone, so its peak is its own.
    const double before = ProcessMemory::residentBytes();
    ProcessMemory::resetPeak();
    const std::atomic_bool never = false;
    const double build = secondsOf([&] { FindIndex::build(book, indexPath, never); });
    const double buildPeak = ProcessMemory::peakBytes() - before;
    const double floor = bareFill(indexPath, QDir(work.path()).filePath(QStringLiteral("bare.db")));
    table.time(QStringLiteral("find index, background build"), build, floor);
    // Above what the process held before; the bare fill reuses SQLite's memory of the build, so it has no figure.
    table.memory(QStringLiteral("find index, peak memory of the build"), buildPeak, 0);
    table.memory(QStringLiteral("find index, size on disk (floor: the book)"), double(QFileInfo(indexPath).size()),
                 double(QFileInfo(book).size()));

    BookFinder finder(book, indexPath);
    finder.start();
    if (!finder.isReady())
        fail(QStringLiteral("the index just built was not taken"));
    FindDialog box(finder, nullptr);
    auto *line = box.findChild<QLineEdit *>(QStringLiteral("tFind"));
    sqlite3 *bare = openBare(indexPath, SQLITE_OPEN_READONLY);
    // As many as the box lists, and one more to tell that there are more.
    sqlite3_stmt *query = prepare(bare, "SELECT rowid FROM words WHERE body LIKE ? LIMIT 201");
    const int runs = 21;
    for (const QString &typed : {QStringLiteral("h"), QStringLiteral("ham"), QStringLiteral("hambur")}) {
        std::vector<double> ours, floors, ratios;
        const QByteArray pattern = "%" + typed.toUtf8() + "%";
        for (int i = 0; i < runs; ++i) {
            line->clear();
            const double shown = secondsOf([&] { line->setText(typed); });
            const double bareQuery = secondsOf([&] {
                sqlite3_bind_text(query, 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
                while (sqlite3_step(query) == SQLITE_ROW) {
                }
                sqlite3_reset(query);
            });
            ours.push_back(shown);
            floors.push_back(bareQuery);
            ratios.push_back(shown / bareQuery);
        }
        table.time(QStringLiteral("find box, first matches, %1 typed").arg(typed.size()), median(ours), median(floors),
                   median(ratios));
    }
    sqlite3_finalize(query);
    sqlite3_close(bare);

    // The tool as a script runs it, every match written, beside the sqlite3 program running the bare query.
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quellory-db"));
    for (const QString &typed : {QStringLiteral("h"), QStringLiteral("ham"), QStringLiteral("hambur")}) {
        std::vector<double> ours, floors, ratios;
        for (int i = 0; i < 5; ++i) {
            const ToolRun::Result found = ToolRun::run(tool, {QStringLiteral("find"), typed, QStringLiteral("--from"), book});
            const ToolRun::Result bareRun = ToolRun::run(
                QStringLiteral("sqlite3"),
                {QStringLiteral("-readonly"), indexPath,
                 QStringLiteral("SELECT rowid FROM words WHERE body LIKE '%%1%'").arg(typed)});
            if (!found.ok || !bareRun.ok)
                fail(QStringLiteral("quellory-db find or sqlite3 failed for %1").arg(typed));
            ours.push_back(found.seconds);
            floors.push_back(bareRun.seconds);
            ratios.push_back(found.seconds / bareRun.seconds);
        }
        table.time(QStringLiteral("quellory-db find, every match, %1 typed").arg(typed.size()), median(ours),
                   median(floors), median(ratios));
    }
    return 0;
}
