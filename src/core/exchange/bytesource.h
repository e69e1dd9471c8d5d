#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Physical lines of a file read in chunks, so memory stays the same however long the file or a line is.
class ByteSource
{
public:
    struct Line {
        QByteArray text;
        int number = 0;
        // The line was longer than the bound; text holds its beginning only.
        bool cut = false;
        // The line ended in CR LF (or a longer run of CR before the LF).
        bool endedInCr = false;
    };

    // limit bounds the bytes read in all (0 for none), maxLine the bytes kept of one line.
    ByteSource(QIODevice &device, const QString &name, qint64 limit = 0, qsizetype maxLine = 16 * 1024 * 1024);

    // False at the end of the file; throws ExchangeError when the device fails or the limit is passed.
    bool readLine(Line &line);

    // The first bytes of the file (after a UTF-8 byte-order mark), for telling formats apart.
    QByteArray head();

    qint64 bytesRead() const { return m_consumed; }
    QString name() const { return m_name; }

private:
    bool fill();

    QIODevice &m_device;
    QString m_name;
    qint64 m_limit;
    qsizetype m_maxLine;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    qint64 m_total = 0;
    qint64 m_consumed = 0;
    int m_number = 0;
    bool m_atEnd = false;
    bool m_started = false;
};
