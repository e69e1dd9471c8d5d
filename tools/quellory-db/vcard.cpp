/*
 * Turns vCard files into people and people into vCard text. read() joins folded lines with
 * unfold(), cuts each into name, parameters and raw value with parse(), and feeds a CardReader
 * from BEGIN to END; the reader fills columns and gathers what has no column for the notes. A card
 * with a problem is skipped whole and reported with its first line, and the cards after it are
 * still read. write() goes the other way through escaped() and appendFolded(), with one version
 * 4.0 card for each person.
 */
#include "vcard.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace VCard {

namespace {

// One line after unfolding. Name and encoding are in upper case and types in lower case, so later
// comparisons can be exact. The value stays raw bytes, because encoding and charset must be known
// before it can become text.
struct ContentLine {
    int line = 0;
    QByteArray name;
    QSet<QByteArray> types;
    QByteArray encoding;
    QByteArray charset;
    QByteArray value;
};

// Splits at separator bytes that are not inside double quotes.
QList<QByteArray> splitOutsideQuotes(const QByteArray &text, char separator)
{
    // The quotes stay in the parts, and there is always at least one part, so callers may use
    // first(). With ';' as separator, TEL;TYPE="a;b" gives TEL and TYPE="a;b".
    QList<QByteArray> parts;
    QByteArray part;
    bool quoted = false;
    for (const char byte : text) {
        if (byte == '"')
            quoted = !quoted;
        if (byte == separator && !quoted) {
            parts << part;
            part.clear();
        } else {
            part += byte;
        }
    }
    parts << part;
    return parts;
}

// Looks only at the text before the first colon, as a value may mention the word too. unfold()
// needs the answer before the line can be parsed.
bool isQuotedPrintable(const QByteArray &logicalLine)
{
    const qsizetype colon = logicalLine.indexOf(':');
    return colon > 0 && logicalLine.left(colon).toUpper().contains("QUOTED-PRINTABLE");
}

// Physical lines joined into content lines: a line that starts with a space or a tab continues the one before,
// and a quoted-printable value that ends in "=" goes on in the next line.
QList<std::pair<int, QByteArray>> unfold(const QByteArray &file)
{
    QList<std::pair<int, QByteArray>> lines;
    // Counts physical lines from 1; a joined line keeps the number of its first one, for messages.
    int number = 0;
    bool softBreak = false;
    for (QByteArray line : file.split('\n')) {
        ++number;
        if (line.endsWith('\r'))
            line.chop(1);
        // Tested before folding: after a soft break the next line is added whole, its leading
        // space included, while a folded line loses the one space or tab that marks it. A soft
        // break only follows an added line, so last() exists.
        if (softBreak) {
            lines.last().second += line;
        } else if (!lines.isEmpty() && (line.startsWith(' ') || line.startsWith('\t'))) {
            lines.last().second += line.mid(1);
        } else {
            lines.append({number, line});
        }
        QByteArray &current = lines.last().second;
        // Looks at the joined line, not the piece just read, since the parameters stand in its
        // first piece. "NOTE;QUOTED-PRINTABLE:ab=" followed by "cd" becomes one line ending in
        // "abcd".
        softBreak = isQuotedPrintable(current) && current.endsWith('=');
        if (softBreak)
            current.chop(1);
    }
    return lines;
}

// Gives nothing when the line has no colon outside quotes.
std::optional<ContentLine> parse(int number, const QByteArray &text)
{
    const QList<QByteArray> headAndValue = splitOutsideQuotes(text, ':');
    if (headAndValue.size() < 2)
        return std::nullopt;
    ContentLine content;
    content.line = number;
    // Taken from the text, not from the split parts, so colons in the value survive: "TEL:tel:555"
    // has the value "tel:555".
    content.value = text.mid(headAndValue.first().size() + 1);
    const QList<QByteArray> head = splitOutsideQuotes(headAndValue.first(), ';');
    // A group prefix is dropped, so "item1.TEL" is read as TEL.
    content.name = head.first().toUpper();
    if (const qsizetype dot = content.name.lastIndexOf('.'); dot >= 0)
        content.name = content.name.mid(dot + 1);
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArray parameter = head.at(i).trimmed();
        const qsizetype equals = parameter.indexOf('=');
        // A parameter without "=" is handled as a type. Types add up over parameters and commas:
        // "TYPE=work;TYPE=voice" and TYPE="work,voice" both give work and voice.
        const QByteArray key = equals < 0 ? QByteArray("TYPE") : parameter.left(equals).toUpper();
        QByteArray value = equals < 0 ? parameter : parameter.mid(equals + 1);
        if (value.startsWith('"') && value.endsWith('"') && value.size() >= 2)
            value = value.mid(1, value.size() - 2);
        // Version 2.1 writes bare parameters: WORK, HOME, QUOTED-PRINTABLE.
        if (key == "TYPE" && (value.toUpper() == "QUOTED-PRINTABLE" || value.toUpper() == "BASE64"))
            content.encoding = value.toUpper();
        else if (key == "TYPE")
            for (const QByteArray &type : value.split(','))
                content.types.insert(type.trimmed().toLower());
        else if (key == "ENCODING")
            content.encoding = value.toUpper();
        else if (key == "CHARSET")
            content.charset = value;
    }
    return content;
}

QByteArray decodeQuotedPrintable(const QByteArray &value)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Needs two characters after the "=". What is not a hex pair stays as it stands, so
        // "a=3Db" gives "a=b" and "a=ZZ" is unchanged.
        if (value.at(i) == '=' && i + 2 < value.size()) {
            bool hex = false;
            const int byte = value.mid(i + 1, 2).toInt(&hex, 16);
            if (hex) {
                bytes += char(byte);
                i += 2;
                continue;
            }
        }
        bytes += value.at(i);
    }
    return bytes;
}

QString decodeText(const ContentLine &content)
{
    // Quoted-printable is undone first, because the charset describes the bytes behind it. A
    // charset the decoder does not know falls back to UTF-8.
    QByteArray bytes = content.value;
    if (content.encoding == "QUOTED-PRINTABLE" || content.encoding == "QP")
        bytes = decodeQuotedPrintable(bytes);
    if (!content.charset.isEmpty()) {
        QStringDecoder decoder(content.charset.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

// Splits a structured value at unescaped semicolons, then undoes the escapes in each part.
QStringList components(const QString &value, bool escapesAll)
{
    // Splitting and unescaping happen in one pass; unescaping first would make an escaped
    // semicolon look like a separator. "Smith\;Co;Ann" gives "Smith;Co" and "Ann". Empty parts are
    // kept, since callers go by position. Without escapesAll only "\;" is an escape, and other
    // backslashes stay in the text.
    QStringList parts{QString()};
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            if (next == QLatin1Char('n') || next == QLatin1Char('N'))
                parts.last() += escapesAll ? QStringLiteral("\n") : QStringLiteral("\\") + next;
            else if (escapesAll || next == QLatin1Char(';'))
                parts.last() += next;
            else
                parts.last() += QLatin1Char('\\') + QString(next);
        } else if (c == QLatin1Char(';')) {
            parts << QString();
        } else {
            parts.last() += c;
        }
    }
    return parts;
}

QString unescaped(const QString &value, bool escapesAll)
{
    // For values that are not split into parts. Without escapesAll the text comes back unchanged;
    // with it "\n" becomes a line break, any other escaped character stands for itself, and a lone
    // backslash at the end is kept.
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('\\') && i + 1 < value.size() && escapesAll) {
            const QChar next = value.at(++i);
            text += (next == QLatin1Char('n') || next == QLatin1Char('N')) ? QChar(u'\n') : next;
        } else {
            text += value.at(i);
        }
    }
    return text;
}

QString typesText(const QSet<QByteArray> &types)
{
    QStringList names;
    for (const QByteArray &type : types)
        names << QString::fromUtf8(type);
    // A QSet has no fixed order; sorting gives the same text each time, such as " (fax,work)".
    names.sort();
    return names.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(names.join(QLatin1Char(',')));
}

// Gathers one card. take() gets each line between BEGIN and END, finish() is called once at the
// END, and both return a problem or nothing. The person reaches the result only in finish(), so a
// card given up halfway leaves no trace among the people.
class CardReader
{
public:
    explicit CardReader(int line)
    {
        m_person.line = line;
    }

    std::optional<QString> take(const ContentLine &content);
    std::optional<QString> finish(ImportResult &result);

private:
    // work, home or neither, as the types say.
    static QString placeOf(const QSet<QByteArray> &types)
    {
        // Work wins when both types are given. Other types, such as cell, count as no place.
        if (types.contains("work"))
            return QStringLiteral("Work");
        if (types.contains("home"))
            return QStringLiteral("Home");
        return {};
    }
    // The place (Home, Work) asked for, or for no type the first free one; empty when it is taken.
    QString freePlace(const QString &wanted, const QStringList &suffixes) const;
    void set(const QString &column, const QString &value)
    {
        // An empty value is never stored, because freePlace() and hasName() take a present column
        // as a filled one.
        if (!value.isEmpty())
            m_person.columns.insert(column, value);
    }

    Person m_person;
    // True until a VERSION line says 2.1, and it applies to the lines after that one.
    bool m_escapesAll = true;
    bool m_hasN = false;
    QString m_formattedName;
    QStringList m_notes;
    QStringList m_details;
};

QString CardReader::freePlace(const QString &wanted, const QStringList &suffixes) const
{
    // With no type given, the first telephone number goes to Home, the second to Work, and a third
    // finds no place and ends in the notes.
    const QStringList places = wanted.isEmpty() ? QStringList{QStringLiteral("Home"), QStringLiteral("Work")} : QStringList{wanted};
    for (const QString &place : places) {
        const bool taken = std::any_of(suffixes.begin(), suffixes.end(),
                                       [&](const QString &suffix) { return m_person.columns.contains(place + suffix); });
        if (!taken)
            return place;
    }
    return {};
}

std::optional<QString> CardReader::take(const ContentLine &content)
{
    const QByteArray &name = content.name;
    const QString text = decodeText(content);
    if (name == "VERSION") {
        const QByteArray version = content.value.trimmed();
        if (version != "2.1" && version != "3.0" && version != "4.0")
            return QStringLiteral("version %1 is not one this program reads").arg(QString::fromUtf8(version));
        // Version 2.1 escapes only the semicolon.
        m_escapesAll = version != "2.1";
    } else if (name == "N") {
        const QStringList parts = components(text, m_escapesAll);
        m_hasN = true;
        set(QStringLiteral("LastName"), parts.value(0).trimmed());
        set(QStringLiteral("FirstName"), parts.value(1).trimmed());
        // "N:Smith;Ann;Marie;Dr." fills the last and first name and keeps "Other parts of the
        // name: Marie; Dr." for the notes. Blank parts are left out.
        const QStringList others = parts.mid(2).filter(QRegularExpression(QStringLiteral("\\S")));
        if (!others.isEmpty())
            m_details << QStringLiteral("Other parts of the name: ") + others.join(QStringLiteral("; "));
    } else if (name == "FN") {
        m_formattedName = unescaped(text, m_escapesAll).trimmed();
    } else if (name == "TEL") {
        QString number = unescaped(text, m_escapesAll).trimmed();
        // The value may be a tel: URI; only the number behind the scheme is stored.
        if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            number = number.mid(4);
        const QString place = freePlace(placeOf(content.types), {QStringLiteral("Phone")});
        if (place.isEmpty())
            m_details << QStringLiteral("TEL") + typesText(content.types) + QStringLiteral(": ") + number;
        else
            set(place + QStringLiteral("Phone"), number);
    } else if (name == "ADR") {
        const QStringList parts = components(text, m_escapesAll);
        // One filled column makes the place taken, so that two addresses never mix in one place.
        const QString place = freePlace(placeOf(content.types), {QStringLiteral("Address"), QStringLiteral("City"),
                                                                 QStringLiteral("Region"), QStringLiteral("PostalCode"),
                                                                 QStringLiteral("Country")});
        if (place.isEmpty()) {
            m_details << QStringLiteral("ADR") + typesText(content.types) + QStringLiteral(": ")
                    + parts.filter(QRegularExpression(QStringLiteral("\\S"))).join(QStringLiteral(", "));
        } else {
            QStringList street;
            // The first three parts share the one address column, a line for each that is not
            // blank. ";Flat 2;1 Mill Road;Leeds" gives the address "Flat 2", line break, "1 Mill
            // Road", and the city Leeds. Missing parts read as empty and set nothing.
            for (int i = 0; i < 3; ++i)
                if (!parts.value(i).trimmed().isEmpty())
                    street << parts.value(i);
            set(place + QStringLiteral("Address"), street.join(QLatin1Char('\n')));
            set(place + QStringLiteral("City"), parts.value(3));
            set(place + QStringLiteral("Region"), parts.value(4));
            set(place + QStringLiteral("PostalCode"), parts.value(5));
            set(place + QStringLiteral("Country"), parts.value(6));
        }
    } else if (name == "NOTE") {
        m_notes << unescaped(text, m_escapesAll);
    } else if (name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY") {
        // Only the name of the property is noted; its data would swamp the notes.
        m_details << QString::fromUtf8(name) + QStringLiteral(": (a picture or other data, not kept)");
    } else if (name != "PRODID" && name != "REV" && name != "UID" && name != "KIND" && name != "CLIENTPIDMAP") {
        // Any property without a column is kept as text, except those named in the condition,
        // which are dropped without a word.
        m_details << QString::fromUtf8(name) + typesText(content.types) + QStringLiteral(": ") + unescaped(text, m_escapesAll);
    }
    return std::nullopt;
}

std::optional<QString> CardReader::finish(ImportResult &result)
{
    // "Ann Marie Smith" gives the last name Smith and the first name "Ann Marie". The name was
    // trimmed when read and is not empty, so there is at least one word to take.
    if (!m_hasN && !m_formattedName.isEmpty()) {
        // Without N, the formatted name's last word is taken for the last name.
        QStringList words = m_formattedName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        set(QStringLiteral("LastName"), words.takeLast());
        set(QStringLiteral("FirstName"), words.join(QLatin1Char(' ')));
    }
    if (!m_person.hasName())
        return QStringLiteral("the card has no name (N or FN)");
    set(QStringLiteral("Notes"), m_notes.join(QLatin1Char('\n')));
    // Must follow the line that sets Notes: keepInNotes() appends to that column, and setting it
    // later would overwrite the details.
    m_person.keepInNotes(m_details);
    result.keptInNotes += int(m_details.size());
    result.people << m_person;
    return std::nullopt;
}

QString escaped(const QString &text)
{
    // Makes text fit for one value, the reverse of unescaped(): "a;b", line break, "c" becomes
    // "a\;b\nc" on a single line. Carriage returns are dropped, so a line break of either kind is
    // written as "\n".
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';'))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c != QLatin1Char('\r'))
            out += c;
    }
    return out;
}

// Folds a content line at 75 octets, never inside a UTF-8 character; continuation lines start with a space.
void appendFolded(QByteArray &out, const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    qsizetype start = 0;
    qsizetype limit = 75;
    while (bytes.size() - start > limit) {
        qsizetype cut = start + limit;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to its
        // first byte. That is at most three steps, so each round still moves forward.
        while (cut > start && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
            --cut;
        out += bytes.mid(start, cut - start);
        out += "\r\n ";
        start = cut;
        // The leading space counts toward the 75: 200 ASCII bytes are written as 75, 74 and 51.
        limit = 74;
    }
    out += bytes.mid(start);
    out += "\r\n";
}

}

ImportResult read(const QByteArray &file)
{
    ImportResult result;
    QByteArray text = file;
    // A byte order mark would otherwise become part of the first name, and the first BEGIN would
    // not be recognized.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    // While card is set, a card is open. The first problem in it stays until the next BEGIN, the
    // lines after it are passed over, and only that one is reported. Lines outside a card are
    // ignored.
    std::optional<CardReader> card;
    std::optional<QString> problem;
    int cardLine = 0;
    for (const auto &[number, line] : unfold(text)) {
        if (line.trimmed().isEmpty())
            continue;
        const auto content = parse(number, line);
        const QByteArray value = content ? content->value.trimmed().toUpper() : QByteArray();
        if (content && content->name == "BEGIN" && value == "VCARD") {
            // A BEGIN inside an open card gives up the old one and starts afresh, so one missing
            // END costs one card.
            if (card)
                result.skipped.append({cardLine, QStringLiteral("the card has no END:VCARD")});
            card.emplace(number);
            problem.reset();
            cardLine = number;
        } else if (content && content->name == "END" && value == "VCARD" && card) {
            // finish() may find a problem of its own, such as a missing name, which is then
            // reported like one from take().
            if (!problem)
                problem = card->finish(result);
            if (problem)
                result.skipped.append({cardLine, *problem});
            card.reset();
        } else if (card && !problem) {
            if (!content)
                problem = QStringLiteral("line %1 has no ':'").arg(number);
            else
                problem = card->take(*content);
        }
    }
    // The file ended inside a card, which is not taken over even if its lines were good.
    if (card)
        result.skipped.append({cardLine, QStringLiteral("the card has no END:VCARD")});
    return result;
}

QByteArray write(const QList<Person> &people)
{
    QByteArray out;
    for (const Person &person : people) {
        const auto column = [&person](const char *name) { return person.columns.value(QLatin1String(name)); };
        out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
        appendFolded(out, QStringLiteral("FN:") + escaped((column("FirstName") + QLatin1Char(' ') + column("LastName")).trimmed()));
        // N is written beside FN so that a reader need not guess which word is the last name. The
        // three empty parts at the end are those the table has no columns for.
        appendFolded(out, QStringLiteral("N:") + escaped(column("LastName")) + QLatin1Char(';') + escaped(column("FirstName"))
                              + QStringLiteral(";;;"));
        for (const QString &place : {QStringLiteral("Work"), QStringLiteral("Home")}) {
            const QString type = place.toLower();
            const auto part = [&](const char *suffix) { return person.columns.value(place + QLatin1String(suffix)); };
            if (!part("Phone").isEmpty())
                appendFolded(out, QStringLiteral("TEL;TYPE=%1:").arg(type) + escaped(part("Phone")));
            const QStringList address{part("Address"), part("City"), part("Region"), part("PostalCode"), part("Country")};
            if (!address.join(QString()).isEmpty()) {
                // Two empty parts come first, so the street stands third, where read() and other
                // programs expect it: ";;1 Mill Road;Leeds;;;UK". Empty columns keep their
                // semicolons, so the others do not shift.
                QStringList escapedParts{QString(), QString()};
                for (const QString &value : address)
                    escapedParts << escaped(value);
                appendFolded(out, QStringLiteral("ADR;TYPE=%1:").arg(type) + escapedParts.join(QLatin1Char(';')));
            }
        }
        // Details that an import put under the heading go out as plain note text, and come back as
        // notes when read again.
        if (!column("Notes").isEmpty())
            appendFolded(out, QStringLiteral("NOTE:") + escaped(column("Notes")));
        out += "END:VCARD\r\n";
    }
    return out;
}

}
