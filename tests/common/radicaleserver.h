#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// A real Radicale on 127.0.0.1 at a free port, its collections and its user file in a temporary folder.
// It answers only this machine; the destructor stops it by its process id.
class RadicaleServer
{
public:
    static constexpr const char *User = "alice";
    static constexpr const char *Password = "correct horse";

    RadicaleServer();
    ~RadicaleServer();

    // How long the server remembers deleted cards for its sync tokens; its own default unless set before start().
    void setMaxSyncTokenAge(int seconds) { m_maxSyncTokenAge = seconds; }
    // Before start(): https with a self-signed certificate made for 127.0.0.1, 127.0.0.2 and localhost.
    void useHttps() { m_https = true; }
    // Before start(): the same port on another loopback address too, a second host for the client.
    void alsoListenOn(const QString &address) { m_otherAddresses << address; }
    // The server's certificate in PEM, once started with https.
    QString certificateFile() const;
    // A self-signed certificate and its key made with openssl for these hosts (IP addresses or names).
    static bool makeCertificate(const QString &certificate, const QString &key, const QStringList &hosts);
    // Starts the server and waits until it answers; false, with the reason in error(), when it does not.
    bool start();
    // SIGKILL, as a server that falls over between two requests.
    void kill();
    void stop();
    // Stopped, its storage folder emptied and started again on the same port: a server that lost everything.
    bool restartEmpty();
    // The server forgets every sync token it gave, as one whose cache was cleared: each asks for a whole listing.
    void forgetSyncTokens();
    QString error() const { return m_error; }

    QUrl root() const;
    // The root at another address it listens on.
    QUrl rootOn(const QString &address) const;
    // Makes an address book under the user's home and returns its URL.
    QUrl makeAddressBook(const QString &name);

    // Another client of the same server: plain requests with the user's password.
    struct Answer {
        int status = 0;
        QByteArray body;
        QByteArray etag;
    };
    Answer request(const QByteArray &method, const QUrl &url, const QByteArray &body = {}, const QByteArray &contentType = {},
                   const QList<std::pair<QByteArray, QByteArray>> &headers = {});
    // Every card of an address book by href, read with a Depth 1 PROPFIND and a GET each.
    QMap<QString, QByteArray> cards(const QUrl &addressBook);
    // The same from one addressbook-query, far quicker for a test that looks often; the XML around the cards gives
    // their line ends as LF, so compare bytes through cards().
    QMap<QString, QByteArray> cardsInOneReport(const QUrl &addressBook);

private:
    bool startOnce();
    // Whether the socket listening on 127.0.0.1 at the port is this server's own.
    bool listensOnItsPort() const;
    // What the server wrote so far.
    QString log() const;

    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    int m_maxSyncTokenAge = 0;
    bool m_https = false;
    QStringList m_otherAddresses;
    QString m_error;
};
