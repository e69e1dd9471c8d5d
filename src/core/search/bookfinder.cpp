#include "bookfinder.h"

#include "bookfingerprint.h"
#include "findsource.h"
#include "findtext.h"

#include "core/data/sqliteconnection.h"
#include "core/data/storeerror.h"

#include <QFileInfo>

BookFinder::BookFinder(const QString &bookPath, const QString &indexPath, QObject *parent)
    : QObject(parent)
    , m_bookPath(bookPath)
    , m_indexPath(indexPath)
{
}

BookFinder::~BookFinder()
{
    m_cancel = true;
    if (m_builder.joinable())
        m_builder.join();
}

void BookFinder::start()
{
    if (isReady() || isBuilding())
        return;
    try {
        if (QFileInfo::exists(m_indexPath)) {
            auto index = std::make_unique<FindIndex>(m_indexPath);
            if (index->fingerprint() == BookFingerprint::of(m_bookPath)) {
                m_index = std::move(index);
                emit ready();
                return;
            }
        }
    } catch (const StoreError &) {
        // An index of another version, or one a crash cut short, is built again like a missing one.
    }
    buildInBackground();
}

void BookFinder::checkCurrent()
{
    if (isBuilding())
        return;
    if (!isReady()) {
        start();
        return;
    }
    try {
        if (m_index->fingerprint() == BookFingerprint::of(m_bookPath))
            return;
    } catch (const StoreError &) {
        // An index that can no longer be read is built again, as one that fell behind.
    }
    buildInBackground();
}

void BookFinder::buildInBackground()
{
    m_cancel = false;
    m_pending.clear();
    m_builder = std::thread([this] {
        QString problem;
        try {
            FindIndex::build(m_bookPath, m_indexPath, m_cancel);
        } catch (const StoreError &error) {
            problem = error.text();
        } catch (const std::bad_alloc &) {
            problem = tr("There is not enough memory to build the find index.");
        } catch (const std::exception &error) {
            problem = QString::fromLocal8Bit(error.what());
        }
        QMetaObject::invokeMethod(this, [this, problem] { buildFinished(problem); }, Qt::QueuedConnection);
    });
}

void BookFinder::buildFinished(const QString &problem)
{
    m_builder.join();
    if (!problem.isEmpty()) {
        fail(problem);
        return;
    }
    try {
        // The file of the old index was replaced; its connection still reads what it was.
        m_index.reset();
        m_index = std::make_unique<FindIndex>(m_indexPath);
        applyPending();
    } catch (const StoreError &error) {
        fail(error.text());
        return;
    }
    emit ready();
}

void BookFinder::applyPending()
{
    const QSet<qint64> pending = std::exchange(m_pending, {});
    for (const qint64 id : pending)
        bringUpToDate(id);
    if (!pending.isEmpty())
        m_index->setFingerprint(BookFingerprint::of(m_bookPath));
}

QList<FindMatch> BookFinder::find(const QString &text, int limit)
{
    if (!m_index)
        return {};
    try {
        return m_index->find(FindText(text), limit);
    } catch (const StoreError &error) {
        fail(error.text());
        return {};
    }
}

void BookFinder::personWritten(qint64 id)
{
    if (isBuilding()) {
        m_pending.insert(id);
        return;
    }
    if (!m_index)
        return;
    try {
        bringUpToDate(id);
        m_index->setFingerprint(BookFingerprint::of(m_bookPath));
    } catch (const StoreError &) {
        // No room left between two names, or an index a crash cut short: the finds go on from a new one.
        buildInBackground();
    }
}

void BookFinder::bringUpToDate(qint64 id)
{
    if (!m_source) {
        m_book = std::make_unique<SqliteConnection>(m_bookPath, SqliteConnection::Access::ReadOnly);
        m_source = std::make_unique<FindSource>(*m_book);
    }
    FindEntry entry;
    if (m_source->read(id, entry))
        m_index->put(entry);
    else
        m_index->remove(id);
}

void BookFinder::fail(const QString &text)
{
    m_index.reset();
    m_source.reset();
    m_book.reset();
    emit failed(text);
}

std::unique_ptr<FindIndex> BookFinder::openCurrent(const QString &bookPath, const QString &indexPath)
{
    const QString fingerprint = BookFingerprint::of(bookPath);
    try {
        if (QFileInfo::exists(indexPath)) {
            auto index = std::make_unique<FindIndex>(indexPath);
            if (index->fingerprint() == fingerprint)
                return index;
        }
    } catch (const StoreError &) {
        // As in the window: an index of another version or language, or one cut short, is built again.
    }
    std::atomic_bool never = false;
    FindIndex::build(bookPath, indexPath, never);
    return std::make_unique<FindIndex>(indexPath);
}
