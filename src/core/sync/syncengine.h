#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

#include "syncstate.h"

#include <optional>

class DavClient;
class SqliteConnection;

// Brings one address book file and one CardDAV address book to the same people, both ways.
class SyncEngine
{
public:
    struct Summary {
        // Cards written or deleted on the server.
        int sent = 0;
        int received = 0;
        int deletedHere = 0;
        int conflicts = 0;
        // One line for each person a reader should look at: conflicts, people kept against a delete, cards skipped.
        QStringList notes;
        QString line() const;
    };

    SyncEngine(QString file, QUrl url, DavClient &client);

    // Progress as "cards up and down", for a terminal.
    void setProgress(std::function<void(const QString &)> progress) { m_progress = std::move(progress); }
    // The date written on a "sync conflict" line; today unless a test fixes it.
    void setToday(const QString &date) { m_today = date; }

    // run() then tells what a sync would do, by the server's listing alone, and changes nothing on either side.
    void setDryRun(bool dryRun) { m_dryRun = dryRun; }
    // Without it a run that would delete more than a few people and a tenth of either side stops unchanged.
    void setAllowMassDelete(bool allow) { m_allowMassDelete = allow; }

    // How the last sync of the file ended; none when it never ran. Throws StoreError.
    static std::optional<SyncState::LastRun> lastRun(const QString &file);

    // Throws ExchangeError or StoreError; what finished before a failure is committed and recorded.
    Summary run();

private:
    // Finds the address book and runs the sync or, for a dry run, its plan; true when the file was written.
    bool sync(SqliteConnection &connection, SyncState &state, Summary &summary);
    static void recordRun(SqliteConnection &connection, SyncState &state, const QString &result, const QStringList &notes);

    QString m_file;
    QUrl m_url;
    DavClient &m_client;
    QString m_today;
    std::function<void(const QString &)> m_progress;
    bool m_allowMassDelete = false;
    bool m_dryRun = false;
};
