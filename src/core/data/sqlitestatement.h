#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class SqliteConnection;
struct sqlite3_stmt;

// A prepared statement; finalized in its destructor and reused by resetting.
class SqliteStatement
{
public:
    SqliteStatement(SqliteConnection &connection, const QString &sql);
    ~SqliteStatement();

    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Clears the previous run and binds the values to the parameters in order.
    void start(const QVariantList &values = {});
    void bind(int position, const QVariant &value);
    // Binds the bytes themselves, not a copy: they must stay as they are until the statement is reset. An empty
    // view binds an empty text, never no value.
    void bindUtf8(int position, QByteArrayView utf8);
    void bindNull(int position);
    void bindInt64(int position, qint64 value);

    // True while there is a row to read; throws on a failure.
    bool step();
    // Steps to the end and resets, so that no read of the file stays open.
    void run();
    // Ends a run before its last row, so that its read of the file does not stay open.
    void reset();
    void execute(const QVariantList &values = {});

    int columnCount() const;
    QString columnName(int column) const;
    QString columnTableName(int column) const;

    qint64 int64(int column) const;
    // The column's whole number: an integer, or a real without a fraction that 64 bits hold; none for any
    // other value.
    std::optional<qint64> wholeNumber(int column) const;
    QVariant value(int column) const;
    // The column's UTF-8 bytes, valid until the next step; a null view for a null value.
    QByteArrayView utf8(int column) const;

private:
    SqliteConnection &m_connection;
    sqlite3_stmt *m_statement = nullptr;
};
