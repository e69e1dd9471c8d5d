#pragma once

class SqliteConnection;

// One transaction on a connection: begins in the constructor, rolls back in the destructor unless committed.
class Transaction
{
public:
    // Deferred takes the write lock at the first write; Immediate takes it at once, so nobody can change
    // what was read between a check and the write that follows it.
    enum class Mode { Deferred, Immediate };

    // Throws StoreError when the transaction cannot begin (a file held by another program, for one).
    explicit Transaction(SqliteConnection &connection, Mode mode = Mode::Deferred);
    ~Transaction();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Throws StoreError when SQLite refuses; the transaction then still rolls back at the end of its scope.
    void commit();

private:
    SqliteConnection &m_connection;
    bool m_committed = false;
};
