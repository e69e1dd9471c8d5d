/*
 * Hands the tool its whole input, closes the channel and reads both streams only after the end; a
 * run past the time limit returns the Result as made, without the output so far.
 */
#include "toolprocess.h"

#include <QProcess>

namespace ToolProcess {

Result run(const QStringList &arguments, const QProcessEnvironment &environment, const QByteArray &input)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(QUELLORY_DB_TOOL), arguments);
    tool.write(input);
    tool.closeWriteChannel();
    Result result;
    if (!tool.waitForFinished(120000))
        return result;
    result.output = QString::fromUtf8(tool.readAllStandardOutput());
    result.errors = QString::fromUtf8(tool.readAllStandardError());
    if (tool.exitStatus() == QProcess::NormalExit)
        result.status = tool.exitCode();
    return result;
}

}
