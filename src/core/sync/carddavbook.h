#pragma once

#include "davclient.h"

#include <QByteArray>
#include <QHash>
#include <QList>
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
    // A card's href as this object names it: its path, decoded.
    QUrl urlOf(const QString &href) const;
    QString hrefFor(const QString &uid) const;

    Changes changesSince(const QString &syncToken);
    // The cards at these hrefs; those the server no longer has are missing from the answer.
    QHash<QString, Card> fetch(const QList<QString> &hrefs);
    std::optional<Card> get(const QString &href);
    // PUT with If-Match (an ETag) or If-None-Match: * (no ETag); 412 and 404 come back as the status.
    DavResponse put(const QString &href, const QByteArray &card, const QByteArray &ifMatch);
    DavResponse remove(const QString &href, const QByteArray &ifMatch);

private:
    [[noreturn]] void fail(const DavResponse &response, const QUrl &url) const;
    std::optional<QString> memberHref(const QString &href) const;
    Changes listAll();

    DavClient &m_client;
    QUrl m_collection;
};
