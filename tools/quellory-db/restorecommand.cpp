#include "safetycommands.h"

#include "core/data/backup.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace SafetyCommands {

int restore(const QStringList &arguments, const QString &defaultFile, QTextStream &in, QTextStream &out,
            QTextStream &err)
{
    QStringList files;
    bool yes = false;
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--yes"))
            yes = true;
        else if (!argument.startsWith(QLatin1String("--")) && files.size() < 2)
            files << argument;
        else
            files = {};
    }
    if (files.isEmpty() || arguments.size() != files.size() + (yes ? 1 : 0)) {
        err << "usage: quellory-db restore BACKUP [FILE] [--yes]\n";
        return 2;
    }
    const QString backup = files.at(0);
    const QString file = files.size() > 1 ? files.at(1) : defaultFile;
    if (QFileInfo(backup).absoluteFilePath() == QFileInfo(file).absoluteFilePath()) {
        err << "quellory-db: the backup and the address book are the same file\n";
        return 1;
    }
    const qint64 people = Backup::checkAddressBook(backup);

    if (!yes) {
        out << "Replace " << QDir::toNativeSeparators(file) << " with " << QDir::toNativeSeparators(backup) << " ("
            << people << (people == 1 ? " person" : " people") << ")? The address book as it is now is kept in "
            << QDir::toNativeSeparators(Backup::folderFor(file)) << ". [y/N] ";
        out.flush();
        const QString answer = in.readLine().trimmed().toLower();
        if (answer != QLatin1String("y") && answer != QLatin1String("yes")) {
            out << "Nothing was restored.\n";
            return 1;
        }
    }
    const QString keptAs = Backup::restore(backup, file);
    out << "Restored " << people << (people == 1 ? " person" : " people") << " to " << QDir::toNativeSeparators(file)
        << ".\n";
    if (!keptAs.isEmpty())
        out << "The address book as it was is kept in " << QDir::toNativeSeparators(keptAs) << ".\n";
    return 0;
}

}
