/*
 * Puts a backup in the place of an address book. The arguments and the backup are checked first,
 * then the user is asked unless --yes is given, and only then is the file replaced. Afterwards the
 * sync state in the restored file is changed in a transaction of its own. The exit status is 2 for
 * wrong usage, 1 when both names mean one file or the answer is no, and 0 after a restore.
 */
#include "safetycommands.h"

#include "core/data/backup.h"
#include "core/data/sqliteconnection.h"
#include "core/data/transaction.h"
#include "core/exchange/importreport.h"
#include "core/sync/syncstate.h"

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

QString keptIn(const QString &path)
{
    return Text::tr("The address book as it was is kept in %1.").arg(QDir::toNativeSeparators(path));
}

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
    // An unknown option or a third file empties the list, and files named after it cannot hide
    // that, since the counts must match: "BACKUP --x FILE" leaves one file for three arguments. A
    // repeated --yes fails the same way.
    if (files.isEmpty() || arguments.size() != files.size() + (yes ? 1 : 0)) {
        err << Text::tr("usage: quellory-db restore BACKUP [FILE] [--yes]") << "\n";
        return 2;
    }
    const QString backup = files.at(0);
    const QString file = files.size() > 1 ? files.at(1) : defaultFile;
    if (QFileInfo(backup).absoluteFilePath() == QFileInfo(file).absoluteFilePath()) {
        err << "quellory-db: " << Text::tr("the backup and the address book are the same file") << "\n";
        return 1;
    }
    // Comes before the question, so that the question can say how many people the backup holds.
    const qint64 people = Backup::checkAddressBook(backup, Backup::Use::Window);

    if (!yes) {
        out << Text::tr("Replace %1 with %2 (%3)? The address book as it is now is kept in %4.")
                   .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(backup), Counted::people(people),
                        QDir::toNativeSeparators(Backup::folderFor(file)))
            << " " << Text::tr("[y/N]") << " ";
        // The question has no line end, so it is flushed to show before the read waits.
        out.flush();
        // At the end of the input the answer is empty, which counts as no.
        const QString answer = in.readLine().trimmed().toLower();
        // y and yes always count, so that a script answering in English works in every language.
        const QStringList yesAnswers =
            Text::tr("y|yes", "the answers taken as yes, in lower case, between |").split(QLatin1Char('|'))
            + QStringList{QStringLiteral("y"), QStringLiteral("yes")};
        if (!yesAnswers.contains(answer)) {
            out << Text::tr("Nothing was restored.") << "\n";
            return 1;
        }
    }
    const QString keptAs = Backup::restore(backup, file);
    out << Text::tr("Restored %1 to %2.").arg(Counted::people(people), QDir::toNativeSeparators(file)) << "\n";
    if (!keptAs.isEmpty())
        out << keptIn(keptAs) << "\n";
    // The backup's sync state is of its day: taken as it is, the next sync would delete again whoever the
    // server lost since.
    SqliteConnection restored(file);
    Transaction transaction(restored, Transaction::Mode::Immediate);
    const qint64 synced = SyncState(restored).takeAllAsChangedHere();
    transaction.commit();
    if (synced > 0)
        out << Text::tr("The next sync takes %1 as changed here: those the server no longer has are sent to it again, "
                        "and none of them is deleted here.")
                   .arg(Counted::people(synced))
            << "\n";
    return 0;
}

}
