#include "safetycommands.h"

#include "core/data/addressbooklocation.h"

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
    const bool sample = arguments == QStringList{QStringLiteral("--sample")};
    if (!arguments.isEmpty() && !sample) {
        err << Text::tr("usage: quellory-db where [--sample]") << "\n";
        return 2;
    }
    // Only the path goes to the output, so that a script can use it as it is.
    out << QDir::toNativeSeparators(sample ? AddressBookLocation::sampleFile() : defaultFile) << "\n";
    if (!sample && !QFileInfo::exists(defaultFile))
        err << Text::tr("There is no address book there yet.") << "\n";
    return 0;
}

}
