#include "exporter.h"

#include "csvcontacts.h"
#include "exchangeerror.h"
#include "keptcard.h"
#include "vcardcontacts.h"

#include "core/data/contactrows.h"
#include "core/data/dbengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(Exporter)
};

}

namespace Exporter {

namespace {

constexpr qsizetype FlushSize = 1 << 20;

QString systemError(int number)
{
    return QString::fromLocal8Bit(strerror(number));
}

void checkTarget(const QString &addressBook, const QString &target, bool replace)
{
    struct stat targetStatus {};
    if (lstat(QFile::encodeName(target).constData(), &targetStatus) != 0) {
        if (errno == ENOENT)
            return;
        throw ExchangeError(Text::tr("Cannot write %1: %2").arg(target, systemError(errno)));
    }
    if (S_ISLNK(targetStatus.st_mode))
        throw ExchangeError(Text::tr("%1 is a symbolic link; nothing was written.").arg(target));
    struct stat bookStatus {};
    if (stat(QFile::encodeName(addressBook).constData(), &bookStatus) == 0 && bookStatus.st_dev == targetStatus.st_dev
        && bookStatus.st_ino == targetStatus.st_ino)
        throw ExchangeError(Text::tr("%1 is the address book being exported; nothing was written.").arg(target));
    if (S_ISDIR(targetStatus.st_mode))
        throw ExchangeError(Text::tr("%1 is a folder; nothing was written.").arg(target));
    if (!replace)
        throw ExchangeError(Text::tr("%1 already exists; it was left as it is (--force replaces it).").arg(target));
}

// Moves the whole temporary file into place; without replace, a file that appeared meanwhile is kept.
void moveIntoPlace(const QString &temporary, const QString &target, bool replace)
{
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(target);
    if (replace) {
        if (::rename(from.constData(), to.constData()) != 0)
            throw ExchangeError(Text::tr("Cannot write %1: %2").arg(target, systemError(errno)));
        return;
    }
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EEXIST)
        throw ExchangeError(Text::tr("%1 already exists; it was left as it is (--force replaces it).").arg(target));
    // File systems without the flag still make a hard link only where no file is.
    if (errno != EINVAL && errno != ENOSYS)
        throw ExchangeError(Text::tr("Cannot write %1: %2").arg(target, systemError(errno)));
    if (::link(from.constData(), to.constData()) != 0)
        throw ExchangeError(errno == EEXIST
                                ? Text::tr("%1 already exists; it was left as it is (--force replaces it).").arg(target)
                                : Text::tr("Cannot write %1: %2").arg(target, systemError(errno)));
    ::unlink(from.constData());
}

void syncFolder(const QString &folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

}

qint64 exportFile(const QString &addressBook, const QString &target, ExchangeFormat format, bool replace, const Progress &progress,
                  bool spreadsheet)
{
    checkTarget(addressBook, target, replace);
    auto connection = DBEngine::OpenDatabase(addressBook, SqliteConnection::Access::ReadOnly);
    ContactRows rows(*connection);
    const qint64 total = progress ? rows.count() : 0;

    const QFileInfo info(target);
    QTemporaryFile file(QDir(info.absolutePath()).filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".XXXXXX")));
    if (!file.open())
        throw ExchangeError(Text::tr("Cannot write %1: %2").arg(target, file.errorString()));
    // Exported people are as private as the address book they come from.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray out;
    out.reserve(FlushSize + 64 * 1024);
    const auto flush = [&] {
        if (file.write(out) != out.size())
            throw ExchangeError(Text::tr("Cannot write %1: %2").arg(target, file.errorString()));
        // Emptied but not freed: the buffer is filled again at once.
        out.resize(0);
    };
    if (format == ExchangeFormat::Csv && spreadsheet)
        out.append("\xEF\xBB\xBF");
    if (format == ExchangeFormat::Csv)
        CsvWriter::appendHeader(out);
    qint64 written = 0;
    QByteArray notes;
    rows.forEachText(ContactRows::Order::ByName, [&](const ContactRows::RowTexts &row) {
        if (format == ExchangeFormat::Csv) {
            CsvWriter::appendRow(out, row.columns);
        } else if (row.card.isEmpty()) {
            VCardWriter::appendCard(out, row.columns, {row.uid, {}, row.placed});
        } else {
            // The notes show the kept card; what the person changed there is what the card now says.
            const KeptCard::ForExport kept
                = KeptCard::forExport(row.card, QString::fromUtf8(row.columns[size_t(ContactTable::Column::Notes)]));
            ColumnTexts columns = row.columns;
            notes = kept.notes.toUtf8();
            columns[size_t(ContactTable::Column::Notes)] = notes;
            VCardWriter::appendCard(out, columns, {row.uid, kept.lines, row.placed});
        }
        ++written;
        if (out.size() >= FlushSize)
            flush();
        if (progress && written % 1000 == 0)
            progress(written, total);
    });
    flush();
    if (!file.flush() || ::fsync(file.handle()) != 0)
        throw ExchangeError(Text::tr("Cannot write %1: %2").arg(target, file.errorString()));
    moveIntoPlace(file.fileName(), target, replace);
    file.setAutoRemove(false);
    syncFolder(info.absolutePath());
    if (progress)
        progress(written, total);
    return written;
}

}
