#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

class ByteSource;

// Records of a delimited table as RFC 4180 has them (quoted fields with separators, quotes and line breaks),
// with the separator (comma, semicolon or tab) taken from the header row; and quoting on the way out.
namespace CsvSyntax {

struct Record {
    int line = 0;
    QByteArrayList fields;
    // Why the record cannot be read; empty when it can.
    QString problem;
    bool isBlank() const { return problem.isEmpty() && fields.size() == 1 && fields.first().isEmpty(); }
};

class RecordReader
{
public:
    explicit RecordReader(ByteSource &source);
    bool next(Record &record);
    char separator() const { return m_separator; }

private:
    ByteSource &m_source;
    char m_separator = 0;
};

// The separator a header row uses: the one of comma, semicolon and tab it holds most often outside quotes.
char separatorOf(QByteArrayView header);

// Appends a field, quoted when it holds a separator, a quote, a line break or spaces at an end.
void appendField(QByteArray &out, QByteArrayView utf8);

}
