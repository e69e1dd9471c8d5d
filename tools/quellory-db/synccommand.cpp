#include "synccommand.h"

#include "commandline.h"
#include "desktopkeyring.h"
#include "passwordcommand.h"
#include "quietterminal.h"
#include "safetycommands.h"
#include "core/sync/davclient.h"
#include "core/sync/syncengine.h"

#include "core/data/storeerror.h"
#include "core/exchange/exchangeerror.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QSslCertificate>

#include <cstdio>
#include <unistd.h>

namespace SyncCommand {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(SyncCommand)
};

// One line of standard input, without its end.
QByteArray readLine()
{
    QByteArray line;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line += char(c);
    return line;
}

// Asked on the terminal with echo off; never kept beyond this run.
std::optional<QString> askPassword(const QString &user, const QUrl &url, QTextStream &err)
{
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    QByteArray line;
    {
        // Echo off before the question shows, so that what is typed once it shows is neither echoed nor flushed.
        const QuietTerminal quiet;
        err << Text::tr("Password for %1 at %2: ").arg(user, DavClient::shown(url)) << Qt::flush;
        line = readLine();
    }
    err << "\n" << Qt::flush;
    return QString::fromUtf8(line);
}

// The sync takes ".../book" and ".../book/" for one address book, so its keyring entry is named by one spelling.
QString keyringUrl(QUrl server)
{
    if (!server.path().endsWith(QLatin1Char('/')))
        server.setPath(server.path() + QLatin1Char('/'));
    return DavClient::shown(server);
}

// The password by the way the user chose: their command, the desktop keyring, the environment, else the prompt.
std::optional<QString> passwordFor(const CommandLine &line, const QString &user, const QUrl &server, QTextStream &err, QString *problem)
{
    if (line.values.contains(QStringLiteral("--password-command")))
        return PasswordCommand::run(line.values.value(QStringLiteral("--password-command")), problem);
    if (line.flags.contains(QStringLiteral("--password-keyring")))
        return DesktopKeyring::lookup(keyringUrl(server), user, problem);
    if (qEnvironmentVariableIsSet("QUELLORY_DAV_PASSWORD"))
        return qEnvironmentVariable("QUELLORY_DAV_PASSWORD");
    const auto typed = askPassword(user, server, err);
    if (!typed)
        *problem = Text::tr("no password for %1 at %2: set QUELLORY_DAV_PASSWORD, give --password-command or --password-keyring, "
                            "or run on a terminal")
                       .arg(user, DavClient::shown(server));
    return typed;
}

// Asked for as a sync asks (or read from standard input when that is no terminal) and handed to the keyring; nothing
// is synced.
int storeInKeyring(const QString &user, const QUrl &server, QTextStream &out, QTextStream &err)
{
    const QString password = isatty(STDIN_FILENO) ? askPassword(user, server, err).value_or(QString()) : QString::fromUtf8(readLine());
    QString why = Text::tr("no password was given, so none was kept");
    if (password.isEmpty() || !DesktopKeyring::store(keyringUrl(server), user, password, &why)) {
        err << "quellory-db: " << why << ".\n";
        return 1;
    }
    out << Text::tr("The password for %1 at %2 is in the desktop keyring; sync with --password-keyring to use it.")
               .arg(user, keyringUrl(server))
        << "\n";
    return 0;
}

// The last run as it ended, for a sync that runs unattended.
int status(const QString &file, QTextStream &out, QTextStream &err)
{
    try {
        const auto last = SyncEngine::lastRun(file);
        if (!last) {
            out << Text::tr("%1 has not been synced yet.").arg(file) << "\n";
            return 0;
        }
        out << Text::tr("Last sync of %1, finished %2:").arg(file, last->finished) << "\n";
        for (const QString &note : last->notes)
            out << "  " << note << "\n";
        out << last->result << "\n";
        return 0;
    } catch (const StoreError &error) {
        err << "quellory-db: " << file << ": " << error.text() << "\n";
    }
    return 1;
}

}

int run(const QStringList &arguments, const QString &defaultFile, QTextStream &out, QTextStream &err)
{
    QString problem;
    const auto line = CommandLine::parse(arguments,
                                         {QStringLiteral("--url"), QStringLiteral("--user"), QStringLiteral("--password-command"),
                                          QStringLiteral("--allow-host"), QStringLiteral("--ca-file")},
                                         {QStringLiteral("--allow-mass-delete"), QStringLiteral("--dry-run"), QStringLiteral("--status"),
                                          QStringLiteral("--password-keyring"), QStringLiteral("--store-password-in-keyring")},
                                         &problem);
    if (!line)
        return CommandLine::usageError(err, problem);
    if (int(line->values.contains(QStringLiteral("--password-command"))) + int(line->flags.contains(QStringLiteral("--password-keyring")))
            + int(line->flags.contains(QStringLiteral("--store-password-in-keyring")))
        > 1)
        return CommandLine::usageError(err, Text::tr("--password-command, --password-keyring and --store-password-in-keyring go one at a time"));
    if (line->files.size() > 1)
        return CommandLine::usageError(err, Text::tr("sync takes one FILE at most"));
    if (line->flags.contains(QStringLiteral("--status")))
        return status(line->files.value(0, defaultFile), out, err);
    const QString url = line->values.value(QStringLiteral("--url"));
    const QString user = line->values.value(QStringLiteral("--user"));
    if (url.isEmpty() || user.isEmpty())
        return CommandLine::usageError(err, Text::tr("sync needs --url URL and --user NAME"));
    // A URL or a port would never match the host a search leads to, and the password would be refused there.
    for (const QString &host : line->values.values(QStringLiteral("--allow-host"))) {
        const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
        const bool address = !QHostAddress(bracketed ? host.mid(1, host.size() - 2) : host).isNull();
        if (host.contains(QLatin1Char('/')) || (host.contains(QLatin1Char(':')) && !address))
            return CommandLine::usageError(err, Text::tr("--allow-host takes a host name or address alone, not %1").arg(host));
    }
    const QString file = line->files.value(0, defaultFile);
    const QUrl server = QUrl::fromUserInput(url);
    if (const auto why = DavClient::refusal(server)) {
        err << "quellory-db: " << *why << ".\n";
        return 1;
    }
    if (line->flags.contains(QStringLiteral("--store-password-in-keyring")))
        return storeInKeyring(user, server, out, err);
    // A certificate file that cannot be used ends the run before the password is asked.
    QList<QSslCertificate> certificates;
    if (line->values.contains(QStringLiteral("--ca-file"))) {
        QString why;
        const auto read = DavClient::certificatesIn(line->values.value(QStringLiteral("--ca-file")), &why);
        if (!read) {
            err << "quellory-db: " << why << ".\n";
            return 1;
        }
        certificates = *read;
    }
    QString why;
    const std::optional<QString> password = passwordFor(*line, user, server, err, &why);
    if (!password) {
        err << "quellory-db: " << why << ".\n";
        return 1;
    }

    const bool dryRun = line->flags.contains(QStringLiteral("--dry-run"));
    // Named after the summary, or after the failure, since work before a failure is kept; a dry run changes nothing.
    const QString kept = QFileInfo::exists(file) && !dryRun ? SafetyCommands::backUpBeforeChange(file) + QLatin1Char('\n') : QString();
    DavClient client(server, user, *password);
    client.allowHosts(line->values.values(QStringLiteral("--allow-host")));
    client.trustCertificates(certificates);
    SyncEngine engine(file, server, client);
    engine.setAllowMassDelete(line->flags.contains(QStringLiteral("--allow-mass-delete")));
    engine.setDryRun(dryRun);
    if (isatty(STDERR_FILENO))
        engine.setProgress([&err](const QString &text) { err << "\r" << text << "   " << Qt::flush; });
    try {
        const SyncEngine::Summary summary = engine.run();
        if (isatty(STDERR_FILENO))
            err << "\r" << Qt::flush;
        for (const QString &note : summary.notes)
            out << "  " << note << "\n";
        if (dryRun)
            out << Text::tr("Nothing was changed; a sync would send %1, receive %2 and delete %3 here.")
                       .arg(summary.sent)
                       .arg(summary.received)
                       .arg(summary.deletedHere)
                << "\n";
        else
            out << summary.line() << "\n" << kept;
        return 0;
    } catch (const ExchangeError &error) {
        err << "quellory-db: " << error.text() << "\n";
    } catch (const StoreError &error) {
        err << "quellory-db: " << file << ": " << error.text() << "\n";
    }
    err << kept;
    return 1;
}

}
