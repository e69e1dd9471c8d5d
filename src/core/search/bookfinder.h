#pragma once

#include "findindex.h"

#include <QObject>
#include <QSet>

#include <atomic>
#include <memory>
#include <thread>

class SqliteConnection;

// The find index of the open address book, kept in step with it: built in the background when it is missing
// or the book was written by another program, and told of every save and delete the window makes.
class BookFinder : public QObject
{
    Q_OBJECT

public:
    BookFinder(const QString &bookPath, const QString &indexPath, QObject *parent = nullptr);
    ~BookFinder() override;

    // Opens the index, or starts building it when it is missing or no longer holds the book; returns at once.
    void start();
    // Builds the index again in the background when the book was written since it was last brought up to date.
    void checkCurrent();
    bool isReady() const { return m_index != nullptr; }
    bool isBuilding() const { return m_builder.joinable(); }

    // Empty while no index is ready.
    QList<FindMatch> find(const QString &text, int limit);

    // The window saved or deleted this person.
    void personWritten(qint64 id);

    // The index for the book, built first, in this thread, when there is none or it is out of date.
    static std::unique_ptr<FindIndex> openCurrent(const QString &bookPath, const QString &indexPath);

signals:
    // Matches can be looked for now, or were brought up to date.
    void ready();
    // The index could not be built or read; finds find nobody until the next attempt.
    void failed(const QString &text);

private:
    void buildInBackground();
    void buildFinished(const QString &problem);
    void applyPending();
    void bringUpToDate(qint64 id);
    void fail(const QString &text);

    QString m_bookPath;
    QString m_indexPath;
    std::unique_ptr<FindIndex> m_index;
    std::unique_ptr<SqliteConnection> m_book;
    std::unique_ptr<class FindSource> m_source;
    std::thread m_builder;
    std::atomic_bool m_cancel = false;
    // People saved or deleted while a build reads the book, brought up to date once it is in place.
    QSet<qint64> m_pending;
};
