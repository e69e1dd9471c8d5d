#include "synccommand.h"

#include "davclient.h"
#include "syncengine.h"
#include "syncerror.h"

#include "data/storeerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace SyncCommand {

namespace {

int usage(QTextStream &err)
{
    err << "usage: quellory-db sync --url URL --user NAME [FILE]\n"
           "  URL is an address book, or a server from which the one address book is found.\n"
           "  The password comes from QUELLORY_DAV_PASSWORD, or is asked for on the terminal.\n";
    return 2;
}

// Asked on the terminal with echo off; never kept beyond this run.
std::optional<QString> askPassword(const QString &user, const QUrl &url, QTextStream &err)
{
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    err << "Password for " << user << " at " << DavClient::shown(url) << ": " << Qt::flush;
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line += char(c);
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    err << "\n" << Qt::flush;
    return QString::fromUtf8(line);
}

}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QString url, user, file;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if ((argument == QLatin1String("--url") || argument == QLatin1String("--user")) && i + 1 < arguments.size())
            (argument == QLatin1String("--url") ? url : user) = arguments.at(++i);
        else if (file.isEmpty() && !argument.startsWith(QLatin1String("--")))
            file = argument;
        else
            return usage(err);
    }
    if (url.isEmpty() || user.isEmpty())
        return usage(err);
    if (file.isEmpty())
        file = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("phone.mdb"));
    const QUrl server = QUrl::fromUserInput(url);
    if (const auto why = DavClient::refusal(server)) {
        err << "quellory-db: " << *why << ".\n";
        return 1;
    }
    std::optional<QString> password;
    if (qEnvironmentVariableIsSet("QUELLORY_DAV_PASSWORD"))
        password = qEnvironmentVariable("QUELLORY_DAV_PASSWORD");
    else
        password = askPassword(user, server, err);
    if (!password) {
        err << "quellory-db: no password for " << user << " at " << DavClient::shown(server)
            << ": set QUELLORY_DAV_PASSWORD or run on a terminal.\n";
        return 1;
    }

    DavClient client(server, user, *password);
    SyncEngine engine(file, server, client);
    if (isatty(STDERR_FILENO))
        engine.setProgress([&err](const QString &text) { err << "\r" << text << "   " << Qt::flush; });
    try {
        const SyncEngine::Summary summary = engine.run();
        if (isatty(STDERR_FILENO))
            err << "\r" << Qt::flush;
        for (const QString &note : summary.notes)
            out << "  " << note << "\n";
        out << summary.line() << "\n";
        return 0;
    } catch (const SyncError &error) {
        err << "quellory-db: " << error.text() << "\n";
    } catch (const StoreError &error) {
        err << "quellory-db: " << file << ": " << error.text() << "\n";
    }
    return 1;
}

}
