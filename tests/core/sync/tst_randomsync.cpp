#include "common/fixture.h"
#include "common/radicaleserver.h"
#include "core/exchange/cardeditor.h"
#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"
#include "core/sync/davclient.h"
#include "core/sync/syncengine.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using Column = ContactTable::Column;

// Two address book files and the server, random edits on all three, syncs in random order, then a final round:
// all three hold the same people, and the last value typed into any field is still there, as the field or in Notes.
class TestRandomSync : public QObject
{
    Q_OBJECT

private slots:
    void session_data();
    void session();

private:
    struct Side {
        QString file;
    };
    void sync(const QString &file);
    // Everyone as sorted text, from a file or from the server's cards.
    static QStringList people(const QList<Contact> &rows);
    static QList<Contact> rowsOf(const QString &file);
    QList<Contact> rowsOnServer();

    std::unique_ptr<RadicaleServer> m_server;
    QUrl m_book;
};

void TestRandomSync::sync(const QString &file)
{
    DavClient client(m_book, QLatin1String(RadicaleServer::User), QLatin1String(RadicaleServer::Password));
    SyncEngine engine(file, m_book, client);
    engine.setToday(QStringLiteral("2026-01-02"));
    engine.run();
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

QList<Contact> TestRandomSync::rowsOnServer()
{
    QList<Contact> rows;
    for (const QByteArray &card : m_server->cards(m_book)) {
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

void TestRandomSync::session_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 2") << 2u;
    QTest::newRow("seed 3") << 3u;
}

void TestRandomSync::session()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    QTemporaryDir folderA, folderB;
    m_server = std::make_unique<RadicaleServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_book = m_server->makeAddressBook(QStringLiteral("contacts"));

    QList<Fixture::Person> start;
    for (int i = 0; i < 12; ++i)
        start.append({QStringLiteral("P%1").arg(i), QStringLiteral("Start")});
    const QString a = Fixture::createPhoneFile(folderA.path(), start);
    const QString b = Fixture::createPhoneFile(folderB.path(), {});
    sync(a);
    sync(b);

    const QList<Column> fields{Column::HomePhone, Column::WorkCity, Column::HomeAddress, Column::Notes, Column::WorkPostalCode};
    // The last value typed into each person's field, anywhere: it must survive, unless the person is deleted later.
    QMap<std::pair<QString, Column>, QString> lastTyped;
    const auto forget = [&lastTyped](const QString &name) {
        for (auto it = lastTyped.begin(); it != lastTyped.end();)
            it = it.key().first == name ? lastTyped.erase(it) : std::next(it);
    };
    QStringList log;
    int nextPerson = 12;
    int token = 0;
    // Notes are added to, as a person adds a line: replacing them would rightly drop a conflict kept there.
    const auto added = [](const QString &before, Column field, const QString &typed) {
        return field == Column::Notes && !before.isEmpty() ? before + QLatin1Char('\n') + typed : typed;
    };
    const auto value = [&]() {
        ++token;
        switch (random.bounded(3)) {
        case 0: return QStringLiteral("t%1").arg(token);
        case 1: return QStringLiteral("t%1; ü, ñ").arg(token);
        default: return QStringLiteral("t%1\nsecond line").arg(token);
        }
    };

    for (int step = 0; step < 40; ++step) {
        const int where = random.bounded(3);
        const int what = random.bounded(10);
        if (where < 2) {
            const QString file = where == 0 ? a : b;
            SqliteConnection connection(file);
            const QList<Contact> rows = rowsOf(file);
            if (what < 6 && !rows.isEmpty()) {
                const Contact &person = rows.at(random.bounded(int(rows.size())));
                const QString name = person.value(Column::LastName);
                const Column field = fields.at(random.bounded(int(fields.size())));
                const QString typed = value();
                SqliteStatement(connection, QStringLiteral("UPDATE PhoneList SET %1 = ? WHERE LastName = ?").arg(ContactTable::columnName(field)))
                    .execute({added(person.value(field), field, typed), name});
                lastTyped[{name, field}] = typed;
                log << QStringLiteral("%1 %2.%3 = %4").arg(where == 0 ? QLatin1String("A") : QLatin1String("B"), name, ContactTable::columnName(field), typed);
            } else if (what < 8) {
                const QString name = QStringLiteral("P%1").arg(nextPerson++);
                log << QStringLiteral("%1 adds %2").arg(where == 0 ? QLatin1String("A") : QLatin1String("B"), name);
                SqliteStatement(connection, QStringLiteral("INSERT INTO PhoneList (LastName, FirstName) VALUES (?, ?)"))
                    .execute({name, QStringLiteral("New")});
            } else if (!rows.isEmpty()) {
                const QString name = rows.at(random.bounded(int(rows.size()))).value(Column::LastName);
                SqliteStatement(connection, QStringLiteral("DELETE FROM PhoneList WHERE LastName = ?")).execute({name});
                forget(name);
                log << QStringLiteral("%1 deletes %2").arg(where == 0 ? QLatin1String("A") : QLatin1String("B"), name);
            }
        } else {
            const QMap<QString, QByteArray> cards = m_server->cards(m_book);
            // In the order of the names on the cards, not of their hrefs, which are random: the seed alone decides.
            QMap<QString, QString> byName;
            for (auto it = cards.cbegin(); it != cards.cend(); ++it)
                byName.insert(CardEditor::read(it.value()).contact.value_or(Contact()).value(Column::LastName) + QLatin1Char('|') + it.key(),
                              it.key());
            const QStringList hrefs = byName.values();
            if (what < 6 && !hrefs.isEmpty()) {
                const QString href = hrefs.at(random.bounded(int(hrefs.size())));
                const QUrl url = m_server->root().resolved(QUrl(href));
                const RadicaleServer::Answer current = m_server->request("GET", url);
                const Contact before = CardEditor::read(current.body).contact.value_or(Contact());
                Contact after = before;
                const Column field = fields.at(random.bounded(int(fields.size())));
                const QString typed = value();
                after[field] = added(before.value(field), field, typed);
                const QByteArray text = CardEditor::edited(current.body, after);
                QCOMPARE(m_server->request("PUT", url, text, "text/vcard", {{"If-Match", current.etag}}).status, 201);
                lastTyped[{before.value(Column::LastName), field}] = typed;
                log << QStringLiteral("S %1.%2 = %3").arg(before.value(Column::LastName), ContactTable::columnName(field), typed);
            } else if (what < 8) {
                const QString name = QStringLiteral("P%1").arg(nextPerson++);
                Contact person;
                person[Column::LastName] = name;
                person[Column::FirstName] = QStringLiteral("Server");
                const QByteArray card = CardEditor::newCard(person, name);
                QCOMPARE(m_server->request("PUT", m_book.resolved(QUrl(name + QStringLiteral(".vcf"))), card, "text/vcard").status, 201);
                log << QStringLiteral("S adds %1").arg(name);
            } else if (!hrefs.isEmpty()) {
                const QString href = hrefs.at(random.bounded(int(hrefs.size())));
                const QString name = CardEditor::read(cards.value(href)).contact.value_or(Contact()).value(Column::LastName);
                log << QStringLiteral("S deletes %1").arg(name);
                forget(name);
                QCOMPARE(m_server->request("DELETE", m_server->root().resolved(QUrl(href))).status, 200);
            }
        }
        if (random.bounded(3) == 0) {
            const bool first = random.bounded(2) == 0;
            sync(first ? a : b);
            log << (first ? QStringLiteral("sync A") : QStringLiteral("sync B"));
        }
    }
    sync(a);
    sync(b);
    sync(a);

    const QStringList onServer = people(rowsOnServer());
    QCOMPARE(people(rowsOf(a)), onServer);
    QCOMPARE(people(rowsOf(b)), onServer);
    const QList<Contact> finalRows = rowsOf(a);
    for (auto it = lastTyped.cbegin(); it != lastTyped.cend(); ++it) {
        const QString &name = it.key().first;
        QList<Contact> named;
        for (const Contact &row : finalRows)
            if (row.value(Column::LastName) == name)
                named << row;
        bool found = false;
        for (const Contact &row : named)
            found = found || row.value(it.key().second) == it.value() || row.value(Column::Notes).contains(it.value());
        QStringList rows;
        for (const Contact &row : named)
            rows << people({row});
        if (!found)
            qInfo().noquote() << log.join(QLatin1Char('\n')) << "\nnow:" << rows.join(QLatin1Char('\n'));
        QVERIFY2(found, qPrintable(QStringLiteral("%1's %2 \"%3\" is lost").arg(name, ContactTable::columnName(it.key().second), it.value())));
    }
}

QTEST_GUILESS_MAIN(TestRandomSync)
#include "tst_randomsync.moc"
