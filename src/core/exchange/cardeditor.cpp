/*
 * Edits the text of a single vCard by writing anew only the lines whose content changed and
 * copying the other content lines with their own bytes and line ends. parse yields the contact and
 * the line numbers its values came from, and split cuts the same text into physical and logical
 * lines under such numbers. The edits gather as replacements by line number plus text to add,
 * which assembled merges into the card. The number is the sole link between the two passes, so
 * both must see the same bytes.
 */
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

// The sources describe the first card of the text that was parsed; a line number above 0 in them
// means the card has such a line.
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
            // Contact and sources are copied at the first card, since the loop reads on with the
            // same objects to count the rest.
            parsed.reading.contact = contact;
            parsed.sources = reader.sources();
        }
    }
    parsed.reading.group = reader.sawGroup();
    for (const ImportReport::Problem &problem : std::as_const(report.passedOver))
        parsed.reading.linesLeftOut << problem.reason;
    if (cards > 1) {
        // With several cards none is chosen: the contact is left unset, and the problem says why.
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
    // Number of the END:VCARD line, 0 when there is none; the last one wins if there are several.
    int end = 0;
};

Lines split(const QByteArray &card)
{
    Lines lines;
    for (qsizetype start = 0; start < card.size();) {
        const qsizetype newline = card.indexOf('\n', start);
        // Each piece keeps its line end, and a last line without one runs to the end of the text:
        // "a\r\nb" gives "a\r\n" and "b".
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
    // The loop runs one step past the last byte, so that the last part is closed like those before
    // a semicolon. A semicolon inside double quotes belongs to its parameter and does not split.
    for (qsizetype i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head.at(i) == '"')
            quoted = !quoted;
        if (i < head.size() && (head.at(i) != ';' || quoted))
            continue;
        const QByteArray part = head.mid(start, i - start);
        start = i + 1;
        const QByteArray key = part.left(part.indexOf('=')).trimmed().toUpper();
        const QByteArray bare = part.trimmed().toUpper();
        // The first part is the property's name and always stays. Parameters may come bare,
        // without an equals sign, so those are matched by their whole text:
        // NOTE;QUOTED-PRINTABLE;LANGUAGE=en becomes NOTE;LANGUAGE=en.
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
        // A backslash takes the next byte along, so "Doe;A\;B" gives the two parts "Doe" and
        // "A\;B".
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

// The card's lines with those replaced written anew (an empty text takes the line away) and added before its end.
QByteArray assembled(const Lines &lines, const QMap<int, QByteArray> &replaced, const QByteArray &added)
{
    QByteArray out;
    for (auto it = lines.logical.cbegin(); it != lines.logical.cend(); ++it) {
        const int start = it.key();
        const auto next = std::next(it);
        const int end = next == lines.logical.cend() ? int(lines.physical.size()) + 1 : next.key();
        // Added text is written at this one place, so the card needs its END line for it to
        // appear.
        if (start == lines.end)
            out += added;
        if (replaced.contains(start)) {
            // The replacement stands for the whole logical line, continuations too, and must bring
            // its own line end.
            out += replaced.value(start);
            continue;
        }
        for (int line = start; line < end; ++line)
            out += lines.physical.at(line - 1);
    }
    return out;
}

QByteArrayList linesOf(QByteArrayView text)
{
    QByteArrayList lines;
    for (const QByteArray &line : text.toByteArray().split('\n'))
        if (const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line; !trimmed.isEmpty())
            lines << trimmed;
    return lines;
}

// What a kept line says, however a server wrote it again: its name, kinds and preference, and its value
// unless only the property is asked for. Servers reorder parameters, change their case and drop empty parts.
QByteArray meaningOf(const QByteArray &line, bool withValue = true)
{
    std::optional<VCardSyntax::ContentLine> content = VCardSyntax::parse(line, 0);
    if (!content)
        return line;
    QByteArrayList types = content->types;
    // Sorted, so that the kinds home,work and work,home mean the same.
    std::sort(types.begin(), types.end());
    QByteArray meaning = content->name + '|' + types.join(',') + '|' + QByteArray::number(content->preference);
    if (!withValue)
        return meaning;
    QByteArray value = content->value.trimmed();
    // Empty parts at the end say nothing: "Doe;John;;;" compares equal to "Doe;John". A semicolon
    // escaped by a backslash is content and stays.
    while (value.endsWith(';') && !value.endsWith("\\;"))
        value.chop(1);
    return meaning + '|' + value;
}

QSet<QByteArray> meaningsOf(const QByteArrayList &lines)
{
    QSet<QByteArray> meanings;
    for (const QByteArray &line : lines)
        meanings.insert(meaningOf(line));
    return meanings;
}

bool differ(const Contact &a, const Contact &b, std::initializer_list<Column> columns)
{
    return std::any_of(columns.begin(), columns.end(), [&](Column column) { return a.value(column) != b.value(column); });
}

// A place of the table with the TYPE we write and the lines the reader took it from.
struct Place {
    const char *type;
    const ContactTable::Place &columns;
    // Pointers to members, because the table of places is static while each card brings its own
    // sources.
    int VCardReader::Sources::*phoneLine;
    int VCardReader::Sources::*addressLine;
};

}

Reading read(const QByteArray &card)
{
    return parse(card).reading;
}

QString phoneKey(const QString &number)
{
    // "+1 555-0100" gives "tel:15550100" and "1234" gives an empty key. The country code is not
    // evened out, so the same number written without it has another key.
    QString digits;
    for (const QChar c : number)
        if (c.isDigit())
            digits += c;
    // A few digits alone (an extension, a short code) say too little about whose number it is.
    return digits.size() >= 5 ? QStringLiteral("tel:") + digits : QString();
}

QSet<QString> phonesAndEmails(const QByteArray &card)
{
    QSet<QString> keys;
    const Lines lines = split(card);
    for (auto it = lines.logical.cbegin(); it != lines.logical.cend(); ++it) {
        const auto line = VCardSyntax::parse(it.value(), it.key());
        if (!line)
            continue;
        const QString value = QString::fromUtf8(line->value).trimmed();
        if (line->name == "TEL") {
            if (const QString key = phoneKey(value); !key.isEmpty())
                keys.insert(key);
        } else if (line->name == "EMAIL" && !value.isEmpty()) {
            // Lower case makes two spellings of an address one key, and the prefix keeps addresses
            // and phone numbers apart in the shared set.
            keys.insert(QStringLiteral("mailto:") + value.toLower());
        }
    }
    return keys;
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
    // A number above 0 replaces that line where it stands; 0 means the card has no such line, and
    // the text is added instead. Taking away a line that is not there therefore adds an empty text
    // and changes nothing.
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
            // Only the first two parts are changed; the middle names, prefixes and suffixes after
            // them keep their text and escapes. With a new last name Roe, "Doe;John;Q;;Jr" becomes
            // "Roe;John;Q;;Jr". A shorter value is filled up to five parts.
            parts = rawComponents(valueOf(text));
            while (parts.size() < 5)
                parts << QByteArray();
        }
        parts[0] = last;
        parts[1] = first;
        put(sources.name, folded(head + ':' + parts.join(';')));
        // The formatted name follows each change of the name, or the card would show the old one;
        // trimming drops the space left by an empty half.
        const QByteArray formatted = escaped((after.value(Column::FirstName) + QLatin1Char(' ') + after.value(Column::LastName)).trimmed());
        const QByteArray formattedHead = sources.formattedName > 0 ? headOf(lines.logical.value(sources.formattedName)) : "FN";
        put(sources.formattedName, folded(formattedHead + ':' + formatted));
    }

    using Sources = VCardReader::Sources;
    static const Place places[] = {
        {"work", ContactTable::ShownAsWork, &Sources::workPhone, &Sources::workAddress},
        {"home", ContactTable::ShownAsHome, &Sources::homePhone, &Sources::homeAddress},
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
                // headOf keeps a VALUE=uri parameter, so a number that was written as a tel: URI
                // must stay one.
                const bool uri = valueOf(text).trimmed().startsWith("tel:");
                put(phoneLine, folded(headOf(text) + ':' + (uri ? "tel:" : "") + escaped(number)));
            } else {
                put(0, folded(QByteArray("TEL;TYPE=") + entry.type + ':' + escaped(number)));
            }
        }
        const int addressLine = sources.*entry.addressLine;
        if (differ(before, after, {place.address, place.city, place.region, place.postalCode, place.country})) {
            const Column parts[] = {place.address, place.city, place.region, place.postalCode, place.country};
            // An ADR value has seven parts, and the first two, the post office box and the
            // extended address, are written empty. A street "1 Main St" in "Springfield" gives
            // ";;1 Main St;Springfield;;;". With all five columns empty the line is taken away
            // instead.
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
        // The other NOTE lines go, or their old text would be read along with the new one.
        for (qsizetype i = 1; i < sources.notes.size(); ++i)
            put(sources.notes.at(i), {});
    }

    return assembled(lines, replaced, added);
}

// Carries an edit of the kept lines over to a card that may have changed meanwhile. Lines in
// before but not in now are taken away if the card still has them, and lines in now but not in
// before are added unless it has them already. Comparison is by meaning, so a line merely written
// differently is no edit.
QByteArray withKeptEdits(const QByteArray &card, QByteArrayView before, QByteArrayView now)
{
    const QSet<QByteArray> was = meaningsOf(linesOf(before));
    const QSet<QByteArray> is = meaningsOf(linesOf(now));
    QByteArrayList added;
    for (const QByteArray &line : linesOf(now))
        if (!was.contains(meaningOf(line)))
            added << line;
    QList<std::pair<int, QByteArray>> gone;
    QSet<QByteArray> held;
    for (const auto &[number, line] : parse(card).sources.kept) {
        const QByteArray meaning = meaningOf(line);
        held.insert(meaning);
        if (was.contains(meaning) && !is.contains(meaning))
            gone.append({number, line});
    }
    // With nothing to take away or add, the card comes back with its bytes untouched.
    if (gone.isEmpty() && std::all_of(added.cbegin(), added.cend(), [&](const QByteArray &line) { return held.contains(meaningOf(line)); }))
        return card;
    const Lines lines = split(card);
    bool version40 = false;
    for (const QByteArray &text : lines.logical)
        if (const auto line = VCardSyntax::parse(text, 0); line && line->name == "VERSION")
            version40 = line->value.trimmed() == "4.0";
    QMap<int, QByteArray> replaced;
    for (const auto &[number, keptLine] : std::as_const(gone)) {
        // An edited property keeps its place and its parameters on the card; only its value is new.
        const auto keptMeaning = meaningOf(keptLine, false);
        const auto edited = std::find_if(added.begin(), added.end(),
                                         [&](const QByteArray &line) { return meaningOf(line, false) == keptMeaning; });
        // A removed line and an added one of the same name, kinds and preference make one edit:
        // X-A:1 before and X-A:2 now changes the value in place. The added line is then erased
        // from the list, so that it is neither matched twice nor appended as well.
        if (edited != added.end()) {
            replaced.insert(number, folded(headOf(lines.logical.value(number)) + ':' + valueOf(*edited)));
            added.erase(edited);
        } else {
            replaced.insert(number, {});
        }
    }
    // What finds no partner is appended, turned into its 3.0 form unless the card says
    // VERSION:4.0.
    QByteArray appended;
    for (const QByteArray &line : std::as_const(added))
        if (!held.contains(meaningOf(line)))
            appended += folded(version40 ? line : KeptCard::inVersion30(line));
    return assembled(lines, replaced, appended);
}

QByteArray newCard(const Contact &contact, const QString &uid)
{
    QByteArray card = VCardWriter::card(contact);
    // The UID goes in at the start of the line after VERSION, as vCard 4.0 wants VERSION directly
    // after BEGIN. This relies on the writer's card having a VERSION line that ends in CR LF.
    const qsizetype afterVersion = card.indexOf("\r\n", card.indexOf("VERSION:")) + 2;
    card.insert(afterVersion, folded("UID:" + escaped(uid)));
    return card;
}

}
