#pragma once

#include "findsource.h"

#include "core/data/nameorder.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class FindText;
class SqliteConnection;
class SqliteStatement;

// A person a find came upon, with the names it ordered them by.
struct FindMatch
{
    qint64 id = 0;
    QString lastName;
    QString firstName;
    QString detail;
};

// The find index of one address book: a file of its own, apart from the book, with a trigram index over every
// field of everyone, so any part of any field is found without reading the book.
class FindIndex
{
public:
    // Opens the index file, making an empty one when there is none; throws StoreError.
    explicit FindIndex(const QString &path);
    ~FindIndex();

    FindIndex(const FindIndex &) = delete;
    FindIndex &operator=(const FindIndex &) = delete;

    // The index file of an address book, in the user's cache folder, named by the book's full path.
    static QString pathFor(const QString &bookPath);
    // Fills a new index from the book and puts it in place of the file at path whole, so an index that is
    // open meanwhile stays as it was; stamped with the fingerprint the book had before it was read.
    // Stops early, leaving the file at path as it was, once cancel is set.
    static void build(const QString &bookPath, const QString &path, const std::atomic_bool &cancel);

    // The book's fingerprint when the index last held it all; empty for an index never filled.
    QString fingerprint() const;
    void setFingerprint(const QString &fingerprint);

    void put(const FindEntry &entry);
    void remove(qint64 id);

    // Everyone who holds every word of the text, in name order; at most limit of them (0: no limit).
    QList<FindMatch> find(const FindText &text, int limit = 0);
    // The same, one at a time, until take returns false.
    void find(const FindText &text, int limit, const std::function<bool(const FindMatch &)> &take);
    qint64 count();

private:
    // Fills a new index file; false when cancelled.
    static bool fill(const QString &bookPath, const QString &path, const std::atomic_bool &cancel);
    void createSchema();
    QString metaValue(const QString &key) const;

    // Before the connection, which uses it until it closes.
    NameOrder m_nameOrder;
    std::unique_ptr<SqliteConnection> m_connection;
    // Prepared at first use and kept.
    SqliteStatement &statement(std::unique_ptr<SqliteStatement> &slot, const QString &sql);

    std::unique_ptr<SqliteStatement> m_old;
    std::unique_ptr<SqliteStatement> m_before;
    std::unique_ptr<SqliteStatement> m_after;
    std::unique_ptr<SqliteStatement> m_putEntry;
    std::unique_ptr<SqliteStatement> m_putWords;
    std::unique_ptr<SqliteStatement> m_dropWords;
    std::unique_ptr<SqliteStatement> m_dropEntry;
};
