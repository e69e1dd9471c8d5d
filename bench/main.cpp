// Times the index and the record store on sample address books of 10,000, 100,000 and 1,000,000 people,
// each beside its floor: the bare ordered read of record number, last and first name through SQLite itself.

#include "data/contacttable.h"
#include "data/dbengine.h"
#include "data/recordset.h"
#include "data/storeerror.h"
#include "index/nameindex.h"
#include "index/outline.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

double medianSeconds(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void bareOrderedRead(SqliteConnection &connection)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(connection.handle(),
                       "SELECT ID, LastName, FirstName FROM PhoneList ORDER BY LastName, FirstName", -1, &statement,
                       nullptr);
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

struct Row {
    QString what;
    qint64 people;
    double seconds;
    double floorSeconds;
};

void print(QTextStream &out, const Row &row)
{
    out << QStringLiteral("%1 %2 %3 s %4 s %5\n")
               .arg(row.what, -22)
               .arg(row.people, 9)
               .arg(row.seconds, 9, 'f', 4)
               .arg(row.floorSeconds, 9, 'f', 4)
               .arg(row.seconds / row.floorSeconds, 7, 'f', 2);
    out.flush();
}

}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    const QString folder = application.arguments().value(1, QStringLiteral("."));

    out << QStringLiteral("%1 %2 %3   %4   %5\n").arg(QStringLiteral("measure"), -22).arg(QStringLiteral("people"), 9)
               .arg(QStringLiteral("time"), 9).arg(QStringLiteral("floor"), 9).arg(QStringLiteral("ratio"), 7);
    for (const qint64 people : {10'000LL, 100'000LL, 1'000'000LL}) {
        const QString path = QDir(folder).filePath(QStringLiteral("people-%1.mdb").arg(people));
        try {
            auto connection = DBEngine::OpenDatabase(path);
            const int runs = people >= 1'000'000 ? 5 : 9;
            bareOrderedRead(*connection);
            const double floor = medianSeconds(runs, [&] { bareOrderedRead(*connection); });

            auto records = Recordset::open(*connection, ContactTable::Query);
            Outline outline;
            NameIndex index(outline);
            const auto ignore = [](const StoreError &) {};
            const double fill = medianSeconds(runs, [&] { index.FillOutline(*records, ignore); });
            print(out, {QStringLiteral("FillOutline"), people, fill, floor});
        } catch (const StoreError &error) {
            QTextStream(stderr) << path << ": " << error.text() << "\n";
            return 1;
        }
    }
    return 0;
}
