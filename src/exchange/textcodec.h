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

}
