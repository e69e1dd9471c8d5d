#include "syncengine.h"

#include "carddavbook.h"
#include "davclient.h"
#include "synclock.h"
#include "syncrun.h"
#include "syncstate.h"

#include "core/data/contactrows.h"
#include "core/data/dbengine.h"
#include "core/data/sqliteconnection.h"
#include "core/data/storeerror.h"
#include "core/data/transaction.h"
#include "core/exchange/exchangeerror.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>

#include <utility>

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(SyncEngine)
};

}

QString SyncEngine::Summary::line() const
{
    // Each count is a text of its own, so that each takes the plural form its own number asks for.
    return QStringList{Text::tr("%n sent", nullptr, sent), Text::tr("%n received", nullptr, received),
                       Text::tr("%n deleted here", nullptr, deletedHere), Text::tr("%n conflicts", nullptr, conflicts)}
        .join(QStringLiteral(", "));
}

SyncEngine::SyncEngine(QString file, QUrl url, DavClient &client)
    : m_file(std::move(file))
    , m_url(std::move(url))
    , m_client(client)
    , m_today(QDate::currentDate().toString(Qt::ISODate))
{
}

void SyncEngine::recordRun(SqliteConnection &connection, SyncState &state, const QString &result, const QStringList &notes)
{
    try {
        Transaction transaction(connection, Transaction::Mode::Immediate);
        state.recordRun({QDateTime::currentDateTimeUtc().toString(Qt::ISODate), result, notes});
        transaction.commit();
    } catch (const StoreError &) {
        // The run's own outcome is what the caller needs to hear; this record is only for a later look.
    }
}

std::optional<SyncState::LastRun> SyncEngine::lastRun(const QString &file)
{
    SqliteConnection connection(file, SqliteConnection::Access::ReadOnly);
    return SyncState(connection).lastRun();
}

SyncEngine::Summary SyncEngine::run()
{
    // Two syncs of one file at once would each send what the other is about to record.
    SyncLock lock;
    if (lock.take(m_file) == SyncLock::Result::HeldElsewhere)
        throw ExchangeError(Text::tr("Another sync of %1 is running; try again when it has finished.").arg(m_file));
    auto connection = DBEngine::OpenDatabase(m_file);
    if (connection->isReadOnly() && !m_dryRun)
        throw ExchangeError(Text::tr("%1 cannot be written; nothing was synced.").arg(m_file));
    SyncState state(*connection);
    Summary summary;
    bool changedTheFile = false;
    try {
        changedTheFile = sync(*connection, state, summary);
    } catch (const ExchangeError &error) {
        if (!m_dryRun)
            recordRun(*connection, state, error.text(), summary.notes);
        throw;
    }
    // A run with nothing to do leaves the file as it was, record and all.
    if (!m_dryRun && changedTheFile)
        recordRun(*connection, state, summary.line(), summary.notes);
    return summary;
}

bool SyncEngine::sync(SqliteConnection &connection, SyncState &state, Summary &summary)
{
    // The user named in a URL makes it no other address book.
    const auto bookAt = [](const QUrl &url) { return url.adjusted(QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded); };
    const QString kept = state.collection().isEmpty() ? QString() : bookAt(QUrl(state.collection()));
    QUrl collection = m_url;
    const QString asGiven = bookAt(CardDavBook(m_client, m_url).url());
    const bool search = kept.isEmpty() || kept != asGiven;
    if (search)
        collection = CardDavBook::discover(m_client, m_url);
    CardDavBook book(m_client, collection);
    const QString url = bookAt(book.url());
    if (!kept.isEmpty() && kept != url)
        throw ExchangeError(Text::tr("%1 is kept the same as the address book %2, not %3; nothing was synced.")
                            .arg(m_file, DavClient::shown(QUrl(state.collection())), DavClient::shown(book.url())));
    bool firstRun = false;
    if (m_dryRun) {
        Summary unused;
        summary = SyncRun(connection, book, state, unused, m_today, m_progress).plan();
        return false;
    }
    // A file whose people came from cards under the earlier Home and Work rule is brought up to date before this
    // run places anyone by the present one; otherwise a later opening would take them for old and swap them. It
    // waits for a writer as the run's own writes do: left for later, the people it brings would be swapped then.
    ContactRows(connection).upgradeFile(ContactRows::Busy::Wait);
    {
        // Files synced by earlier versions get what is new in the state too.
        firstRun = state.collection().isEmpty();
        Transaction transaction(connection, Transaction::Mode::Immediate);
        state.create();
        if (firstRun)
            state.setCollection(url, QString());
        transaction.commit();
    }

    if (search && url != asGiven)
        summary.notes << Text::tr("address book %1; give it as --url to skip the search next time").arg(DavClient::shown(book.url()));
    SyncRun run(connection, book, state, summary, m_today, m_progress);
    if (m_allowMassDelete)
        run.allowMassDelete();
    run.run();
    return run.changedTheFile() || firstRun;
}
