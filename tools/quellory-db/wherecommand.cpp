#include "safetycommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(SafetyCommands)
};

}

namespace SafetyCommands {

int where(const QStringList &arguments, const QString &defaultFile, QTextStream &out, QTextStream &err)
{
    if (!arguments.isEmpty()) {
        err << Text::tr("usage: quellory-db where") << "\n";
        return 2;
    }
    // Only the path goes to the output, so that a script can use it as it is.
    out << QDir::toNativeSeparators(defaultFile) << "\n";
    if (!QFileInfo::exists(defaultFile))
        err << Text::tr("There is no address book there yet.") << "\n";
    return 0;
}

}
