#include "safetycommands.h"

#include "core/data/backup.h"
#include "core/data/storeerror.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <sqlite3.h>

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
            err << "usage: quellory-db backup [FILE] [--to PATH]\n";
            return 2;
        }
    }
    if (file.isEmpty())
        file = defaultFile;
    if (!QFileInfo(file).isFile()) {
        err << "quellory-db: there is no address book at " << QDir::toNativeSeparators(file) << "\n";
        return 1;
    }

    const bool dated = to.isEmpty() || QFileInfo(to).isDir();
    const QString folder = to.isEmpty() ? Backup::folderFor(file) : to;
    if (to.isEmpty() && !QFileInfo(folder).isDir() && !Backup::makePrivateFolder(folder)) {
        err << "quellory-db: cannot make the folder " << QDir::toNativeSeparators(folder) << "\n";
        return 1;
    }
    const QString destination = dated ? Backup::newPathIn(folder, file) : to;
    const QString refused = QStringLiteral("quellory-db: %1 is not an address book (%2); no backup was made.\n");
    try {
        Backup::copy(file, destination);
    } catch (const StoreError &error) {
        if (error.number() != SQLITE_NOTADB)
            throw;
        err << refused.arg(QDir::toNativeSeparators(file), error.text());
        return 1;
    }
    qint64 people = 0;
    try {
        people = Backup::checkAddressBook(destination);
    } catch (const StoreError &error) {
        // A copy of another program's database would pass for a backup, and push a real one out of the last ten.
        QFile::remove(destination);
        const QString checked = QDir::toNativeSeparators(destination) + QStringLiteral(" is not a whole address book: ");
        err << refused.arg(QDir::toNativeSeparators(file),
                           error.text().startsWith(checked) ? error.text().mid(checked.size()) : error.text());
        return 1;
    }
    out << "Backed up " << people << (people == 1 ? " person" : " people") << " from " << QDir::toNativeSeparators(file)
        << " to " << QDir::toNativeSeparators(destination) << ".\n";
    // Only the folder kept for this file is thinned out; a folder named with --to is the user's to manage.
    if (to.isEmpty()) {
        const QStringList removed = Backup::prune(folder, file);
        if (!removed.isEmpty())
            out << "Removed " << removed.size() << " older " << (removed.size() == 1 ? "backup" : "backups")
                << "; the last " << Backup::Kept << " are kept.\n";
    }
    return 0;
}

}
