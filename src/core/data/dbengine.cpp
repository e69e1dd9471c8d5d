/*
 * Hands the caller sole ownership of a newly opened connection.
 */
#include "dbengine.h"

std::unique_ptr<SqliteConnection> DBEngine::OpenDatabase(const QString &path, SqliteConnection::Access access)
{
    return std::make_unique<SqliteConnection>(path, access);
}
