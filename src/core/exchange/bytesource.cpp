/*
 * Turns the bytes of a device into numbered lines of UTF-8 text. readLine takes what lies in the
 * buffer from m_position on and calls fill when that runs out; fill drops the used front, reads
 * the next chunk and decodes it if the first chunk looked like UTF-16 or UTF-32. head fills the
 * same buffer but consumes nothing, so peeking loses no line. The limit is checked against raw
 * bytes from the device, while bytesRead counts UTF-8 bytes already passed.
 */
#include "bytesource.h"

#include "exchangeerror.h"

#include <QCoreApplication>
#include <QIODevice>

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(ByteSource)
};

constexpr qsizetype ChunkSize = 1 << 20;

}

ByteSource::ByteSource(QIODevice &device, const QString &name, qint64 limit, qsizetype maxLine)
    : m_device(device)
    , m_name(name)
    , m_limit(limit)
    , m_maxLine(maxLine)
{
}

void ByteSource::detectEncoding(QByteArrayView first)
{
    std::optional<QStringConverter::Encoding> encoding;
    // The four-byte marks are tested first, because FF FE 00 00 also begins with the UTF-16 mark
    // FF FE. Their length is given, as a view of the bare literal would stop at its first zero.
    if (first.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)))
        encoding = QStringConverter::Utf32LE;
    else if (first.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4)))
        encoding = QStringConverter::Utf32BE;
    else if (first.startsWith("\xFF\xFE"))
        encoding = QStringConverter::Utf16LE;
    else if (first.startsWith("\xFE\xFF"))
        encoding = QStringConverter::Utf16BE;
    if (!encoding) {
        // Without a mark, text of mostly ASCII letters has zeros at every other byte, or three of four.
        const qsizetype size = std::min<qsizetype>(first.size(), 4096) / 4 * 4;
        if (size < 4)
            return;
        int zeros[4] = {0, 0, 0, 0};
        for (qsizetype i = 0; i < size; ++i)
            zeros[i % 4] += first[i] == '\0';
        // With the full 4096 bytes each of the four slots has 1024, so most means 921 zeros or
        // more and few means 102 or fewer. The letters Hi in UTF-16LE are 48 00 69 00, with the
        // zeros in slots 1 and 3.
        const int quarter = int(size / 4);
        const auto most = [quarter](int count) { return count >= quarter * 9 / 10; };
        const auto few = [quarter](int count) { return count <= quarter / 10; };
        if (most(zeros[0]) && most(zeros[1]) && most(zeros[2]) && few(zeros[3]))
            encoding = QStringConverter::Utf32BE;
        else if (few(zeros[0]) && most(zeros[1]) && most(zeros[2]) && most(zeros[3]))
            encoding = QStringConverter::Utf32LE;
        else if (most(zeros[0]) && most(zeros[2]) && few(zeros[1]) && few(zeros[3]))
            encoding = QStringConverter::Utf16BE;
        else if (few(zeros[0]) && few(zeros[2]) && most(zeros[1]) && most(zeros[3]))
            encoding = QStringConverter::Utf16LE;
    }
    if (encoding)
        m_decoder.emplace(*encoding);
}

bool ByteSource::fill()
{
    if (m_atEnd)
        return false;
    if (m_position > 0) {
        m_buffer.remove(0, m_position);
        m_position = 0;
    }
    QByteArray raw(ChunkSize, Qt::Uninitialized);
    const qint64 got = m_device.read(raw.data(), ChunkSize);
    if (got < 0)
        throw ExchangeError(Text::tr("Cannot read %1: %2").arg(m_name, m_device.errorString()));
    raw.resize(got);
    m_total += got;
    if (m_limit > 0 && m_total > m_limit)
        throw ExchangeError(
            Text::tr("%1 holds more than %2 MB; nothing was added.").arg(m_name, QString::number(m_limit / (1024 * 1024))));
    // Only a read of nothing marks the end; a short read does not.
    if (got == 0)
        m_atEnd = true;
    const bool first = !m_started;
    if (first) {
        m_started = true;
        detectEncoding(raw);
    }
    if (m_decoder) {
        // The decoder keeps a character cut at the chunk's end for the next one; the byte-order mark it drops.
        m_buffer += QString(m_decoder->decode(raw)).toUtf8();
    } else {
        m_buffer += raw;
        if (first && m_buffer.startsWith("\xEF\xBB\xBF")) {
            m_position = 3;
            m_consumed = 3;
        }
    }
    return got > 0;
}

QByteArray ByteSource::head()
{
    while (!m_atEnd && m_buffer.size() - m_position < 4096)
        if (!fill())
            break;
    return m_buffer.mid(m_position, 4096);
}

bool ByteSource::readLine(Line &line)
{
    line.text.clear();
    line.cut = false;
    line.endedInCr = false;
    bool any = false;
    for (;;) {
        if (m_position >= m_buffer.size() && !fill()) {
            // A last line without a newline still counts, while a file that ends in one yields no
            // empty line after it.
            if (!any)
                return false;
            break;
        }
        any = true;
        const char *start = m_buffer.constData() + m_position;
        const qsizetype available = m_buffer.size() - m_position;
        const char *newline = static_cast<const char *>(memchr(start, '\n', size_t(available)));
        const qsizetype length = newline ? newline - start : available;
        const qsizetype room = m_maxLine - line.text.size();
        // Bytes past the bound are dropped but still consumed, so the next line starts in the
        // right place: with a bound of 10, a line of 25 bytes keeps 10 and all 25 are passed.
        if (length > room)
            line.cut = true;
        line.text.append(start, std::max<qsizetype>(0, std::min(length, room)));
        m_position += length;
        m_consumed += length;
        if (newline) {
            ++m_position;
            ++m_consumed;
            break;
        }
    }
    ++m_number;
    line.number = m_number;
    // Some exporters end lines in CR CR LF: every CR before the LF belongs to the line end.
    while (line.text.endsWith('\r')) {
        line.text.chop(1);
        line.endedInCr = true;
    }
    return true;
}
