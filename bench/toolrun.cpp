/*
 * Spawns a child with its three standard streams redirected, then blocks until wait4 hands back
 * both its exit status and its own resource usage. A failed start or wait returns the Result at
 * its defaults, with ok false.
 */
#include "toolrun.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <vector>

extern char **environ;

ToolRun::Result ToolRun::run(const QString &program, const QStringList &arguments, const QString &input,
                             const QString &output, const QString &errors)
{
    // Owns the bytes argv points into, so it must be complete before argv is filled and live until
    // the spawn.
    std::vector<QByteArray> texts{program.toLocal8Bit()};
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    // The spawn finds the end of the arguments by this null.
    argv.push_back(nullptr);
    const QByteArray inputPath = input.isEmpty() ? QByteArray("/dev/null") : input.toLocal8Bit();
    const QByteArray outputPath = output.isEmpty() ? QByteArray("/dev/null") : output.toLocal8Bit();
    const QByteArray errorsPath = errors.isEmpty() ? QByteArray("/dev/null") : errors.toLocal8Bit();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Result result;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return result;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return result;
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    // Linux counts ru_maxrss in kB.
    result.peakBytes = double(usage.ru_maxrss) * 1024.0;
    // A child killed by a signal is not ok, yet its time and peak are kept.
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}
