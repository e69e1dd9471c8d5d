#pragma once

#include <QByteArray>
#include <QString>

#include <map>

struct sqlite3;
struct sqlite3_stmt;

// One open SQLite database file; closes in its destructor.
class SqliteConnection
{
public:
    enum class Access { ReadWrite, ReadOnly };

    // Opens an existing database file and checks at once that it can be read; never creates a file.
    explicit SqliteConnection(const QString &path, Access access = Access::ReadWrite);
    ~SqliteConnection();

    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    sqlite3 *handle() const { return m_handle; }
    QString path() const { return m_path; }
    bool isReadOnly() const;
    bool inTransaction() const;
    // Changes whenever another connection commits to the file; the same while only this one writes.
    qint64 dataVersion();

    // How long a write waits for another program's lock before it is refused: long enough to ride out another
    // program's short write, short enough that a held lock never looks like a hang.
    static constexpr int BusyTimeoutMs = 3000;
    void setBusyTimeout(int milliseconds);

    void execute(const QString &sql);
    // As execute, for the few statements run around every find and save (a transaction's BEGIN and COMMIT):
    // prepared at their first run and kept instead of parsed each time.
    void executeKept(const QByteArray &sql);
    qint64 lastInsertId() const;

    // Throws the connection's last error.
    [[noreturn]] void fail() const;

private:
    QString m_path;
    sqlite3 *m_handle = nullptr;
    // Asked by finds, saves and deletes, so prepared once.
    sqlite3_stmt *m_dataVersion = nullptr;
    std::map<QByteArray, sqlite3_stmt *> m_kept;
};
