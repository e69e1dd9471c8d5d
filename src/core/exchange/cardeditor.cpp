#include "cardeditor.h"

#include "bytesource.h"
#include "importreport.h"
#include "vcardcontacts.h"
#include "vcardsyntax.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QMap>

namespace CardEditor {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(CardEditor)
};

using Column = ContactTable::Column;

struct Parsed {
    Reading reading;
    VCardReader::Sources sources;
};

Parsed parse(const QByteArray &card)
{
    QBuffer buffer;
    buffer.setData(card);
    buffer.open(QIODevice::ReadOnly);
    ByteSource source(buffer, Text::tr("the card"));
    ImportReport report;
    VCardReader reader(source, report, VCardReader::Details::Apart);
    Parsed parsed;
    Contact contact;
    int cards = 0;
    while (reader.next(contact)) {
        if (++cards == 1) {
            parsed.reading.contact = contact;
            parsed.sources = reader.sources();
        }
    }
    for (const ImportReport::Problem &problem : std::as_const(report.passedOver))
        parsed.reading.linesLeftOut << problem.reason;
    if (cards > 1) {
        parsed.reading.contact.reset();
        parsed.reading.problem = Text::tr("the text holds %1 cards, not one").arg(cards);
    } else if (cards == 0) {
        parsed.reading.problem = report.skipped.isEmpty() ? Text::tr("the text holds no card") : report.skipped.first().reason;
    }
    return parsed;
}

// A card's physical lines with their line ends, and its logical lines by the number of their first physical line.
struct Lines {
    QList<QByteArray> physical;
    QMap<int, QByteArray> logical;
    int end = 0;
};

Lines split(const QByteArray &card)
{
    Lines lines;
    for (qsizetype start = 0; start < card.size();) {
        const qsizetype newline = card.indexOf('\n', start);
        const qsizetype end = newline < 0 ? card.size() : newline + 1;
        lines.physical << card.mid(start, end - start);
        start = end;
    }
    QBuffer buffer;
    buffer.setData(card);
    buffer.open(QIODevice::ReadOnly);
    ByteSource source(buffer, Text::tr("the card"));
    VCardSyntax::LineReader reader(source);
    VCardSyntax::LineReader::Logical logical;
    while (reader.next(logical)) {
        lines.logical.insert(logical.number, logical.text);
        if (logical.text.trimmed().compare("END:VCARD", Qt::CaseInsensitive) == 0)
            lines.end = logical.number;
    }
    return lines;
}

QByteArray escaped(const QString &text)
{
    QByteArray out;
    VCardSyntax::appendEscaped(out, text.toUtf8());
    return out;
}

QByteArray folded(const QByteArray &line)
{
    QByteArray out;
    VCardSyntax::appendFolded(out, line);
    return out;
}

// The name and parameters of a line, less those that say how the old value was encoded: the new one is plain UTF-8.
QByteArray headOf(const QByteArray &text)
{
    const QByteArray head = text.left(VCardSyntax::headEnd(text));
    QByteArrayList kept;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head.at(i) == '"')
            quoted = !quoted;
        if (i < head.size() && (head.at(i) != ';' || quoted))
            continue;
        const QByteArray part = head.mid(start, i - start);
        start = i + 1;
        const QByteArray key = part.left(part.indexOf('=')).trimmed().toUpper();
        const QByteArray bare = part.trimmed().toUpper();
        if (!kept.isEmpty() && (key == "ENCODING" || key == "CHARSET" || bare == "QUOTED-PRINTABLE" || bare == "QP"
                                || bare == "BASE64" || bare == "8BIT" || bare == "7BIT"))
            continue;
        kept << part;
    }
    return kept.join(';');
}

QByteArray valueOf(const QByteArray &text)
{
    return text.mid(VCardSyntax::headEnd(text) + 1);
}

// The parts of a structured value split at semicolons no backslash escapes; the parts keep their escapes.
QByteArrayList rawComponents(const QByteArray &value)
{
    QByteArrayList parts{QByteArray()};
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == '\\' && i + 1 < value.size()) {
            parts.last() += value.mid(i, 2);
            ++i;
        } else if (value.at(i) == ';') {
            parts << QByteArray();
        } else {
            parts.last() += value.at(i);
        }
    }
    return parts;
}

bool differ(const Contact &a, const Contact &b, std::initializer_list<Column> columns)
{
    return std::any_of(columns.begin(), columns.end(), [&](Column column) { return a.value(column) != b.value(column); });
}

// A place of the table with the TYPE we write and the lines the reader took it from.
struct Place {
    const char *type;
    const ContactTable::Place &columns;
    int VCardReader::Sources::*phoneLine;
    int VCardReader::Sources::*addressLine;
};

}

Reading read(const QByteArray &card)
{
    return parse(card).reading;
}

bool isGroup(const QByteArray &card)
{
    const Lines lines = split(card);
    for (auto it = lines.logical.cbegin(); it != lines.logical.cend(); ++it) {
        const auto line = VCardSyntax::parse(it.value(), it.key());
        if (line && (line->name == "KIND" || line->name == "X-ADDRESSBOOKSERVER-KIND")
            && line->value.trimmed().compare("group", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool sameColumns(const Contact &a, const Contact &b)
{
    return a.values == b.values;
}

QByteArray edited(const QByteArray &card, const Contact &after)
{
    const Parsed parsed = parse(card);
    const Contact before = parsed.reading.contact.value_or(Contact());
    const VCardReader::Sources &sources = parsed.sources;
    const Lines lines = split(card);
    // Lines written anew by the number of their first physical line; an empty text takes the line away.
    QMap<int, QByteArray> replaced;
    QByteArray added;
    const auto put = [&](int line, const QByteArray &text) {
        if (line > 0)
            replaced.insert(line, text);
        else
            added += text;
    };

    if (differ(before, after, {Column::LastName, Column::FirstName})) {
        const QByteArray last = escaped(after.value(Column::LastName));
        const QByteArray first = escaped(after.value(Column::FirstName));
        QByteArray head = "N";
        QByteArrayList parts(5);
        if (sources.name > 0) {
            const QByteArray text = lines.logical.value(sources.name);
            head = headOf(text);
            parts = rawComponents(valueOf(text));
            while (parts.size() < 5)
                parts << QByteArray();
        }
        parts[0] = last;
        parts[1] = first;
        put(sources.name, folded(head + ':' + parts.join(';')));
        const QByteArray formatted = escaped((after.value(Column::FirstName) + QLatin1Char(' ') + after.value(Column::LastName)).trimmed());
        const QByteArray formattedHead = sources.formattedName > 0 ? headOf(lines.logical.value(sources.formattedName)) : "FN";
        put(sources.formattedName, folded(formattedHead + ':' + formatted));
    }

    using Sources = VCardReader::Sources;
    static const Place places[] = {
        {"work", ContactTable::WorkPlace, &Sources::workPhone, &Sources::workAddress},
        {"home", ContactTable::HomePlace, &Sources::homePhone, &Sources::homeAddress},
    };
    for (const Place &entry : places) {
        const ContactTable::Place &place = entry.columns;
        const int phoneLine = sources.*entry.phoneLine;
        if (differ(before, after, {place.phone})) {
            const QString number = after.value(place.phone);
            if (number.isEmpty()) {
                put(phoneLine, {});
            } else if (phoneLine > 0) {
                const QByteArray text = lines.logical.value(phoneLine);
                const bool uri = valueOf(text).trimmed().startsWith("tel:");
                put(phoneLine, folded(headOf(text) + ':' + (uri ? "tel:" : "") + escaped(number)));
            } else {
                put(0, folded(QByteArray("TEL;TYPE=") + entry.type + ':' + escaped(number)));
            }
        }
        const int addressLine = sources.*entry.addressLine;
        if (differ(before, after, {place.address, place.city, place.region, place.postalCode, place.country})) {
            const Column parts[] = {place.address, place.city, place.region, place.postalCode, place.country};
            QByteArray value = ";;";
            bool any = false;
            for (const Column part : parts) {
                value += escaped(after.value(part)) + (part == place.country ? "" : ";");
                any = any || !after.value(part).isEmpty();
            }
            const QByteArray head = addressLine > 0 ? headOf(lines.logical.value(addressLine)) : "ADR;TYPE=" + QByteArray(entry.type);
            put(addressLine, any ? folded(head + ':' + value) : QByteArray());
        }
    }

    if (differ(before, after, {Column::Notes})) {
        // Several NOTE lines read as one text joined by line breaks: the first takes the whole new text.
        const QString &notes = after.value(Column::Notes);
        const int first = sources.notes.value(0);
        const QByteArray head = first > 0 ? headOf(lines.logical.value(first)) : "NOTE";
        put(first, notes.isEmpty() ? QByteArray() : folded(head + ':' + escaped(notes)));
        for (qsizetype i = 1; i < sources.notes.size(); ++i)
            put(sources.notes.at(i), {});
    }

    QByteArray out;
    for (auto it = lines.logical.cbegin(); it != lines.logical.cend(); ++it) {
        const int start = it.key();
        const auto next = std::next(it);
        const int end = next == lines.logical.cend() ? int(lines.physical.size()) + 1 : next.key();
        if (start == lines.end)
            out += added;
        if (replaced.contains(start)) {
            out += replaced.value(start);
            continue;
        }
        for (int line = start; line < end; ++line)
            out += lines.physical.at(line - 1);
    }
    return out;
}

QByteArray newCard(const Contact &contact, const QString &uid)
{
    QByteArray card = VCardWriter::card(contact);
    const qsizetype afterVersion = card.indexOf("\r\n", card.indexOf("VERSION:")) + 2;
    card.insert(afterVersion, folded("UID:" + escaped(uid)));
    return card;
}

}
