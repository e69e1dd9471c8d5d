#pragma once

#include "core/data/contact.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class SqliteConnection;
class SqliteStatement;

// What the last sync left: which card is which person, in tables of their own in the address book file.
class SyncState
{
public:
    struct Item {
        QString href;
        // PhoneList's record number; none for a card this program cannot read, which stays on the server alone.
        std::optional<qint64> record;
        QByteArray etag;
        QString uid;
        // The server's card as last seen; empty while a new person's first upload is not confirmed.
        QByteArray card;
        // Of our columns as last synced.
        QByteArray digest;
        // Shown by a listing of the server at least once: a card it confirmed but never listed is not taken as
        // deleted there when a listing leaves it out.
        bool listed = false;
        bool pending() const { return card.isEmpty() && record.has_value(); }
    };

    // Reads what is there; a file that was never synced has no tables yet and reads as empty.
    explicit SyncState(SqliteConnection &connection);
    ~SyncState();
    // Creates the tables and the trigger that notes deleted people when the file has none; PhoneList keeps its shape.
    void create();

    QString collection() const { return m_collection; }
    QString syncToken() const { return m_syncToken; }
    void setCollection(const QString &url, const QString &syncToken);

    QHash<QString, Item> items() const;
    void save(const Item &item);
    void remove(const QString &href);
    void markListed(const QString &href);
    // Record numbers of synced people deleted here since the last run: a row now under one is someone else.
    QSet<qint64> deletedRecords() const;
    void forgetDeletedRecords(const QSet<qint64> &records);
    // A file put back from a backup holds the sync state of that day: every synced person in it counts as changed
    // here, so the next sync sends again whoever the server lost since and deletes none of them. Returns how many.
    qint64 takeAllAsChangedHere();

    // How the last run ended, for a look at an unattended sync: when (UTC, ISO 8601), its summary line or the
    // error that ended it, and the lines it named.
    struct LastRun {
        QString finished;
        QString result;
        QStringList notes;
    };
    void recordRun(const LastRun &run);
    std::optional<LastRun> lastRun() const;

    // Of the columns alone.
    static QByteArray digest(const Contact &contact);

private:
    bool hasListedColumn() const;

    SqliteConnection &m_connection;
    QString m_collection;
    QString m_syncToken;
    bool m_exists = false;
    // A file synced by an earlier version has no Listed column until its next run adds it.
    bool m_hasListed = false;
    // Prepared at the first save, once the table is there, and kept: a first download saves every card.
    std::unique_ptr<SqliteStatement> m_save;
};
