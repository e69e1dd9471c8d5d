#pragma once

#include <QByteArrayView>
#include <QString>

// Bytes to text for contact files, which come in UTF-8 or, from older programs, in a Windows code page.
namespace TextCodec {

bool isValidUtf8(QByteArrayView bytes);

// Windows-1252: Latin-1 with printable characters in 0x80 to 0x9F, which is what "Latin-1" files really hold.
QString fromWindows1252(QByteArrayView bytes);

// UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252; fellBack says which was used.
QString decode(QByteArrayView bytes, bool *fellBack);

// Text in a named character set; unknown names read as decode() does.
QString decode(QByteArrayView bytes, QByteArrayView charset, bool *fellBack);

// CR LF and a lone CR become LF: a stray CR must not reach the table, where an export would turn it into
// another line break than the one read.
QString withLineFeeds(QString text);
// For a format that keeps CR LF as it was written (CSV): CR LF stays, a CR on its own becomes LF.
QString withoutStrayCr(QString text);

}
