#pragma once

#include <QString>

class SqliteConnection;

// How a table numbers its rows in the column ID: whether the numbers tell one row from another, and whether
// SQLite gives a new row its number itself.
struct RecordNumbering {
    // Looks at the table's key and indexes, and at whether ID holds anything but whole numbers.
    static RecordNumbering of(SqliteConnection &connection, const QString &table);

    bool uniqueKey = false;
    // SQLite numbers new rows itself only when ID is the table's rowid.
    bool rowid = false;
};
