#include "safetycommands.h"

#include "data/backup.h"
#include "exchange/importreport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Gives this file's texts their context in the catalogue.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(SafetyCommands)
};

}

namespace SafetyCommands {

int backup(const QStringList &arguments, const QString &defaultFile, QTextStream &out, QTextStream &err)
{
    QString file;
    QString to;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--to") && i + 1 < arguments.size() && to.isEmpty())
            to = arguments.at(++i);
        else if (file.isEmpty() && !arguments.at(i).startsWith(QLatin1String("--")))
            file = arguments.at(i);
        else {
            err << Text::tr("usage: quellory-db backup [FILE] [--to PATH]") << "\n";
            return 2;
        }
    }
    if (file.isEmpty())
        file = defaultFile;
    if (!QFileInfo(file).isFile()) {
        err << "quellory-db: " << Text::tr("there is no address book at %1").arg(QDir::toNativeSeparators(file))
            << "\n";
        return 1;
    }

    const bool dated = to.isEmpty() || QFileInfo(to).isDir();
    const QString folder = to.isEmpty() ? Backup::folderFor(file) : to;
    if (to.isEmpty() && !QFileInfo(folder).isDir() && !Backup::makePrivateFolder(folder)) {
        err << "quellory-db: " << Text::tr("cannot make the folder %1").arg(QDir::toNativeSeparators(folder)) << "\n";
        return 1;
    }
    const QString destination = dated ? Backup::newPathIn(folder, file) : to;
    Backup::copy(file, destination);
    const qint64 people = Backup::checkAddressBook(destination);
    out << Text::tr("Backed up %1 from %2 to %3.")
               .arg(Counted::people(people), QDir::toNativeSeparators(file), QDir::toNativeSeparators(destination))
        << "\n";
    // Only the folder kept for this file is thinned out; a folder named with --to is the user's to manage.
    if (to.isEmpty()) {
        const QStringList removed = Backup::prune(folder, file);
        if (!removed.isEmpty())
            out << (removed.size() == 1
                        ? Text::tr("Removed 1 older backup; the last %1 are kept.")
                        : Text::tr("Removed %n older backups; the last %1 are kept.", nullptr, int(removed.size())))
                       .arg(Backup::Kept)
                << "\n";
    }
    return 0;
}

}
