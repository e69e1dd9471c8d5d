/*
 * Sends WebDAV requests and blocks until each one is done, keeping the user's password from
 * reaching hosts it was not meant for. The PROPFIND and REPORT helpers go through send(), which
 * follows redirects itself: each address is checked against the password rules and the URL rules
 * before sendOnce() opens a connection to it. sendOnce() runs a local event loop around one
 * network reply, hands the body to the caller's sink or gathers it in the response, and gives up
 * on answers that are too large or too slow. Extra certificates and allowed hosts affect the
 * requests sent after they are set.
 */
#include "davclient.h"

#include "publicsuffixlist.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QElapsedTimer>
#include <QSslError>
#include <QTimer>

#include <algorithm>

namespace {

// DavClient is no QObject and so has no tr() of its own; this lends the code here one, with
// DavClient as the translation context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(DavClient)
};

// Far beyond any address book we expect; a server that sends more is not sending cards.
constexpr qint64 MaxResponseBytes = 256 * 1024 * 1024;
constexpr qint64 PieceBytes = 1024 * 1024;
// Qt's own timeout, which ends a transfer when no bytes move for this long. A server that sends a
// little now and then keeps resetting it, which is why the average rate is watched as well.
constexpr int TransferTimeoutMs = 60000;
constexpr int MaxRedirects = 5;
constexpr int RateGraceMs = 60000;
constexpr qint64 SlowestBytesPerSecond = 1024;

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
        == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

}

DavClient::DavClient(const QUrl &server, const QString &user, const QString &password)
    : m_server(server)
    , m_user(user)
    , m_password(password)
    , m_rateGraceMs(RateGraceMs)
    , m_slowestBytesPerSecond(SlowestBytesPerSecond)
{
    // Qt must not follow redirects by itself: send() has to see each Location and check the new
    // address before the password goes there.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkAccessManager *network = &m_network;
    QObject::connect(network, &QNetworkAccessManager::authenticationRequired, network,
                     [this](QNetworkReply *reply, QAuthenticator *authenticator) {
                         // Qt asks again on the same reply when the credentials were rejected.
                         // Leaving the authenticator unfilled the second time ends the request
                         // with the server's 401, where the same password would otherwise be
                         // offered over and over.
                         if (!mayHaveThePassword(reply->url()) || reply->property("quellory.asked").toBool())
                             return;
                         reply->setProperty("quellory.asked", true);
                         authenticator->setUser(m_user);
                         authenticator->setPassword(m_password);
                     });
}

std::optional<QString> DavClient::refusal(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return Text::tr("%1 is not a server address").arg(shown(url));
    if (!url.password().isEmpty())
        return Text::tr("%1 holds a password; give it in QUELLORY_DAV_PASSWORD or when asked").arg(shown(url));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return std::nullopt;
    if (scheme == QLatin1String("http") && isLoopback(url.host()))
        return std::nullopt;
    if (scheme == QLatin1String("http"))
        return Text::tr("%1 is plain http to another machine; use https, which checks the server's certificate")
            .arg(shown(url));
    return Text::tr("%1 is neither https nor http").arg(shown(url));
}

void DavClient::allowHosts(const QStringList &hosts)
{
    m_allowedHosts += hosts;
}

// Writes to problem on each failing path and leaves it alone on success, so problem must point to
// a string.
std::optional<QList<QSslCertificate>> DavClient::certificatesIn(const QString &pemFile, QString *problem)
{
    QFile file(pemFile);
    if (QFileInfo(pemFile).isDir()) {
        *problem = Text::tr("Cannot read %1: it is a folder").arg(pemFile);
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = Text::tr("Cannot read %1: %2").arg(pemFile, file.errorString());
        return std::nullopt;
    }
    QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    certificates.removeIf([](const QSslCertificate &certificate) { return certificate.isNull(); });
    if (certificates.isEmpty()) {
        *problem = Text::tr("%1 holds no certificate in PEM form (-----BEGIN CERTIFICATE-----)").arg(pemFile);
        return std::nullopt;
    }
    return certificates;
}

void DavClient::trustCertificates(const QList<QSslCertificate> &certificates)
{
    // With nothing to add, m_tls stays unset and requests keep Qt's default configuration. Later
    // calls add to the list built by the first.
    if (certificates.isEmpty())
        return;
    // A list set here replaces the one Qt would load by itself, so it starts from the system's own.
    if (!m_tls) {
        m_tls = QSslConfiguration::defaultConfiguration();
        m_tls->setCaCertificates(QSslConfiguration::systemCaCertificates());
    }
    m_tls->addCaCertificates(certificates);
}

bool DavClient::mayHaveThePassword(const QUrl &url) const
{
    if (sameOrigin(url, m_server))
        return true;
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return false;
    const QString host = url.host();
    return PublicSuffixList::system().sameSite(host, m_server.host())
        || std::any_of(m_allowedHosts.cbegin(), m_allowedHosts.cend(),
                       [&host](const QString &allowed) { return PublicSuffixList::sameHost(allowed, host); });
}

std::optional<QString> DavClient::refusalElsewhere(const QUrl &url) const
{
    if (mayHaveThePassword(url))
        return std::nullopt;
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return Text::tr("%1 leads to %2, another server, over plain http; nothing was sent there, since the password goes "
                        "to another server only over https.")
            .arg(shown(m_server), shown(url));
    return Text::tr("%1 leads to %2, on another host: %3. Nothing was sent there; if the password may go to %3, "
                    "give --allow-host %3.")
        .arg(shown(m_server), shown(url), url.host());
}

void DavClient::setSlowestRate(int graceMs, qint64 bytesPerSecond)
{
    m_rateGraceMs = graceMs;
    m_slowestBytesPerSecond = bytesPerSecond;
}

QString DavClient::shown(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

// The method, body, headers and sink stay the same on each hop. A sink gets nothing from the
// redirects themselves, since sendOnce() feeds it from 207 answers.
DavResponse DavClient::send(const QByteArray &method, const QUrl &url, const QByteArray &body, const Headers &headers,
                            const BodySink &sink)
{
    QUrl target = url;
    for (int hop = 0;; ++hop) {
        if (const auto why = refusalElsewhere(target)) {
            DavResponse refused;
            refused.error = *why;
            refused.url = target;
            refused.refusedHere = true;
            return refused;
        }
        // The URL given was checked before the password was asked; this holds every address a server leads to.
        if (const auto why = refusal(target)) {
            DavResponse refused;
            refused.error = *why;
            refused.url = target;
            return refused;
        }
        DavResponse response = sendOnce(method, target, body, headers, sink);
        const bool redirect = response.status == 301 || response.status == 302 || response.status == 303
            || response.status == 307 || response.status == 308;
        // With MaxRedirects at 5, hops 0 to 5 make at most six requests; a redirect on the sixth
        // is returned as it is, with its 3xx status.
        if (!redirect || hop == MaxRedirects || response.location.isEmpty())
            return response;
        target = target.resolved(QUrl::fromEncoded(response.location));
    }
}

DavResponse DavClient::sendOnce(const QByteArray &method, const QUrl &url, const QByteArray &body, const Headers &headers,
                                const BodySink &sink)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(TransferTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // Basic from the first request on, so that a run with nothing to do is one exchange and not a 401 and a
    // second try; a server that asks for Digest still gets it through the challenge.
    if (mayHaveThePassword(url))
        request.setRawHeader("Authorization", "Basic " + (m_user + QLatin1Char(':') + m_password).toUtf8().toBase64());
    // XML is the default for a body; a caller sending anything else names its type in headers.
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setRawHeader("Content-Type", "application/xml; charset=utf-8");
    if (m_tls)
        request.setSslConfiguration(*m_tls);

    // The reply reads from this buffer while it uploads, so the buffer has to live until the reply
    // has finished.
    QBuffer upload;
    upload.setData(body);
    upload.open(QIODevice::ReadOnly);
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, &upload);
    DavResponse response;
    qint64 received = 0;
    // In slices: what waits for us can be the whole answer when the server is quicker than the reading, and the
    // XML reader decodes each piece it is given whole, so one piece would be held twice at once.
    const auto take = [&]() {
        while (reply->bytesAvailable() > 0) {
            const QByteArray piece = reply->read(PieceBytes);
            // Ends the loop if bytes are announced but none can be read, which would otherwise
            // spin forever.
            if (piece.isEmpty())
                break;
            // Counts bytes given to the sink too, so the size limit holds for streamed answers as
            // well.
            received += piece.size();
            // Other statuses keep their body in the response, so an error page never reaches a
            // sink that expects a multistatus.
            if (sink && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 207)
                sink(piece);
            else
                response.body += piece;
        }
    };
    bool tooLarge = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&]() {
        take();
        if (received > MaxResponseBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QStringList certificateErrors;
    // The errors are noted and not ignored, so the connection still fails; they are kept for the
    // message below.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&certificateErrors](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            certificateErrors << error.errorString();
    });
    bool tooSlow = false;
    qint64 uploaded = 0;
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [&uploaded](qint64 sent, qint64) { uploaded = sent; });
    QElapsedTimer clock;
    clock.start();
    QTimer rateCheck;
    // A quarter of the grace, between 20 ms and one second: the default 60000 ms gives 1000, a
    // grace of 40 ms gives 20.
    rateCheck.setInterval(std::clamp(m_rateGraceMs / 4, 20, 1000));
    QObject::connect(&rateCheck, &QTimer::timeout, reply, [&]() {
        const qint64 elapsed = clock.elapsed();
        // Upload counts too, so sending a large card is not mistaken for a stalled answer. With
        // the defaults, 60 seconds in, fewer than 61440 bytes both ways ends the request.
        if (elapsed >= m_rateGraceMs && (uploaded + received) * 1000 < m_slowestBytesPerSecond * elapsed) {
            tooSlow = true;
            reply->abort();
        }
    });
    rateCheck.start();
    // A reply that has already finished would never quit the loop, and exec() would wait forever.
    if (!reply->isFinished())
        loop.exec();
    rateCheck.stop();
    // Picks up what arrived after the last readyRead. An aborted answer is dropped, so the sink
    // gets no more of it.
    if (!tooSlow && !tooLarge)
        take();
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.etag = reply->rawHeader("ETag");
    response.location = reply->rawHeader("Location");
    response.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    response.url = url;
    if (tooSlow) {
        response.error = Text::tr("the server sent %1 bytes in %2 seconds, too slowly to go on")
                             .arg(received)
                             .arg(double(clock.elapsed()) / 1000, 0, 'f', 1);
        // The headers may have brought a 200 or 207 before the abort; zeroing the status keeps
        // ok() from accepting half an answer. A sink may already have had pieces, so its caller
        // must check the status before using them.
        response.status = 0;
        response.body.clear();
    } else if (tooLarge) {
        response.status = 0;
        response.tooLarge = true;
        response.body.clear();
        response.error = Text::tr("the server sent more than %1 MB in one answer").arg(MaxResponseBytes >> 20);
    } else if (response.status == 0 && !certificateErrors.isEmpty()) {
        response.error = Text::tr("the certificate of %1 is not trusted (%2); a certificate of your own is trusted with "
                                  "--ca-file FILE")
                             .arg(url.host(), certificateErrors.join(QLatin1String("; ")));
    } else if (response.status == 0) {
        response.error = reply->errorString();
    }
    reply->deleteLater();
    // Counts each redirect hop, and requests that ended without an answer; those refused in send()
    // never get here.
    ++m_requests;
    if (m_afterRequest)
        m_afterRequest(m_requests);
    return response;
}

DavResponse DavClient::propfind(const QUrl &url, int depth, const QByteArray &body)
{
    return send("PROPFIND", url, body, {{"Depth", QByteArray::number(depth)}});
}

DavResponse DavClient::report(const QUrl &url, int depth, const QByteArray &body, const BodySink &sink)
{
    return send("REPORT", url, body, {{"Depth", QByteArray::number(depth)}}, sink);
}
