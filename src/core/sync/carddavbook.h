#pragma once

#include "davclient.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

// One address book collection on a CardDAV server: finding it, listing its cards, fetching and storing them.
// Every failure is thrown as a ExchangeError that names the URL.
class CardDavBook
{
public:
    struct Card {
        QByteArray etag;
        QByteArray text;
    };
    // What changed on the server: changed or new cards by their ETag, and removed ones.
    struct Changes {
        QHash<QString, QByteArray> etags;
        // The cards that came with the listing, of those wanted; a changed card not among them is to be fetched.
        QHash<QString, Card> cards;
        // Cards the listing names without an ETag (500 in their propstat): neither changed nor gone, as far as is known.
        QSet<QString> unanswered;
        QList<QString> removed;
        // True when the answer lists every card, so that anything not listed is gone.
        bool complete = false;
        QString syncToken;
    };

    CardDavBook(DavClient &client, const QUrl &collection);

    // The address book at url: the collection itself, or the only one under a server root or principal.
    static QUrl discover(DavClient &client, const QUrl &url);

    QUrl url() const { return m_collection; }
    // The URL of a card's href, which is its path as the server wrote it, escapes and all.
    QUrl urlOf(const QString &href) const;
    static QString normalizedHref(const QString &path);
    QString hrefFor(const QString &uid) const;

    // Whether a listed card is worth keeping from the listing, by its href and ETag.
    using WantsCard = std::function<bool(const QString &href, const QByteArray &etag)>;
    // The cards come with the listing where the server gives them, and only those wanted are kept.
    Changes changesSince(const QString &syncToken, const WantsCard &wantsCard = {});
    // What a multiget brought: the cards, and the hrefs the server said it no longer has (404). An href in
    // neither (left out of the answer, or answered with another status) could not be fetched this time.
    struct Fetched {
        QHash<QString, Card> cards;
        QSet<QString> gone;
    };
    Fetched fetch(const QList<QString> &hrefs);
    std::optional<Card> get(const QString &href);
    // The href and card that hold this UID, by an addressbook-query; none when no card has it or the server does
    // not answer the query. The server may match without regard to case: the caller checks the UID.
    std::optional<std::pair<QString, Card>> findByUid(const QString &uid);
    // A failure of the server or the connection throws; an answer about this one card (412, 404, 413, 403, ...)
    // comes back as the response.
    static bool refusesTheCard(const DavResponse &response);
    // PUT with If-Match (an ETag) or If-None-Match: * (no ETag).
    DavResponse put(const QString &href, const QByteArray &card, const QByteArray &ifMatch);
    DavResponse remove(const QString &href, const QByteArray &ifMatch);

private:
    [[noreturn]] void fail(const DavResponse &response, const QUrl &url) const;
    std::optional<QString> memberHref(const QString &href) const;
    bool isCollectionItself(const QString &href) const;
    Changes listAll();

    DavClient &m_client;
    QUrl m_collection;
};
