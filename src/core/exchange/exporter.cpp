/*
 * Writes an address book to a vCard, CSV or printable list file without touching the target until
 * the new content is complete. Both exports take the same path: the target is checked, the book is
 * opened read-only, the content goes to a temporary file in the target's folder, and that file is
 * synced and renamed. Failures are thrown as exceptions, and one before the rename lets the
 * temporary file be removed with its object.
 */
#include "exporter.h"

#include "csvcontacts.h"
#include "exchangeerror.h"
#include "keptcard.h"
#include "printedlist.h"
#include "textcodec.h"
#include "vcardcontacts.h"

#include "core/data/contactrows.h"
#include "core/data/contacttable.h"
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
#include <memory>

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

// Runs before anything is opened or written, and returns early when nothing is at the target. What
// appears there later is left to moveIntoPlace to deal with.
void checkTarget(const QString &addressBook, const QString &target, bool replace)
{
    // lstat looks at a link itself, where stat would report the file it points to and the link
    // test below could not succeed.
    struct stat targetStatus {};
    if (lstat(QFile::encodeName(target).constData(), &targetStatus) != 0) {
        if (errno == ENOENT)
            return;
        throw ExchangeError(Text::tr("Cannot write %1: %2").arg(target, systemError(errno)));
    }
    if (S_ISLNK(targetStatus.st_mode))
        throw ExchangeError(Text::tr("%1 is a symbolic link; nothing was written.").arg(target));
    // Device and inode are compared instead of paths, so the book is recognised under another
    // spelling or through a hard link. This comes before the replace test because --force must not
    // allow it either.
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
    // The kernel tests for an existing file and renames in one step, so no other program can
    // create the target between the two.
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EEXIST)
        throw ExchangeError(Text::tr("%1 already exists; it was left as it is (--force replaces it).").arg(target));
    // File systems without the flag still make a hard link only where no file is.
    if (errno != EINVAL && errno != ENOSYS)
        throw ExchangeError(Text::tr("Cannot write %1: %2").arg(target, systemError(errno)));
    // link fails with EEXIST when the target exists, which keeps the promise made without replace.
    // Afterwards the file has two names, and the temporary one is dropped.
    if (::link(from.constData(), to.constData()) != 0)
        throw ExchangeError(errno == EEXIST
                                ? Text::tr("%1 already exists; it was left as it is (--force replaces it).").arg(target)
                                : Text::tr("Cannot write %1: %2").arg(target, systemError(errno)));
    ::unlink(from.constData());
}

// Writes all of it or says why not: a short write is not an error by itself, the one after it names the cause.
void writeAll(int descriptor, QByteArrayView bytes, const QString &target)
{
    // Goes on with what is left: if 600 of 1000 bytes were taken, the next call offers the last
    // 400. A signal that interrupts the call just repeats it.
    while (!bytes.isEmpty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), size_t(bytes.size()));
        if (written < 0 && errno == EINTR)
            continue;
        // A result of 0 sets no errno, so EIO stands in for the cause.
        if (written <= 0)
            throw ExchangeError(Text::tr("Cannot write %1: %2").arg(target, systemError(written < 0 ? errno : EIO)));
        bytes = bytes.sliced(written);
    }
}

// Makes the rename itself durable, since syncing a file does not cover its folder's entry.
// Failures are ignored: the file is already in place by then.
void syncFolder(const QString &folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

// The file written beside the target under another name, as private as the address book it comes from.
std::unique_ptr<QTemporaryFile> openBeside(const QString &target)
{
    // The same folder means the same file system, which rename and link both require. For
    // people.csv the name is .people.csv. with six characters filled in by Qt.
    const QFileInfo info(target);
    auto file = std::make_unique<QTemporaryFile>(
        QDir(info.absolutePath()).filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".XXXXXX")));
    if (!file->open())
        throw ExchangeError(Text::tr("Cannot write %1: %2").arg(target, file->errorString()));
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file;
}

// Once it is whole and on the disk, the file takes the target's name.
void putInPlace(QTemporaryFile &file, const QString &target, bool replace)
{
    // Has to come before the rename; otherwise a crash could leave the target's name on a file
    // whose data had not reached the disk.
    if (::fsync(file.handle()) != 0)
        throw ExchangeError(Text::tr("Cannot write %1: %2").arg(target, systemError(errno)));
    moveIntoPlace(file.fileName(), target, replace);
    // Only now, after the move succeeded: until here a thrown error still has the temporary file
    // deleted by its destructor.
    file.setAutoRemove(false);
    syncFolder(QFileInfo(target).absolutePath());
}

}

// The cleaned texts point into the caller's array, so it has to outlive their use, and the next
// call may overwrite it. Columns that are text already keep pointing at their original bytes.
bool keepTextOnly(ColumnTexts &texts, std::array<QByteArray, ContactTable::ColumnCount> &cleaned)
{
    bool changed = false;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i].contains('\0') && TextCodec::isValidUtf8(texts[i]))
            continue;
        cleaned[i] = QString::fromUtf8(texts[i]).remove(QChar(u'\0')).toUtf8();
        texts[i] = cleaned[i];
        changed = true;
    }
    return changed;
}

QString textOnlyNote(const QString &listedName)
{
    return Text::tr("%1: what was not text (a NUL byte, bytes that are not UTF-8) was left out").arg(listedName);
}

void appendCard(QByteArray &out, const ContactRows::RowTexts &row, VCardWriter::Version version)
{
    if (row.card.isEmpty()) {
        VCardWriter::appendCard(out, row.columns, {row.uid, {}, row.placed}, version);
        return;
    }
    // The notes show the kept card; what the person changed there is what the card now says.
    const KeptCard::ForExport kept
        = KeptCard::forExport(row.card, QString::fromUtf8(row.columns[size_t(ContactTable::Column::Notes)]));
    ColumnTexts columns = row.columns;
    // The column only points at these bytes, so they need a variable that lives until the card is
    // written.
    const QByteArray notes = kept.notes.toUtf8();
    columns[size_t(ContactTable::Column::Notes)] = notes;
    VCardWriter::appendCard(out, columns, {row.uid, kept.lines, row.placed}, version);
}

Written exportFile(const QString &addressBook, const QString &target, ExchangeFormat format, bool replace, const Progress &progress,
                   bool spreadsheet, VCardWriter::Version version)
{
    checkTarget(addressBook, target, replace);
    auto connection = DBEngine::OpenDatabase(addressBook, SqliteConnection::Access::ReadOnly);
    ContactRows rows(*connection);
    const qint64 total = progress ? rows.count() : 0;

    const std::unique_ptr<QTemporaryFile> file = openBeside(target);
    QByteArray out;
    // A row is appended before the size is tested, so the buffer runs somewhat past 1 MiB; the
    // extra 64 KiB usually spares it a reallocation.
    out.reserve(FlushSize + 64 * 1024);
    const auto flush = [&] {
        writeAll(file->handle(), out, target);
        // Emptied but not freed: the buffer is filled again at once.
        out.resize(0);
    };
    // The mark counts only as the very first bytes of the file, hence before the header.
    if (format == ExchangeFormat::Csv && spreadsheet)
        out.append("\xEF\xBB\xBF");
    if (format == ExchangeFormat::Csv)
        CsvWriter::appendHeader(out);
    Written written;
    // Declared outside the loop so that its buffers outlast each row's use of them; the next row
    // may reuse them.
    std::array<QByteArray, ContactTable::ColumnCount> cleaned;
    rows.forEachText(ContactRows::Order::ByName, [&](const ContactRows::RowTexts &row) {
        ColumnTexts columns = row.columns;
        if (keepTextOnly(columns, cleaned))
            written.textOnly << QString::fromUtf8(columns[size_t(ContactTable::Column::LastName)]) + QStringLiteral(", ")
                    + QString::fromUtf8(columns[size_t(ContactTable::Column::FirstName)]);
        if (format == ExchangeFormat::Csv && row.card.isEmpty())
            CsvWriter::appendRow(out, columns);
        else if (format == ExchangeFormat::Csv)
            // The notes as they are; the card as they now say it fills the card's columns.
            CsvWriter::appendRow(out, columns,
                                 KeptCard::forExport(row.card, QString::fromUtf8(columns[size_t(ContactTable::Column::Notes)])).lines);
        else
            appendCard(out, {row.record, columns, row.card, row.uid, row.placed}, version);
        ++written.people;
        if (out.size() >= FlushSize)
            flush();
        // With 2500 people this reports at 1000 and 2000, and the call after the loop reports
        // 2500.
        if (progress && written.people % 1000 == 0)
            progress(written.people, total);
    });
    // Writes the rest that stayed under the flush size. It must come before putInPlace, which
    // syncs and renames only what the file already holds.
    flush();
    putInPlace(*file, target, replace);
    if (progress)
        progress(written.people, total);
    return written;
}

// Unlike exportFile, this builds the whole document in memory and writes it in one go.
qint64 exportList(const QString &addressBook, const QString &target, ListFormat format, bool replace)
{
    checkTarget(addressBook, target, replace);
    auto connection = DBEngine::OpenDatabase(addressBook, SqliteConnection::Access::ReadOnly);
    ContactRows rows(*connection);
    const PrintedList list(rows);
    const std::unique_ptr<QTemporaryFile> file = openBeside(target);
    writeAll(file->handle(), format == ListFormat::Html ? list.html() : list.pdf(PrintedList::pageSizeOfTheLocale()), target);
    putInPlace(*file, target, replace);
    return list.people();
}

}
