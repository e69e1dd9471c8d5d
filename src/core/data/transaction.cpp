#include "transaction.h"

#include "sqliteconnection.h"
#include "storeerror.h"

#include <QString>

Transaction::Transaction(SqliteConnection &connection, Mode mode)
    : m_connection(connection)
{
    m_connection.execute(mode == Mode::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

Transaction::~Transaction()
{
    // After some failures (a full disk, an interrupt) SQLite has rolled back by itself already.
    if (m_committed || !m_connection.inTransaction())
        return;
    try {
        m_connection.execute(QStringLiteral("ROLLBACK"));
    } catch (const StoreError &) {
        // The error that matters is the one that ended the transaction early; SQLite rolls back on its own.
    }
}

void Transaction::commit()
{
    m_connection.execute(QStringLiteral("COMMIT"));
    m_committed = true;
}
