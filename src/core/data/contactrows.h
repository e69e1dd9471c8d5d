#pragma once

#include "contact.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class SqliteConnection;
class SqliteStatement;

// How a person's row is read from and written to the table, for the import, the export, the sync and the
// window alike: a whole person goes in with the names as text even when empty, so the index lists them, and
// any other empty column as no value. Statements are prepared at their first use and kept.
class ContactRows
{
public:
    enum class Order { ByRecord, ByName };

    // A person's columns and kept card as the table holds them, valid during the call that hands it out only.
    struct RowTexts {
        qint64 record = 0;
        ColumnTexts columns;
        QByteArrayView card;
        QByteArrayView uid;
        QByteArrayView placed;
    };

    explicit ContactRows(SqliteConnection &connection);
    ~ContactRows();

    ContactRows(const ContactRows &) = delete;
    ContactRows &operator=(const ContactRows &) = delete;

    // What one field typed into in the window stores: an emptied field no value, in any column (the window
    // asks for both names before it saves a person).
    static QVariant typedValue(const QString &text);

    qint64 count();
    // The highest record number so far; 0 for an empty table.
    qint64 lastRecord();

    // Whether the file has the table of kept cards; files of older versions have not.
    bool keepsCards();
    // Makes the table of kept cards where it is missing; a card goes when its person is deleted, by whichever
    // program deletes them.
    void createCardTable();
    // Brings a file last written by a version before the kept cards up to this one, once: the people a sync
    // brought in then, whose card's HOME went to the Home columns that the page headed "Work" shows, move to
    // the page their card meant, and the table of kept cards is made, which marks the file as done. Leaves a
    // read-only or foreign file as it is, for the next time, and a busy one too unless told to wait for the other
    // writer as long as any write does.
    // The people a sync brought in then, or later by the version that kept cards for imports alone, are noted as
    // awaiting their kept card, which the next sync makes from the card it recorded, as it alone reads cards.
    enum class Busy { LeaveIt, Wait };
    void upgradeFile(Busy busy = Busy::LeaveIt);
    // The record numbers still awaiting their kept card; none in a file that was never brought up.
    QList<qint64> awaitingTheirCard();
    // These no longer await their card; once nobody does, the note of who does goes from the file.
    void noLongerAwaiting(const QList<qint64> &records);

    // Every person with their record number and kept card; the texts are SQLite's own.
    void forEachText(Order order, const std::function<void(const RowTexts &row)> &visit);
    void forEach(Order order, const std::function<void(qint64 record, const Contact &contact)> &visit);
    // The person's columns and kept card.
    std::optional<Contact> read(qint64 record);
    // The same as the table's own texts, handed to visit; false when there is no such person.
    bool readTexts(qint64 record, const std::function<void(const RowTexts &row)> &visit);
    static Contact contactOf(const RowTexts &row);

    // Adds the person, and their card when there is one and the file keeps cards.
    qint64 insert(const Contact &contact);
    // The columns alone: the kept card stays as it is.
    void update(qint64 record, const Contact &contact);
    // The person's kept card becomes the contact's, or goes when the contact has none; nothing in a file that
    // keeps no cards.
    void keepCard(qint64 record, const Contact &contact);
    void remove(qint64 record);
    // Someone up to that record number holds the same names, letter case included, and the same text in every
    // other column, where no value and an empty text are the same.
    bool holdsUpTo(const Contact &contact, qint64 lastRecord);
    // Some person of the book has a kept card with this UID; false in a file that keeps no cards.
    bool holdsUid(const QString &uid);

private:
    bool isOwnShape();
    SqliteStatement &prepared(std::unique_ptr<SqliteStatement> &statement, const QString &sql);
    // Binds the columns to parameters 1 to 15 from one buffer that is reused, so SQLite converts and copies nothing.
    void bindColumns(SqliteStatement &statement, const Contact &contact);
    QString select(const QString &tail);

    SqliteConnection &m_connection;
    QByteArray m_buffer;
    std::optional<bool> m_keepsCards;
    std::unique_ptr<SqliteStatement> m_byRecord, m_byName, m_one, m_insert, m_update, m_delete, m_holds, m_holdsUid, m_insertCard, m_deleteCard;
};
