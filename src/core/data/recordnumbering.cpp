#include "recordnumbering.h"

#include "contacttable.h"
#include "sqlitestatement.h"
#include "sqlnames.h"

using SqlNames::quotedIdentifier;

RecordNumbering RecordNumbering::of(SqliteConnection &connection, const QString &table)
{
    RecordNumbering numbering;
    SqliteStatement key(connection, QStringLiteral("SELECT count(*), sum(pk = 1 AND name = 'ID' COLLATE NOCASE "
                                                   "AND upper(type) = 'INTEGER') FROM pragma_table_info(?) WHERE pk > 0"));
    key.start({table});
    if (key.step() && key.int64(0) == 1 && key.int64(1) == 1) {
        SqliteStatement withRowid(connection, QStringLiteral("SELECT count(*) FROM pragma_table_list(?) WHERE wr = 0"));
        withRowid.start({table});
        numbering.rowid = withRowid.step() && withRowid.int64(0) > 0;
    }
    if (numbering.rowid) {
        numbering.uniqueKey = true;
        return numbering;
    }
    // A unique index on ID alone, over a column that holds whole numbers only (no null, no fraction, no text,
    // which would be read as some other number), keys the rows as well.
    SqliteStatement unique(connection, QStringLiteral(
        "SELECT count(*) FROM pragma_index_list(?1) AS list WHERE list.\"unique\" = 1 AND list.partial = 0 "
        "AND (SELECT count(*) FROM pragma_index_info(list.name)) = 1 "
        "AND (SELECT name FROM pragma_index_info(list.name)) = 'ID' COLLATE NOCASE"));
    unique.start({table});
    if (!unique.step() || unique.int64(0) == 0)
        return numbering;
    SqliteStatement others(connection, QStringLiteral("SELECT count(*) FROM %1 WHERE typeof(%2) <> 'integer'")
                                           .arg(quotedIdentifier(table), quotedIdentifier(ContactTable::IdColumn)));
    others.start();
    numbering.uniqueKey = others.step() && others.int64(0) == 0;
    return numbering;
}
