#pragma once

#include "davclient.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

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

    Changes changesSince(const QString &syncToken);
    // What a multiget brought: the cards, and the hrefs the server said it no longer has (404). An href in
    // neither (left out of the answer, or answered with another status) could not be fetched this time.
    struct Fetched {
        QHash<QString, Card> cards;
        QSet<QString> gone;
    };
    Fetched fetch(const QList<QString> &hrefs);
    std::optional<Card> get(const QString &href);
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
