// Times what bringing up a book an earlier version synced costs, at one size, each beside its floor in the same run:
// the one-time upgrade the window runs as it opens the file, against the bare swap of the synced people's pages and
// the new table in one transaction; and the kept cards made from every recorded card, which the next sync does,
// against copying those same cards into the table of kept cards in one statement. The second is what the window's
// opening would have cost had the upgrade read the cards itself.
// Usage: quellory-bench-upgrade FOLDER [PEOPLE], PEOPLE 100000 unless given; the files it writes go in FOLDER.

#include "benchtable.h"
#include "timing.h"

#include "core/data/contactrows.h"
#include "core/data/phonefile.h"
#include "core/data/sqliteconnection.h"
#include "core/data/transaction.h"
#include "core/exchange/cardeditor.h"
#include "core/sync/syncstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <sqlite3.h>

#include <cstdlib>
#include <vector>

namespace {

using Column = ContactTable::Column;

[[noreturn]] void fail(const QString &what)
{
    QTextStream(stderr) << what << " failed\n";
    std::exit(1);
}

// A card as a phone leaves it on the server: the columns' lines and an e-mail address, a birthday and a mobile.
QByteArray recordedCard(qint64 person)
{
    const QByteArray n = QByteArray::number(person);
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:person-" + n + "\r\nN:Person" + n + ";Ada;;;\r\nFN:Ada Person" + n
        + "\r\nTEL;TYPE=HOME:+44 20 7946 " + n.right(4) + "\r\nADR;TYPE=HOME:;;" + n
        + " Quiet Lane;London;;;UK\r\nEMAIL;TYPE=INTERNET:ada" + n + "@example.org\r\nBDAY:1815-12-10\r\n"
          "TEL;TYPE=CELL:+44 7700 9" + n.right(5) + "\r\nNOTE:Met at the engine\r\nEND:VCARD\r\n";
}

// What the earlier version left: each person's card's HOME in the Home columns, the sync's record of each card,
// and no table of kept cards.
void makeOlderBook(const QString &path, qint64 people)
{
    QFile::remove(path);
    PhoneFile::create(path);
    SqliteConnection connection(path);
    SyncState state(connection);
    Transaction transaction(connection, Transaction::Mode::Immediate);
    state.create();
    state.setCollection(QStringLiteral("http://127.0.0.1/contacts/"), QStringLiteral("token"));
    ContactRows rows(connection);
    for (qint64 person = 1; person <= people; ++person) {
        const QByteArray card = recordedCard(person);
        Contact contact = CardEditor::read(card).contact.value();
        contact.card.clear();
        contact.uid.clear();
        contact.placed.clear();
        contact.details.clear();
        for (const auto &[shown, kept] : {std::pair(Column::WorkPhone, Column::HomePhone), std::pair(Column::WorkAddress, Column::HomeAddress),
                                          std::pair(Column::WorkCity, Column::HomeCity), std::pair(Column::WorkCountry, Column::HomeCountry)})
            std::swap(contact[shown], contact[kept]);
        const qint64 record = rows.insert(contact);
        state.save({QStringLiteral("/contacts/%1.vcf").arg(person), record, "\"1\"", QStringLiteral("person-%1").arg(person), card,
                    SyncState::digest(contact), true});
    }
    transaction.commit();
    connection.execute(QStringLiteral("DROP TABLE IF EXISTS ContactCard"));
}

void copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        fail(QStringLiteral("the copy of ") + from);
}

void bare(const QString &path, const char *sql)
{
    sqlite3 *database = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
    if (sqlite3_exec(database, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sql));
    sqlite3_close(database);
}

// The kept card and notes block of every person awaiting them, as the sync makes them from its record of the card.
void keepRecordedCards(SqliteConnection &connection)
{
    ContactRows rows(connection);
    const QHash<QString, SyncState::Item> items = SyncState(connection).items();
    Transaction transaction(connection, Transaction::Mode::Immediate);
    const QList<qint64> awaiting = rows.awaitingTheirCard();
    QHash<qint64, QByteArray> cardOf;
    for (const SyncState::Item &item : items)
        cardOf.insert(item.record.value_or(0), item.card);
    for (const qint64 record : awaiting) {
        const std::optional<Contact> fromCard = CardEditor::read(cardOf.value(record)).contact;
        std::optional<Contact> here = rows.read(record);
        if (!fromCard || !here)
            fail(QStringLiteral("a recorded card"));
        here->card = fromCard->card;
        here->uid = fromCard->uid;
        here->placed = fromCard->placed;
        here->details = fromCard->details;
        here->keepDetailsInNotes();
        rows.update(record, *here);
        rows.keepCard(record, *here);
    }
    rows.noLongerAwaiting(awaiting);
    transaction.commit();
}

}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QDir folder(application.arguments().value(1, QStringLiteral(".")));
    const qint64 people = application.arguments().value(2, QStringLiteral("100000")).toLongLong();
    const QString older = folder.filePath(QStringLiteral("older-%1.mdb").arg(people));
    const QString ours = folder.filePath(QStringLiteral("upgraded.mdb"));
    const QString floor = folder.filePath(QStringLiteral("upgraded-by-sqlite.mdb"));
    if (!QFile::exists(older))
        makeOlderBook(older, people);

    constexpr int Runs = 5;
    std::vector<double> upgrade, upgradeFloor, upgradeRatio, cards, cardsFloor, cardsRatio;
    for (int run = 0; run < Runs; ++run) {
        copyFile(older, ours);
        copyFile(older, floor);
        {
            SqliteConnection connection(ours);
            upgrade.push_back(secondsOf([&] { ContactRows(connection).upgradeFile(); }));
        }
        upgradeFloor.push_back(secondsOf([&] {
            bare(floor, "BEGIN IMMEDIATE;"
                        "UPDATE PhoneList SET WorkPhone = HomePhone, HomePhone = WorkPhone, WorkAddress = HomeAddress, "
                        "HomeAddress = WorkAddress, WorkCity = HomeCity, HomeCity = WorkCity, WorkRegion = HomeRegion, "
                        "HomeRegion = WorkRegion, WorkCountry = HomeCountry, HomeCountry = WorkCountry, "
                        "WorkPostalCode = HomePostalCode, HomePostalCode = WorkPostalCode "
                        "WHERE ID IN (SELECT RecordNumber FROM CardDavItem WHERE RecordNumber IS NOT NULL);"
                        "CREATE TABLE ContactCard (ID INTEGER PRIMARY KEY, UID TEXT, Card BLOB NOT NULL, Placed BLOB);"
                        "COMMIT");
        }));
        upgradeRatio.push_back(upgrade.back() / upgradeFloor.back());
        {
            SqliteConnection connection(ours);
            cards.push_back(secondsOf([&] { keepRecordedCards(connection); }));
        }
        cardsFloor.push_back(secondsOf([&] {
            bare(floor, "INSERT INTO ContactCard (ID, UID, Card) SELECT RecordNumber, UID, Card FROM CardDavItem "
                        "WHERE RecordNumber IS NOT NULL");
        }));
        cardsRatio.push_back(cards.back() / cardsFloor.back());
    }
    BenchTable table(people);
    table.time(QStringLiteral("older synced book, upgrade at opening (median)"), median(upgrade), median(upgradeFloor),
               median(upgradeRatio));
    table.time(QStringLiteral("kept cards from recorded cards (median)"), median(cards), median(cardsFloor), median(cardsRatio));
    QFile::remove(ours);
    QFile::remove(floor);
    return 0;
}
