#include "common/fixture.h"
#include "common/misbehavingfront.h"
#include "common/radicaleserver.h"
#include "core/exchange/cardeditor.h"
#include "core/exchange/exchangeerror.h"
#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"
#include "core/sync/davclient.h"
#include "core/sync/syncengine.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <memory>

using Column = ContactTable::Column;
using Fault = MisbehavingFront::Fault;

namespace {

const QByteArray GroupCard4 = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:chess\r\nKIND:group\r\nFN:Chess club\r\nN:club;Chess;;;\r\n"
                              "MEMBER:urn:uuid:someone\r\nEND:VCARD\r\n";
const QByteArray GroupCardApple = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:books\r\nN:Book club;;;;\r\nFN:Book club\r\n"
                                  "X-ADDRESSBOOKSERVER-KIND:group\r\nX-ADDRESSBOOKSERVER-MEMBER:urn:uuid:someone\r\nEND:VCARD\r\n";
// A group another device makes while the files are being synced, so that it meets the front's faults as news.
const QByteArray GroupCardLater = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:choir\r\nKIND:group\r\nFN:Choir\r\nN:Choir;;;;\r\n"
                                  "MEMBER:urn:uuid:someone\r\nEND:VCARD\r\n";

const QList<Column> Fields{Column::HomePhone, Column::WorkCity, Column::HomeAddress, Column::Notes, Column::WorkPostalCode};

// Notes are added to, as a person adds a line: replacing them would rightly drop a conflict kept there.
QString withTyped(const QString &before, Column field, const QString &typed)
{
    return field == Column::Notes && !before.isEmpty() ? before + QLatin1Char('\n') + typed : typed;
}

// How a card of the test's people starts on the server, in the XML around it and in a PUT: "N:P12;".
QString nameLine(const QString &lastName)
{
    return QStringLiteral("N:") + lastName + QLatin1Char(';');
}

}

// Two address book files and the server, random edits on all three, syncs in random order through a front that
// now and then answers as broken servers and proxies do, a server that now and then forgets its sync tokens, then
// a final round that the front passes on as it is. No run fails or says a note twice, and none loses anyone
// confirmed on both sides whom no user deleted. After the final round all three hold the same people, each once;
// the last value typed into any field is still there, as the field or in Notes; and the contact groups on the
// server are as they were, byte for byte.
class TestRandomSync : public QObject
{
    Q_OBJECT

private slots:
    void session_data();
    void session();

private:
    // One sync of the file through the front, spoiled as the seed chose; what it did goes into the log.
    void sync(const QString &file, const QString &side, QRandomGenerator *spoiler = nullptr);
    // The front's fault for one sync of a side, at random; "" when the sync goes through unspoiled.
    QString spoil(QRandomGenerator &random, const QString &file, const QString &side);
    // After a sync of the file: nobody is twice on it or on the server, nobody confirmed and deleted by no user is
    // gone from the server or from the file that held them before; then everyone on both is confirmed on both sides.
    void confirm(const QString &file, const QMap<QString, int> &before, const QString &sync);
    // How many times each last name is there.
    static QMap<QString, int> namesOf(const QList<Contact> &rows);
    // Everyone as sorted text, from a file or from the server's cards.
    static QStringList people(const QList<Contact> &rows);
    static QList<Contact> rowsOf(const QString &file);
    // The people among the server's cards, without its contact groups.
    static QList<Contact> rowsOf(const QMap<QString, QByteArray> &cards);
    // Each person the test asserts about was there once everywhere; the problems found, each as a line.
    QStringList missingOrDoubled(const QString &a, const QString &b, const QMap<QString, QByteArray> &cards);
    // What a user does between two syncs: a field typed into, a person added or deleted, in a file or on the server.
    void editFile(QRandomGenerator &random, const QString &side, const QString &file);
    void editServer(QRandomGenerator &random);
    QString typed(QRandomGenerator &random);
    void changed(const QString &where, const QString &name);
    void deleted(const QString &name);
    bool addGroup(const QString &name, const QByteArray &card);
    // Everything found wrong once the final round is over, each as a line.
    QStringList problemsAtTheEnd(const QString &a, const QString &b);

    std::unique_ptr<RadicaleServer> m_server;
    std::unique_ptr<MisbehavingFront> m_front;
    QUrl m_book;
    QStringList m_log;
    QStringList m_problems;
    QSet<QString> m_confirmed;
    QSet<QString> m_deletedByUser;
    // People each side added or changed since its last sync: the ones a refused PUT can hit.
    QMap<QString, QStringList> m_changedSinceSync;
    // People the server or the other side added or changed since a side's last sync: the cards it will fetch.
    QMap<QString, QStringList> m_changedElsewhere;
    // The last value typed into each person's field, anywhere: it must survive, unless the person is deleted later.
    QMap<std::pair<QString, Column>, QString> m_lastTyped;
    // The contact groups by path, as the server held them when they were made.
    QMap<QString, QByteArray> m_groups;
    int m_nextPerson = 12;
    int m_token = 0;
};

QString TestRandomSync::spoil(QRandomGenerator &random, const QString &file, const QString &side)
{
    if (random.bounded(2) == 0) {
        m_front->setFault(Fault::None);
        return {};
    }
    // A card changed elsewhere since this side's last sync is one the sync asks for; "N:P1" spoils P1 and P10 to P19.
    const QStringList changed = m_changedElsewhere.value(side);
    const QString some = changed.isEmpty() ? QStringLiteral("N:P%1").arg(random.bounded(10))
                                           : nameLine(changed.at(random.bounded(int(changed.size()))));
    switch (random.bounded(6)) {
    case 0:
        m_front->setFault(Fault::DropFromMultiget, some);
        return QStringLiteral("dropping %1 from a multiget").arg(some);
    case 1:
        m_front->setFault(Fault::FailInPropstat, some);
        return QStringLiteral("answering %1 with 500 in a propstat").arg(some);
    case 2: {
        const int kept = 1 + random.bounded(3);
        m_front->setFault(Fault::TruncateListing, {}, kept);
        return QStringLiteral("cutting the listing short after %1 with 507").arg(kept);
    }
    case 3: {
        // A 404 for the card's address-data alone says nothing about the card.
        const int status = random.bounded(2) == 0 ? 0 : 404;
        m_front->setFault(Fault::StripCardsFromListing, some, 0, status);
        return QStringLiteral("giving %1 in the listing without its card%2").arg(some, status ? QStringLiteral(", with 404") : QString());
    }
    case 4: {
        const int status = QList<int>{400, 403, 501}.at(random.bounded(3));
        m_front->setFault(Fault::RefuseListingWithCards, {}, 0, status);
        return QStringLiteral("refusing a listing with the cards in it with %1").arg(status);
    }
    default: {
        QStringList candidates = m_changedSinceSync.value(side);
        if (candidates.isEmpty())
            for (const Contact &row : rowsOf(file))
                candidates << row.value(Column::LastName);
        if (candidates.isEmpty()) {
            m_front->setFault(Fault::None);
            return {};
        }
        const QString refused = nameLine(candidates.at(random.bounded(int(candidates.size()))));
        m_front->setFault(Fault::RefusePut, refused, 0, 413);
        return QStringLiteral("refusing the PUT of %1 with 413").arg(refused);
    }
    }
}

void TestRandomSync::sync(const QString &file, const QString &side, QRandomGenerator *spoiler)
{
    const QString spoiled = spoiler ? spoil(*spoiler, file, side) : QString();
    const QUrl url = m_front->through(m_book);
    DavClient client(url, QLatin1String(RadicaleServer::User), QLatin1String(RadicaleServer::Password));
    SyncEngine engine(file, url, client);
    engine.setToday(QStringLiteral("2026-01-02"));
    // The test's users delete freely: the guard against losing many at once must not hide a delete on no evidence.
    engine.setAllowMassDelete(true);
    const QMap<QString, int> before = namesOf(rowsOf(file));
    const QString what = QStringLiteral("sync %1%2").arg(side, spoiled.isEmpty() ? QString() : QStringLiteral(", the front ") + spoiled);
    try {
        const SyncEngine::Summary summary = engine.run();
        m_log << what + QStringLiteral(": ") + summary.line();
        for (const QString &note : summary.notes)
            m_log << QStringLiteral("    ") + note;
        // Each person and card is dealt with once a run; a note said twice is one of them taken twice.
        if (const QStringList notes = summary.notes; QSet<QString>(notes.cbegin(), notes.cend()).size() != notes.size())
            m_problems << what + QStringLiteral(" said a note twice");
    } catch (const ExchangeError &error) {
        // A spoiled answer about some cards is no failure of the server: the run goes on with the others.
        m_log << what + QStringLiteral(": failed: ") + error.text();
        m_problems << what + QStringLiteral(" failed: ") + error.text();
    }
    m_front->setFault(Fault::None);
    m_changedSinceSync.remove(side);
    m_changedElsewhere.remove(side);
    confirm(file, before, what);
}

void TestRandomSync::confirm(const QString &file, const QMap<QString, int> &before, const QString &sync)
{
    const QMap<QString, int> onServer = namesOf(rowsOf(m_server->cardsInOneReport(m_book)));
    const QMap<QString, int> here = namesOf(rowsOf(file));
    for (const auto &[side, names] : {std::pair{QStringLiteral("the file"), &here}, std::pair{QStringLiteral("the server"), &onServer}})
        for (auto it = names->cbegin(); it != names->cend(); ++it)
            if (it.value() > 1)
                m_problems << QStringLiteral("after %1: %2 is %3 times on %4").arg(sync, it.key()).arg(it.value()).arg(side);
    QStringList kept = (m_confirmed - m_deletedByUser).values();
    kept.sort();
    for (const QString &name : std::as_const(kept)) {
        if (!onServer.contains(name))
            m_problems << QStringLiteral("after %1: %2, confirmed on both sides and deleted by nobody, is gone from the server").arg(sync, name);
        if (before.contains(name) && !here.contains(name))
            m_problems << QStringLiteral("after %1: %2, confirmed on both sides and deleted by nobody, is gone from the file").arg(sync, name);
    }
    for (auto it = here.cbegin(); it != here.cend(); ++it)
        if (onServer.contains(it.key()))
            m_confirmed.insert(it.key());
}

QMap<QString, int> TestRandomSync::namesOf(const QList<Contact> &rows)
{
    QMap<QString, int> names;
    for (const Contact &row : rows)
        ++names[row.value(Column::LastName)];
    return names;
}

QList<Contact> TestRandomSync::rowsOf(const QString &file)
{
    QList<Contact> rows;
    for (const QVariantMap &values : Fixture::rows(file)) {
        Contact row;
        for (int i = 0; i < ContactTable::ColumnCount; ++i)
            row.values[size_t(i)] = values.value(ContactTable::columnNames().at(i)).toString();
        rows << row;
    }
    // By name: record numbers follow the order cards arrived in, and their hrefs are random.
    std::sort(rows.begin(), rows.end(), [](const Contact &x, const Contact &y) { return x.value(Column::LastName) < y.value(Column::LastName); });
    return rows;
}

QList<Contact> TestRandomSync::rowsOf(const QMap<QString, QByteArray> &cards)
{
    QList<Contact> rows;
    for (const QByteArray &card : cards) {
        if (CardEditor::read(card).group)
            continue;
        Contact unreadable;
        unreadable[Column::Notes] = QStringLiteral("unreadable");
        rows << CardEditor::read(card).contact.value_or(unreadable);
    }
    return rows;
}

QStringList TestRandomSync::people(const QList<Contact> &rows)
{
    QStringList all;
    for (const Contact &row : rows) {
        QStringList values;
        for (int i = 0; i < ContactTable::ColumnCount; ++i)
            if (!row.values[size_t(i)].isEmpty())
                values << ContactTable::columnNames().at(i) + QLatin1Char('=') + row.values[size_t(i)];
        all << values.join(QLatin1Char('|'));
    }
    all.sort();
    return all;
}

QStringList TestRandomSync::missingOrDoubled(const QString &a, const QString &b, const QMap<QString, QByteArray> &cards)
{
    const std::array<std::pair<QString, QList<Contact>>, 3> sides{
        {{QStringLiteral("A"), rowsOf(a)}, {QStringLiteral("B"), rowsOf(b)}, {QStringLiteral("the server"), rowsOf(cards)}}};
    QStringList problems;
    for (const auto &[side, rows] : sides) {
        const QMap<QString, int> count = namesOf(rows);
        for (auto it = count.cbegin(); it != count.cend(); ++it)
            if (it.value() > 1)
                problems << QStringLiteral("%1 is %2 times on %3").arg(it.key()).arg(it.value()).arg(side);
        QStringList kept = (m_confirmed - m_deletedByUser).values();
        kept.sort();
        for (const QString &name : std::as_const(kept))
            if (!count.contains(name))
                problems << QStringLiteral("%1, confirmed on both sides and deleted by nobody, is gone from %2").arg(name, side);
    }
    return problems;
}

QString TestRandomSync::typed(QRandomGenerator &random)
{
    ++m_token;
    switch (random.bounded(3)) {
    case 0: return QStringLiteral("t%1").arg(m_token);
    case 1: return QStringLiteral("t%1; ü, ñ").arg(m_token);
    default: return QStringLiteral("t%1\nsecond line").arg(m_token);
    }
}

void TestRandomSync::changed(const QString &where, const QString &name)
{
    for (const QString &side : {QStringLiteral("A"), QStringLiteral("B")})
        (side == where ? m_changedSinceSync : m_changedElsewhere)[side] << name;
}

void TestRandomSync::deleted(const QString &name)
{
    m_deletedByUser.insert(name);
    for (auto it = m_lastTyped.begin(); it != m_lastTyped.end();)
        it = it.key().first == name ? m_lastTyped.erase(it) : std::next(it);
}

void TestRandomSync::editFile(QRandomGenerator &random, const QString &side, const QString &file)
{
    const int what = random.bounded(10);
    SqliteConnection connection(file);
    const QList<Contact> rows = rowsOf(file);
    if (what < 6 && !rows.isEmpty()) {
        const Contact &person = rows.at(random.bounded(int(rows.size())));
        const QString name = person.value(Column::LastName);
        const Column field = Fields.at(random.bounded(int(Fields.size())));
        const QString value = typed(random);
        SqliteStatement(connection, QStringLiteral("UPDATE PhoneList SET %1 = ? WHERE LastName = ?").arg(ContactTable::columnName(field)))
            .execute({withTyped(person.value(field), field, value), name});
        m_lastTyped[{name, field}] = value;
        changed(side, name);
        m_log << QStringLiteral("%1 %2.%3 = %4").arg(side, name, ContactTable::columnName(field), value);
    } else if (what < 8) {
        const QString name = QStringLiteral("P%1").arg(m_nextPerson++);
        SqliteStatement(connection, QStringLiteral("INSERT INTO PhoneList (LastName, FirstName) VALUES (?, ?)"))
            .execute({name, QStringLiteral("New")});
        changed(side, name);
        m_log << QStringLiteral("%1 adds %2").arg(side, name);
    } else if (!rows.isEmpty()) {
        const QString name = rows.at(random.bounded(int(rows.size()))).value(Column::LastName);
        SqliteStatement(connection, QStringLiteral("DELETE FROM PhoneList WHERE LastName = ?")).execute({name});
        deleted(name);
        m_log << QStringLiteral("%1 deletes %2").arg(side, name);
    }
}

void TestRandomSync::editServer(QRandomGenerator &random)
{
    const int what = random.bounded(10);
    const QMap<QString, QByteArray> cards = m_server->cardsInOneReport(m_book);
    // In the order of the names on the cards, not of their hrefs, which are random: the seed alone decides.
    QMap<QString, QString> byName;
    for (auto it = cards.cbegin(); it != cards.cend(); ++it)
        if (!CardEditor::read(it.value()).group)
            byName.insert(CardEditor::read(it.value()).contact.value_or(Contact()).value(Column::LastName) + QLatin1Char('|') + it.key(),
                          it.key());
    const QStringList hrefs = byName.values();
    if (what < 6 && !hrefs.isEmpty()) {
        const QUrl url = m_server->root().resolved(QUrl(hrefs.at(random.bounded(int(hrefs.size())))));
        const RadicaleServer::Answer current = m_server->request("GET", url);
        const Contact before = CardEditor::read(current.body).contact.value_or(Contact());
        const QString name = before.value(Column::LastName);
        Contact after = before;
        const Column field = Fields.at(random.bounded(int(Fields.size())));
        const QString value = typed(random);
        after[field] = withTyped(before.value(field), field, value);
        QCOMPARE(m_server->request("PUT", url, CardEditor::edited(current.body, after), "text/vcard", {{"If-Match", current.etag}}).status,
                 201);
        m_lastTyped[{name, field}] = value;
        changed(QStringLiteral("S"), name);
        m_log << QStringLiteral("S %1.%2 = %3").arg(name, ContactTable::columnName(field), value);
    } else if (what < 8) {
        const QString name = QStringLiteral("P%1").arg(m_nextPerson++);
        Contact person;
        person[Column::LastName] = name;
        person[Column::FirstName] = QStringLiteral("Server");
        QCOMPARE(m_server->request("PUT", m_book.resolved(QUrl(name + QStringLiteral(".vcf"))), CardEditor::newCard(person, name), "text/vcard")
                     .status,
                 201);
        changed(QStringLiteral("S"), name);
        m_log << QStringLiteral("S adds %1").arg(name);
    } else if (!hrefs.isEmpty()) {
        const QString href = hrefs.at(random.bounded(int(hrefs.size())));
        const QString name = CardEditor::read(cards.value(href)).contact.value_or(Contact()).value(Column::LastName);
        QCOMPARE(m_server->request("DELETE", m_server->root().resolved(QUrl(href))).status, 200);
        deleted(name);
        m_log << QStringLiteral("S deletes %1").arg(name);
    }
}

bool TestRandomSync::addGroup(const QString &name, const QByteArray &card)
{
    const QUrl url = m_book.resolved(QUrl(name));
    if (m_server->request("PUT", url, card, "text/vcard").status != 201)
        return false;
    m_groups.insert(url.path(), m_server->request("GET", url).body);
    return true;
}

QStringList TestRandomSync::problemsAtTheEnd(const QString &a, const QString &b)
{
    const QMap<QString, QByteArray> cards = m_server->cards(m_book);
    QStringList problems = m_problems + missingOrDoubled(a, b, cards);
    const QStringList onServer = people(rowsOf(cards));
    if (people(rowsOf(a)) != onServer)
        problems << QStringLiteral("A and the server hold different people");
    if (people(rowsOf(b)) != onServer)
        problems << QStringLiteral("B and the server hold different people");
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it)
        if (cards.value(it.key()) != it.value())
            problems << QStringLiteral("the group %1 changed:\n%2").arg(it.key(), QString::fromUtf8(cards.value(it.key())));
    const QList<Contact> finalRows = rowsOf(a);
    for (auto it = m_lastTyped.cbegin(); it != m_lastTyped.cend(); ++it) {
        const auto &[name, field] = it.key();
        const bool found = std::any_of(finalRows.cbegin(), finalRows.cend(), [&](const Contact &row) {
            return row.value(Column::LastName) == name && (row.value(field) == it.value() || row.value(Column::Notes).contains(it.value()));
        });
        if (!found)
            problems << QStringLiteral("%1's %2 \"%3\" is lost").arg(name, ContactTable::columnName(field), it.value());
    }
    return problems;
}

void TestRandomSync::session_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 8; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TestRandomSync::session()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    QTemporaryDir folderA, folderB;
    m_log.clear();
    m_problems.clear();
    m_confirmed.clear();
    m_deletedByUser.clear();
    m_changedSinceSync.clear();
    m_changedElsewhere.clear();
    m_lastTyped.clear();
    m_groups.clear();
    m_nextPerson = 12;
    m_token = 0;
    m_server = std::make_unique<RadicaleServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_book = m_server->makeAddressBook(QStringLiteral("contacts"));
    m_front = std::make_unique<MisbehavingFront>(quint16(m_server->root().port()));
    QVERIFY(m_front->start());
    // Contact groups another device keeps on the server, which nobody here edits.
    QVERIFY(addGroup(QStringLiteral("chess.vcf"), GroupCard4));
    QVERIFY(addGroup(QStringLiteral("books.vcf"), GroupCardApple));
    const int groupLater = random.bounded(50);

    QList<Fixture::Person> start;
    for (int i = 0; i < m_nextPerson; ++i)
        start.append({QStringLiteral("P%1").arg(i), QStringLiteral("Start")});
    const QString a = Fixture::createPhoneFile(folderA.path(), start);
    const QString b = Fixture::createPhoneFile(folderB.path(), {});
    sync(a, QStringLiteral("A"));
    sync(b, QStringLiteral("B"));

    for (int step = 0; step < 50; ++step) {
        if (step == groupLater) {
            QVERIFY(addGroup(QStringLiteral("choir.vcf"), GroupCardLater));
            changed(QStringLiteral("S"), QStringLiteral("Choir"));
            m_log << QStringLiteral("S adds the group Choir");
        }
        const int where = random.bounded(3);
        if (where == 0)
            editFile(random, QStringLiteral("A"), a);
        else if (where == 1)
            editFile(random, QStringLiteral("B"), b);
        else
            editServer(random);
        if (QTest::currentTestFailed())
            return;
        if (random.bounded(12) == 0) {
            // The next sync of each side asks for a whole listing, which the front may cut short.
            m_server->forgetSyncTokens();
            m_log << QStringLiteral("S forgets its sync tokens");
        }
        if (random.bounded(3) == 0) {
            const bool first = random.bounded(2) == 0;
            sync(first ? a : b, first ? QStringLiteral("A") : QStringLiteral("B"), &random);
        }
    }
    m_log << QStringLiteral("final round");
    sync(a, QStringLiteral("A"));
    sync(b, QStringLiteral("B"));
    sync(a, QStringLiteral("A"));

    const QStringList problems = problemsAtTheEnd(a, b);
    if (!problems.isEmpty())
        QFAIL(qPrintable(QStringLiteral("seed %1:\n%2\n\nwhat happened:\n%3\n\nA now:\n%4\n\nB now:\n%5\n\nthe server now:\n%6")
                             .arg(seed)
                             .arg(problems.join(QLatin1Char('\n')), m_log.join(QLatin1Char('\n')), people(rowsOf(a)).join(QLatin1Char('\n')),
                                  people(rowsOf(b)).join(QLatin1Char('\n')),
                                  people(rowsOf(m_server->cards(m_book))).join(QLatin1Char('\n')))));
}

QTEST_GUILESS_MAIN(TestRandomSync)
#include "tst_randomsync.moc"
