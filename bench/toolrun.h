#pragma once

#include <QString>
#include <QStringList>

// Runs a program as a user would from a shell and measures it from outside: the time from its start until it
// was reaped, and its peak resident memory as the kernel counted it for that process alone.
class ToolRun
{
public:
    struct Result {
        bool ok = false;
        double seconds = 0;
        double peakBytes = 0;
    };

    // Runs program (looked up in PATH when it has no slash) with the arguments; standard input from input,
    // standard output into output and standard error into errors when given, /dev/null otherwise (so no progress
    // is drawn on a terminal). ok when it ended with status 0.
    static Result run(const QString &program, const QStringList &arguments, const QString &input = {},
                      const QString &output = {}, const QString &errors = {});
};
