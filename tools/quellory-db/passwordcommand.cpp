/*
 * Runs a command through /bin/sh, waits for it without limit and takes the first line of its
 * output as the password. A failed start, a crash, a nonzero exit status or an empty line sets the
 * problem text and returns nothing.
 */
#include "passwordcommand.h"

#include <QCoreApplication>
#include <QProcess>

namespace PasswordCommand {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(SyncCommand)
};

}

std::optional<QString> run(const QString &command, QString *problem)
{
    QProcess shell;
    shell.setInputChannelMode(QProcess::ForwardedInputChannel);
    shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    // No limit: the command may wait for someone to type a passphrase.
    if (!shell.waitForStarted(-1) || !shell.waitForFinished(-1) || shell.exitStatus() != QProcess::NormalExit) {
        *problem = Text::tr("the password command '%1' did not run to its end").arg(command);
        return std::nullopt;
    }
    if (shell.exitCode() != 0) {
        *problem = Text::tr("the password command '%1' failed with exit status %2").arg(command).arg(shell.exitCode());
        return std::nullopt;
    }
    QByteArray line = shell.readAllStandardOutput();
    // Only the line end is cut off, "\n" or "\r\n". Spaces stay, as they may belong to the
    // password: "a b \r\nuser" gives "a b ".
    line.truncate(line.indexOf('\n') < 0 ? line.size() : line.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        *problem = Text::tr("the password command '%1' gave no password").arg(command);
        return std::nullopt;
    }
    return QString::fromUtf8(line);
}

}
