#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <optional>

class ByteSource;

// The line syntax of vCard, apart from what any property means: unfolding, content lines, parameters,
// escapes and quoted-printable, and on the way out escaping and folding.
namespace VCardSyntax {

// One property as the file writes it; the value is still encoded.
struct ContentLine {
    int line = 0;
    QByteArray name;
    // TYPE values in lower case, with the bare parameters of version 2.1 (WORK, CELL) among them.
    QByteArrayList types;
    QByteArray encoding;
    QByteArray charset;
    QByteArray valueType;
    // 1 for the most preferred; 0 when the line is not marked preferred.
    int preference = 0;
    QByteArray value;

    bool hasType(const char *type) const { return types.contains(QByteArrayView(type)); }
    bool isQuotedPrintable() const { return encoding == "QUOTED-PRINTABLE" || encoding == "QP"; }
    bool isBinary() const { return encoding == "BASE64" || encoding == "B"; }
};

// Joins physical lines into logical ones: a line starting with a space or tab continues the one before, and
// a quoted-printable value ending in "=" goes on in the next line. Time and memory stay linear in the file.
class LineReader
{
public:
    struct Logical {
        QByteArray text;
        int number = 0;
        // Longer than the bound: only the beginning was kept.
        bool cut = false;
    };

    explicit LineReader(ByteSource &source);
    bool next(Logical &logical);

private:
    ByteSource &m_source;
    bool readPending();
    QByteArray m_pendingText;
    int m_pendingNumber = 0;
    bool m_pendingCut = false;
    bool m_hasPending = false;
};

// Where the colon that ends the name and parameters is: the first one outside double quotes; -1 for none.
qsizetype headEnd(QByteArrayView text);

// The property of a logical line; none when it has no colon, which every content line needs.
std::optional<ContentLine> parse(const QByteArray &logicalLine, int number);

// "=" and a hex pair becomes that byte; anything else, a lone "=" too, is kept as it stands.
QByteArray decodeQuotedPrintable(QByteArrayView value);

// Undoes the escapes of a text value: version 3.0 and 4.0 escape \n, \\, \, and \; while 2.1 escapes only \;.
QString unescaped(const QString &value, bool version21);
// The parts of a structured value (N, ADR), split at semicolons that are not escaped.
QStringList components(QStringView value, bool version21);
// The parts that hold more than blanks, in their order.
QStringList nonBlank(const QStringList &parts);

// Appends bytes without QByteArray::append's general path, which costs more than the copy for short texts.
void put(QByteArray &out, QByteArrayView bytes);

// Escapes a UTF-8 text value for version 4.0: backslash, comma, semicolon and line breaks.
void appendEscaped(QByteArray &out, QByteArrayView utf8);
// Appends a content line folded at 75 octets, never inside a UTF-8 character, and ends it with CR LF.
void appendFolded(QByteArray &out, QByteArrayView line);

}
