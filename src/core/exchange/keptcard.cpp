/*
 * Turns the content lines of a card into vCard 4.0 form, shows them as text in the notes, and on
 * export compares that text with the notes to decide what goes out. The text is not stored beside
 * a line: forExport makes it again with noteOf and looks for it in the block, so the two depend on
 * the same wording. Lines that filled a column travel separately, one for each Slot in a fixed
 * order, and saysPhone and saysAddress tell whether the column still holds what its line said.
 */
#include "keptcard.h"

#include "placement.h"
#include "textcodec.h"

#include "core/data/contact.h"

#include <QByteArrayList>
#include <QRegularExpression>
#include <QStringList>

using namespace VCardSyntax;

namespace KeptCard {

namespace {

bool is(QByteArrayView a, const char *b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isBinaryEncoding(QByteArrayView value)
{
    return is(value, "BASE64") || is(value, "B");
}

bool isData(const QByteArray &name)
{
    return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

// The parameters between semicolons outside double quotes; the first part is the name, with its group.
QList<QByteArrayView> headParts(QByteArrayView head)
{
    QList<QByteArrayView> parts;
    qsizetype start = 0;
    bool quoted = false;
    // Runs one step past the end so that the last part is added too. TEL;TYPE="a;b";PREF=1 gives
    // TEL, TYPE="a;b" and PREF=1. The parts are views into head and live no longer than its bytes.
    for (qsizetype i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"')
            quoted = !quoted;
        if (i < head.size() && (head[i] != ';' || quoted))
            continue;
        parts << head.sliced(start, i - start);
        start = i + 1;
    }
    return parts;
}

// The media type of inline data from its TYPE: JPEG, PNG, GIF as version 2.1 and 3.0 write them.
QByteArray mediaType(const QByteArray &name, const QByteArrayList &types)
{
    const QByteArray major = name == "SOUND" ? "audio/" : name == "KEY" ? "application/" : "image/";
    for (const QByteArray &type : types) {
        if (type.contains('/'))
            return type;
        if (type == "jpeg" || type == "jpg")
            return major + "jpeg";
        if (!type.isEmpty() && type != "pref" && type != "home" && type != "work")
            return major + type;
    }
    return "application/octet-stream";
}

// Escapes what a version 4.0 line cannot hold raw; version 2.1 escaped only the semicolon.
QByteArray escapedValue(const QString &decoded, bool version21)
{
    QString text;
    text.reserve(decoded.size());
    // A carriage return is dropped, so CR LF leaves one escaped line feed. In version 2.1 a
    // backslash is plain text unless a semicolon follows: C:\dir becomes C:\\dir, while \; stays.
    // Other versions come with their escapes in place, so their backslashes are not doubled.
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const QChar c = decoded.at(i);
        if (c == u'\n')
            text += QStringLiteral("\\n");
        else if (c == u'\r')
            continue;
        else if (version21 && c == u'\\' && (i + 1 >= decoded.size() || decoded.at(i + 1) != u';'))
            text += QStringLiteral("\\\\");
        else
            text += c;
    }
    return text.toUtf8();
}

QString valueText(const ContentLine &content)
{
    return QString::fromUtf8(content.value);
}

QStringList nonBlank(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts)
        if (!part.trimmed().isEmpty())
            kept << part;
    return kept;
}

QString labelOf(const QString &note)
{
    const qsizetype colon = note.indexOf(QStringLiteral(": "));
    return colon < 0 ? QString() : note.left(colon);
}

QByteArray headOf(QByteArrayView line)
{
    const qsizetype colon = headEnd(line);
    return line.first(colon < 0 ? line.size() : colon).toByteArray();
}

QByteArray escaped(const QString &value)
{
    QByteArray out;
    appendEscaped(out, value.toUtf8());
    return out;
}

}

QByteArray normalizedLine(const QByteArray &logical, const ContentLine &content, bool version21, const QString &decoded)
{
    const bool binary = content.isBinary();
    const bool plain = !version21 && !binary && !content.isQuotedPrintable() && content.charset.isEmpty()
        && !logical.contains('\r') && !logical.contains('\n');
    if (plain && TextCodec::isValidUtf8(content.value))
        return logical;
    const qsizetype colon = headEnd(logical);
    const QList<QByteArrayView> parts = headParts(QByteArrayView(logical).first(colon));
    QByteArray line = parts.value(0).trimmed().toByteArray();
    QByteArrayList bareTypes;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArrayView part = parts.at(i).trimmed();
        const qsizetype equals = part.indexOf('=');
        // TEL;WORK;VOICE:555 becomes TEL;TYPE=work,voice:555. A bare encoding name is dropped,
        // because the new value is plain text or a data: URI that names base64 itself.
        if (equals < 0) {
            if (!is(part, "QUOTED-PRINTABLE") && !isBinaryEncoding(part) && !is(part, "8BIT") && !is(part, "7BIT")
                && !part.isEmpty())
                bareTypes << part.toByteArray().toLower();
            continue;
        }
        const QByteArrayView key = part.first(equals).trimmed();
        if (is(key, "ENCODING") || is(key, "CHARSET"))
            continue;
        line += ';' + part.toByteArray();
    }
    if (!bareTypes.isEmpty())
        line += ";TYPE=" + bareTypes.join(',');
    line += ':';
    if (binary) {
        // The value is taken still in base64, not from decoded. Blanks and line breaks must go, as
        // a data: URI holds none.
        QByteArray data = content.value;
        data.replace(' ', "").replace('\t', "").replace('\r', "").replace('\n', "");
        line += "data:" + mediaType(content.name, content.types) + ";base64," + data;
    } else {
        line += escapedValue(decoded, version21);
    }
    return line;
}

// forExport finds a property by this text, so a change of wording makes notes written earlier stop
// matching their lines. An empty result means the property is not on show, and forExport then
// writes it whatever the notes say.
QString noteOf(QByteArrayView line)
{
    const std::optional<ContentLine> content = parse(line.toByteArray(), 0);
    if (!content)
        return {};
    const QByteArray &name = content->name;
    if (name == "KIND" || name == "X-ABSHOWAS")
        return {};
    if (name == "TEL") {
        QString number = unescaped(valueText(*content), false).trimmed();
        if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            number = number.mid(4);
        return Placement::phoneKind(content->types) + QStringLiteral(": ") + number;
    }
    // Blank components are left out, so the text no longer tells which part is which: ;;1 Main
    // St;Oslo;;0150;Norway shows as 1 Main St, Oslo, 0150, Norway. An edited line could not be
    // split back, and forExport takes no edit of an ADR.
    if (name == "ADR")
        return QStringLiteral("ADR") + Placement::typesText(content->types) + QStringLiteral(": ")
            + nonBlank(components(valueText(*content), false)).join(QStringLiteral(", "));
    // Must come before the test for data below, which also covers SOUND and would hide the name
    // behind the placeholder.
    if (name == "SOUND" && std::any_of(content->types.begin(), content->types.end(),
                                       [](const QByteArray &type) { return type.startsWith("x-irmc"); }))
        return QStringLiteral("Phonetic name: ") + nonBlank(components(valueText(*content), false)).join(QLatin1Char(' '));
    if (isData(name))
        return QString::fromUtf8(name) + QStringLiteral(": (a picture or other data, kept with the card)");
    return QString::fromUtf8(name) + Placement::typesText(content->types) + QStringLiteral(": ")
        + unescaped(valueText(*content), false);
}

// Works by elimination. Block lines equal to a stored line's text mark it as written, the lines
// left over are tried as edits and then as new properties, and what fits neither stays in the
// notes. A stored line that nothing marked was deleted from the block and is left out.
ForExport forExport(QByteArrayView card, const QString &notes)
{
    QByteArrayList lines;
    for (const QByteArray &line : card.toByteArray().split('\n')) {
        const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    QStringList noteLines = notes.split(QLatin1Char('\n'));
    // The last heading starts the block, so an earlier line with the same words stays part of the
    // person's own text.
    const qsizetype heading = noteLines.lastIndexOf(ContactNotes::Heading);
    ForExport result;
    if (heading < 0) {
        // Notes without the block show nothing of the card, so nothing in them can have changed it.
        for (const QByteArray &line : lines)
            result.lines += line + "\r\n";
        result.notes = notes;
        return result;
    }
    QStringList texts;
    QList<bool> written;
    for (const QByteArray &line : lines) {
        texts << noteOf(line);
        // Starts as true for a property with no text, since the block cannot show whether it was
        // deleted.
        written << texts.last().isEmpty();
    }
    // A property shown on several lines (a label with line breaks) is found as those lines in a row.
    const QStringList shown = noteLines.mid(heading + 1);
    QStringList unmatched;
    // A stored line is matched once, so of two equal lines with one deleted from the block, one
    // goes out. An unmatched block line moves on by one, a match by the number of lines it covers.
    for (qsizetype at = 0; at < shown.size();) {
        qsizetype found = -1;
        qsizetype length = 1;
        for (qsizetype i = 0; i < lines.size() && found < 0; ++i) {
            if (written.at(i))
                continue;
            const QStringList noteLines = texts.at(i).split(QLatin1Char('\n'));
            if (shown.mid(at, noteLines.size()) == noteLines) {
                found = i;
                length = noteLines.size();
            }
        }
        if (found >= 0)
            written[found] = true;
        else
            unmatched << shown.at(at);
        at += length;
    }
    QStringList left;
    QByteArrayList added;
    static const QRegularExpression property(QStringLiteral("^([A-Z][A-Z0-9-]*)(?: \\(([a-z0-9,-]+)\\))?$"));
    for (const QString &shown : std::as_const(unmatched)) {
        const QString label = labelOf(shown);
        const QString value = shown.mid(label.size() + 2);
        qsizetype edited = -1;
        // The first unmatched stored line with the same label takes the edit, so the exact matches
        // above must be finished first, or an edit could overwrite a property the block still
        // shows unchanged. ADR, data and texts of several lines are passed over, as one edited
        // line cannot restore them.
        for (qsizetype i = 0; i < lines.size() && edited < 0 && !label.isEmpty(); ++i) {
            const QByteArray name = parse(lines.at(i), 0)->name;
            if (!written.at(i) && labelOf(texts.at(i)) == label && !texts.at(i).contains(QLatin1Char('\n')) && name != "ADR"
                && !isData(name))
                edited = i;
        }
        if (edited >= 0) {
            const QByteArray old = lines.at(edited);
            // noteOf hides the tel: prefix, so it is put back: TEL;TYPE=cell:tel:555 edited to
            // "Mobile: 777" becomes TEL;TYPE=cell:tel:777.
            const bool uri = old.mid(headEnd(old) + 1).startsWith("tel:");
            lines[edited] = headOf(old) + ':' + (uri ? "tel:" : "") + escaped(value);
            written[edited] = true;
            continue;
        }
        // "NICKNAME (home): Bo" becomes NICKNAME;TYPE=home:Bo. A label such as "Work fax" has
        // small letters outside parentheses and does not match.
        const QRegularExpressionMatch match = property.match(label);
        const QString name = match.captured(1);
        // A second BEGIN, END or VERSION would break the frame of the card, so such a line stays
        // text.
        if (match.hasMatch() && name != QLatin1String("N") && name != QLatin1String("FN") && name != QLatin1String("NOTE")
            && name != QLatin1String("ADR") && name != QLatin1String("VERSION") && name != QLatin1String("BEGIN")
            && name != QLatin1String("END") && name != QLatin1String("AGENT")) {
            QByteArray line = name.toUtf8();
            if (!match.captured(2).isEmpty())
                line += ";TYPE=" + match.captured(2).toUtf8();
            added << line + ':' + escaped(value);
            continue;
        }
        left << shown;
    }
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (written.at(i))
            result.lines += lines.at(i) + "\r\n";
    for (const QByteArray &line : std::as_const(added))
        result.lines += line + "\r\n";
    QStringList kept = noteLines.mid(0, heading);
    // Lines nobody can tell apart from the person's own text stay with it, under the heading they were under.
    if (!left.isEmpty())
        kept << ContactNotes::Heading << left;
    result.notes = kept.join(QLatin1Char('\n'));
    return result;
}

QByteArray placedLines(const QByteArrayList &byPlace)
{
    if (std::all_of(byPlace.begin(), byPlace.end(), [](const QByteArray &line) { return line.isEmpty(); }))
        return {};
    QByteArray placed;
    // An empty entry still writes its CR LF, because placedLine finds a slot by counting lines. A
    // home phone alone gives one empty line, the phone, then two empty lines.
    for (const QByteArray &line : byPlace)
        placed += line + "\r\n";
    return placed;
}

// The result is a view into placed and lives no longer than its bytes. HomePhone is 1, so it gets
// the second line; an empty view means an empty place or too few lines.
QByteArrayView placedLine(QByteArrayView placed, Slot slot)
{
    for (int i = 0; !placed.isEmpty(); ++i) {
        const qsizetype end = placed.indexOf('\n');
        QByteArrayView line = end < 0 ? placed : placed.first(end);
        placed = end < 0 ? QByteArrayView() : placed.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (i == int(slot))
            return line;
    }
    return {};
}

bool saysPhone(QByteArrayView line, QByteArrayView number)
{
    const std::optional<ContentLine> content = line.isEmpty() ? std::nullopt : parse(line.toByteArray(), 0);
    if (!content)
        return false;
    QString said = unescaped(valueText(*content), false).trimmed();
    if (said.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        said = said.mid(4);
    return said == QString::fromUtf8(number);
}

// Joins the first three components as placeAddresses does, so the two must change together: ;Apt
// 2;1 Main St gives a street of two lines, Apt 2 and 1 Main St. Components missing from the line
// count as empty.
bool saysAddress(QByteArrayView line, const std::array<QByteArrayView, 5> &parts)
{
    const std::optional<ContentLine> content = line.isEmpty() ? std::nullopt : parse(line.toByteArray(), 0);
    if (!content)
        return false;
    const QStringList said = components(valueText(*content), false);
    QStringList street;
    for (int i = 0; i < 3; ++i)
        if (!said.value(i).trimmed().isEmpty())
            street << said.value(i);
    return street.join(QLatin1Char('\n')) == QString::fromUtf8(parts[0]) && said.value(3) == QString::fromUtf8(parts[1])
        && said.value(4) == QString::fromUtf8(parts[2]) && said.value(5) == QString::fromUtf8(parts[3])
        && said.value(6) == QString::fromUtf8(parts[4]);
}

}
