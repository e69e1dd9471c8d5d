#include "syncrun.h"

#include "davclient.h"

#include "core/data/contactrows.h"
#include "core/data/contacttable.h"
#include "core/data/sqliteconnection.h"
#include "core/exchange/cardeditor.h"
#include "core/exchange/exchangeerror.h"

#include <QCoreApplication>
#include <QUuid>

#include <algorithm>
#include <utility>

namespace {

// The texts of a run are the sync's own, in its context of the catalogue.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(SyncEngine)
};

using Summary = SyncEngine::Summary;
using Column = ContactTable::Column;

// Saves between two requests share one commit, and a long run of them is cut short enough that the window, waiting
// at most three seconds to save, never notices.
constexpr int BatchOperations = 300;
constexpr qint64 BatchMilliseconds = 400;
constexpr int MaxUploadAttempts = 4;
// Deletes beyond this many, and beyond a tenth of a side, wait for --allow-mass-delete.
constexpr qsizetype MassDeleteCount = 5;

// "Ada Lovelace", for the summary.
QString firstAndLast(const Contact &contact)
{
    const QString name = (contact.value(Column::FirstName) + QLatin1Char(' ') + contact.value(Column::LastName)).trimmed();
    return name.isEmpty() ? Text::tr("(no name)") : name;
}

// The person as a card of ours reads back: what "the same value" means when comparing with the server.
Contact normalized(const Contact &contact)
{
    return CardEditor::read(CardEditor::newCard(contact, QStringLiteral("x"))).contact.value_or(contact);
}

// The columns alone: the sync keeps the server's card in its own state, not in the table of kept cards.
Contact columnsOf(const Contact &contact)
{
    Contact columns;
    columns.values = contact.values;
    return columns;
}

// The person without the characters XML 1.0 forbids (ESC, U+0001, ...): a server answers with its cards inside
// XML, and one such character in a card makes every answer that holds it unreadable, for every client.
QStringList leaveOutForbidden(Contact &contact)
{
    QStringList columns;
    for (int i = 0; i < ContactTable::ColumnCount; ++i) {
        QString &value = contact.values[size_t(i)];
        const qsizetype before = value.size();
        value.removeIf([](QChar c) {
            const ushort code = c.unicode();
            return (code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D) || code == 0xFFFE || code == 0xFFFF;
        });
        if (value.size() != before)
            columns << ContactTable::columnName(Column(i));
    }
    return columns;
}

}

SyncRun::SyncRun(SqliteConnection &connection, CardDavBook &book, SyncState &state, Summary &summary,
                 const QString &today, const std::function<void(const QString &)> &progress)
    : m_connection(connection)
    , m_book(book)
    , m_state(state)
    , m_summary(summary)
    , m_today(today)
    , m_progress(progress)
    , m_contactRows(connection)
{
}

SyncRun::~SyncRun() = default;

// Inside a transaction (a person written here) the card goes in with the person. Between requests, what the
// server confirmed is kept back and recorded every few hundred cards or milliseconds, not with one commit and
// one wait for the disk per card: a run cut short in between finds those cards recorded as sent but not
// confirmed, and sends them again to the same href, which the server takes as the same card.
void SyncRun::save(const Item &item)
{
    if (m_transaction) {
        m_state.save(item);
        wrote();
        return;
    }
    m_heldConfirmations << item;
    if (m_heldConfirmations.size() >= BatchOperations || m_heldClock.elapsed() >= BatchMilliseconds)
        commitWrites();
}

void SyncRun::beginWrites()
{
    if (m_transaction)
        return;
    m_transaction.emplace(m_connection, Transaction::Mode::Immediate);
    m_writes = 0;
    m_writeClock.start();
    writeHeldConfirmations();
}

void SyncRun::wrote()
{
    if (++m_writes >= BatchOperations || m_writeClock.elapsed() >= BatchMilliseconds)
        commitWrites();
}

void SyncRun::commitWrites()
{
    writeHeldConfirmations();
    if (!m_transaction)
        return;
    m_transaction->commit();
    m_transaction.reset();
}

void SyncRun::writeHeldConfirmations()
{
    const QList<Item> held = std::exchange(m_heldConfirmations, {});
    if (held.isEmpty())
        return;
    m_heldClock.restart();
    beginWrites();
    for (const Item &item : held)
        m_state.save(item);
}

void SyncRun::forget(const QString &href)
{
    m_items.remove(href);
    beginWrites();
    m_state.remove(href);
    wrote();
}

CardDavBook &SyncRun::book()
{
    if (m_transaction)
        commitWrites();
    return m_book;
}

void SyncRun::progress()
{
    if (m_progress && m_progressClock.elapsed() >= 250) {
        m_progress(Text::tr("%1 up, %2 down").arg(m_summary.sent).arg(m_summary.received));
        m_progressClock.restart();
    }
}

void SyncRun::readRows()
{
    m_contactRows.forEach(ContactRows::Order::ByRecord, [this](qint64 record, const Contact &contact) {
        const Contact row = columnsOf(contact);
        m_rows.insert(record, LocalPerson{row, SyncState::digest(row)});
    });
}

bool SyncRun::stillAsRead(qint64 record)
{
    beginWrites();
    const std::optional<Contact> now = m_contactRows.read(record);
    const bool same = now && m_rows.contains(record) && SyncState::digest(columnsOf(*now)) == m_rows[record].digest;
    if (!same)
        m_keepOldToken = true;
    return same;
}

void SyncRun::writeRow(qint64 record, const Contact &row)
{
    beginWrites();
    m_contactRows.update(record, row);
    m_rows[record] = LocalPerson{columnsOf(row), SyncState::digest(row)};
    wrote();
}

qint64 SyncRun::insertRow(const Contact &row)
{
    beginWrites();
    const Contact columns = columnsOf(row);
    const qint64 record = m_contactRows.insert(columns);
    m_rows.insert(record, LocalPerson{columns, SyncState::digest(row)});
    m_done.insert(record);
    wrote();
    return record;
}

SyncRun::Merge SyncRun::merge(const Contact &base, const Contact &server, const Contact &ours) const
{
    const Contact comparable = normalized(ours);
    Merge merged{server, {}};
    // What was kept goes into the person's Notes, which travel on the card to every other device: data, so in
    // English in every language, as the notes the import keeps are, and not a message to whoever ran the sync.
    QStringList kept;
    for (int i = 0; i < ContactTable::ColumnCount; ++i) {
        const Column column = Column(i);
        const QString name = ContactTable::columnName(column);
        const bool oursChanged = comparable.value(column) != base.value(column);
        const bool serverChanged = server.value(column) != base.value(column);
        if (oursChanged && !serverChanged) {
            merged.row[column] = ours.value(column);
        } else if (oursChanged && comparable.value(column) != server.value(column)) {
            merged.conflicts << name;
            kept << name + QStringLiteral(": ") + (ours.value(column).isEmpty() ? QStringLiteral("(empty)") : ours.value(column));
        }
    }
    if (!kept.isEmpty()) {
        QString &notes = merged.row[Column::Notes];
        if (!notes.isEmpty())
            notes += QLatin1Char('\n');
        notes += QStringLiteral("--- sync conflict %1: the server's value was kept; here it was ---\n").arg(m_today)
            + kept.join(QLatin1Char('\n'));
    }
    return merged;
}

void SyncRun::recreateHere(Item item, const CardDavBook::Card &card, const Contact &row, const QString &why)
{
    item.record = insertRow(row);
    m_hrefOf.insert(*item.record, item.href);
    item.etag = card.etag;
    item.card = card.text;
    item.digest = SyncState::digest(row);
    save(item);
    ++m_summary.received;
    note(Text::tr("kept %1: %2").arg(firstAndLast(row), why));
}

void SyncRun::serverChanged(const QString &href, const CardDavBook::Card &card)
{
    const CardEditor::Reading reading = CardEditor::read(card.text);
    Item item = m_items.value(href, Item{href, std::nullopt, {}, {}, {}, {}});
    if (CardEditor::isGroup(card.text)) {
        // A group lists people for every device; it is nobody here, and it is never edited or deleted from here.
        if (item.record)
            note(Text::tr("%1 became a contact group on the server; the person here was left as they were").arg(href));
        item.etag = card.etag;
        item.card = card.text;
        save(item);
        return;
    }
    if (!item.record) {
        if (!reading.contact) {
            item.etag = card.etag;
            item.card = card.text;
            save(item);
            note(Text::tr("left on the server, as this program cannot read it: %1 (%2)").arg(href, reading.problem));
            return;
        }
        QList<qint64> &unpaired = m_unpairedByDigest[SyncState::digest(*reading.contact)];
        if (!unpaired.isEmpty()) {
            const qint64 record = unpaired.takeFirst();
            m_done.insert(record);
            m_hrefOf.insert(record, href);
            save(Item{href, record, card.etag, {}, card.text, m_rows[record].digest});
            return;
        }
        const qint64 record = insertRow(*reading.contact);
        m_hrefOf.insert(record, href);
        save(Item{href, record, card.etag, {}, card.text, SyncState::digest(*reading.contact)});
        ++m_summary.received;
        progress();
        return;
    }
    const qint64 record = *item.record;
    m_done.insert(record);
    if (!m_rows.contains(record)) {
        if (item.pending() || !reading.contact)
            deleteThere(item);
        else
            recreateHere(item, card, *reading.contact, Text::tr("deleted here, changed on the server"));
        return;
    }
    if (!item.pending() && card.text == item.card) {
        item.etag = card.etag;
        save(item);
        return;
    }
    if (!reading.contact) {
        note(Text::tr("%1 changed on the server into a card this program cannot read (%2); the person here was left as "
                      "they were")
                 .arg(href, reading.problem));
        return;
    }
    if (!item.pending() && m_rows[record].digest == item.digest) {
        if (!stillAsRead(record))
            return;
        writeRow(record, *reading.contact);
        item.etag = card.etag;
        item.card = card.text;
        item.digest = m_rows[record].digest;
        save(item);
        ++m_summary.received;
        progress();
        return;
    }
    ++m_summary.received;
    push(item, ServerSide{ServerSide::Present, card});
}

void SyncRun::refuseMassDelete(const QList<QString> &removedThere) const
{
    if (m_allowMassDelete)
        return;
    // More than a few people and more than a tenth of a side looks like a server that lost its cards or a file
    // emptied by mistake, not like anyone's edits.
    const auto tooMany = [](qsizetype deletes, qsizetype side) { return deletes > MassDeleteCount && deletes * 10 > side; };
    qsizetype here = 0;
    for (const QString &href : removedThere) {
        const Item item = m_items.value(href);
        if (item.record && !item.pending() && m_rows.contains(*item.record))
            ++here;
    }
    qsizetype there = 0;
    qsizetype paired = 0;
    for (const Item &item : std::as_const(m_items)) {
        if (!item.record)
            continue;
        ++paired;
        if (!m_rows.contains(*item.record))
            ++there;
    }
    if (tooMany(here, m_rows.size()))
        throw ExchangeError(Text::tr("This sync would delete %1 of the %2 people here, as the address book %3 no longer lists "
                                 "their cards; nothing was changed. If they were deleted there on purpose, run the sync "
                                 "again with --allow-mass-delete.")
                            .arg(here)
                            .arg(m_rows.size())
                            .arg(DavClient::shown(m_book.url())));
    if (tooMany(there, paired))
        throw ExchangeError(Text::tr("This sync would delete %1 of the %2 cards of the address book %3, as their people are "
                                 "gone from the file; nothing was changed. If they were deleted on purpose, run the sync "
                                 "again with --allow-mass-delete.")
                            .arg(there)
                            .arg(paired)
                            .arg(DavClient::shown(m_book.url())));
}

void SyncRun::notFetched(const QString &href)
{
    // Only a 404 says a card is gone; one the server did not give this time is asked for again next run.
    m_keepOldToken = true;
    const Item item = m_items.value(href);
    if (item.record)
        m_done.insert(*item.record);
    const QString who = item.record && m_rows.contains(*item.record) ? firstAndLast(m_rows[*item.record].row) : href;
    note(Text::tr("not received: %1; the server did not give its card this time, it is asked for again next run").arg(who));
}

void SyncRun::serverRemoved(const QString &href)
{
    if (!m_items.contains(href))
        return;
    Item item = m_items.value(href);
    if (!item.record || !m_rows.contains(*item.record)) {
        forget(href);
        return;
    }
    const qint64 record = *item.record;
    m_done.insert(record);
    if (item.pending()) {
        // Never confirmed as sent and gone now: this person goes up again as new next time.
        forget(href);
        return;
    }
    if (m_rows[record].digest == item.digest) {
        if (!stillAsRead(record))
            return;
        beginWrites();
        // The card's record goes first, so that the delete is not noted as one made here.
        m_state.remove(href);
        m_contactRows.remove(record);
        wrote();
        ++m_summary.deletedHere;
        m_rows.remove(record);
        return;
    }
    note(Text::tr("kept %1: deleted on the server, changed here; sent again").arg(firstAndLast(m_rows[record].row)));
    push(item, ServerSide{ServerSide::Gone, {}});
}

void SyncRun::push(Item item, ServerSide server)
{
    const qint64 record = *item.record;
    const Contact ours = m_rows[record].row;
    if (CardEditor::isGroup(item.card))
        return;
    const Contact base = CardEditor::read(item.card).contact.value_or(Contact());
    bool conflicted = false;
    for (int attempt = 0; attempt < MaxUploadAttempts; ++attempt) {
        Contact toSend = ours;
        QByteArray onto = item.card;
        QByteArray ifMatch = item.etag;
        if (server.kind == ServerSide::Gone) {
            ifMatch.clear();
            if (onto.isEmpty())
                onto = CardEditor::newCard(Contact(), item.uid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : item.uid);
        } else if (server.kind == ServerSide::Present) {
            const CardEditor::Reading reading = CardEditor::read(server.card.text);
            if (!reading.contact) {
                note(Text::tr("%1 changed on the server into a card this program cannot read (%2); the person here was "
                              "left as they were")
                         .arg(m_book.urlOf(item.href).toDisplayString(), reading.problem));
                return;
            }
            const Merge merged = merge(base, *reading.contact, ours);
            toSend = merged.row;
            onto = server.card.text;
            ifMatch = server.card.etag;
            conflicted = !merged.conflicts.isEmpty();
            if (conflicted)
                note(Text::tr("conflict %1: %2 changed on both sides; the server's value was kept, ours is in Notes")
                         .arg(firstAndLast(toSend), merged.conflicts.join(QStringLiteral(", "))));
        }
        if (const QStringList left = leaveOutForbidden(toSend); !left.isEmpty())
            leftOut(toSend, left);
        const QByteArray text = CardEditor::edited(onto, toSend);
        // What the server will hold, read as any card is read; the person here becomes the same, so that both sides
        // agree after the run (a name typed with spaces around it, a number another one took the place of).
        const CardEditor::Reading readBack = CardEditor::read(text);
        if (!readBack.linesLeftOut.isEmpty() && readBack.linesLeftOut.size() > CardEditor::read(onto).linesLeftOut.size()) {
            tooLarge(ours, readBack);
            return;
        }
        const Contact sent = readBack.contact.value_or(toSend);
        if (!CardEditor::sameColumns(sent, m_rows[record].row)) {
            if (!stillAsRead(record))
                return;
            writeRow(record, sent);
        }
        if (server.kind != ServerSide::Gone && text == onto) {
            item.card = onto;
            item.etag = ifMatch;
            item.digest = SyncState::digest(sent);
            save(item);
            m_summary.conflicts += conflicted ? 1 : 0;
            return;
        }
        const DavResponse stored = book().put(item.href, text, ifMatch);
        if (stored.ok()) {
            item.card = text;
            item.etag = stored.etag;
            item.digest = SyncState::digest(sent);
            save(item);
            ++m_summary.sent;
            m_summary.conflicts += conflicted ? 1 : 0;
            progress();
            return;
        }
        if (conflicted)
            m_summary.notes.removeLast();
        if (stored.status != 412 && stored.status != 404) {
            refused(item, ours, stored);
            return;
        }
        // The card changed or went after we looked; look again and merge with what is there now.
        const auto now = book().get(item.href);
        server = now ? ServerSide{ServerSide::Present, *now} : ServerSide{ServerSide::Gone, {}};
    }
    note(Text::tr("not sent: %1; the card at %2 kept changing while it was sent, it is tried again next run")
             .arg(firstAndLast(ours), DavClient::shown(m_book.urlOf(item.href))));
}

void SyncRun::tooLarge(const Contact &person, const CardEditor::Reading &readBack)
{
    // Sent, the card would come back without what its reader cannot take, and the person here would lose it.
    note(Text::tr("not sent: %1 is too large for a card (%2); the person here was left as they were")
             .arg(firstAndLast(person), readBack.linesLeftOut.first()));
}

void SyncRun::leftOut(const Contact &person, const QStringList &columns)
{
    note(Text::tr("%1: control characters no server can store were left out of %2, here too")
             .arg(firstAndLast(person), columns.join(QStringLiteral(", "))));
}

void SyncRun::refused(const Item &item, const Contact &person, const DavResponse &response)
{
    // Left as it was in the state, so the next run tries this person again.
    note(Text::tr("not sent: %1; the server refused the card at %2 (%3)")
             .arg(firstAndLast(person), DavClient::shown(m_book.urlOf(item.href)),
                  QString::number(response.status) + (response.reason.isEmpty() ? QString() : QLatin1Char(' ') + response.reason)));
}

void SyncRun::deleteThere(const Item &item)
{
    const DavResponse removed = book().remove(item.href, item.pending() ? QByteArray("*") : item.etag);
    if (removed.status == 412 && !item.pending()) {
        const auto card = book().get(item.href);
        const CardEditor::Reading reading = card ? CardEditor::read(card->text) : CardEditor::Reading{};
        if (card && reading.contact) {
            recreateHere(item, *card, *reading.contact, Text::tr("deleted here, changed on the server"));
            return;
        }
    }
    if (!removed.ok() && removed.status != 412 && removed.status != 404) {
        refused(item, CardEditor::read(item.card).contact.value_or(Contact()), removed);
        return;
    }
    forget(item.href);
    if (removed.ok())
        ++m_summary.sent;
}

void SyncRun::uploadNew(const QList<qint64> &records)
{
    QList<Item> newCards;
    for (const qint64 record : records) {
        if (!m_rows[record].row.hasName()) {
            note(Text::tr("not sent: record %1 has no name, and a card needs one").arg(record));
            continue;
        }
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        newCards << Item{m_book.hrefFor(uid), record, {}, uid, {}, {}};
    }
    // Recorded before the first upload, so that a run cut short never sends the same person twice.
    for (const Item &item : newCards)
        save(item);
    commitWrites();
    for (Item item : newCards) {
        Contact toSend = m_rows[*item.record].row;
        if (const QStringList left = leaveOutForbidden(toSend); !left.isEmpty())
            leftOut(toSend, left);
        const QByteArray text = CardEditor::newCard(toSend, item.uid);
        const CardEditor::Reading readBack = CardEditor::read(text);
        if (!readBack.linesLeftOut.isEmpty()) {
            tooLarge(toSend, readBack);
            continue;
        }
        const DavResponse stored = book().put(item.href, text, {});
        if (stored.ok()) {
            const Contact sent = readBack.contact.value_or(m_rows[*item.record].row);
            if (!CardEditor::sameColumns(sent, m_rows[*item.record].row) && stillAsRead(*item.record))
                writeRow(*item.record, sent);
            item.card = text;
            item.etag = stored.etag;
            item.digest = SyncState::digest(sent);
            save(item);
            ++m_summary.sent;
            progress();
        } else if (stored.status != 412) {
            refused(item, m_rows[*item.record].row, stored);
        } else {
            const auto now = book().get(item.href);
            push(item, now ? ServerSide{ServerSide::Present, *now} : ServerSide{ServerSide::Gone, {}});
        }
    }
}

void SyncRun::run()
{
    m_progressClock.start();
    m_heldClock.start();
    for (Item item : m_state.items()) {
        item.href = CardDavBook::normalizedHref(item.href);
        m_items.insert(item.href, item);
    }
    // A card whose person was deleted here keeps a number no row holds, so it reads as deleted here even when a
    // newcomer has the old number.
    m_deletedRecords = m_state.deletedRecords();
    qint64 unheld = 0;
    for (Item &item : m_items)
        if (item.record && m_deletedRecords.contains(*item.record))
            item.record = --unheld;
    for (const Item &item : std::as_const(m_items))
        if (item.record)
            m_hrefOf.insert(*item.record, item.href);
    readRows();
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        if (!m_hrefOf.contains(it.key()))
            m_unpairedByDigest[SyncState::digest(normalized(it.value().row))] << it.key();

    try {
        const CardDavBook::Changes changes = book().changesSince(m_state.syncToken());
        QList<QString> wanted;
        for (auto it = changes.etags.cbegin(); it != changes.etags.cend(); ++it)
            if (!m_items.contains(it.key()) || m_items[it.key()].etag != it.value() || m_items[it.key()].pending())
                wanted << it.key();
        std::sort(wanted.begin(), wanted.end());
        QList<QString> removed = changes.removed;
        if (changes.complete)
            for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
                if (!changes.etags.contains(it.key()) && !it.value().pending())
                    removed << it.key();
        refuseMassDelete(removed);
        constexpr qsizetype Chunk = 1000;
        for (qsizetype start = 0; start < wanted.size(); start += Chunk) {
            const QList<QString> chunk = wanted.mid(start, Chunk);
            const CardDavBook::Fetched fetched = book().fetch(chunk);
            for (const QString &href : chunk) {
                if (fetched.cards.contains(href))
                    serverChanged(href, fetched.cards[href]);
                else if (fetched.gone.contains(href))
                    serverRemoved(href);
                else
                    notFetched(href);
            }
        }
        for (const QString &href : std::as_const(removed))
            serverRemoved(href);
        if (!m_keepOldToken) {
            beginWrites();
            m_state.setCollection(m_book.url().toString(QUrl::FullyEncoded), changes.syncToken);
            commitWrites();
        }

        // New here, or sent before and never confirmed.
        QList<qint64> notYetConfirmed;
        QList<qint64> records = m_rows.keys();
        std::sort(records.begin(), records.end());
        for (const qint64 record : records) {
            if (m_done.contains(record))
                continue;
            if (!m_hrefOf.contains(record)) {
                notYetConfirmed << record;
                continue;
            }
            const Item item = m_items.value(m_hrefOf[record]);
            if (item.pending())
                notYetConfirmed << record;
            else if (m_rows[record].digest != item.digest)
                push(item, ServerSide{});
        }
        for (const Item &item : m_items.values())
            if (item.record && !m_rows.contains(*item.record) && !m_done.contains(*item.record))
                deleteThere(item);
        if (!m_deletedRecords.isEmpty()) {
            beginWrites();
            m_state.forgetDeletedRecords(m_deletedRecords);
            wrote();
        }
        // A person recorded as sent but not confirmed is sent again under the same name of card.
        for (const qint64 record : std::as_const(notYetConfirmed)) {
            if (m_hrefOf.contains(record)) {
                Item item = m_items.value(m_hrefOf[record]);
                const auto now = book().get(item.href);
                if (now) {
                    push(item, ServerSide{ServerSide::Present, *now});
                    m_done.insert(record);
                } else {
                    forget(item.href);
                    m_hrefOf.remove(record);
                }
            }
        }
        QList<qint64> unsent;
        for (const qint64 record : std::as_const(notYetConfirmed))
            if (!m_done.contains(record))
                unsent << record;
        uploadNew(unsent);
        commitWrites();
    } catch (const ExchangeError &) {
        // What the server has accepted so far is true; keep it, so the next run goes on from there.
        commitWrites();
        throw;
    }
}
