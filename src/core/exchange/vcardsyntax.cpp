/*
 * Splits vCard input into lines, properties and parts, and does the reverse when writing.
 * LineReader joins physical lines into logical ones, and parse() takes each apart but leaves its
 * value raw. Callers then undo quoted-printable, read the character set and resolve the escapes,
 * in that order. Writers append text through appendEscaped() and fold the finished line, so that
 * escapes count towards its length.
 */
#include "vcardsyntax.h"

#include "bytesource.h"

#include <cstring>

namespace VCardSyntax {

namespace {

constexpr qsizetype MaxLogicalLine = 16 * 1024 * 1024;

bool is(QByteArrayView a, const char *b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Reads one parameter in either notation: "WORK" alone is treated as "TYPE=WORK". "TYPE=work,pref"
// adds the type work and sets the preference to 1. Types are stored in lower case and the encoding
// in upper case, so later comparisons can be exact.
void takeParameter(ContentLine &content, QByteArrayView parameter)
{
    const qsizetype equals = parameter.indexOf('=');
    const QByteArrayView key = equals < 0 ? QByteArrayView("TYPE") : parameter.first(equals).trimmed();
    QByteArrayView value = equals < 0 ? parameter : parameter.sliced(equals + 1).trimmed();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.sliced(1, value.size() - 2);
    const bool type = is(key, "TYPE");
    // Version 2.1 writes bare parameters: WORK, HOME, QUOTED-PRINTABLE.
    if ((type && (is(value, "QUOTED-PRINTABLE") || is(value, "BASE64") || is(value, "8BIT") || is(value, "7BIT")))
        || is(key, "ENCODING")) {
        content.encoding = value.toByteArray().toUpper();
    } else if (type) {
        qsizetype from = 0;
        // Runs one step past the end, so the last type is closed without a comma behind it.
        for (qsizetype i = 0; i <= value.size(); ++i) {
            if (i < value.size() && value[i] != ',')
                continue;
            const QByteArrayView one = value.sliced(from, i - from).trimmed();
            from = i + 1;
            // A bare pref means rank 1, but it does not replace a rank that a PREF parameter
            // already gave.
            if (is(one, "pref"))
                content.preference = content.preference == 0 ? 1 : content.preference;
            else if (!one.isEmpty())
                content.types << one.toByteArray().toLower();
        }
    } else if (is(key, "PREF")) {
        bool ok = false;
        const int rank = value.toInt(&ok);
        // A rank that is not a positive number still marks the entry as preferred; 0 is left to
        // mean no preference.
        content.preference = ok && rank > 0 ? rank : 1;
    } else if (is(key, "CHARSET")) {
        content.charset = value.toByteArray();
    } else if (is(key, "VALUE")) {
        content.valueType = value.toByteArray().toLower();
    }
}

// An indented BEGIN:VCARD or END:VCARD starts a line of its own; taken as a continuation, it would join two cards.
bool beginsOrEndsCard(QByteArrayView line)
{
    const QByteArrayView text = line.trimmed();
    return text.compare("BEGIN:VCARD", Qt::CaseInsensitive) == 0 || text.compare("END:VCARD", Qt::CaseInsensitive) == 0;
}

// Returns -1 for a character that is no hex digit, which tells the caller to leave the text as it
// is.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}

LineReader::LineReader(ByteSource &source)
    : m_source(source)
{
}

// Fills the one-line lookahead and overwrites what it held, so the earlier line must have been
// taken first.
bool LineReader::readPending()
{
    ByteSource::Line line;
    if (!m_source.readLine(line)) {
        m_hasPending = false;
        return false;
    }
    m_pendingText = std::move(line.text);
    m_pendingNumber = line.number;
    m_pendingCut = line.cut;
    m_hasPending = true;
    return true;
}

// Joins lines until one does not continue the current line; that one stays pending and opens the
// next call. Returns false only when no line is left at all.
bool LineReader::next(Logical &logical)
{
    if (!m_hasPending && !readPending())
        return false;
    logical.text = std::move(m_pendingText);
    logical.number = m_pendingNumber;
    logical.cut = m_pendingCut;
    m_hasPending = false;

    // The head is scanned once, as lines arrive, so a long line without a colon costs linear time.
    qsizetype scanned = 0;
    // Kept across calls of scanHead, as a quoted parameter may be folded in the middle.
    bool quoted = false;
    qsizetype colon = -1;
    std::optional<bool> quotedPrintable;
    const auto scanHead = [&] {
        for (; colon < 0 && scanned < logical.text.size(); ++scanned) {
            const char c = logical.text.at(scanned);
            if (c == '"')
                quoted = !quoted;
            else if (c == ':' && !quoted)
                colon = scanned;
        }
    };
    // Only a value whose parameters say quoted-printable has soft line breaks; a base64 "=" is padding.
    const auto isQuotedPrintable = [&] {
        if (colon < 0)
            return false;
        // Worked out once: when the colon has been found, the head before it no longer changes.
        if (!quotedPrintable) {
            const auto head = parse(logical.text.left(colon + 1), 0);
            quotedPrintable = head && head->isQuotedPrintable();
        }
        return *quotedPrintable;
    };
    scanHead();
    while (readPending()) {
        QByteArrayView addition;
        // Tested before folding, because after a soft break the next line belongs to the value
        // whole, including a leading space. The "=" is removed only behind the colon, so the scan
        // position stays valid.
        if (logical.text.endsWith('=') && isQuotedPrintable()) {
            logical.text.chop(1);
            addition = m_pendingText;
        } else if ((m_pendingText.startsWith(' ') || m_pendingText.startsWith('\t')) && !beginsOrEndsCard(m_pendingText)) {
            addition = QByteArrayView(m_pendingText).sliced(1);
        } else {
            break;
        }
        // Text that would exceed the limit is left out, but its line is still consumed as part of
        // this one. The cut flag tells the caller that the value is incomplete.
        if (m_pendingCut || logical.text.size() + addition.size() > MaxLogicalLine)
            logical.cut = true;
        if (logical.text.size() + addition.size() <= MaxLogicalLine)
            logical.text.append(addition);
        m_hasPending = false;
        scanHead();
    }
    return true;
}

// Quoted parameters may hold colons: in X;P="a:b":c the value is c. Must follow the same rule as
// scanHead in LineReader::next(), which hands its result to parse(). Returns -1 if there is no
// such colon.
qsizetype headEnd(QByteArrayView text)
{
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == ':' && !quoted)
            return i;
    }
    return -1;
}

// "item1.TEL;WORK:123" gives the name TEL, the type work and the value 123. Gives nothing for a
// line without a colon outside quotes.
std::optional<ContentLine> parse(const QByteArray &logicalLine, int number)
{
    const qsizetype colon = headEnd(logicalLine);
    if (colon < 0)
        return std::nullopt;
    ContentLine content;
    content.line = number;
    content.value = logicalLine.mid(colon + 1);
    const QByteArrayView head = QByteArrayView(logicalLine).first(colon);
    // Parameters are read as views of the line: only what is kept is copied.
    qsizetype start = 0;
    bool quoted = false;
    bool first = true;
    // The step past the end closes the last part, which has no semicolon behind it. Semicolons
    // inside quotes do not separate.
    for (qsizetype i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"')
            quoted = !quoted;
        if (i < head.size() && (head[i] != ';' || quoted))
            continue;
        const QByteArrayView part = head.sliced(start, i - start).trimmed();
        start = i + 1;
        if (first) {
            first = false;
            QByteArrayView name = part;
            // A group prefix such as "item1." is dropped.
            if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0)
                name = name.sliced(dot + 1);
            content.name = name.toByteArray().toUpper();
            continue;
        }
        takeParameter(content, part);
    }
    return content;
}

// "=4A" becomes 4 * 16 + 10 = 74, the letter J. An "=" without two hex digits after it stays as it
// stands, so damaged text is not lost. The result is bytes whose character set is still to be
// applied.
QByteArray decodeQuotedPrintable(QByteArrayView value)
{
    QByteArray bytes;
    bytes.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '=' && i + 2 < value.size()) {
            const int high = hexValue(value[i + 1]);
            const int low = hexValue(value[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        bytes += value[i];
    }
    return bytes;
}

namespace {

// In version 2.1 only "\;" is an escape, so a path such as C:\new keeps its backslash; later
// versions would read a line break there. An unknown escape or a backslash at the end is left
// unchanged.
QString unescapedView(QStringView value, bool version21)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 >= value.size()) {
            text += c;
            continue;
        }
        const QChar next = value[i + 1];
        if (next == u';' || (!version21 && (next == u',' || next == u'\\' || next == u':'))) {
            text += next;
            ++i;
        } else if (!version21 && (next == u'n' || next == u'N')) {
            text += u'\n';
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}

}

QString unescaped(const QString &value, bool version21)
{
    return value.contains(u'\\') ? unescapedView(value, version21) : value;
}

QStringList nonBlank(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts)
        if (!part.trimmed().isEmpty())
            kept << part;
    return kept;
}

// Splits at semicolons that no backslash protects, and resolves the escapes only afterwards, when
// "\;" can no longer be mistaken for a separator: "a\;b;c" gives "a;b" and "c". At least one part
// comes back, even for an empty value.
QStringList components(QStringView value, bool version21)
{
    QStringList parts;
    parts.reserve(7);
    // Without a backslash there is nothing to resolve, so the parts are copied directly.
    if (!value.contains(u'\\')) {
        qsizetype from = 0;
        for (qsizetype i = 0; i < value.size(); ++i)
            if (value[i] == u';') {
                parts << value.sliced(from, i - from).toString();
                from = i + 1;
            }
        parts << value.sliced(from).toString();
        return parts;
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\') {
            // Steps over the escaped character, so a semicolon there does not split.
            ++i;
        } else if (value[i] == u';') {
            parts << unescapedView(value.sliced(start, i - start), version21);
            start = i + 1;
        }
    }
    parts << unescapedView(value.sliced(std::min(start, value.size())), version21);
    return parts;
}

// Doubles the capacity when it runs out, so many small appends do not each reallocate: with 90 of
// 100 bytes used, adding 20 reserves 200. The bytes must not lie in out itself, since reserving
// may move them.
void put(QByteArray &out, QByteArrayView bytes)
{
    const qsizetype size = out.size();
    if (out.capacity() < size + bytes.size())
        out.reserve(std::max(2 * out.capacity(), size + bytes.size()));
    out.resize(size + bytes.size());
    if (!bytes.isEmpty())
        memcpy(out.data() + size, bytes.data(), size_t(bytes.size()));
}

// Copies unescaped stretches in one go and stops only at special characters. "a,b" becomes "a\,b",
// and a line break of any kind becomes "\n", so the value cannot end its line early.
void appendEscaped(QByteArray &out, QByteArrayView utf8)
{
    qsizetype plain = 0;
    const qsizetype size = utf8.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = utf8[i];
        if (c != '\\' && c != ',' && c != ';' && c != '\n' && c != '\r')
            continue;
        put(out, utf8.sliced(plain, i - plain));
        plain = i + 1;
        if (c == '\n') {
            put(out, "\\n");
        } else if (c == '\r') {
            put(out, "\\n");
            // CR LF is one line break.
            if (i + 1 < size && utf8[i + 1] == '\n') {
                ++i;
                plain = i + 1;
            }
        } else {
            out.append('\\');
            out.append(c);
        }
    }
    put(out, utf8.sliced(plain));
}

// Writes the line with its final CR LF. Of 200 ASCII octets, the pieces hold 75, 74 and 51, each
// continuation starting with one space more.
void appendFolded(QByteArray &out, QByteArrayView line)
{
    qsizetype start = 0;
    qsizetype limit = 75;
    while (line.size() - start > limit) {
        qsizetype cut = start + limit;
        const auto backToCharacter = [&] {
            // Octets of the form 10xxxxxx continue a UTF-8 character; going back to its first
            // octet keeps the character on one line.
            while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
                --cut;
        };
        backToCharacter();
        // A continuation that reads BEGIN:VCARD or END:VCARD alone would be taken for the card's own line.
        if (beginsOrEndsCard(line.sliced(cut, std::min<qsizetype>(74, line.size() - cut)))) {
            --cut;
            backToCharacter();
        }
        out.append(line.sliced(start, cut - start));
        out.append("\r\n ", 3);
        start = cut;
        // The space that starts a continuation line counts towards its 75 octets.
        limit = 74;
    }
    out.append(line.sliced(start));
    out.append("\r\n", 2);
}

}
