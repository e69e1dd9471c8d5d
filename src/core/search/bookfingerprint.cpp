/*
 * Builds a string that callers compare for equality, such as "258 8192@1700000000000 -" for a book
 * with no log beside it.
 */
#include "bookfingerprint.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

// Where the header of an SQLite file keeps the number every commit raises.
constexpr int ChangeCounterOffset = 24;

QString fileStamp(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("-");
    return QString::number(info.size()) + QLatin1Char('@')
        + QString::number(info.lastModified().toMSecsSinceEpoch());
}

}

namespace BookFingerprint {

QString of(const QString &bookPath)
{
    QFile file(bookPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(ChangeCounterOffset + 4);
    // Big-endian: bytes 00 00 01 02 give 258; a file under 28 bytes counts as 0.
    const quint32 counter = header.size() == ChangeCounterOffset + 4
        ? qFromBigEndian<quint32>(header.constData() + ChangeCounterOffset) : 0;
    // In write-ahead mode a commit may reach only the log, leaving the book's own file unchanged.
    return QString::number(counter) + QLatin1Char(' ') + fileStamp(bookPath) + QLatin1Char(' ')
        + fileStamp(bookPath + QStringLiteral("-wal"));
}

}
