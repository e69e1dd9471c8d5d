#include "desktopkeyring.h"

#include <QCoreApplication>
#include <QProcess>

namespace DesktopKeyring {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(SyncCommand)
};

// What secret-tool did: its status, its standard output and the first line of what it said on standard error.
struct Answer {
    int status = 0;
    QByteArray output;
    QString said;
};

QStringList attributes(const QString &url, const QString &user)
{
    return {QStringLiteral("service"), QStringLiteral("quellory-db"), QStringLiteral("url"), url, QStringLiteral("user"), user};
}

// Run without a shell; input, the password when storing, goes to its standard input. No limit on the time: the
// desktop may ask the user to unlock the keyring first.
std::optional<Answer> secretTool(const QStringList &arguments, const QByteArray &input, QString *problem)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), arguments);
    if (!tool.waitForStarted(-1)) {
        *problem = Text::tr("secret-tool, which reads the desktop keyring, was not found: install it (on Debian, the package "
                            "libsecret-tools)");
        return std::nullopt;
    }
    tool.write(input);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit) {
        *problem = Text::tr("secret-tool did not run to its end");
        return std::nullopt;
    }
    Answer answer{tool.exitCode(), tool.readAllStandardOutput(), {}};
    for (const QByteArray &line : tool.readAllStandardError().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty()) {
            answer.said = text.startsWith(QLatin1String("secret-tool: ")) ? text.mid(13) : text;
            break;
        }
    }
    return answer;
}

QString unreachable(const QString &said)
{
    return Text::tr("the desktop keyring could not be reached (%1): run the sync in a desktop session, or start a Secret "
                    "Service such as gnome-keyring")
        .arg(said);
}

QString nothingKept(const QString &url, const QString &user)
{
    return Text::tr("the desktop keyring holds no password for %1 at %2: keep one there with quellory-db sync --url %2 "
                    "--user %1 --store-password-in-keyring")
        .arg(user, url);
}

}

std::optional<QString> lookup(const QString &url, const QString &user, QString *problem)
{
    const auto found = secretTool(QStringList{QStringLiteral("lookup")} + attributes(url, user), {}, problem);
    if (!found)
        return std::nullopt;
    QByteArray line = found->output.left(found->output.indexOf('\n') < 0 ? found->output.size() : found->output.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    if (found->status == 0 && !line.isEmpty())
        return QString::fromUtf8(line);
    if (found->status == 0) {
        *problem = nothingKept(url, user);
        return std::nullopt;
    }
    if (!found->said.isEmpty()) {
        *problem = unreachable(found->said);
        return std::nullopt;
    }
    // A lookup says nothing both when there is no such entry and when the keyring stays locked; a search still
    // lists a locked entry, without its secret. What it prints is only looked at, never shown.
    const auto listed = secretTool(QStringList{QStringLiteral("search")} + attributes(url, user), {}, problem);
    if (!listed)
        return std::nullopt;
    if (listed->output.startsWith('[') || listed->output.contains("\n["))
        *problem = Text::tr("the desktop keyring is locked: unlock it (logging in to the desktop does) and sync again");
    else if (listed->status != 0 && !listed->said.isEmpty())
        *problem = unreachable(listed->said);
    else
        *problem = nothingKept(url, user);
    return std::nullopt;
}

bool store(const QString &url, const QString &user, const QString &password, QString *problem)
{
    const QString label = Text::tr("quellory-db: %1 at %2").arg(user, url);
    const auto kept = secretTool(QStringList{QStringLiteral("store"), QStringLiteral("--label=") + label} + attributes(url, user),
                                 password.toUtf8(), problem);
    if (!kept)
        return false;
    if (kept->status == 0)
        return true;
    *problem = Text::tr("the desktop keyring did not keep the password (%1)")
                   .arg(kept->said.isEmpty() ? Text::tr("secret-tool ended with status %1").arg(kept->status) : kept->said);
    return false;
}

}
