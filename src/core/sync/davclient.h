#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

// What one WebDAV request got back: the HTTP status, or 0 and a reason when no answer came.
struct DavResponse {
    int status = 0;
    QByteArray body;
    QByteArray etag;
    QByteArray location;
    // The status's own words ("Request Entity Too Large"), for a message about one card.
    QString reason;
    QString error;
    // The address that answered, which a redirect may have moved: hrefs in the answer are relative to it.
    QUrl url;
    // Never sent, because the password may not go where the request led; error is then the whole sentence.
    bool refusedHere = false;
    // Given up at the most one answer may bring; error says so.
    bool tooLarge = false;
    bool ok() const { return status >= 200 && status < 300; }
};

// WebDAV requests one at a time over QNetworkAccessManager, Basic or Digest as the server asks.
// The password lives only in this object and goes only to the server of the URL it was given for, or over https
// to the same host, a host of the same registrable domain or one the user named; a request that leads anywhere
// else is not sent at all.
class DavClient
{
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    // Takes the body of a 207 answer piece by piece as it arrives, in place of the response's body.
    using BodySink = std::function<void(const QByteArray &)>;

    DavClient(const QUrl &server, const QString &user, const QString &password);

    // Why a URL may not be used, or nothing: only https, or plain http to this machine, and no password in it.
    static std::optional<QString> refusal(const QUrl &url);
    // The URL as it may appear in a message: without user or password.
    static QString shown(const QUrl &url);

    // Hosts the user named, to which the password may go over https although they are not the server's.
    void allowHosts(const QStringList &hosts);
    // The certificates of a PEM file, or none and why in problem: a file missing, unreadable or without one.
    static std::optional<QList<QSslCertificate>> certificatesIn(const QString &pemFile, QString *problem);
    // Trusts these besides the system's own certificates.
    void trustCertificates(const QList<QSslCertificate> &certificates);

    DavResponse send(const QByteArray &method, const QUrl &url, const QByteArray &body = {}, const Headers &headers = {},
                     const BodySink &sink = {});
    DavResponse propfind(const QUrl &url, int depth, const QByteArray &body);
    DavResponse report(const QUrl &url, int depth, const QByteArray &body, const BodySink &sink = {});

    // An answer slower than this on average, once the grace has passed, is given up: a server that drips a byte a
    // minute would otherwise hold the run for days.
    void setSlowestRate(int graceMs, qint64 bytesPerSecond);

    int requestCount() const { return m_requests; }
    // Called after every answered request; the tests stop the server from here.
    void setAfterRequest(std::function<void(int)> callback) { m_afterRequest = std::move(callback); }

private:
    bool mayHaveThePassword(const QUrl &url) const;
    // Why a request to url may not be sent, as the whole sentence the run ends with; nothing when it may.
    std::optional<QString> refusalElsewhere(const QUrl &url) const;
    DavResponse sendOnce(const QByteArray &method, const QUrl &url, const QByteArray &body, const Headers &headers,
                         const BodySink &sink);

    QNetworkAccessManager m_network;
    QUrl m_server;
    QString m_user;
    QString m_password;
    QStringList m_allowedHosts;
    std::optional<QSslConfiguration> m_tls;
    int m_requests = 0;
    int m_rateGraceMs;
    qint64 m_slowestBytesPerSecond;
    std::function<void(int)> m_afterRequest;
};
