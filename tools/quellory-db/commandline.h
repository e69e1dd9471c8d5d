#pragma once

#include <QMultiHash>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <optional>

// The arguments of one subcommand: files in order, options with a value, and flags.
struct CommandLine
{
    QStringList files;
    // An option given twice holds both values; value() gives the last one.
    QMultiHash<QString, QString> values;
    QSet<QString> flags;

    // Splits the arguments; an option not in either list, or one without its value, is an error named in problem.
    static std::optional<CommandLine> parse(const QStringList &arguments, const QStringList &valued, const QStringList &flagNames,
                                            QString *problem);
    // Says what is wrong with the command line and where to read how it goes; returns the tool's status for it.
    static int usageError(QTextStream &err, const QString &problem);
};
