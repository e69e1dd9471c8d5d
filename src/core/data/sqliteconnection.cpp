#include "sqliteconnection.h"

#include "storeerror.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(SqliteConnection)
};


}

SqliteConnection::SqliteConnection(const QString &path, Access access)
    : m_path(path)
{
    const QFileInfo file(path);
    if (!file.exists())
        throw StoreError(SQLITE_CANTOPEN, Text::tr("The file %1 does not exist.").arg(path));
    if (!file.isFile())
        throw StoreError(SQLITE_CANTOPEN, Text::tr("%1 is not a file.").arg(path));

    const int flags = (access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE)
        | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        const StoreError error(rc, m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle))
                                            : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close(m_handle);
        m_handle = nullptr;
        throw error;
    }

    // A quoted name of a column that is not there must fail, not read as a text: the keyset names its column.
    sqlite3_db_config(m_handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // SQLite reads the file lazily; reading the schema now is what finds a foreign or locked file, without waiting.
    try {
        execute(QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    } catch (...) {
        sqlite3_close(m_handle);
        m_handle = nullptr;
        throw;
    }
    sqlite3_busy_timeout(m_handle, BusyTimeoutMs);
    // A save that has returned is on the disk, whatever happens to the process or the machine next.
    execute(QStringLiteral("PRAGMA synchronous = FULL"));
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_finalize(m_dataVersion);
    for (const auto &[sql, statement] : m_kept)
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_handle);
}

bool SqliteConnection::isReadOnly() const
{
    return sqlite3_db_readonly(m_handle, "main") == 1;
}

bool SqliteConnection::inTransaction() const
{
    return sqlite3_get_autocommit(m_handle) == 0;
}

qint64 SqliteConnection::dataVersion()
{
    if (!m_dataVersion
        && sqlite3_prepare_v3(m_handle, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &m_dataVersion, nullptr)
            != SQLITE_OK)
        return 0;
    const qint64 version = sqlite3_step(m_dataVersion) == SQLITE_ROW ? sqlite3_column_int64(m_dataVersion, 0) : 0;
    // Reset at once, so that no read of the file stays open between calls.
    sqlite3_reset(m_dataVersion);
    return version;
}

void SqliteConnection::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(m_handle, milliseconds);
}

void SqliteConnection::execute(const QString &sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(m_handle, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        throw StoreError(rc, text);
    }
}

void SqliteConnection::executeKept(const QByteArray &sql)
{
    sqlite3_stmt *&statement = m_kept[sql];
    if (!statement && sqlite3_prepare_v3(m_handle, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                         &statement, nullptr) != SQLITE_OK)
        fail();
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(statement);
        return;
    }
    // The message is taken before the reset, which may set another.
    const StoreError error(rc, QString::fromUtf8(sqlite3_errmsg(m_handle)));
    sqlite3_reset(statement);
    throw error;
}

qint64 SqliteConnection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_handle);
}

void SqliteConnection::fail() const
{
    throw StoreError(sqlite3_errcode(m_handle), QString::fromUtf8(sqlite3_errmsg(m_handle)));
}
