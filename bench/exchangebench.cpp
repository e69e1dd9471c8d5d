// Times import and export on one sample address book, each beside its floor in the same run: for an import,
// SQLite inserting the same rows in one transaction with one prepared statement; for an export, the bare
// ordered read of every column. Each measure runs in a child process of its own so its peak memory is its own.
// Usage: quellory-bench-exchange FOLDER, where FOLDER holds phone.mdb; the files it writes go beside it.

#include "benchtable.h"

#include "core/data/contacttable.h"
#include "core/data/phonefile.h"
#include "core/exchange/exporter.h"
#include "core/exchange/importer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Measure {
    double seconds = 0;
    double peakBytes = 0;
};

// Runs setup, then times work, in a child; the child's peak memory comes back with its exit.
Measure inChild(const std::function<void()> &setup, const std::function<void()> &work)
{
    int channel[2];
    if (pipe(channel) != 0)
        qFatal("no pipe");
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        setup();
        QElapsedTimer timer;
        timer.start();
        work();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (write(channel[1], &seconds, sizeof seconds) != sizeof seconds)
            _exit(1);
        _exit(0);
    }
    close(channel[1]);
    Measure measure;
    if (read(channel[0], &measure.seconds, sizeof measure.seconds) != sizeof measure.seconds)
        qFatal("a measure failed");
    close(channel[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    measure.peakBytes = double(usage.ru_maxrss) * 1024.0;
    return measure;
}

Measure median(int runs, const std::function<void()> &setup, const std::function<void()> &work)
{
    std::vector<Measure> measures;
    for (int i = 0; i < runs; ++i)
        measures.push_back(inChild(setup, work));
    std::sort(measures.begin(), measures.end(), [](const Measure &a, const Measure &b) { return a.seconds < b.seconds; });
    return measures[measures.size() / 2];
}

QByteArray selectEveryColumn()
{
    return QStringLiteral("SELECT %1 FROM PhoneList ORDER BY ID").arg(ContactTable::columnNames().join(QLatin1Char(','))).toUtf8();
}

using Row = std::array<std::string, ContactTable::ColumnCount>;
using Nulls = std::array<bool, ContactTable::ColumnCount>;

void readRows(const QString &path, std::vector<Row> &rows, std::vector<Nulls> &nulls)
{
    sqlite3 *database = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(database, selectEveryColumn().constData(), -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        Row row;
        Nulls null;
        for (int i = 0; i < ContactTable::ColumnCount; ++i) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
            null[size_t(i)] = text == nullptr;
            if (text)
                row[size_t(i)].assign(text, size_t(sqlite3_column_bytes(statement, i)));
        }
        rows.push_back(std::move(row));
        nulls.push_back(null);
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
}

// What any import must at least do: the rows go in through one prepared statement in one transaction.
void bareInsert(const QString &path, const std::vector<Row> &rows, const std::vector<Nulls> &nulls)
{
    sqlite3 *database = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(database, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    const QByteArray sql = ContactTable::insertStatement().toUtf8();
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(database, sql.constData(), -1, &insert, nullptr);
    sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int i = 0; i < ContactTable::ColumnCount; ++i) {
            if (nulls[r][size_t(i)])
                sqlite3_bind_null(insert, i + 1);
            else
                sqlite3_bind_text(insert, i + 1, rows[r][size_t(i)].data(), int(rows[r][size_t(i)].size()), SQLITE_STATIC);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_close(database);
}

void bareOrderedRead(const QString &path)
{
    sqlite3 *database = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(database, selectEveryColumn().constData(), -1, &statement, nullptr);
    qint64 bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW)
        for (int i = 0; i < ContactTable::ColumnCount; ++i) {
            sqlite3_column_text(statement, i);
            bytes += sqlite3_column_bytes(statement, i);
        }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    if (bytes == 0)
        QTextStream(stderr) << "the floor read nothing\n";
}

qint64 countOf(const QString &path)
{
    sqlite3 *database = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(database, "SELECT count(*) FROM PhoneList", -1, &statement, nullptr);
    const qint64 count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return count;
}

void emptyBook(const QString &path)
{
    QFile::remove(path);
    PhoneFile::create(path);
}

}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QDir folder(application.arguments().value(1, QStringLiteral(".")));
    const QString book = folder.filePath(QStringLiteral("phone.mdb"));
    const QString copy = folder.filePath(QStringLiteral("imported.mdb"));
    const QString cards = folder.filePath(QStringLiteral("everyone.vcf"));
    const QString table = folder.filePath(QStringLiteral("everyone.csv"));

    // The rows for the insert floor are read in its child alone, so no other measure carries them.
    std::vector<Row> rows;
    std::vector<Nulls> nulls;
    const qint64 people = countOf(book);
    const int runs = people >= 1000000 ? 3 : 5;
    BenchTable out(people);

    const Measure readFloor = median(runs, [] {}, [&] { bareOrderedRead(book); });
    const Measure exportCards = median(runs, [] {}, [&] { Exporter::exportFile(book, cards, ExchangeFormat::VCard, true); });
    const Measure exportTable = median(runs, [] {}, [&] { Exporter::exportFile(book, table, ExchangeFormat::Csv, true); });
    out.time(QStringLiteral("export vCard"), exportCards.seconds, readFloor.seconds);
    out.time(QStringLiteral("export CSV"), exportTable.seconds, readFloor.seconds);

    const Measure insertFloor = median(
        runs, [&] {
            emptyBook(copy);
            readRows(book, rows, nulls);
        },
        [&] { bareInsert(copy, rows, nulls); });
    const Measure importCards = median(runs, [&] { emptyBook(copy); },
                                       [&] { Importer::importFile(cards, ExchangeFormat::VCard, copy); });
    const Measure importTable = median(runs, [&] { emptyBook(copy); },
                                       [&] { Importer::importFile(table, ExchangeFormat::Csv, copy); });
    out.time(QStringLiteral("import vCard"), importCards.seconds, insertFloor.seconds);
    out.time(QStringLiteral("import CSV"), importTable.seconds, insertFloor.seconds);
    out.memory(QStringLiteral("peak memory, export vCard"), exportCards.peakBytes, 0);
    out.memory(QStringLiteral("peak memory, import vCard"), importCards.peakBytes, 0);
    out.memory(QStringLiteral("peak memory, import CSV"), importTable.peakBytes, 0);
    out.memory(QStringLiteral("size of the vCard file"), double(QFileInfo(cards).size()), 0);
    QFile::remove(copy);
    return 0;
}
