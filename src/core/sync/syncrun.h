#pragma once

#include "carddavbook.h"
#include "syncengine.h"
#include "syncstate.h"

#include "core/data/contact.h"
#include "core/data/contactrows.h"
#include "core/data/transaction.h"
#include "core/exchange/cardeditor.h"
#include "core/exchange/keptcard.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <optional>

class SqliteConnection;

// One pass of a sync: what the server changed comes down, then what changed here goes up, each person merged once.
class SyncRun
{
public:
    SyncRun(SqliteConnection &connection, CardDavBook &book, SyncState &state, SyncEngine::Summary &summary,
            const QString &today, const std::function<void(const QString &)> &progress);
    ~SyncRun();

    // Lets a run delete more than a few people and a tenth of a side; refused otherwise.
    void allowMassDelete() { m_allowMassDelete = true; }
    void run();
    // Whether the run wrote to the file at all; a run with nothing to do leaves it as it was.
    bool changedTheFile() const { return m_changedTheFile; }
    // What run() would do, by the listing alone: nothing is written and nothing is sent.
    SyncEngine::Summary plan();

private:
    using Item = SyncState::Item;

    // A person of the file as this run read them.
    struct LocalPerson {
        Contact row;
        QByteArray digest;
    };
    // The server's side of one card during a run: not fetched in this run, gone, or this card.
    struct ServerSide {
        enum Kind { NotFetched, Gone, Present } kind = NotFetched;
        CardDavBook::Card card;
    };
    struct UnpairedPerson {
        qint64 record;
        QSet<QString> keys;
    };
    // What was kept of a person's card beside the columns.
    struct Kept {
        QByteArray card;
        QString uid;
        QByteArray placed;
    };
    struct Inserted {
        qint64 record;
        QByteArray digest;
    };
    struct Merge {
        Contact row;
        QStringList conflicts;
    };

    void readState();
    CardDavBook::Changes listChanges(QList<QString> &wanted, QList<QString> &removed);
    void readRows();
    // People a sync brought in before the file kept cards get their kept card and notes block from the card the
    // sync recorded then, which the server still holds: nothing goes up for them, and nothing counts as changed.
    void keepRecordedCards();
    // A person here without a card who is the one on this card of the server: by UID, then by name and a shared
    // telephone number or e-mail address.
    std::optional<qint64> pairFor(const Contact &server, const QByteArray &card);
    // The kept lines and the notes as the person's card shows them: the notes block never goes up as NOTE text,
    // nor what the server's card, when there is one, says of itself.
    KeptCard::ForExport onTheCard(qint64 record, const QByteArray &serverCard = {}) const;
    // The person here once the server holds sent: the notes keep the block that shows the kept card.
    Contact hereAfter(qint64 record, Contact sent, const QString &notesSent) const;
    void pairWith(qint64 record, const QString &href, const CardDavBook::Card &card, const Contact &server);
    // True when the person is still as this run read them: the window may have saved meanwhile, and wins.
    bool stillAsRead(qint64 record);
    void writeRow(qint64 record, const Contact &row);
    // The person as the server's card says, columns, notes block and kept card alike, in place of who they were.
    void writeReceived(qint64 record, const Contact &fromCard);
    // A person the server's card brings, stored with the card's other lines and the notes block that shows them,
    // and done with for the run: a first download would otherwise hold everyone's columns and kept card to its end.
    Inserted insertRow(const Contact &fromCard);
    void keepAsRead(qint64 record, const Contact &contact);

    // Writes go into one transaction begun at the first of them, committed every 0.4 s, every 20,000 writes, or
    // before a request.
    void beginWrites();
    void wrote();
    void commitWrites();
    void save(const Item &item);
    // Before anything else in a transaction, so that a later save of the same card is not overwritten.
    void writeHeldConfirmations();
    void forget(const QString &href);
    void note(const QString &text) { m_summary.notes << text; }
    QString neverListedNote(const QString &href) const;
    // The address book, for one request: what was saved before it is committed first, so that no transaction
    // stays open while the network takes its time and the window can always save.
    CardDavBook &book();
    void progress();

    Merge merge(const Contact &base, const Contact &server, const Contact &ours) const;

    void serverChanged(const QString &href, const CardDavBook::Card &card);
    void serverRemoved(const QString &href);
    // The person's card went from its href to this one, as another client moves a card: the same person, not a new one.
    Item movedTo(const QString &from, const QString &href);
    void notFetched(const QString &href);
    // Throws before anything changed when the deletes on either side look like a loss, not like edits.
    void refuseMassDelete(const QList<QString> &removedThere) const;
    void leftOut(const Contact &person, const QStringList &columns);
    void tooLarge(const Contact &person, const CardEditor::Reading &readBack);
    // The server refused this person's card (413, 403, ...): named in the summary, tried again next run.
    void refused(const Item &item, const Contact &person, const DavResponse &response);
    void recreateHere(Item item, const CardDavBook::Card &card, const Contact &row, const QString &why);
    // Sends our row over the card: merges with the server's changes first, and again after a 412.
    void push(Item item, ServerSide server);
    // A new card refused as its UID is already there (409, 412): the card holding it, when it is this person's,
    // is paired with them instead. True when it was.
    bool pairWithHolderOfUid(const Item &item);
    void deleteThere(const Item &item);
    void uploadNew(const QList<qint64> &records);

    SqliteConnection &m_connection;
    CardDavBook &m_book;
    SyncState &m_state;
    SyncEngine::Summary &m_summary;
    QString m_today;
    const std::function<void(const QString &)> &m_progress;
    QElapsedTimer m_progressClock;

    std::optional<Transaction> m_transaction;
    int m_writes = 0;
    QElapsedTimer m_writeClock;
    // Confirmations of cards the server took between two transactions, written at the start of the next one.
    QList<Item> m_heldConfirmations;
    QElapsedTimer m_heldClock;
    ContactRows m_contactRows;

    QHash<QString, Item> m_items;
    // The cards this run's listing showed, and the people kept as their confirmed card was never listed.
    QSet<QString> m_listedNow;
    QList<QString> m_neverListed;
    // Cards of people here that the listing says are gone, by UID: one listed anew under its UID has moved.
    QHash<QString, QString> m_goneByUid;
    QHash<qint64, QString> m_hrefOf;
    // The people of the file as this run read or changed them; those it brought in are not held.
    QHash<qint64, LocalPerson> m_rows;
    QSet<qint64> m_done;
    QSet<qint64> m_deletedRecords;
    // New rows here by the digest of their card's reading, so a first sync pairs a person who is on both sides.
    QHash<QByteArray, QList<qint64>> m_unpairedByDigest;
    QHash<QString, qint64> m_unpairedByUid;
    QHash<QString, QList<UnpairedPerson>> m_unpairedByName;
    // What an import or a received card kept of people's cards: an export and an upload write it, a push writes
    // the edits of its block.
    QHash<qint64, Kept> m_kept;
    // A person the window saved during the run was left alone: the next run must see the server's change again.
    bool m_keepOldToken = false;
    bool m_allowMassDelete = false;
    bool m_changedTheFile = false;
};
