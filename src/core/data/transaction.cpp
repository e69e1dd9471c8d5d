#include "transaction.h"

#include "sqliteconnection.h"
#include "storeerror.h"

Transaction::Transaction(SqliteConnection &connection, Mode mode)
    : m_connection(connection)
{
    static const QByteArray Deferred = QByteArrayLiteral("BEGIN");
    static const QByteArray Immediate = QByteArrayLiteral("BEGIN IMMEDIATE");
    m_connection.executeKept(mode == Mode::Immediate ? Immediate : Deferred);
}

Transaction::~Transaction()
{
    // After some failures (a full disk, an interrupt) SQLite has rolled back by itself already.
    if (m_committed || !m_connection.inTransaction())
        return;
    try {
        m_connection.executeKept(QByteArrayLiteral("ROLLBACK"));
    } catch (const StoreError &) {
        // The error that matters is the one that ended the transaction early; SQLite rolls back on its own.
    }
}

void Transaction::commit()
{
    m_connection.executeKept(QByteArrayLiteral("COMMIT"));
    m_committed = true;
}
