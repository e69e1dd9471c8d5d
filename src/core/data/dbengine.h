#pragma once

#include "sqliteconnection.h"

#include <memory>

// The entry to the record store: opens database files that already exist.
class DBEngine
{
public:
    // Throws StoreError for a missing, foreign or locked file.
    static std::unique_ptr<SqliteConnection> OpenDatabase(
        const QString &path, SqliteConnection::Access access = SqliteConnection::Access::ReadWrite);
};
