#include "syncrun.h"

#include "davclient.h"

#include "core/data/contactrows.h"
#include "core/data/contacttable.h"
#include "core/data/sqliteconnection.h"
#include "core/exchange/cardeditor.h"
#include "core/exchange/keptcard.h"
#include "core/exchange/exchangeerror.h"
#include "core/exchange/exporter.h"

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

// Saves between two requests share one commit. A long run of them is cut short by the clock, so that the window,
// waiting at most three seconds to save, never notices; a commit costs waits for the disk, so not by a small count.
constexpr int BatchOperations = 20000;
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

// Last and first name without regard to case or the spaces around them.
QString nameKey(const Contact &contact)
{
    return contact.value(Column::LastName).trimmed().toLower() + QLatin1Char('\n') + contact.value(Column::FirstName).trimmed().toLower();
}

QSet<QString> phonesAndEmailsOf(const Contact &contact, const QByteArray &card)
{
    QSet<QString> keys = CardEditor::phonesAndEmails(card);
    for (const Column column : {Column::WorkPhone, Column::HomePhone})
        if (const QString key = CardEditor::phoneKey(contact.value(column)); !key.isEmpty())
            keys.insert(key);
    return keys;
}

// The columns alone, as a digest compares them; the kept card is held apart.
Contact columnsOf(const Contact &contact)
{
    Contact columns;
    columns.values = contact.values;
    return columns;
}

// The card an export writes for the person, under this UID.
QByteArray exportedCard(const Contact &row, const QByteArray &kept, const QString &uid, const QByteArray &placed)
{
    std::array<QByteArray, ContactTable::ColumnCount> texts;
    ColumnTexts columns;
    for (size_t i = 0; i < texts.size(); ++i) {
        texts[i] = row.values[i].toUtf8();
        columns[i] = texts[i];
    }
    const QByteArray uidText = uid.toUtf8();
    QByteArray card;
    // Version 3.0, which every CardDAV server takes: some cut a version 4.0 photo's data URI at its comma.
    Exporter::appendCard(card, {0, columns, kept, uidText, placed}, VCardWriter::Version::V30);
    return card;
}

// The notes block from its heading on; empty when the notes hold none.
QString blockOf(const QString &notes)
{
    const QStringList lines = notes.split(QLatin1Char('\n'));
    const qsizetype heading = lines.lastIndexOf(ContactNotes::Heading);
    return heading < 0 ? QString() : lines.mid(heading).join(QLatin1Char('\n'));
}

// The notes without the lines of their block that the card's reader makes of the card itself (its formatted
// name, the other parts of its name): the card says them already, and as NOTE they would be on it twice.
QString withoutWhatTheCardSays(const QString &notes, const QByteArray &card)
{
    QStringList lines = notes.split(QLatin1Char('\n'));
    const qsizetype heading = lines.lastIndexOf(ContactNotes::Heading);
    if (heading < 0 || card.isEmpty())
        return notes;
    const std::optional<Contact> read = CardEditor::read(card).contact;
    if (!read)
        return notes;
    QStringList block = lines.mid(heading + 1);
    for (const QString &detail : read->details)
        block.removeOne(detail);
    lines = lines.mid(0, heading);
    if (!block.isEmpty())
        lines << ContactNotes::Heading << block;
    return lines.join(QLatin1Char('\n'));
}

// The person a server's card makes here, stored as an import stores them: what has no column is shown in the
// notes block and kept beside the columns as the card's own lines.
Contact storedHere(Contact fromCard)
{
    fromCard.keepDetailsInNotes();
    return fromCard;
}

// The card holds more than the columns: details for the notes block, lines to keep, or a UID.
bool holdsMore(const Contact &fromCard)
{
    return !fromCard.details.isEmpty() || !fromCard.card.isEmpty() || !fromCard.placed.isEmpty() || !fromCard.uid.isEmpty();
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
// server confirmed is kept back and recorded every few hundred milliseconds, not with one commit and
// one wait for the disk per card: a run cut short in between finds those cards recorded as sent but not
// confirmed, and sends them again to the same href, which the server takes as the same card.
void SyncRun::save(const Item &confirmed)
{
    Item item = confirmed;
    item.listed = item.listed || m_listedNow.contains(item.href);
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
    m_changedTheFile = true;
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
        keepAsRead(record, contact);
        if (m_hrefOf.contains(record))
            return;
        // A person imported from a card is known by its UID and, failing that, by name and a number or address.
        if (!contact.uid.isEmpty())
            m_unpairedByUid.insert(contact.uid, record);
        m_unpairedByName[nameKey(row)] << UnpairedPerson{record, phonesAndEmailsOf(row, contact.card)};
    });
}

void SyncRun::keepRecordedCards()
{
    const QList<qint64> awaiting = m_contactRows.awaitingTheirCard();
    if (awaiting.isEmpty())
        return;
    QList<qint64> done;
    for (const qint64 record : awaiting) {
        const auto href = m_hrefOf.constFind(record);
        if (href == m_hrefOf.cend() || !m_rows.contains(record) || m_kept.contains(record)) {
            done << record;
            continue;
        }
        Item &item = m_items[*href];
        const CardEditor::Reading reading = CardEditor::read(item.card);
        if (item.pending() || !reading.contact || reading.group || !holdsMore(*reading.contact)) {
            done << record;
            continue;
        }
        // The window saved this person meanwhile: their card waits for the next run.
        if (!stillAsRead(record))
            continue;
        Contact here = m_rows[record].row;
        here.card = reading.contact->card;
        here.uid = reading.contact->uid;
        here.placed = reading.contact->placed;
        // Under a heading the notes hold already, only what its block does not show yet.
        const QStringList shown = blockOf(here.value(Column::Notes)).split(QLatin1Char('\n'));
        for (const QString &detail : reading.contact->details)
            if (!shown.contains(detail))
                here.details << detail;
        here.keepDetailsInNotes();
        const bool unchangedSince = m_rows[record].digest == item.digest;
        m_contactRows.update(record, here);
        m_contactRows.keepCard(record, here);
        m_rows[record] = LocalPerson{columnsOf(here), SyncState::digest(here)};
        keepAsRead(record, here);
        // The block is no edit of theirs; an edit made since still differs and goes up.
        if (unchangedSince) {
            item.digest = m_rows[record].digest;
            save(item);
        }
        done << record;
        wrote();
    }
    beginWrites();
    m_contactRows.noLongerAwaiting(done);
    wrote();
}

KeptCard::ForExport SyncRun::onTheCard(qint64 record, const QByteArray &serverCard) const
{
    const QString notes = m_rows.value(record).row.value(Column::Notes);
    const QByteArray kept = m_kept.value(record).card;
    KeptCard::ForExport onCard = kept.isEmpty() ? KeptCard::ForExport{{}, notes} : KeptCard::forExport(kept, notes);
    onCard.notes = withoutWhatTheCardSays(onCard.notes, serverCard);
    return onCard;
}

Contact SyncRun::hereAfter(qint64 record, Contact sent, const QString &notesSent) const
{
    const QString notes = m_rows.value(record).row.value(Column::Notes);
    if (notes == notesSent)
        return sent;
    if (sent.value(Column::Notes) == notesSent) {
        sent[Column::Notes] = notes;
    } else if (const QString block = blockOf(notes); !block.isEmpty()) {
        QString &merged = sent[Column::Notes];
        merged += (merged.isEmpty() ? QString() : QStringLiteral("\n")) + block;
    }
    return sent;
}

void SyncRun::pairWith(qint64 record, const QString &href, const CardDavBook::Card &card, const Contact &server)
{
    m_done.insert(record);
    m_hrefOf.insert(record, href);
    // An imported person's notes show their kept card under a heading of their own, which the server's NOTE
    // does not hold: compared without it.
    Contact ours = m_rows[record].row;
    const QByteArray kept = m_kept.value(record).card;
    ours[Column::Notes] = onTheCard(record, card.text).notes;
    if (CardEditor::sameColumns(normalized(ours), server)) {
        save(Item{href, record, card.etag, server.uid, card.text, m_rows[record].digest});
        return;
    }
    if (!kept.isEmpty()) {
        // Merging would write the notes without what the kept card shows there; both stay as they are.
        save(Item{href, record, card.etag, server.uid, card.text, m_rows[record].digest});
        note(Text::tr("paired %1 with the card at %2; their details differ and were left as they are on each side")
                 .arg(firstAndLast(ours), DavClient::shown(m_book.urlOf(href))));
        return;
    }
    // Two versions of one person with nothing in common before: a field only one side fills is taken, and where
    // both differ the server's value is kept and ours goes into Notes.
    push(Item{href, record, card.etag, server.uid, {}, {}}, ServerSide{ServerSide::Present, card});
}

std::optional<qint64> SyncRun::pairFor(const Contact &server, const QByteArray &card)
{
    const auto unpaired = [this](qint64 record) { return !m_hrefOf.contains(record); };
    if (!server.uid.isEmpty()) {
        const auto byUid = m_unpairedByUid.constFind(server.uid);
        if (byUid != m_unpairedByUid.cend() && unpaired(*byUid))
            return *byUid;
    }
    const auto byName = m_unpairedByName.constFind(nameKey(server));
    if (byName == m_unpairedByName.cend())
        return std::nullopt;
    const QSet<QString> keys = phonesAndEmailsOf(server, card);
    for (const UnpairedPerson &person : *byName)
        if (unpaired(person.record) && person.keys.intersects(keys))
            return person.record;
    return std::nullopt;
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

void SyncRun::writeReceived(qint64 record, const Contact &fromCard)
{
    beginWrites();
    const Contact here = storedHere(fromCard);
    m_contactRows.update(record, here);
    m_contactRows.keepCard(record, here);
    m_rows[record] = LocalPerson{columnsOf(here), SyncState::digest(here)};
    keepAsRead(record, here);
    wrote();
}

SyncRun::Inserted SyncRun::insertRow(const Contact &fromCard)
{
    beginWrites();
    const Contact here = storedHere(fromCard);
    const Inserted inserted{m_contactRows.insert(here), SyncState::digest(here)};
    m_done.insert(inserted.record);
    wrote();
    return inserted;
}

void SyncRun::keepAsRead(qint64 record, const Contact &contact)
{
    if (contact.card.isEmpty() && contact.uid.isEmpty() && contact.placed.isEmpty())
        m_kept.remove(record);
    else
        m_kept.insert(record, Kept{contact.card, contact.uid, contact.placed});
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
    const Inserted inserted = insertRow(row);
    item.record = inserted.record;
    m_hrefOf.insert(inserted.record, item.href);
    item.etag = card.etag;
    item.card = card.text;
    item.digest = inserted.digest;
    save(item);
    ++m_summary.received;
    note(Text::tr("kept %1: %2").arg(firstAndLast(row), why));
}

void SyncRun::serverChanged(const QString &href, const CardDavBook::Card &card)
{
    const CardEditor::Reading reading = CardEditor::read(card.text);
    Item item = m_items.value(href, Item{href, std::nullopt, {}, {}, {}, {}});
    if (!m_items.contains(href) && reading.contact && !reading.contact->uid.isEmpty())
        if (const QString from = m_goneByUid.take(reading.contact->uid); !from.isEmpty() && m_items.contains(from))
            item = movedTo(from, href);
    if (reading.group) {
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
        QList<qint64> &twins = m_unpairedByDigest[SyncState::digest(*reading.contact)];
        while (!twins.isEmpty() && m_hrefOf.contains(twins.first()))
            twins.removeFirst();
        if (!twins.isEmpty()) {
            const qint64 record = twins.takeFirst();
            m_done.insert(record);
            m_hrefOf.insert(record, href);
            // The same columns on both sides: what else the card holds comes here as a received card's does.
            if (!m_kept.contains(record) && holdsMore(*reading.contact) && stillAsRead(record))
                writeReceived(record, *reading.contact);
            save(Item{href, record, card.etag, reading.contact->uid, card.text, m_rows[record].digest});
            return;
        }
        if (const auto record = pairFor(*reading.contact, card.text)) {
            pairWith(*record, href, card, *reading.contact);
            return;
        }
        const Inserted inserted = insertRow(*reading.contact);
        m_hrefOf.insert(inserted.record, href);
        save(Item{href, inserted.record, card.etag, {}, card.text, inserted.digest});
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
        // The same card under a new ETag (or a new href): what changed here still goes up in this run.
        if (m_rows[record].digest != item.digest)
            push(item, ServerSide{});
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
        writeReceived(record, *reading.contact);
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

SyncRun::Item SyncRun::movedTo(const QString &from, const QString &href)
{
    Item item = m_items.value(from);
    forget(from);
    item.href = href;
    m_items.insert(href, item);
    m_hrefOf.insert(*item.record, href);
    save(item);
    return item;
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
        // A person changed here since is sent again, not deleted.
        if (item.record && !item.pending() && m_rows.contains(*item.record) && m_rows[*item.record].digest == item.digest)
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
    const KeptCard::ForExport onCard = onTheCard(record, item.card);
    Contact ours = m_rows[record].row;
    ours[Column::Notes] = onCard.notes;
    const CardEditor::Reading known = CardEditor::read(item.card);
    if (known.group)
        return;
    const Contact base = known.contact.value_or(Contact());
    // What the person's edits of the block started from; an attempt that merged stores the merged card before
    // its PUT, which may still meet a newer card.
    const QByteArray keptAtStart = m_kept.value(record).card;
    bool conflicted = false;
    for (int attempt = 0; attempt < MaxUploadAttempts; ++attempt) {
        Contact toSend = ours;
        QByteArray onto = item.card;
        QByteArray ifMatch = item.etag;
        // A card made anew takes every kept line; any other only what the person changed of them.
        QByteArray keptBefore = keptAtStart;
        if (server.kind == ServerSide::Gone) {
            ifMatch.clear();
            if (onto.isEmpty()) {
                onto = CardEditor::newCard(Contact(), item.uid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : item.uid);
                keptBefore.clear();
            }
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
        // The person's edits inside the notes block reach the card as an export writes them.
        const QByteArray text = CardEditor::edited(CardEditor::withKeptEdits(onto, keptBefore, onCard.lines), toSend);
        // What the server will hold, read as any card is read; the person here becomes the same, so that both sides
        // agree after the run (a name typed with spaces around it, a number another one took the place of).
        const CardEditor::Reading readBack = CardEditor::read(text);
        if (!readBack.linesLeftOut.isEmpty() && readBack.linesLeftOut.size() > CardEditor::read(onto).linesLeftOut.size()) {
            tooLarge(ours, readBack);
            return;
        }
        // Merged over the server's card, the person here becomes the merged card as a received one does, so that
        // what the server changed of the kept lines shows in the block and reaches the kept card too.
        const bool merged = server.kind == ServerSide::Present && readBack.contact;
        const Contact sent = merged ? storedHere(*readBack.contact) : hereAfter(record, readBack.contact.value_or(toSend), onCard.notes);
        const Kept kept = m_kept.value(record);
        const bool keptChanged = merged && (kept.card != sent.card || kept.uid != sent.uid || kept.placed != sent.placed);
        if (!CardEditor::sameColumns(sent, m_rows[record].row) || keptChanged) {
            if (!stillAsRead(record))
                return;
            if (merged)
                writeReceived(record, *readBack.contact);
            else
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
        if (server.kind == ServerSide::Gone && (stored.status == 409 || stored.status == 412) && pairWithHolderOfUid(item))
            return;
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

bool SyncRun::pairWithHolderOfUid(const Item &item)
{
    if (item.uid.isEmpty())
        return false;
    const auto holder = book().findByUid(item.uid);
    if (!holder || holder->first == item.href)
        return false;
    const auto &[href, card] = *holder;
    const Item known = m_items.value(href);
    const CardEditor::Reading reading = CardEditor::read(card.text);
    // Another person's card, or one that is not a person, is never taken over.
    if ((known.record && *known.record != *item.record && m_rows.contains(*known.record)) || !reading.contact
        || reading.contact->uid != item.uid || reading.group)
        return false;
    const qint64 record = *item.record;
    forget(item.href);
    m_hrefOf.remove(record);
    note(Text::tr("paired %1 with the card at %2, which holds the same UID").arg(firstAndLast(m_rows[record].row),
                                                                                 DavClient::shown(m_book.urlOf(href))));
    if (!item.card.isEmpty()) {
        // Sent before: merged over what was last seen, so that only what changed on each side counts.
        Item moved = item;
        moved.href = href;
        m_items.insert(href, moved);
        m_hrefOf.insert(record, href);
        push(moved, ServerSide{ServerSide::Present, card});
        return true;
    }
    pairWith(record, href, card, *reading.contact);
    return true;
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
        // The name of the card is always ours: a UID from a file never reaches a path.
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString own = m_kept.value(record).uid;
        newCards << Item{m_book.hrefFor(name), record, {}, own.isEmpty() ? name : own, {}, {}};
    }
    // Recorded before the first upload, so that a run cut short never sends the same person twice.
    for (const Item &item : newCards)
        save(item);
    commitWrites();
    for (Item item : newCards) {
        Contact toSend = m_rows[*item.record].row;
        if (const QStringList left = leaveOutForbidden(toSend); !left.isEmpty())
            leftOut(toSend, left);
        const Kept kept = m_kept.value(*item.record);
        const QString notesSent = onTheCard(*item.record).notes;
        const QByteArray text = kept.card.isEmpty() && kept.placed.isEmpty() ? CardEditor::newCard(toSend, item.uid)
                                                                             : exportedCard(toSend, kept.card, item.uid, kept.placed);
        const CardEditor::Reading readBack = CardEditor::read(text);
        if (!readBack.linesLeftOut.isEmpty()) {
            tooLarge(toSend, readBack);
            continue;
        }
        const DavResponse stored = book().put(item.href, text, {});
        if (stored.ok()) {
            const Contact sent = hereAfter(*item.record, readBack.contact.value_or(m_rows[*item.record].row), notesSent);
            if (!CardEditor::sameColumns(sent, m_rows[*item.record].row) && stillAsRead(*item.record))
                writeRow(*item.record, sent);
            item.card = text;
            item.etag = stored.etag;
            item.digest = SyncState::digest(sent);
            save(item);
            ++m_summary.sent;
            progress();
        } else if (stored.status == 412) {
            // Our card is there from a run cut short, or the UID is another href's.
            const auto now = book().get(item.href);
            if (now)
                push(item, ServerSide{ServerSide::Present, *now});
            else if (!pairWithHolderOfUid(item))
                push(item, ServerSide{ServerSide::Gone, {}});
        } else if (stored.status != 409 || !pairWithHolderOfUid(item)) {
            refused(item, m_rows[*item.record].row, stored);
        }
    }
}

void SyncRun::readState()
{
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
}

CardDavBook::Changes SyncRun::listChanges(QList<QString> &wanted, QList<QString> &removed)
{
    const auto wants = [this](const QString &href, const QByteArray &etag) {
        const auto item = m_items.constFind(href);
        return item == m_items.cend() || item->etag != etag || item->pending();
    };
    const CardDavBook::Changes changes = book().changesSince(m_state.syncToken(), wants);
    for (auto it = changes.etags.cbegin(); it != changes.etags.cend(); ++it)
        if (wants(it.key(), it.value()))
            wanted << it.key();
    // A card the listing names without its ETag may have changed: it is asked for on its own, and is not gone.
    for (const QString &href : changes.unanswered)
        wanted << href;
    std::sort(wanted.begin(), wanted.end());
    removed = changes.removed;
    m_listedNow = QSet<QString>(changes.etags.keyBegin(), changes.etags.keyEnd());
    if (changes.complete) {
        // A whole listing may name the cards deleted since as well (Radicale's does): each is still one card gone.
        const QSet<QString> named(removed.cbegin(), removed.cend());
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
            if (changes.etags.contains(it.key()) || changes.unanswered.contains(it.key()) || it.value().pending()
                || named.contains(it.key()))
                continue;
            // A server may answer 201 to a PUT and keep nothing: only a card it once listed is missed when it is gone.
            if (it.value().listed)
                removed << it.key();
            else if (it.value().record && m_rows.contains(*it.value().record))
                m_neverListed << it.key();
        }
        std::sort(m_neverListed.begin(), m_neverListed.end());
    }
    return changes;
}

QString SyncRun::neverListedNote(const QString &href) const
{
    return Text::tr("kept %1: the server confirmed their card at %2 but has never listed it, so its absence there is no delete")
        .arg(firstAndLast(m_rows[*m_items[href].record].row), DavClient::shown(m_book.urlOf(href)));
}

SyncEngine::Summary SyncRun::plan()
{
    readState();
    QList<QString> wanted;
    QList<QString> removed;
    listChanges(wanted, removed);
    SyncEngine::Summary plan;
    for (const QString &href : std::as_const(m_neverListed))
        plan.notes << neverListedNote(href);
    const auto who = [this](const QString &href) {
        const Item item = m_items.value(href);
        return item.record && m_rows.contains(*item.record) ? firstAndLast(m_rows[*item.record].row) : href;
    };
    QSet<qint64> seen;
    for (const QString &href : std::as_const(wanted)) {
        const Item item = m_items.value(href);
        if (item.record)
            seen.insert(*item.record);
        ++plan.received;
        plan.notes << Text::tr("would receive %1").arg(who(href));
    }
    for (const QString &href : std::as_const(removed)) {
        const Item item = m_items.value(href);
        if (!item.record || !m_rows.contains(*item.record) || seen.contains(*item.record))
            continue;
        seen.insert(*item.record);
        if (item.pending() || m_rows[*item.record].digest != item.digest)
            continue;
        ++plan.deletedHere;
        plan.notes << Text::tr("would delete here %1").arg(who(href));
    }
    QList<qint64> records = m_rows.keys();
    std::sort(records.begin(), records.end());
    for (const qint64 record : std::as_const(records)) {
        if (seen.contains(record))
            continue;
        const Item item = m_items.value(m_hrefOf.value(record));
        if (!m_hrefOf.contains(record) || item.pending() || m_rows[record].digest != item.digest) {
            ++plan.sent;
            plan.notes << Text::tr("would send %1").arg(firstAndLast(m_rows[record].row));
        }
    }
    for (const Item &item : std::as_const(m_items)) {
        if (item.record && !m_rows.contains(*item.record) && !seen.contains(*item.record)) {
            ++plan.sent;
            plan.notes << Text::tr("would delete on the server %1").arg(DavClient::shown(m_book.urlOf(item.href)));
        }
    }
    return plan;
}

void SyncRun::run()
{
    m_progressClock.start();
    m_heldClock.start();
    readState();
    try {
        keepRecordedCards();
        QList<QString> wanted;
        QList<QString> removed;
        CardDavBook::Changes changes = listChanges(wanted, removed);
        refuseMassDelete(removed);
        for (const QString &href : std::as_const(removed)) {
            const Item item = m_items.value(href);
            if (!item.record || !m_rows.contains(*item.record) || item.pending())
                continue;
            const QString uid = item.uid.isEmpty() ? CardEditor::read(item.card).contact.value_or(Contact()).uid : item.uid;
            if (!uid.isEmpty())
                m_goneByUid.insert(uid, href);
        }
        for (const QString &href : std::as_const(m_neverListed))
            note(neverListedNote(href));
        for (const QString &href : std::as_const(m_listedNow)) {
            const auto item = m_items.find(href);
            if (item == m_items.end() || item->listed)
                continue;
            item->listed = true;
            beginWrites();
            m_state.markListed(href);
            wrote();
        }
        // Cards that came with the listing are read at once, each let go of as it is; the others are fetched.
        QList<QString> toFetch;
        for (const QString &href : std::as_const(wanted)) {
            if (changes.cards.contains(href))
                serverChanged(href, changes.cards.take(href));
            else
                toFetch << href;
        }
        constexpr qsizetype Chunk = 1000;
        for (qsizetype start = 0; start < toFetch.size(); start += Chunk) {
            const QList<QString> chunk = toFetch.mid(start, Chunk);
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
        // The same token written again would still count as a change of the file and call for a new backup.
        const QString collection = m_book.url().toString(QUrl::FullyEncoded);
        if (!m_keepOldToken && (changes.syncToken != m_state.syncToken() || collection != m_state.collection())) {
            beginWrites();
            m_state.setCollection(collection, changes.syncToken);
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
