#include "xmlcharacterfilter.h"

#include <utility>

namespace {

// "&#x1F600;" is the longest reference worth reading; anything longer is left as it is for the parser to judge.
constexpr qsizetype LongestReference = 12;

bool forbiddenInXml(uint code)
{
    return (code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D) || code == 0xFFFE || code == 0xFFFF;
}

bool forbiddenReference(const char *digits, qsizetype size)
{
    const QByteArray number = QByteArray::fromRawData(digits, size);
    bool ok = false;
    const uint code = number.startsWith('x') || number.startsWith('X') ? number.mid(1).toUInt(&ok, 16) : number.toUInt(&ok);
    return ok && forbiddenInXml(code);
}

}

QByteArray XmlCharacterFilter::filtered(const QByteArray &piece)
{
    const QByteArray text = m_heldBack.isEmpty() ? piece : m_heldBack + piece;
    m_heldBack.clear();
    // Runs of bytes that stay are copied whole, and a piece with nothing to leave out is passed on as it is.
    QByteArray out;
    qsizetype kept = 0;
    const char *data = text.constData();
    const qsizetype size = text.size();
    const auto leaveOut = [&](qsizetype from, qsizetype to) {
        if (out.isEmpty())
            out.reserve(size);
        out.append(data + kept, from - kept);
        kept = to;
    };
    for (qsizetype i = 0; i < size; ++i) {
        const uchar byte = uchar(data[i]);
        if (byte < 0x20 && forbiddenInXml(byte)) {
            leaveOut(i, i + 1);
        } else if (byte == '&') {
            qsizetype end = -1;
            for (qsizetype at = i + 1; at < size && at - i <= LongestReference && end < 0; ++at)
                if (data[at] == ';')
                    end = at;
            const bool cutShort = end < 0 && size - i <= LongestReference;
            if (cutShort && (i + 1 == size || data[i + 1] == '#')) {
                m_heldBack = text.mid(i);
                leaveOut(i, size);
                break;
            }
            if (end > i + 2 && data[i + 1] == '#' && forbiddenReference(data + i + 2, end - i - 2)) {
                leaveOut(i, end + 1);
                i = end;
            }
        }
    }
    if (kept == 0)
        return text;
    out.append(data + kept, size - kept);
    return out;
}

QByteArray XmlCharacterFilter::rest()
{
    return std::exchange(m_heldBack, QByteArray());
}
