#include "exporter.h"

#include "csvcontacts.h"
#include "exchangeerror.h"
#include "vcardcontacts.h"

#include "core/data/contacttable.h"
#include "core/data/dbengine.h"
#include "core/data/storeerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>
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

qint64 exportFile(const QString &addressBook, const QString &target, ExchangeFormat format, bool replace, const Progress &progress)
{
    checkTarget(addressBook, target, replace);
    auto connection = DBEngine::OpenDatabase(addressBook, SqliteConnection::Access::ReadOnly);
    const QStringList &columns = ContactTable::columnNames();
    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(columns.join(QLatin1Char(',')), ContactTable::TableName).toUtf8();
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(connection->handle(), sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK)
        connection->fail();
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> select(raw, sqlite3_finalize);
    qint64 total = 0;
    if (progress) {
        sqlite3_stmt *count = nullptr;
        const QByteArray countSql = ContactTable::CountQuery.toUtf8();
        if (sqlite3_prepare_v2(connection->handle(), countSql.constData(), int(countSql.size()), &count, nullptr) == SQLITE_OK
            && sqlite3_step(count) == SQLITE_ROW)
            total = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
    }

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
    if (format == ExchangeFormat::Csv)
        CsvWriter::appendHeader(out);
    ColumnTexts row;
    qint64 written = 0;
    for (;;) {
        const int rc = sqlite3_step(select.get());
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw StoreError(rc, QString::fromUtf8(sqlite3_errmsg(connection->handle())));
        for (int i = 0; i < ContactTable::ColumnCount; ++i) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(select.get(), i));
            row[size_t(i)] = QByteArrayView(text, text ? sqlite3_column_bytes(select.get(), i) : 0);
        }
        if (format == ExchangeFormat::VCard)
            VCardWriter::appendCard(out, row);
        else
            CsvWriter::appendRow(out, row);
        ++written;
        if (out.size() >= FlushSize)
            flush();
        if (progress && written % 1000 == 0)
            progress(written, total);
    }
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
