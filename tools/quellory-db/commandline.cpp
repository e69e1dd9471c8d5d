/*
 * Sorts a subcommand's arguments into files, options with values, and flags in one pass from left
 * to right, so files and options may be mixed. Parsing stops at the first problem, which is
 * written to the caller's string, and that string is left alone on success.
 */
#include "commandline.h"

#include <QCoreApplication>

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

}

std::optional<CommandLine> CommandLine::parse(const QStringList &arguments, const QStringList &valued,
                                              const QStringList &flagNames, QString *problem)
{
    CommandLine line;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // "-" alone names standard input; "--" ends the options, so a file may start with a dash.
        if (argument == QLatin1String("--")) {
            line.files += arguments.mid(i + 1);
            break;
        }
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            line.files << argument;
        } else if (valued.contains(argument)) {
            // A value may begin with one dash but not two. If --to takes a value, "--to -" is
            // accepted, while "--to --all" reports that --to needs a value.
            if (i + 1 >= arguments.size() || (arguments.at(i + 1).startsWith(QLatin1String("--")))) {
                *problem = Text::tr("%1 needs a value").arg(argument);
                return std::nullopt;
            }
            // Stepping i past the value keeps it from being read again as a file.
            line.values.insert(argument, arguments.at(++i));
        } else if (flagNames.contains(argument)) {
            line.flags.insert(argument);
        } else {
            *problem = Text::tr("unknown option %1").arg(argument);
            return std::nullopt;
        }
    }
    return line;
}

int CommandLine::usageError(QTextStream &err, const QString &problem)
{
    err << "quellory-db: " << problem << "\n" << Text::tr("Try 'quellory-db --help'.") << "\n";
    return 2;
}
