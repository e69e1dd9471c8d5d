// Times the tool's own import and export on one sample address book, the real program as a process, each beside
// its floor in the same run: for an export, the sqlite3 program writing the same columns as CSV; for an import,
// the sqlite3 program's .import of the very CSV file the tool wrote. Each run of ours is followed by a run of its
// floor, so drift on a shared machine lands in both, and the ratio quoted is the median of the pairs' ratios.
// The same again for cards that carry an e-mail address and a small photo, which an import keeps beside the
// person: against the .import of the very rows and kept cards the tool stored, and the read of them as CSV.
// Usage: quellory-bench-exchange FOLDER, where FOLDER holds phone.mdb; the files it writes go beside it.

#include "benchtable.h"
#include "toolrun.h"

#include "core/data/contacttable.h"
#include "core/data/phonefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Paired {
    std::vector<double> seconds, floorSeconds, timeRatios;
    std::vector<double> peak, floorPeak, memoryRatios;
};

// Where the programs measured write their standard error, shown when one fails.
QString errorsFile;

[[noreturn]] void fail(const QString &what)
{
    QFile errors(errorsFile);
    QTextStream(stderr) << what << " failed\n" << (errors.open(QIODevice::ReadOnly) ? errors.readAll() : QByteArray());
    std::exit(1);
}

// Runs ours, then its floor, runs times; prepare comes before each, untimed.
Paired paired(int runs, const std::function<void()> &prepare, const std::function<ToolRun::Result()> &ours,
              const std::function<ToolRun::Result()> &floor)
{
    Paired pairs;
    for (int run = 0; run < runs; ++run) {
        prepare();
        const ToolRun::Result our = ours();
        const ToolRun::Result bare = floor();
        if (!our.ok || !bare.ok)
            fail(our.ok ? QStringLiteral("the floor") : QStringLiteral("the tool"));
        pairs.seconds.push_back(our.seconds);
        pairs.floorSeconds.push_back(bare.seconds);
        pairs.timeRatios.push_back(our.seconds / bare.seconds);
        pairs.peak.push_back(our.peakBytes);
        pairs.floorPeak.push_back(bare.peakBytes);
        pairs.memoryRatios.push_back(our.peakBytes / bare.peakBytes);
    }
    return pairs;
}

void report(BenchTable &out, const QString &what, const Paired &pairs)
{
    out.time(what, median(pairs.seconds), median(pairs.floorSeconds), median(pairs.timeRatios));
    out.memory(QStringLiteral("peak memory, ") + what, median(pairs.peak), median(pairs.floorPeak),
               median(pairs.memoryRatios));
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

// Every card of the export with an e-mail address and a photo of 400 bytes, as phones write them.
void addCardDetails(const QString &from, const QString &to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        fail(QStringLiteral("the cards with details"));
    QByteArray photo(300, '\0');
    for (qsizetype i = 0; i < photo.size(); ++i)
        photo[i] = char((i * 131 + 7) % 251);
    const QByteArray photoLine = "PHOTO:data:image/jpeg;base64," + photo.toBase64() + "\r\n";
    qint64 person = 0;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine();
        if (line == "END:VCARD\r\n") {
            out.write("EMAIL;TYPE=home:person" + QByteArray::number(++person) + "@example.org\r\n");
            out.write(photoLine);
        }
        out.write(line);
    }
}

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

void emptyBook(const QString &path)
{
    QFile::remove(path);
    PhoneFile::create(path);
}

// The table of an address book without its ID column, which SQLite keeps as the rowid either way, so that
// .import maps the CSV's columns onto it one to one; the same name index.
void emptyFloorBook(const QString &path)
{
    QFile::remove(path);
    QStringList columns;
    for (const QString &name : ContactTable::columnNames())
        columns << name + QStringLiteral(" TEXT")
                + (name == ContactTable::LastNameColumn || name == ContactTable::FirstNameColumn
                       ? QStringLiteral(" COLLATE NOCASE") : QString());
    const QByteArray schema = QStringLiteral("CREATE TABLE %1 (%2); CREATE INDEX %1ByName ON %1 (%3, %4);")
                                  .arg(ContactTable::TableName, columns.join(QLatin1Char(',')),
                                       ContactTable::LastNameColumn, ContactTable::FirstNameColumn)
                                  .toUtf8();
    sqlite3 *database = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (sqlite3_exec(database, schema.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QStringLiteral("the floor's empty file"));
    sqlite3_close(database);
}

}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QDir folder(application.arguments().value(1, QStringLiteral(".")));
    const QString tool = QDir(application.applicationDirPath()).filePath(QStringLiteral("quellory-db"));
    const QString book = folder.filePath(QStringLiteral("phone.mdb"));
    const QString copy = folder.filePath(QStringLiteral("imported.mdb"));
    const QString floorCopy = folder.filePath(QStringLiteral("imported-by-sqlite3.mdb"));
    const QString cards = folder.filePath(QStringLiteral("everyone.vcf"));
    const QString table = folder.filePath(QStringLiteral("everyone.csv"));
    const QString floorTable = folder.filePath(QStringLiteral("everyone-by-sqlite3.csv"));
    errorsFile = folder.filePath(QStringLiteral("errors.txt"));

    const qint64 people = countOf(book);
    const int runs = people >= 1000000 ? 3 : 5;
    BenchTable out(people);

    const QString everyColumn = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                    .arg(ContactTable::columnNames().join(QLatin1Char(',')), ContactTable::TableName,
                                         QStringLiteral("LastName,FirstName"));
    const auto exportFloor = [&] {
        return ToolRun::run(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), QStringLiteral("-batch"),
                                                       QStringLiteral("-csv"), QStringLiteral("-header"), book, everyColumn},
                            {}, floorTable, errorsFile);
    };
    const auto exportOurs = [&](const QString &format, const QString &target) {
        return [&, format, target] {
            return ToolRun::run(tool, {QStringLiteral("export"), target, QStringLiteral("--from"), book,
                                       QStringLiteral("--format"), format, QStringLiteral("--force")},
                                {}, {}, errorsFile);
        };
    };
    report(out, QStringLiteral("export vCard"), paired(runs, [] {}, exportOurs(QStringLiteral("vcf"), cards), exportFloor));
    report(out, QStringLiteral("export CSV"), paired(runs, [] {}, exportOurs(QStringLiteral("csv"), table), exportFloor));

    const auto importFloor = [&] {
        ToolRun::Result result = ToolRun::run(QStringLiteral("sqlite3"),
                                              {QStringLiteral("-batch"), floorCopy,
                                               QStringLiteral(".import --csv --skip 1 %1 %2").arg(table, ContactTable::TableName)},
                                              {}, {}, errorsFile);
        // sqlite3 ends with status 0 even when rows were refused: the count must hold.
        result.ok = result.ok && countOf(floorCopy) == people;
        return result;
    };
    const auto importOurs = [&](const QString &format, const QString &source) {
        return [&, format, source] {
            ToolRun::Result result = ToolRun::run(tool, {QStringLiteral("import"), source, QStringLiteral("--into"), copy,
                                                         QStringLiteral("--format"), format},
                                                  {}, {}, errorsFile);
            result.ok = result.ok && countOf(copy) == people;
            return result;
        };
    };
    const auto emptyBooks = [&] {
        emptyBook(copy);
        emptyFloorBook(floorCopy);
    };
    report(out, QStringLiteral("import vCard"), paired(runs, emptyBooks, importOurs(QStringLiteral("vcf"), cards), importFloor));
    report(out, QStringLiteral("import CSV"), paired(runs, emptyBooks, importOurs(QStringLiteral("csv"), table), importFloor));
    out.memory(QStringLiteral("size of the vCard file"), double(QFileInfo(cards).size()), 0);

    // Cards with an e-mail address and a photo each: the tool keeps them beside the people.
    const QString detailed = folder.filePath(QStringLiteral("everyone-with-details.vcf"));
    const QString detailedBook = folder.filePath(QStringLiteral("imported-with-details.mdb"));
    const QString storedRows = folder.filePath(QStringLiteral("stored-with-details.csv"));
    addCardDetails(cards, detailed);
    const QString withCards = QStringLiteral("SELECT %1, c.UID, c.Card FROM %2 p LEFT JOIN ContactCard c ON c.ID = p.%3 "
                                             "ORDER BY p.LastName, p.FirstName")
                                  .arg(QStringLiteral("p.") + ContactTable::columnNames().join(QStringLiteral(",p.")),
                                       ContactTable::TableName, ContactTable::IdColumn);
    const auto importDetailed = [&] {
        ToolRun::Result result = ToolRun::run(tool, {QStringLiteral("import"), detailed, QStringLiteral("--into"), detailedBook,
                                                     QStringLiteral("--format"), QStringLiteral("vcf")},
                                              {}, {}, errorsFile);
        result.ok = result.ok && countOf(detailedBook) == people;
        return result;
    };
    // The floor stores the same bytes: every column and the kept card of each person, as the tool stored them.
    emptyBook(detailedBook);
    if (!importDetailed().ok
        || !ToolRun::run(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), QStringLiteral("-batch"), QStringLiteral("-csv"),
                                                     QStringLiteral("-header"), detailedBook, withCards},
                         {}, storedRows, errorsFile)
                .ok)
        fail(QStringLiteral("the stored rows with details"));
    const auto emptyFloorBookWithCards = [&] {
        emptyFloorBook(floorCopy);
        sqlite3 *database = nullptr;
        sqlite3_open_v2(floorCopy.toUtf8().constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(database, "ALTER TABLE PhoneList ADD COLUMN UID TEXT; ALTER TABLE PhoneList ADD COLUMN Card BLOB",
                     nullptr, nullptr, nullptr);
        sqlite3_close(database);
    };
    const auto importDetailedFloor = [&] {
        ToolRun::Result result = ToolRun::run(QStringLiteral("sqlite3"),
                                              {QStringLiteral("-batch"), floorCopy,
                                               QStringLiteral(".import --csv --skip 1 %1 %2").arg(storedRows, ContactTable::TableName)},
                                              {}, {}, errorsFile);
        result.ok = result.ok && countOf(floorCopy) == people;
        return result;
    };
    report(out, QStringLiteral("import vCard, e-mail and photo kept"),
           paired(runs, [&] {
               emptyBook(detailedBook);
               emptyFloorBookWithCards();
           }, importDetailed, importDetailedFloor));
    const QString detailedOut = folder.filePath(QStringLiteral("exported-with-details.vcf"));
    const QString detailedFloorOut = folder.filePath(QStringLiteral("exported-with-details-by-sqlite3.csv"));
    report(out, QStringLiteral("export vCard, e-mail and photo kept"),
           paired(runs, [] {}, [&] {
               return ToolRun::run(tool, {QStringLiteral("export"), detailedOut, QStringLiteral("--from"), detailedBook,
                                          QStringLiteral("--format"), QStringLiteral("vcf"), QStringLiteral("--force")},
                                   {}, {}, errorsFile);
           }, [&] {
               return ToolRun::run(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), QStringLiteral("-batch"),
                                                               QStringLiteral("-csv"), QStringLiteral("-header"), detailedBook, withCards},
                                   {}, detailedFloorOut, errorsFile);
           }));
    out.memory(QStringLiteral("size of the vCard file, e-mail and photo"), double(fileSize(detailed)), 0);
    out.memory(QStringLiteral("size of the address book against the vCard file"), double(fileSize(detailedBook)),
               double(fileSize(detailed)));
    out.memory(QStringLiteral("size of the address book against sqlite3's"), double(fileSize(detailedBook)),
               double(fileSize(floorCopy)));
    for (const QString &path : {detailed, detailedBook, storedRows, detailedOut, detailedFloorOut})
        QFile::remove(path);
    out.memory(QStringLiteral("size of the CSV file"), double(QFileInfo(table).size()),
               double(QFileInfo(floorTable).size()));
    for (const QString &path : {copy, floorCopy, floorTable, errorsFile})
        QFile::remove(path);
    return 0;
}
