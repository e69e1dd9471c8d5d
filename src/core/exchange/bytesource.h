#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <optional>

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
    // A file in UTF-16 or UTF-32, with or without a byte-order mark, is read as UTF-8: its lines come out so.
    bool wasTranscoded() const { return m_decoder.has_value(); }

    qint64 bytesRead() const { return m_consumed; }
    QString name() const { return m_name; }

private:
    bool fill();
    // Picks UTF-16 or UTF-32 from the first bytes: a byte-order mark, or the zero bytes of mostly ASCII text.
    void detectEncoding(QByteArrayView first);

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
    std::optional<QStringDecoder> m_decoder;
};
