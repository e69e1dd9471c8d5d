#include "syncengine.h"

#include "carddavbook.h"
#include "davclient.h"
#include "synclock.h"
#include "syncrun.h"
#include "syncstate.h"

#include "core/data/dbengine.h"
#include "core/data/sqliteconnection.h"
#include "core/data/transaction.h"
#include "core/exchange/exchangeerror.h"

#include <QCoreApplication>
#include <QDate>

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

SyncEngine::Summary SyncEngine::run()
{
    // Two syncs of one file at once would each send what the other is about to record.
    SyncLock lock;
    if (lock.take(m_file) == SyncLock::Result::HeldElsewhere)
        throw ExchangeError(Text::tr("Another sync of %1 is running; try again when it has finished.").arg(m_file));
    auto connection = DBEngine::OpenDatabase(m_file);
    if (connection->isReadOnly())
        throw ExchangeError(Text::tr("%1 cannot be written; nothing was synced.").arg(m_file));
    SyncState state(*connection);

    QUrl collection = m_url;
    const QString asGiven = CardDavBook(m_client, m_url).url().toString(QUrl::FullyEncoded);
    const bool search = state.collection().isEmpty() || state.collection() != asGiven;
    if (search)
        collection = CardDavBook::discover(m_client, m_url);
    CardDavBook book(m_client, collection);
    const QString url = book.url().toString(QUrl::FullyEncoded);
    if (!state.collection().isEmpty() && state.collection() != url)
        throw ExchangeError(Text::tr("%1 is kept the same as the address book %2, not %3; nothing was synced.")
                            .arg(m_file, DavClient::shown(QUrl(state.collection())), DavClient::shown(book.url())));
    {
        // Files synced by earlier versions get what is new in the state too.
        Transaction transaction(*connection, Transaction::Mode::Immediate);
        state.create();
        if (state.collection().isEmpty())
            state.setCollection(url, QString());
        transaction.commit();
    }

    Summary summary;
    if (search && url != asGiven)
        summary.notes << Text::tr("address book %1; give it as --url to skip the search next time").arg(DavClient::shown(book.url()));
    SyncRun run(*connection, book, state, summary, m_today, m_progress);
    if (m_allowMassDelete)
        run.allowMassDelete();
    run.run();
    return summary;
}
