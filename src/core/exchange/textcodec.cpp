/*
 * Decodes bytes of uncertain encoding. Bytes that pass a strict UTF-8 check are read as such and
 * others as Windows-1252, which accepts any byte, so there is text in either case. A charset name,
 * when given, is tried first, and an unknown one leads back to that same guess. The two functions
 * at the end only tidy line endings in text already decoded.
 */
#include "textcodec.h"

#include <QStringDecoder>

namespace TextCodec {

namespace {

// What Windows-1252 puts at 0x80 to 0x9F; the five holes keep their C1 code points, as Windows itself does.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        // C0 and C1 are left out because they could only start overlong forms.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // Must come before the loop, which would otherwise read past the end of a sequence cut
        // short.
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC, the euro
            // sign.
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))
            || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

QString fromWindows1252(QByteArrayView bytes)
{
    // One byte gives one character, so the loop fills the whole uninitialized string.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        *out++ = (c >= 0x80 && c < 0xA0) ? QChar(HighControls[c - 0x80]) : QChar(char16_t(c));
    }
    return text;
}

QString decode(QByteArrayView bytes, bool *fellBack)
{
    if (isValidUtf8(bytes)) {
        // fromUtf8 drops a byte-order mark at the start as a file's own; at the start of a value it is text.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            return QChar(0xFEFF) + QString::fromUtf8(bytes.sliced(3));
        return QString::fromUtf8(bytes);
    }
    // Only ever set to true, so the caller sets it to false beforehand and can collect several
    // calls in one flag.
    if (fellBack)
        *fellBack = true;
    return fromWindows1252(bytes);
}

QString decode(QByteArrayView bytes, QByteArrayView charset, bool *fellBack)
{
    const QByteArray name = charset.toByteArray().toLower();
    if (name.isEmpty() || name == "utf-8" || name == "utf8")
        return decode(bytes, fellBack);
    // Windows-1252 has the same printable characters as the other names here and adds its own at
    // 0x80 to 0x9F. The charset was named, so fellBack stays untouched.
    if (name == "iso-8859-1" || name == "latin1" || name == "windows-1252" || name == "cp1252" || name == "us-ascii"
        || name == "ascii")
        return fromWindows1252(bytes);
    // The flag keeps a leading byte-order mark as text, as the other decode does.
    QStringDecoder decoder(name.constData(), QStringConverter::Flag::ConvertInitialBom);
    if (!decoder.isValid())
        return decode(bytes, fellBack);
    return decoder.decode(bytes);
}

QString withLineFeeds(QString text)
{
    if (!text.contains(u'\r'))
        return text;
    // Pairs go first; otherwise CR LF would turn into two line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString withoutStrayCr(QString text)
{
    // Only a CR without a line feed after it changes, one character for one, so the positions stay
    // right.
    for (qsizetype i = text.indexOf(u'\r'); i >= 0; i = text.indexOf(u'\r', i + 1))
        if (i + 1 == text.size() || text.at(i + 1) != u'\n')
            text[i] = u'\n';
    return text;
}

}
