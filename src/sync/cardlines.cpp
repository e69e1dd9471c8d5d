/*
 * Splits a card into content lines, sorts each into the part of a row it fills, and writes changed
 * columns back into just those lines. The constructor works in two passes: it first joins folded
 * physical lines, then splits each whole line into head, name and value and gives it a slot.
 * Reading and editing go over that list in card order and build on the raw bytes. New or changed
 * lines pass through escaped() and folded().
 */
#include "cardlines.h"

#include <QSet>

namespace {

using Slot = CardLines::Slot;

// The index of the first separator byte outside double quotes, or -1.
qsizetype indexOutsideQuotes(const QByteArray &text, char separator, qsizetype from = 0)
{
    bool quoted = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text.at(i) == '"')
            quoted = !quoted;
        else if (text.at(i) == separator && !quoted)
            return i;
    }
    return -1;
}

QList<QByteArray> splitOutsideQuotes(const QByteArray &text, char separator)
{
    QList<QByteArray> parts;
    qsizetype start = 0;
    for (qsizetype at = indexOutsideQuotes(text, separator); at >= 0; at = indexOutsideQuotes(text, separator, start)) {
        parts << text.mid(start, at - start);
        start = at + 1;
    }
    // Added even when empty, so the result has at least one part and the constructor may call
    // first() on it.
    parts << text.mid(start);
    return parts;
}

// TYPE values, from TYPE=a,b and from the bare parameters of version 2.1, in lower case.
QSet<QByteArray> typesOf(const QByteArray &head)
{
    QSet<QByteArray> types;
    const QList<QByteArray> parameters = splitOutsideQuotes(head, ';');
    // Part 0 is the property name. TEL;WORK;TYPE="voice,cell" gives work, voice and cell, while a
    // parameter such as PREF=1 is passed over.
    for (qsizetype i = 1; i < parameters.size(); ++i) {
        const QByteArray parameter = parameters.at(i).trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals >= 0 && parameter.left(equals).trimmed().toUpper() != "TYPE")
            continue;
        QByteArray value = equals < 0 ? parameter : parameter.mid(equals + 1);
        value.replace('"', QByteArray());
        for (const QByteArray &type : value.split(','))
            types.insert(type.trimmed().toLower());
    }
    return types;
}

bool isQuotedPrintable(const QByteArray &text)
{
    const qsizetype colon = text.indexOf(':');
    return colon > 0 && text.left(colon).toUpper().contains("QUOTED-PRINTABLE");
}

// A structured value split at semicolons that no backslash escapes; the parts keep their escapes.
QList<QByteArray> rawComponents(const QByteArray &value)
{
    QList<QByteArray> parts{QByteArray()};
    for (qsizetype i = 0; i < value.size(); ++i) {
        // The backslash and the byte after it are copied together, so a\;b;c gives a\;b and c. A
        // backslash at the very end is copied as it is.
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

QByteArray escaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // Carriage returns fall away, so a CR LF pair becomes a single \n escape, and a;b becomes
        // a\;b.
        if (c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';'))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c != QLatin1Char('\r'))
            out += c;
    }
    return out.toUtf8();
}

// One content line folded at 75 octets, never inside a UTF-8 character.
QByteArray folded(const QByteArray &line)
{
    QByteArray out;
    qsizetype start = 0;
    qsizetype limit = 75;
    while (line.size() - start > limit) {
        // Later pieces take 74 octets because the leading space counts towards 75: 200 octets
        // become 75, 74 and 51. The step back keeps the bytes of one character together, and
        // stopping at start + 1 makes each round move forward.
        qsizetype cut = start + limit;
        while (cut > start + 1 && (static_cast<unsigned char>(line.at(cut)) & 0xC0) == 0x80)
            --cut;
        out += line.mid(start, cut - start) + "\r\n ";
        start = cut;
        limit = 74;
    }
    return out + line.mid(start) + "\r\n";
}

// In the order ADR gives them after its first two parts; addressValue() relies on it. Each name
// follows Work or Home to make a column name.
const QStringList AddressParts{QStringLiteral("Address"), QStringLiteral("City"), QStringLiteral("Region"),
                               QStringLiteral("PostalCode"), QStringLiteral("Country")};

bool differs(const ContactRow &before, const ContactRow &after, const QStringList &columns)
{
    // An absent column and an empty one compare equal, so going from one to the other is no
    // change.
    for (const QString &column : columns)
        if (before.value(column) != after.value(column))
            return true;
    return false;
}

QByteArray addressValue(const ContactRow &row, const QString &place)
{
    // The two empty leading parts are the post office box and extended address of ADR, which have
    // no column. City Oslo and country Norway alone give ;;;Oslo;;;Norway.
    QByteArray value = ";;";
    for (const QString &part : AddressParts)
        value += escaped(row.value(place + part)) + (part == AddressParts.last() ? "" : ";");
    return value;
}

bool hasAddress(const ContactRow &row, const QString &place)
{
    for (const QString &part : AddressParts)
        if (!row.value(place + part).isEmpty())
            return true;
    return false;
}

}

CardLines::CardLines(const QByteArray &card)
{
    bool softBreak = false;
    qsizetype start = 0;
    while (start < card.size()) {
        qsizetype end = card.indexOf('\n', start);
        end = end < 0 ? card.size() : end + 1;
        const QByteArray physical = card.mid(start, end - start);
        start = end;
        QByteArray text = physical;
        while (text.endsWith('\n') || text.endsWith('\r'))
            text.chop(1);
        // A line belongs to the one before it after a quoted-printable soft break, and is then
        // taken whole, or when it starts with a space or tab, and then loses that one character.
        // The first line has nothing to join.
        const bool continues = !m_lines.isEmpty() && (softBreak || text.startsWith(' ') || text.startsWith('\t'));
        if (continues) {
            Line &line = m_lines.last();
            line.raw += physical;
            line.head.clear();
            line.value += softBreak ? text : text.mid(1);
        } else {
            m_lines.append(Line{physical, {}, text, {}, Slot::Other});
        }
        // While a line is being gathered, value holds its whole text; head and value are split at the end.
        QByteArray &whole = m_lines.last().value;
        // Tested on the joined text, since the encoding is named in the head, which may be some
        // lines back. The closing = is chopped, so ab= followed by cd becomes abcd.
        softBreak = isQuotedPrintable(whole) && whole.endsWith('=');
        if (softBreak)
            whole.chop(1);
    }

    bool workPhone = false, homePhone = false, workAddress = false, homeAddress = false;
    for (Line &line : m_lines) {
        const QByteArray text = line.value;
        const qsizetype colon = indexOutsideQuotes(text, ':');
        line.head = colon < 0 ? text : text.left(colon);
        line.value = colon < 0 ? QByteArray() : text.mid(colon + 1);
        QByteArray name = splitOutsideQuotes(line.head, ';').first().trimmed().toUpper();
        if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0)
            name = name.mid(dot + 1);
        line.name = name;
        if (colon < 0)
            continue;
        const QSet<QByteArray> types = typesOf(line.head);
        // The first free place of the kind the types ask for, or Home then Work for none: the importer's rule.
        const auto place = [&types](bool &work, bool &home, Slot workSlot, Slot homeSlot) {
            const bool wantsWork = types.contains("work");
            const bool wantsHome = !wantsWork && types.contains("home");
            // Work wins when both types are given. Of three lines without either type the first
            // becomes Home, the second Work and the third Other; a second line marked work does
            // not fall back to Home.
            if ((wantsHome || !wantsWork) && !home) {
                home = true;
                return homeSlot;
            }
            if (!wantsHome && !work) {
                work = true;
                return workSlot;
            }
            return Slot::Other;
        };
        // A TEL or ADR without text stays Other and takes no place, so a later filled one can. The
        // address value ;;;;;; joins to nothing and counts as such.
        if (name == "VERSION")
            line.slot = Slot::Version;
        else if (name == "N")
            line.slot = Slot::Name;
        else if (name == "FN")
            line.slot = Slot::FormattedName;
        else if (name == "NOTE")
            line.slot = Slot::Note;
        else if (name == "END" && line.value.trimmed().toUpper() == "VCARD")
            line.slot = Slot::End;
        else if (name == "TEL" && !line.value.trimmed().isEmpty())
            line.slot = place(workPhone, homePhone, Slot::WorkPhone, Slot::HomePhone);
        else if (name == "ADR" && !rawComponents(line.value).join(QByteArray()).trimmed().isEmpty())
            line.slot = place(workAddress, homeAddress, Slot::WorkAddress, Slot::HomeAddress);
    }
}

QByteArray CardLines::mappedText() const
{
    QByteArray text;
    // BEGIN fills no column, so it is let in by name to keep the BEGIN and END pair around the
    // rest.
    for (const Line &line : m_lines)
        if (line.slot != Slot::Other || line.name == "BEGIN")
            text += line.raw;
    return text;
}

QByteArray CardLines::edited(const ContactRow &before, const ContactRow &after) const
{
    const auto value = [&after](const char *column) { return after.value(QLatin1String(column)); };
    const bool nameChanged = differs(before, after, {QStringLiteral("LastName"), QStringLiteral("FirstName")});
    const bool notesChanged = differs(before, after, {QStringLiteral("Notes")});
    const QByteArray formattedName = escaped((value("FirstName") + QLatin1Char(' ') + value("LastName")).trimmed());

    QByteArray card;
    QSet<Slot> written;
    const auto phone = [&](Slot slot, const QString &column, const Line *line) {
        // Marked whatever comes out, so others() does not add the same number a second time at the
        // end of the card.
        written.insert(slot);
        if (!differs(before, after, {column}))
            return line ? line->raw : QByteArray();
        if (after.value(column).isEmpty())
            return QByteArray();
        // Cutting the five letters of Phone from WorkPhone leaves the type work.
        if (!line)
            return folded("TEL;TYPE=" + column.chopped(5).toLower().toUtf8() + ':' + escaped(after.value(column)));
        const bool uri = line->value.trimmed().startsWith("tel:");
        return folded(line->head + ':' + (uri ? "tel:" : "") + escaped(after.value(column)));
    };
    const auto address = [&](Slot slot, const QString &place, const Line *line) {
        written.insert(slot);
        QStringList columns;
        for (const QString &part : AddressParts)
            columns << place + part;
        if (!differs(before, after, columns))
            return line ? line->raw : QByteArray();
        if (!hasAddress(after, place))
            return QByteArray();
        return folded((line ? line->head : "ADR;TYPE=" + place.toLower().toUtf8()) + ':' + addressValue(after, place));
    };
    const auto others = [&]() {
        // Adds what changed but had no line to carry it. That is known from written, so this must
        // run after the lines before END; phone() and address() give nothing for an unchanged
        // column.
        QByteArray lines;
        if (!written.contains(Slot::Name) && nameChanged)
            lines += folded("N:" + escaped(value("LastName")) + ';' + escaped(value("FirstName")) + ";;;");
        if (!written.contains(Slot::FormattedName) && nameChanged)
            lines += folded("FN:" + formattedName);
        if (!written.contains(Slot::WorkPhone))
            lines += phone(Slot::WorkPhone, QStringLiteral("WorkPhone"), nullptr);
        if (!written.contains(Slot::WorkAddress))
            lines += address(Slot::WorkAddress, QStringLiteral("Work"), nullptr);
        if (!written.contains(Slot::HomePhone))
            lines += phone(Slot::HomePhone, QStringLiteral("HomePhone"), nullptr);
        if (!written.contains(Slot::HomeAddress))
            lines += address(Slot::HomeAddress, QStringLiteral("Home"), nullptr);
        if (!written.contains(Slot::Note) && notesChanged && !value("Notes").isEmpty())
            lines += folded("NOTE:" + escaped(value("Notes")));
        return lines;
    };

    for (const Line &line : m_lines) {
        switch (line.slot) {
        case Slot::Name:
            if (nameChanged) {
                QList<QByteArray> parts = rawComponents(line.value.trimmed());
                // Only the first two parts are replaced and the rest keep their escapes:
                // N:Doe;Jane;Q;Dr; with the last name Roe becomes N:Roe;Jane;Q;Dr;. Short values
                // are filled up so that both indexes exist.
                while (parts.size() < 5)
                    parts << QByteArray();
                parts[0] = escaped(value("LastName"));
                parts[1] = escaped(value("FirstName"));
                card += folded(line.head + ':' + parts.join(';'));
            } else {
                card += line.raw;
            }
            written.insert(Slot::Name);
            break;
        case Slot::FormattedName:
            card += nameChanged && !written.contains(Slot::FormattedName) ? folded(line.head + ':' + formattedName) : line.raw;
            written.insert(Slot::FormattedName);
            break;
        case Slot::WorkPhone:
            card += phone(Slot::WorkPhone, QStringLiteral("WorkPhone"), &line);
            break;
        case Slot::HomePhone:
            card += phone(Slot::HomePhone, QStringLiteral("HomePhone"), &line);
            break;
        case Slot::WorkAddress:
            card += address(Slot::WorkAddress, QStringLiteral("Work"), &line);
            break;
        case Slot::HomeAddress:
            card += address(Slot::HomeAddress, QStringLiteral("Home"), &line);
            break;
        case Slot::Note:
            // Several NOTE lines read as one text joined by line breaks; a changed text is one line.
            if (!notesChanged)
                card += line.raw;
            else if (!written.contains(Slot::Note) && !value("Notes").isEmpty())
                card += folded(line.head + ':' + escaped(value("Notes")));
            // Once the first NOTE has taken the changed text, later ones are dropped and others()
            // adds none.
            written.insert(Slot::Note);
            break;
        case Slot::End:
            // Missing lines go in before END, since what follows it is outside the card.
            card += others();
            written.insert(Slot::End);
            card += line.raw;
            break;
        default:
            card += line.raw;
        }
    }
    return card;
}

QByteArray CardLines::withUid(const QByteArray &card, const QString &uid)
{
    const CardLines lines(card);
    QByteArray out;
    for (const Line &line : lines.m_lines) {
        out += line.raw;
        // The UID line is the only difference from the card given. No existing UID is looked for,
        // so the caller must know there is none.
        if (line.slot == Slot::Version)
            out += folded("UID:" + escaped(uid));
    }
    return out;
}
