// Opens arbitrary bytes as phone.mdb the way the window does: open, run the query with the names prefetched,
// fill and fold the index, step and find. Every failure must arrive as a StoreError, never a crash.

#include "core/data/contacttable.h"
#include "core/data/dbengine.h"
#include "core/data/recordset.h"
#include "core/data/storeerror.h"
#include "core/index/nameindex.h"
#include "core/index/outline.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("phone.mdb"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    try {
        auto connection = DBEngine::OpenDatabase(path, SqliteConnection::Access::ReadOnly);
        auto records = Recordset::open(*connection, ContactTable::Query,
                                       {ContactTable::LastNameColumn, ContactTable::FirstNameColumn});
        Outline outline;
        NameIndex index(outline);
        index.refill(*records, [](const StoreError &) {});
        for (int step = 0; step < 8 && !records->Eof(); ++step) {
            index.follow(NameIndex::listedNameOf(*records), records->currentId());
            records->MoveNext();
        }
        if (outline.itemCount() > 27) {
            if (const auto names = index.namesOf(27))
                records->FindFirst(ContactTable::NameCondition, {names->first, names->second});
        }
    } catch (const StoreError &) {
    }
    QFile::remove(path);
    return 0;
}
