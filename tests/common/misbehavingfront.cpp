/*
 * Stands between a client and a CardDAV server on this machine and spoils chosen exchanges, so
 * that a test can see how the client copes. start() runs serve() on a thread, which hands
 * connections one by one to answer(). That reads the request, notes it, and either makes up a
 * reply or passes the request on; the reply's body then goes through spoiled() and back to the
 * client with fresh transport headers. The test may call setFault() and requests() meanwhile, as
 * both take m_mutex.
 */
#include "misbehavingfront.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>

namespace {

constexpr int WaitMs = 10000;

// The request line and headers, and the body by Content-Length; empty when the client went away.
QByteArray readRequest(QTcpSocket &socket)
{
    QByteArray data;
    QDeadlineTimer deadline(WaitMs);
    qsizetype headerEnd = -1;
    qsizetype length = 0;
    while (!deadline.hasExpired()) {
        // The blank line that ends the head is searched for until found; from then on only the
        // size counts. A head of 100 bytes with Content-Length 20 is complete at 124 bytes, four
        // being the blank line, and a request without that header ends with its head.
        if (headerEnd < 0) {
            headerEnd = data.indexOf("\r\n\r\n");
            if (headerEnd >= 0) {
                // The line break in front ties the match to the start of a header, so
                // X-Content-Length does not count.
                static const QRegularExpression contentLength(QStringLiteral("\r\ncontent-length:\\s*(\\d+)"),
                                                              QRegularExpression::CaseInsensitiveOption);
                const auto match = contentLength.match(QString::fromLatin1(data.left(headerEnd + 2)));
                length = match.hasMatch() ? match.captured(1).toLongLong() : 0;
            }
        }
        if (headerEnd >= 0 && data.size() >= headerEnd + 4 + length)
            return data;
        if (!socket.waitForReadyRead(100) && socket.state() != QAbstractSocket::ConnectedState)
            return {};
        data += socket.readAll();
    }
    return {};
}

QByteArray headerValue(const QByteArray &head, const QByteArray &name)
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// The head without the headers that say how the bytes travel, which this front sets anew; no compression, so
// that the answers can be spoiled as text.
QByteArray withoutTransport(const QByteArray &head)
{
    QByteArrayList kept;
    for (const QByteArray &line : head.split('\n')) {
        // A line without a colon, such as a status line, matches none of these names and is kept.
        const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
        if (name != "connection" && name != "content-length" && name != "transfer-encoding" && name != "keep-alive"
            && name != "accept-encoding")
            kept << line;
    }
    return kept.join('\n');
}

QByteArray dechunked(const QByteArray &body)
{
    QByteArray out;
    for (qsizetype at = 0; at < body.size();) {
        const qsizetype lineEnd = body.indexOf("\r\n", at);
        if (lineEnd < 0)
            break;
        // The size is hexadecimal and may be followed by an extension after a semicolon.
        // 4\r\nabcd\r\n0\r\n\r\n gives abcd: the data starts at 3 and the next size line at 1 + 2
        // + 4 + 2 = 9.
        const qsizetype size = body.mid(at, lineEnd - at).split(';').first().trimmed().toLongLong(nullptr, 16);
        if (size == 0)
            break;
        out += body.mid(lineEnd + 2, size);
        at = lineEnd + 2 + size + 2;
    }
    return out;
}

QByteArray reasonOf(int status)
{
    switch (status) {
    case 403: return "Forbidden";
    case 409: return "Conflict";
    case 412: return "Precondition Failed";
    case 413: return "Request Entity Too Large";
    case 415: return "Unsupported Media Type";
    case 507: return "Insufficient Storage";
    case 501: return "Not Implemented";
    default: return "Refused";
    }
}

const QRegularExpression &responseElement()
{
    // Group 1 is the namespace prefix with its colon, or empty, and the closing tag must carry the
    // same one. The word boundary keeps responsedescription out, and the lazy middle ends at the
    // first closing tag.
    static const QRegularExpression element(QStringLiteral("<((?:\\w+:)?)response\\b[^>]*>.*?</\\1response>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return element;
}

}

MisbehavingFront::MisbehavingFront(quint16 serverPort)
    : m_serverPort(serverPort)
{
}

MisbehavingFront::~MisbehavingFront()
{
    // serve() looks at the flag between waits of 50 ms; the join lets an answer under way finish
    // before the members go.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool MisbehavingFront::start()
{
    m_thread = std::thread([this] { serve(); });
    QDeadlineTimer deadline(WaitMs);
    // m_listening is set whether or not listening worked, so this ends either way and the port
    // tells the outcome, 0 for failure.
    while (!m_listening && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return m_port != 0;
}

QUrl MisbehavingFront::through(const QUrl &url) const
{
    QUrl front = url;
    front.setPort(m_port);
    return front;
}

void MisbehavingFront::setFault(Fault fault, const QString &text, int count, int status)
{
    QMutexLocker lock(&m_mutex);
    m_fault = fault;
    m_text = text;
    m_count = count;
    m_status = status;
    m_truncated = false;
}

QList<QByteArray> MisbehavingFront::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void MisbehavingFront::serve()
{
    // Made on this thread because Qt sockets must be used on the thread they belong to. Port 0
    // lets the system pick a free one; it is stored before m_listening, which start() waits for.
    QTcpServer server;
    if (server.listen(QHostAddress::LocalHost, 0))
        m_port = server.serverPort();
    m_listening = true;
    while (!m_stop && server.isListening()) {
        if (!server.waitForNewConnection(50))
            continue;
        while (QTcpSocket *client = server.nextPendingConnection()) {
            answer(int(client->socketDescriptor()));
            client->setParent(nullptr);
            delete client;
        }
    }
}

void MisbehavingFront::answer(int socketDescriptor)
{
    QTcpSocket client;
    client.setSocketDescriptor(socketDescriptor);
    const QByteArray request = readRequest(client);
    if (request.isEmpty())
        return;
    const qsizetype headEnd = request.indexOf("\r\n\r\n");
    const QByteArray head = request.left(headEnd);
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray method = requestLine.value(0);
    Fault fault;
    QByteArray text;
    int status;
    {
        // Taken in one go, so a setFault() call cannot mix old and new values here, and released
        // before the slow network work. spoiled() locks the mutex again for itself.
        QMutexLocker lock(&m_mutex);
        const QByteArray body = request.mid(headEnd + 4);
        const QByteArray kind = body.contains("sync-collection") ? " sync-collection" : body.contains("addressbook-multiget") ? " multiget" : "";
        // An entry reads like PROPFIND depth 1; without a Depth header nothing follows the last
        // word.
        m_requests << method + kind + " depth " + headerValue(head, "Depth");
        fault = m_fault;
        text = m_text.toUtf8();
        status = m_status;
    }

    QByteArray response;
    const QByteArray requestBody = request.mid(headEnd + 4);
    // Except in the last branch the server never sees the request. The made-up replies share the
    // way out below, where Content-Length is set from the body.
    if (fault == Fault::RefuseListingWithCards && method == "REPORT" && requestBody.contains("sync-collection")
        && requestBody.contains("address-data")) {
        response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\nContent-Type: text/plain\r\n\r\nrefused";
    } else if (fault == Fault::RefusePut && method == "PUT" && requestBody.contains(text)) {
        response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\nContent-Type: text/plain\r\n\r\nrefused";
    } else if (fault == Fault::SwallowPut && method == "PUT" && requestBody.contains(text)) {
        response = "HTTP/1.1 201 Created\r\nETag: \"swallowed\"\r\nContent-Length: 0\r\n\r\n";
    } else if (fault == Fault::Redirect) {
        // The text goes in front of the path asked for, so it must be a scheme and host without a
        // closing slash.
        response = "HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: " + text + requestLine.value(1)
            + "\r\nContent-Length: 0\r\n\r\n";
    } else {
        QTcpSocket upstream;
        upstream.connectToHost(QHostAddress::LocalHost, m_serverPort);
        if (!upstream.waitForConnected(WaitMs))
            return;
        // Connection: close makes the server end its reply by closing, which is what the loop
        // below waits for instead of working out the reply's length.
        upstream.write(withoutTransport(head) + "\r\nConnection: close\r\nContent-Length: "
                       + QByteArray::number(request.size() - headEnd - 4) + "\r\n\r\n" + request.mid(headEnd + 4));
        QDeadlineTimer deadline(WaitMs);
        while (upstream.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired())
            if (upstream.waitForReadyRead(100))
                response += upstream.readAll();
        response += upstream.readAll();
    }
    const qsizetype responseHeadEnd = response.indexOf("\r\n\r\n");
    if (responseHeadEnd < 0)
        return;
    const QByteArray responseHead = response.left(responseHeadEnd);
    QByteArray body = response.mid(responseHeadEnd + 4);
    // The chunks are joined first, because spoiling searches the body as text that a chunk border
    // could cut. Content-Length is then counted from the spoilt body.
    if (headerValue(responseHead, "Transfer-Encoding").toLower() == "chunked")
        body = dechunked(body);
    body = spoiled(request, body);
    const QByteArray out = withoutTransport(responseHead) + "\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n";
    client.write(out);
    client.waitForBytesWritten(WaitMs);
    if (fault == Fault::Drip) {
        // One byte at a time with m_count ms between: 500 bytes at 20 ms take at least 10 seconds.
        // The stop flag is checked for each byte, so the destructor need not wait for the end.
        for (qsizetype i = 0; i < body.size() && !m_stop && client.state() == QAbstractSocket::ConnectedState; ++i) {
            client.write(body.mid(i, 1));
            client.waitForBytesWritten(WaitMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(m_count));
        }
    } else {
        client.write(body);
        client.waitForBytesWritten(WaitMs);
    }
    client.disconnectFromHost();
    if (client.state() != QAbstractSocket::UnconnectedState)
        client.waitForDisconnected(1000);
}

QByteArray MisbehavingFront::spoiled(const QByteArray &request, QByteArray body)
{
    QMutexLocker lock(&m_mutex);
    const QString answer = QString::fromUtf8(body);
    const bool multiget = request.contains("addressbook-multiget");
    const bool listing = request.contains("sync-collection");
    const bool listingWithCards = listing && request.contains("address-data");
    const bool spoilsCards = (m_fault == Fault::DropFromMultiget && (multiget || listingWithCards))
        || (m_fault == Fault::FailInPropstat && (multiget || listing)) || (m_fault == Fault::StripCardsFromListing && listingWithCards);
    if (spoilsCards) {
        static const QRegularExpression addressData(QStringLiteral("<((?:\\w+:)?)address-data\\b[^>]*?(?:/>|>.*?</\\1address-data>)"),
                                                    QRegularExpression::DotMatchesEverythingOption);
        QString out = answer;
        auto matches = responseElement().globalMatch(answer);
        // Matches run over answer while the edits go into out, so the positions of later matches
        // are not shifted.
        while (matches.hasNext()) {
            const auto match = matches.next();
            const QString element = match.captured(0);
            if (!element.contains(m_text) || (m_fault != Fault::FailInPropstat && !element.contains(QLatin1String("address-data"))))
                continue;
            const QString prefix = match.captured(1);
            const QString href = QRegularExpression(QStringLiteral("<%1href>(.*?)</%1href>").arg(prefix)).match(element).captured(1);
            // Left empty for DropFromMultiget in a multiget, which removes the whole element; in a
            // listing only the card goes and the entry stays.
            QString spoilt;
            if (m_fault == Fault::FailInPropstat) {
                spoilt = QStringLiteral("<%1response><%1href>%2</%1href><%1propstat><%1prop/><%1status>HTTP/1.1 500 "
                                        "Internal Server Error</%1status></%1propstat></%1response>")
                             .arg(prefix, href);
            } else if (m_fault == Fault::StripCardsFromListing || !multiget) {
                spoilt = QString(element).remove(addressData);
                // Status 404 also reports the card's property as not found rather than just
                // leaving it out.
                if (m_status == 404)
                    spoilt.replace(QStringLiteral("</%1response>").arg(prefix),
                                   QStringLiteral("<%1propstat><%1prop><address-data xmlns=\"urn:ietf:params:xml:ns:carddav\"/></%1prop>"
                                                  "<%1status>HTTP/1.1 404 Not Found</%1status></%1propstat></%1response>")
                                       .arg(prefix));
            }
            out.replace(element, spoilt);
        }
        return out.toUtf8();
    }
    if (m_fault == Fault::HomeElsewhere && request.startsWith("PROPFIND")) {
        // Puts m_text before an absolute path in the home set's href: with the text T, /home/
        // becomes T/home/.
        static const QRegularExpression home(QStringLiteral("(<(?:\\w+:)?addressbook-home-set\\b[^>]*>\\s*<(?:\\w+:)?href>)/"));
        return QString(answer).replace(home, QStringLiteral("\\1%1/").arg(m_text)).toUtf8();
    }
    if (m_fault == Fault::TruncateListing && request.contains("sync-collection") && answer.contains(QLatin1String("multistatus"))
        && !m_truncated) {
        m_truncated = true;
        // The token the client sent goes back in place of the new one, so its next listing starts
        // from the same point and can find what was cut. That one passes whole, as m_truncated is
        // set by then.
        const QString asked = QRegularExpression(QStringLiteral("<(?:\\w+:)?sync-token>(.*?)</(?:\\w+:)?sync-token>"))
                                  .match(QString::fromUtf8(request))
                                  .captured(1);
        QString out = answer;
        QString prefix;
        int kept = 0;
        auto matches = responseElement().globalMatch(answer);
        while (matches.hasNext()) {
            const auto match = matches.next();
            prefix = match.captured(1);
            // With m_count 2 and five elements the third to fifth are taken out.
            if (++kept > m_count)
                out.replace(match.captured(0), QString());
        }
        const QString path = QString::fromUtf8(request.left(request.indexOf("\r\n")).split(' ').value(1));
        out.replace(QRegularExpression(QStringLiteral("<((?:\\w+:)?)sync-token>.*?</\\1sync-token>")),
                    QStringLiteral("<\\1sync-token>%1</\\1sync-token>").arg(asked));
        // In RFC 6578 a 507 status for the requested collection itself marks a listing as cut
        // short. It goes in just before the closing tag, with the prefix of the last element
        // matched.
        out.replace(QRegularExpression(QStringLiteral("</((?:\\w+:)?)multistatus>")),
                    QStringLiteral("<%1response><%1href>%2</%1href><%1status>HTTP/1.1 507 Insufficient Storage</%1status>"
                                   "</%1response></\\1multistatus>")
                        .arg(prefix, path));
        return out.toUtf8();
    }
    return body;
}
