/*
 * Runs a Radicale process for tests and acts as an HTTP client of it. start() repeats startOnce(),
 * which writes the user file and settings into the temporary folder, launches the process and
 * polls until its own socket answers a request. The chosen port stays in m_port, so stop()
 * followed by start() serves the same URLs from whatever the collections folder still holds.
 * Options have to be set before start(), because the settings file is written there.
 * makeAddressBook() and the card readers all go through request(), which blocks in a local event
 * loop until the reply is finished.
 */
#include "radicaleserver.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QXmlStreamReader>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A port free on 127.0.0.1 and on every other address the server is to listen on.
quint16 freePort(const QStringList &otherAddresses)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        bool freeEverywhere = true;
        for (const QString &address : otherAddresses) {
            QTcpServer other;
            // After the first refusal the && skips the remaining binds. Each socket closes at the
            // end of its pass, which frees the address again for the server.
            freeEverywhere = freeEverywhere && other.listen(QHostAddress(address), probe.serverPort());
        }
        // The probe closes on return, so the port is known to have been free but is not reserved.
        if (freeEverywhere)
            return probe.serverPort();
    }
    return 0;
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // A short write counts as failure too, so the server is not launched on half a settings file.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

}

RadicaleServer::RadicaleServer() = default;

RadicaleServer::~RadicaleServer()
{
    // The process has to end before m_folder, destroyed after this body, removes the files it
    // works on.
    stop();
}

bool RadicaleServer::start()
{
    // A port found free may be taken by another test's connection before the server binds it; a server that
    // picked its own port then tries another, also when it is left running without answering there.
    const bool picksItsPort = m_port == 0;
    // The loop has no condition of its own: it ends on success, after one failure on a port
    // already given out, or after the fifth failure on ports picked here.
    for (int attempt = 1;; ++attempt) {
        // startOnce() keeps a port that is not 0, so without this reset each new attempt would go
        // back to the one that just failed.
        if (picksItsPort)
            m_port = 0;
        if (startOnce())
            return true;
        if (!picksItsPort || attempt == 5)
            return false;
        kill();
    }
}

bool RadicaleServer::listensOnItsPort() const
{
    // The kernel's table of TCP sockets names the listening one on the port by its inode, and the process's
    // open files name the sockets it holds the same way.
    QFile sockets(QStringLiteral("/proc/net/tcp"));
    if (!sockets.open(QIODevice::ReadOnly))
        return false;
    // The table writes the address as a hexadecimal number in the machine's byte order, here
    // little-endian, and the port as four hexadecimal digits: port 5232 gives 0100007F:1470.
    const QByteArray local = "0100007F:" + QByteArray::number(m_port, 16).toUpper().rightJustified(4, '0');
    QByteArray inode;
    for (const QByteArray &line : sockets.readAll().split('\n')) {
        // The columns are padded with runs of spaces; simplified() reduces them to one, so the
        // field numbers hold for every row.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl, local address, remote address, state (0A: listening), ..., inode tenth.
        if (fields.size() > 9 && fields.at(1) == local && fields.at(3) == "0A")
            inode = fields.at(9);
    }
    // Nobody listens on the port yet, which is normal while the server is starting; startOnce()
    // asks again.
    if (inode.isEmpty())
        return false;
    const QString descriptors = QStringLiteral("/proc/%1/fd").arg(m_process->processId());
    const QByteArray socket = "socket:[" + inode + ']';
    // The entries are links to names such as socket:[12345], which are no files on disk; QDir
    // leaves such dangling links out unless System is given.
    for (const QString &name : QDir(descriptors).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64];
        // readlink() adds no terminating zero, so the returned length bounds the comparison. It is
        // -1 when the descriptor was closed since the listing, and that entry is passed over.
        const ssize_t length = readlink(QFile::encodeName(descriptors + u'/' + name).constData(), target, sizeof target);
        if (length > 0 && QByteArrayView(target, length) == socket)
            return true;
    }
    return false;
}

QString RadicaleServer::log() const
{
    QFile log(m_folder.filePath(QStringLiteral("log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

bool RadicaleServer::startOnce()
{
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString users = m_folder.filePath(QStringLiteral("users"));
    const QString config = m_folder.filePath(QStringLiteral("config"));
    // A port from an earlier start is kept, so URLs handed out before a restart stay valid.
    if (m_port == 0)
        m_port = freePort(m_otherAddresses);
    QStringList hosts{QStringLiteral("127.0.0.1:%1").arg(m_port)};
    for (const QString &address : std::as_const(m_otherAddresses))
        hosts << QStringLiteral("%1:%2").arg(address).arg(m_port);
    QByteArray tls;
    if (m_https) {
        const QString key = m_folder.filePath(QStringLiteral("key.pem"));
        // A restart finds the certificate in place and keeps it, so a client that was told to
        // accept it still can.
        if (!QFile::exists(certificateFile())
            && !makeCertificate(certificateFile(), key, {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"), QStringLiteral("localhost")})) {
            m_error = QStringLiteral("openssl made no certificate");
            return false;
        }
        tls = QStringLiteral("ssl = True\ncertificate = %1\nkey = %2\n").arg(certificateFile(), key).toUtf8();
    }
    // The order matters, as each line belongs to the section header above it: the TLS lines must
    // come before [auth], and max_sync_token_age must follow [storage]. An age of 0 leaves the
    // line out.
    const QByteArray settings = QStringLiteral("[server]\nhosts = %1\n").arg(hosts.join(QStringLiteral(", "))).toUtf8() + tls
        + QStringLiteral("[auth]\ntype = htpasswd\nhtpasswd_filename = %1\nhtpasswd_encryption = plain\n"
                         "delay = 0\n"
                         "[rights]\ntype = owner_only\n"
                         "[web]\ntype = none\n"
                         "[logging]\nlevel = warning\n"
                         "[storage]\nfilesystem_folder = %2\n")
              .arg(users, m_folder.filePath(QStringLiteral("collections")))
              .toUtf8()
        + (m_maxSyncTokenAge > 0 ? "max_sync_token_age = " + QByteArray::number(m_maxSyncTokenAge) + '\n' : QByteArray());
    if (!writeFile(users, QByteArray(User) + ':' + Password + '\n') || !writeFile(config, settings)) {
        m_error = QStringLiteral("cannot write the server's settings");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // The file is emptied at each launch, so log() gives the output of the latest process only.
    m_process->setStandardOutputFile(m_folder.filePath(QStringLiteral("log")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the file written here: no settings from the machine or the user's home.
    environment.insert(QStringLiteral("RADICALE_CONFIG"), config);
    m_process->setProcessEnvironment(environment);
    // A test that dies on the way must not leave its server running.
    m_process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process->start(QStringLiteral("radicale"), {QStringLiteral("--config"), config});
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("radicale did not start: %1").arg(m_process->errorString());
        return false;
    }
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running) {
            m_error = QStringLiteral("radicale ended: %1").arg(log());
            return false;
        }
        QTcpSocket socket;
        // The cheap checks come first. Any HTTP status counts as an answer, even a refusal;
        // request() gives 0 when no HTTP answer came at all.
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        // Another test's server may answer on the port while this one has yet to find it taken.
        if (socket.waitForConnected(200) && listensOnItsPort() && request("OPTIONS", root()).status > 0)
            return true;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("radicale did not answer on port %1 (%2 it): %3")
                  .arg(m_port)
                  .arg(listensOnItsPort() ? QStringLiteral("listening on") : QStringLiteral("not listening on"), log());
    return false;
}

void RadicaleServer::kill()
{
    // Waiting after the signal collects the dead process and brings state() up to date, so a
    // following start() or stop() does not take it for running.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        ::kill(pid_t(m_process->processId()), SIGKILL);
        m_process->waitForFinished(10000);
    }
}

void RadicaleServer::stop()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // SIGTERM lets the server finish its writes; SIGKILL follows only if it is still there
        // after ten seconds.
        m_process->terminate();
        if (!m_process->waitForFinished(10000))
            kill();
    }
    m_process.reset();
}

bool RadicaleServer::restartEmpty()
{
    stop();
    // Removed while no server runs that could write into it. Users, certificate and m_port stay,
    // so start() makes a single attempt on the old port.
    QDir(m_folder.filePath(QStringLiteral("collections"))).removeRecursively();
    return start();
}

void RadicaleServer::forgetSyncTokens()
{
    // Hidden is needed because the folder's name starts with a dot, and Subdirectories because the
    // caches lie at some depth below the collections folder.
    QDirIterator caches(m_folder.filePath(QStringLiteral("collections")), {QStringLiteral(".Radicale.cache")},
                        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList tokens;
    // The paths are gathered first, so that nothing is deleted from the tree while the iterator
    // walks it.
    while (caches.hasNext())
        tokens << QDir(caches.next()).filePath(QStringLiteral("sync-token"));
    for (const QString &folder : std::as_const(tokens))
        QDir(folder).removeRecursively();
}

QUrl RadicaleServer::root() const
{
    return rootOn(QStringLiteral("127.0.0.1"));
}

QUrl RadicaleServer::rootOn(const QString &address) const
{
    // The port is known only once start() has chosen it; before that the URL carries port 0.
    return QUrl(QStringLiteral("%1://%2:%3/").arg(m_https ? QLatin1String("https") : QLatin1String("http"), address).arg(m_port));
}

QString RadicaleServer::certificateFile() const
{
    return m_folder.filePath(QStringLiteral("certificate.pem"));
}

bool RadicaleServer::makeCertificate(const QString &certificate, const QString &key, const QStringList &hosts)
{
    QStringList names;
    for (const QString &host : hosts)
        names << (QHostAddress(host).isNull() ? QStringLiteral("DNS:") : QStringLiteral("IP:")) + host;
    QProcess openssl;
    openssl.setStandardOutputFile(QProcess::nullDevice());
    openssl.setStandardErrorFile(QProcess::nullDevice());
    // -nodes leaves the key without a passphrase, so the server can load it with nobody there to
    // type one.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate, QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=%1").arg(hosts.value(0)), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=%1").arg(names.join(QLatin1Char(',')))});
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

QUrl RadicaleServer::makeAddressBook(const QString &name)
{
    const QUrl url = root().resolved(QUrl(QStringLiteral("/%1/%2/").arg(QLatin1String(User), name)));
    const QByteArray body = "<?xml version=\"1.0\"?><D:mkcol xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
                            "<D:set><D:prop><D:resourcetype><D:collection/><C:addressbook/></D:resourcetype>"
                            "</D:prop></D:set></D:mkcol>";
    const Answer answer = request("MKCOL", url, body, "application/xml");
    // Any status but 201 yields an empty URL, which the caller can test with isEmpty().
    return answer.status == 201 ? url : QUrl();
}

RadicaleServer::Answer RadicaleServer::request(const QByteArray &method, const QUrl &url, const QByteArray &body,
                                               const QByteArray &contentType,
                                               const QList<std::pair<QByteArray, QByteArray>> &headers)
{
    // A new manager for each request means that no connection, cookie or login carries over from
    // the one before.
    QNetworkAccessManager network;
    QNetworkAccessManager *answering = &network;
    // The request first goes out without a login; the signal supplies it when the server asks.
    QObject::connect(answering, &QNetworkAccessManager::authenticationRequired, answering,
                     [](QNetworkReply *, QAuthenticator *authenticator) {
                         authenticator->setUser(QLatin1String(User));
                         authenticator->setPassword(QLatin1String(Password));
                     });
    QNetworkRequest request(url);
    if (m_https) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // The certificate is self-signed and so its own issuer; making it the only authority lets
        // the check succeed for this server.
        tls.setCaCertificates(QSslCertificate::fromPath(certificateFile()));
        request.setSslConfiguration(tls);
    }
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QBuffer upload;
    upload.setData(body);
    upload.open(QIODevice::ReadOnly);
    QNetworkReply *reply = answering->sendCustomRequest(request, method, &upload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If the reply had already finished, its signal would be past and exec() would never return.
    if (!reply->isFinished())
        loop.exec();
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), reply->rawHeader("ETag")};
    // The reply reads from upload and belongs to network, so it goes before either of them leaves
    // scope.
    delete reply;
    return answer;
}

QMap<QString, QByteArray> RadicaleServer::cards(const QUrl &addressBook)
{
    QMap<QString, QByteArray> cards;
    const Answer listing = request("PROPFIND", addressBook,
                                   "<?xml version=\"1.0\"?><propfind xmlns=\"DAV:\"><prop><getetag/></prop></propfind>",
                                   "application/xml", {{"Depth", "1"}});
    static const QRegularExpression href(QStringLiteral("<href>([^<]+\\.vcf)</href>"));
    for (const QRegularExpressionMatch &match : href.globalMatch(QString::fromUtf8(listing.body))) {
        // The key is the decoded path while the GET uses the href as sent: a%20b.vcf is fetched,
        // and stored under a b.vcf.
        const QString path = QUrl::fromPercentEncoding(match.captured(1).toUtf8());
        cards.insert(path, request("GET", root().resolved(QUrl(match.captured(1)))).body);
    }
    return cards;
}

QMap<QString, QByteArray> RadicaleServer::cardsInOneReport(const QUrl &addressBook)
{
    const Answer listing = request("REPORT", addressBook,
                                   "<?xml version=\"1.0\"?><C:addressbook-query xmlns:D=\"DAV:\" "
                                   "xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><D:prop><C:address-data/></D:prop>"
                                   "</C:addressbook-query>",
                                   "application/xml", {{"Depth", "1"}});
    QMap<QString, QByteArray> cards;
    QXmlStreamReader xml(listing.body);
    // Holds the latest href, since a response names its card before giving the card's data.
    // Malformed or empty XML ends the loop with the cards read until then.
    QString href;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("href"))
            href = QUrl::fromPercentEncoding(xml.readElementText().toUtf8());
        else if (xml.name() == QLatin1String("address-data") && href.endsWith(QLatin1String(".vcf")))
            cards.insert(href, xml.readElementText().toUtf8());
    }
    return cards;
}
