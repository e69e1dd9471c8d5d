#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <atomic>
#include <thread>

// An HTTP front on 127.0.0.1 that passes requests to a real server and spoils the answers the way broken
// servers and proxies do, one fault at a time as a test sets it. It serves one request per connection.
class MisbehavingFront
{
public:
    enum class Fault {
        None,
        // A multiget answer leaves out the card whose href contains the text; a listing that carries the cards gives
        // its ETag without its card, so that it is the multiget that must bring it.
        DropFromMultiget,
        // A multiget and a listing answer the card whose href or card contains the text with 500 in its propstat.
        FailInPropstat,
        // A listing that carries the cards gives those whose href contains the text (every one for no text) without
        // their address-data; with `status` 404, in a propstat of its own that says it was not found.
        StripCardsFromListing,
        // A sync-collection report that asks for address-data is refused with `status`, without reaching the server.
        RefuseListingWithCards,
        // The first sync-collection answer keeps only the first `count` members and marks itself cut short (507).
        TruncateListing,
        // A PUT of a card containing the text is refused with `status`, without reaching the server.
        RefusePut,
        // A PUT of a card containing the text is answered 201 with an ETag, and the server never sees it.
        SwallowPut,
        // Every answer comes one byte every `count` milliseconds.
        Drip,
        // Every request is answered with the redirect `status` to the text (a scheme, host and port) and the
        // request's own path, and never reaches the server.
        Redirect,
        // The addressbook-home-set in a PROPFIND answer is put on the text (a scheme, host and port), as servers
        // that keep the address books on hosts of their own answer.
        HomeElsewhere,
    };

    explicit MisbehavingFront(quint16 serverPort);
    ~MisbehavingFront();

    // False when no port could be had.
    bool start();
    // The URL of the server's address that is the same path through this front.
    QUrl through(const QUrl &url) const;

    void setFault(Fault fault, const QString &text = {}, int count = 0, int status = 0);
    // Every request so far by method, report and Depth header, as "REPORT sync-collection depth 0".
    QList<QByteArray> requests() const;

private:
    void serve();
    void answer(int socketDescriptor);
    QByteArray spoiled(const QByteArray &request, QByteArray response);

    quint16 m_serverPort;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_listening{false};
    mutable QMutex m_mutex;
    Fault m_fault = Fault::None;
    QString m_text;
    int m_count = 0;
    int m_status = 0;
    bool m_truncated = false;
    QList<QByteArray> m_requests;
};
