/*
 * Turns the lines of a ByteSource into records, one per call, and quotes single fields for
 * writing. The reader settles its separator on the first line it gets and keeps it, so one reader
 * serves one table from its top. A row that cannot be read still comes back as a record, with its
 * problem set and no fields, and reading goes on after it.
 */
#include "csvsyntax.h"

#include "bytesource.h"

#include <QCoreApplication>

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(CsvSyntax)
};

}

namespace CsvSyntax {

namespace {

constexpr qsizetype MaxRecord = 16 * 1024 * 1024;

}

// Ties fall to the comma, then to the semicolon, and a header with none of the three gives a
// comma. In a;b;"x,y,z" the quoted commas are passed over, so two semicolons beat none. A doubled
// quote flips the state twice and changes nothing.
char separatorOf(QByteArrayView header)
{
    int commas = 0;
    int semicolons = 0;
    int tabs = 0;
    bool quoted = false;
    for (const char c : header) {
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == ',')
            ++commas;
        else if (c == ';')
            ++semicolons;
        else if (c == '\t')
            ++tabs;
    }
    if (tabs > commas && tabs > semicolons)
        return '\t';
    if (semicolons > commas)
        return ';';
    return ',';
}

RecordReader::RecordReader(ByteSource &source)
    : m_source(source)
{
}

bool RecordReader::next(Record &record)
{
    ByteSource::Line line;
    if (!m_source.readLine(line))
        return false;
    if (m_separator == 0)
        m_separator = separatorOf(line.text);
    record = Record();
    record.line = line.number;
    QByteArray field;
    qsizetype size = 0;
    qsizetype i = 0;
    bool quoted = false;
    bool afterQuote = false;
    // A row past the bound is read to its end all the same, keeping nothing, so the next row starts where it should.
    bool tooLong = line.cut;
    QString problem;
    const auto fail = [&](const QString &why) {
        if (problem.isEmpty())
            problem = why;
    };
    for (;;) {
        const QByteArray &text = line.text;
        while (i < text.size()) {
            const char c = text.at(i);
            if (quoted) {
                if (c == '"') {
                    // Inside quotes, two quotes stand for one: "a""b" reads as a"b.
                    if (i + 1 < text.size() && text.at(i + 1) == '"') {
                        if (!tooLong)
                            field += '"';
                        i += 2;
                        continue;
                    }
                    quoted = false;
                    afterQuote = true;
                } else if (!tooLong) {
                    field += c;
                }
                ++i;
            } else if (c == m_separator) {
                if (!tooLong)
                    record.fields << field;
                field.clear();
                afterQuote = false;
                ++i;
            } else if (afterQuote) {
                fail(Text::tr("text follows a closing quote"));
                afterQuote = false;
                ++i;
            } else if (c == '"' && field.isEmpty()) {
                // A quote opens a quoted field only at its start; in 5" pipe it is kept as text.
                quoted = true;
                ++i;
            } else {
                if (!tooLong)
                    field += c;
                ++i;
            }
        }
        if (!quoted)
            break;
        // A quoted field goes on in the next line, with the line break it had.
        size += text.size();
        if (size > MaxRecord && !tooLong) {
            tooLong = true;
            record.fields.clear();
            field.clear();
        }
        // Taken now because the next readLine overwrites the line it describes.
        const bool crBefore = line.endedInCr;
        if (!m_source.readLine(line)) {
            fail(Text::tr("a quoted field is not closed"));
            break;
        }
        tooLong = tooLong || line.cut;
        if (!tooLong)
            field += crBefore ? "\r\n" : "\n";
        i = 0;
    }
    if (tooLong)
        problem = Text::tr("the row is longer than 16 MB");
    // True even for a bad row: false means only that the source had no further line.
    if (!problem.isEmpty()) {
        record.fields.clear();
        record.problem = problem;
        return true;
    }
    // No separator follows the last field, so it is added here; an empty line thus gives one empty
    // field, which isBlank looks for.
    record.fields << field;
    return true;
}

void appendField(QByteArray &out, QByteArrayView utf8)
{
    bool needsQuotes = !utf8.isEmpty() && (utf8.front() == ' ' || utf8.back() == ' ');
    for (qsizetype i = 0; i < utf8.size() && !needsQuotes; ++i) {
        const char c = utf8[i];
        needsQuotes = c == ',' || c == '"' || c == '\n' || c == '\r';
    }
    if (!needsQuotes) {
        out.append(utf8);
        return;
    }
    out.append('"');
    // Start of the bytes not yet copied. Each run goes out with its quote, then a second quote
    // follows.
    qsizetype plain = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '"') {
            out.append(utf8.sliced(plain, i - plain + 1));
            out.append('"');
            plain = i + 1;
        }
    }
    out.append(utf8.sliced(plain));
    out.append('"');
}

}
