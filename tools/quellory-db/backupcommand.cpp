/*
 * Copies an address book to a backup and reports through the given streams and an exit status: 0
 * when done, 1 when refused, 2 for a bad command line. The destination is settled first, then the
 * file is copied, then the copy is checked, and pruning comes only after a copy has passed.
 */
#include "safetycommands.h"

#include "core/data/backup.h"
#include "core/data/storeerror.h"
#include "core/exchange/importreport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <sqlite3.h>

namespace {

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
        // A --to with nothing after it, or a second one once a path is set, fails this test and
        // ends in the usage message. The word after --to is taken whatever it looks like.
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

    // Three cases: without --to, a new name in the file's own backup folder; with --to naming an
    // existing folder, a new name inside it; otherwise --to is the exact path of the copy. Only
    // the first case may create a folder.
    const bool dated = to.isEmpty() || QFileInfo(to).isDir();
    const QString folder = to.isEmpty() ? Backup::folderFor(file) : to;
    if (to.isEmpty() && !QFileInfo(folder).isDir() && !Backup::makePrivateFolder(folder)) {
        err << "quellory-db: " << Text::tr("cannot make the folder %1").arg(QDir::toNativeSeparators(folder)) << "\n";
        return 1;
    }
    const QString destination = dated ? Backup::newPathIn(folder, file) : to;
    const QString refused = Text::tr("%1 is not an address book (%2); no backup was made.");
    try {
        Backup::copy(file, destination);
    } catch (const StoreError &error) {
        // Only "not a database" becomes a message here; other store errors go on to the caller.
        if (error.number() != SQLITE_NOTADB)
            throw;
        err << "quellory-db: " << refused.arg(QDir::toNativeSeparators(file), error.text()) << "\n";
        return 1;
    }
    qint64 people = 0;
    try {
        people = Backup::checkAddressBook(destination);
    } catch (const StoreError &error) {
        // A copy of another program's database would pass for a backup, and push a real one out of the last ten.
        QFile::remove(destination);
        // The error text may open with a sentence naming the copy, which has just been deleted.
        // Building that sentence with an empty reason gives the prefix to cut, so only the reason
        // goes into the message about the source file. A text that does not start this way is
        // shown whole.
        const QString checked = QCoreApplication::translate("Backup", "%1 is not a whole address book: %2")
                                    .arg(QDir::toNativeSeparators(destination), QString());
        err << "quellory-db: "
            << refused.arg(QDir::toNativeSeparators(file),
                           error.text().startsWith(checked) ? error.text().mid(checked.size()) : error.text())
            << "\n";
        return 1;
    }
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

QString backUpBeforeChange(const QString &file)
{
    return keptIn(Backup::beforeChange(file));
}

}
