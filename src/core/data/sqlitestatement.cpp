/*
 * Runs one prepared SQLite statement and turns failed binds and steps into thrown StoreErrors. A
 * run begins with start, or with single binds on a reset statement, goes on with step while that
 * returns true, and ends at false, at a throw or with reset. Parameter positions count from 1
 * while result columns count from 0, and the value readers apply only to the row of the last step
 * that returned true. The connection is borrowed for its handle and its error text, so it must
 * outlive the statement.
 */
#include "sqlitestatement.h"

#include "sqliteconnection.h"
#include "storeerror.h"

#include <sqlite3.h>

#include <cmath>

SqliteStatement::SqliteStatement(SqliteConnection &connection, const QString &sql)
    : m_connection(connection)
{
    const QByteArray text = sql.toUtf8();
    // When preparing fails SQLite sets the handle to null, so the throw leaks nothing although no
    // destructor runs for an object whose constructor did not finish.
    if (sqlite3_prepare_v3(connection.handle(), text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                           &m_statement, nullptr)
        != SQLITE_OK)
        connection.fail();
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::start(const QVariantList &values)
{
    // Reset goes first, because SQLite refuses a bind while a statement is in the middle of a run.
    // A reset keeps the old bindings, so without the clearing a shorter list of values would leave
    // parameters of the last run in place; cleared ones read as NULL.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

void SqliteStatement::bind(int position, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(m_statement, position);
    } else {
        // Types without a case here, an unsigned 64-bit number or a date among them, go in as
        // their string form; true goes in as 1.
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_statement, position, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_statement, position, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(m_statement, position, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_statement, position, text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        m_connection.fail();
}

void SqliteStatement::bindUtf8(int position, QByteArrayView utf8)
{
    // SQLite reads a null pointer as no value.
    const char *text = utf8.data() ? utf8.data() : "";
    if (sqlite3_bind_text64(m_statement, position, text, sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK)
        m_connection.fail();
}

void SqliteStatement::bindNull(int position)
{
    if (sqlite3_bind_null(m_statement, position) != SQLITE_OK)
        m_connection.fail();
}

void SqliteStatement::bindInt64(int position, qint64 value)
{
    if (sqlite3_bind_int64(m_statement, position, value) != SQLITE_OK)
        m_connection.fail();
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // A failed step leaves the statement needing a reset; do it before reporting so it can be run again.
    const StoreError error(rc, QString::fromUtf8(sqlite3_errmsg(m_connection.handle())));
    sqlite3_reset(m_statement);
    throw error;
}

void SqliteStatement::run()
{
    while (step()) {
    }
    sqlite3_reset(m_statement);
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
}

void SqliteStatement::execute(const QVariantList &values)
{
    start(values);
    run();
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

QString SqliteStatement::columnTableName(int column) const
{
    return QString::fromUtf8(sqlite3_column_table_name(m_statement, column));
}

qint64 SqliteStatement::int64(int column) const
{
    // A NULL reads as 0 here, whereas wholeNumber gives none for it.
    return sqlite3_column_int64(m_statement, column);
}

// The column and value calls below read a column through one lookup of its value where the column calls take one
// each. What SQLite calls an unprotected value is safe here: a connection of ours is used by one thread at a time
// and locks nothing (SQLITE_OPEN_NOMUTEX).
std::optional<qint64> SqliteStatement::wholeNumber(int column) const
{
    sqlite3_value *value = sqlite3_column_value(m_statement, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return sqlite3_value_int64(value);
    case SQLITE_FLOAT: {
        // As SQLite's own CAST to INTEGER keeps it: no fraction, and within 64 bits (2^63 itself is not).
        const double number = sqlite3_value_double(value);
        // The range is tested before the cast, which is undefined for a double out of reach. 3.0
        // gives 3, while 2.5 gives none.
        if (number >= -0x1p63 && number < 0x1p63 && number == std::trunc(number))
            return qint64(number);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QVariant SqliteStatement::value(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, column));
    case SQLITE_BLOB: {
        // An empty blob comes as a null pointer with 0 bytes and still makes a QByteArray, so it
        // stays distinct from NULL.
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_statement, column)));
    }
    default:
        return QVariant(QString::fromUtf8(utf8(column)));
    }
}

QByteArrayView SqliteStatement::utf8(int column) const
{
    sqlite3_value *value = sqlite3_column_value(m_statement, column);
    // The text call goes first, since it may convert the value to UTF-8 and the byte count must be
    // that of the result.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QByteArrayView(text, sqlite3_value_bytes(value));
}
