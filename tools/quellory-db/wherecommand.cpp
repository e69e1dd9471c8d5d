#include "safetycommands.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace SafetyCommands {

int where(const QStringList &arguments, const QString &defaultFile, QTextStream &out, QTextStream &err)
{
    if (!arguments.isEmpty()) {
        err << "usage: quellory-db where\n";
        return 2;
    }
    // Only the path goes to the output, so that a script can use it as it is.
    out << QDir::toNativeSeparators(defaultFile) << "\n";
    if (!QFileInfo::exists(defaultFile))
        err << "There is no address book there yet.\n";
    return 0;
}

}
