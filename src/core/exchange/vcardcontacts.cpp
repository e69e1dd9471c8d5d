/*
 * Turns vCard text into contacts, one card at a time, and writes contacts back as cards.
 * VCardReader::next() pulls logical lines, follows where cards begin and end, and hands the
 * properties to a Card, which gathers them until finish() builds the contact or returns the reason
 * there is none. Lines without a column are stored in a normalised form, so that an export can
 * write them again after the columns' own. placeLine() has to build the same phone and address
 * lines as appendCard(), because finish() compares against them to decide what is worth storing.
 */
#include "vcardcontacts.h"

#include "bytesource.h"
#include "formattedname.h"
#include "keptcard.h"
#include "placement.h"
#include "textcodec.h"
#include "utf8columns.h"

#include <optional>

#include <QCoreApplication>

namespace {

// Gives the code here a tr() with the context VCardReader. Translations are looked up by that
// context, so changing the name would lose them.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(VCardReader)
};

}

using namespace VCardSyntax;
using Column = ContactTable::Column;

namespace {

// An empty line counts as blank too, since all_of holds for an empty range.
bool isBlank(QByteArrayView line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Matches "FN John" but not "FNX John", as the third character must be a space or a tab. The text
// is trimmed first, so more than three characters means that a name really follows, which
// takeLooseName() relies on.
bool isLooseName(QByteArrayView line)
{
    const QByteArrayView text = line.trimmed();
    return text.size() > 3 && text.first(2).compare("FN", Qt::CaseInsensitive) == 0 && (text[2] == ' ' || text[2] == '\t');
}

// Case and surrounding blanks do not matter: "BEGIN: vcard" opens a card as well.
bool isVCard(QByteArrayView value)
{
    return value.trimmed().compare("VCARD", Qt::CaseInsensitive) == 0;
}

}

// The state of one card while its lines arrive.
class VCardReader::Card
{
public:
    Card(int line, ImportReport &report)
        : m_line(line)
        , m_report(report)
    {
    }

    int line() const { return m_line; }
    void take(const ContentLine &content, const QByteArray &logical);
    // The person of the card and the lines they came from, or why there is none.
    std::optional<QString> finish(Contact &contact, Sources &sources);

    // Version 2.1 writes an AGENT's card right after the AGENT line, inside this one.
    bool expectsNested() const { return m_agentPending; }
    bool inNested() const { return m_nested > 0; }
    void beginNested();
    void endNested();
    void takeNested(const ContentLine &content);
    // Version 2.1 may continue a base64 value on lines that do not start with a space.
    bool continuesBinary() const { return m_inBinary; }
    void continueBinary(QByteArrayView text);
    // An "FN" line that lost its colon still names a card that has no other name.
    void takeLooseName(QByteArrayView text);
    void endBinary() { m_inBinary = false; }
    bool isGroup() const { return m_group; }

private:
    QString text(const ContentLine &content) const;

    // The line of BEGIN:VCARD, used in reports and passed on as the contact's line.
    int m_line;
    ImportReport &m_report;
    // False until a VERSION line says 2.1, so properties that stand before that line are read by
    // the rules of the later versions.
    bool m_version21 = false;
    // Once this is set, finish() gives no contact, whatever else the card holds.
    std::optional<QString> m_problem;
    bool m_hasN = false;
    // True only for an N line whose first two parts are blank. A card without any N leaves both
    // this and m_hasN false, and finish() splits a formatted name only in that second case.
    bool m_emptyN = false;
    bool m_organization = false;
    bool m_group = false;
    QString m_lastName;
    QString m_firstName;
    QString m_formattedName;
    // Names of the last resort, for a card with neither N nor FN.
    QString m_organizationName;
    QString m_nickname;
    QStringList m_notes;
    QStringList m_details;
    // Entry i of this list, of m_phoneLines and of m_phoneCardLines comes from the same TEL line;
    // finish() uses the indexes that Placement returns in all of them. The three address lists are
    // paired in the same way.
    QList<Placement::Phone> m_phones;
    QList<Placement::Address> m_addresses;
    Sources m_sources;
    QList<int> m_phoneLines;
    QList<int> m_addressLines;
    // The properties kept with the card, by the line they start at; phones and addresses join them once placed.
    QList<std::pair<int, QByteArray>> m_kept;
    QByteArrayList m_phoneCardLines;
    QByteArrayList m_addressCardLines;
    QString m_uid;
    bool m_agentPending = false;
    // Depth of the cards inside this one: 0 in the card itself, 1 in its agent's card, 2 in the
    // card of that agent's agent.
    int m_nested = 0;
    QString m_nestedName;
    bool m_inBinary = false;
};

// The order matters: quoted-printable gives bytes, and only the complete bytes can be read in a
// character set, as one character may be spelled by several codes such as =C3=A9. Line feeds come
// last, so that breaks spelled =0D=0A are covered too.
QString VCardReader::Card::text(const ContentLine &content) const
{
    const QByteArray bytes = content.isQuotedPrintable() ? decodeQuotedPrintable(content.value) : content.value;
    bool fellBack = false;
    QString decoded = TextCodec::decode(bytes, content.charset, &fellBack);
    // Quoted-printable can spell a NUL (=00), which no column gives back out, as the line reader leaves raw ones out.
    if (decoded.contains(QChar(0)))
        decoded.remove(QChar(0));
    if (fellBack)
        m_report.readAsWindows1252(content.line);
    return TextCodec::withLineFeeds(decoded);
}

// Called for a BEGIN:VCARD that follows an AGENT line or lies deeper inside a nested card. The
// name is cleared only on entering depth 1, so a second agent does not inherit the first one's
// name and an agent's own agent does not wipe it.
void VCardReader::Card::beginNested()
{
    m_agentPending = false;
    ++m_nested;
    if (m_nested == 1)
        m_nestedName.clear();
}

// Takes just a name from the agent's card, and ignores cards nested deeper. FN wins over N in
// either order: it overwrites what N gave, while N fills only an empty name. "N:Doe;Jane" gives
// "Jane Doe". The rules of version 2.1 are used throughout, as that is the version that nests
// cards.
void VCardReader::Card::takeNested(const ContentLine &content)
{
    if (m_nested != 1)
        return;
    if (content.name == "FN") {
        m_nestedName = unescaped(text(content), true).trimmed();
    } else if (content.name == "N" && m_nestedName.isEmpty()) {
        const QStringList parts = components(text(content), true);
        m_nestedName = (parts.value(1).trimmed() + QLatin1Char(' ') + parts.value(0).trimmed()).trimmed();
    }
}

// Must be paired with beginNested(); next() calls it only while inNested() holds, so the depth
// does not drop below 0. The detail is added when the outermost nested card closes, which makes
// one entry for each agent.
void VCardReader::Card::endNested()
{
    if (--m_nested == 0)
        m_details << QStringLiteral("AGENT: ") + (m_nestedName.isEmpty() ? QStringLiteral("(a card without a name)") : m_nestedName);
}

// Needs a line that isLooseName() accepted, as it cuts off the two letters unchecked. A proper FN
// wins: an earlier one is left alone here, and a later one overwrites this name in take().
void VCardReader::Card::takeLooseName(QByteArrayView text)
{
    const QByteArrayView rest = text.trimmed().sliced(2).trimmed();
    if (m_formattedName.isEmpty())
        m_formattedName = TextCodec::decode(rest, nullptr).trimmed();
}

// Relies on take() having appended the binary property last. The blanks around the piece are
// dropped, so the value stays in one unbroken line.
void VCardReader::Card::continueBinary(QByteArrayView text)
{
    if (!m_kept.isEmpty())
        m_kept.last().second += text.trimmed();
}

// Sorts one property into the fields that finish() works from. Nothing is decided here about
// places or the final name, because a later line may still change them: FN may come before N, and
// KIND after both.
void VCardReader::Card::take(const ContentLine &content, const QByteArray &logical)
{
    const QByteArray &name = content.name;
    // Any property after AGENT ends the wait for a nested card, so a BEGIN:VCARD further down
    // counts as a new card, not as the agent's.
    m_agentPending = false;
    m_inBinary = content.isBinary();
    // Each value is decoded once: a line read as Windows-1252 is counted once.
    const auto kept = [&](const QString &decoded) { return KeptCard::normalizedLine(logical, content, m_version21, decoded); };
    // Stores a property that has no column twice over: as a normalised line for the export, and as
    // a readable detail when KeptCard has a note for it.
    const auto keep = [&](const QString &decoded) {
        const QByteArray line = kept(decoded);
        m_kept.append({content.line, line});
        if (const QString note = KeptCard::noteOf(line); !note.isEmpty())
            m_details << note;
    };
    if (name == "VERSION") {
        const QByteArray version = content.value.trimmed();
        // The rest of the card is still read up to its END line, so that its lines are not taken
        // for something else and the card is reported once.
        if (version != "2.1" && version != "3.0" && version != "4.0")
            m_problem = Text::tr("version %1 is not one this program reads").arg(QString::fromUtf8(version));
        m_version21 = version == "2.1";
    } else if (name == "N") {
        // "Doe;Jane;Q;Dr.;" gives the last name Doe and the first name Jane, and the detail "Other
        // parts of the name: Q; Dr.". value() returns an empty string for parts that a short N
        // leaves out.
        const QStringList parts = components(text(content), m_version21);
        m_lastName = parts.value(0).trimmed();
        m_firstName = parts.value(1).trimmed();
        // Phones and webmail write N:;;;; for a company: an empty N is no name.
        m_hasN = !m_lastName.isEmpty() || !m_firstName.isEmpty();
        m_emptyN = !m_hasN;
        m_sources.name = content.line;
        const QStringList others = nonBlank(parts.mid(2));
        if (!others.isEmpty())
            m_details << QStringLiteral("Other parts of the name: ") + others.join(QStringLiteral("; "));
    } else if (name == "FN") {
        m_formattedName = unescaped(text(content), m_version21).trimmed();
        m_sources.formattedName = content.line;
    } else if (name == "TEL") {
        const QString decoded = text(content);
        QString number = unescaped(decoded, m_version21).trimmed();
        // A number may be written as a URI: "tel:+123" becomes "+123".
        if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            number = number.mid(4);
        m_phones.append({number, content.types, content.preference});
        m_phoneLines << content.line;
        // The line is made now but not stored with the others yet, since only finish() knows
        // whether the number gets a column.
        m_phoneCardLines << kept(decoded);
    } else if (name == "ADR") {
        const QString decoded = text(content);
        m_addresses.append({components(decoded, m_version21), content.types, content.preference});
        m_addressLines << content.line;
        m_addressCardLines << kept(decoded);
    } else if (name == "NOTE") {
        m_notes << unescaped(text(content), m_version21);
        m_sources.notes << content.line;
    } else if (name == "AGENT" && content.value.trimmed().isEmpty()) {
        // An AGENT with a value on its own line does not come here; it is kept like other
        // properties.
        m_agentPending = true;
    } else if (name == "UID") {
        // Not passed to keep(): the UID travels in a field of its own, and appendCard() writes it
        // from there. Kept as well, it would appear twice in an export.
        m_uid = unescaped(text(content), m_version21).trimmed();
    } else if (name == "KIND" || name == "X-ABSHOWAS" || name == "X-ADDRESSBOOKSERVER-KIND") {
        const QByteArray kind = content.value.trimmed().toLower();
        // An organisation's formatted name is not split into first and last name in finish().
        m_organization = kind == "org" || kind == "company";
        if (kind == "group") {
            m_group = true;
            // The group is turned down in finish(), but m_group stays readable, so that next() can
            // record that one was seen.
            m_problem = Text::tr("the card is a contact group, not a person");
        }
        keep(text(content));
    } else if (name == "ORG" || name == "NICKNAME") {
        const QString decoded = text(content);
        // The organisation's name without its units; the first of several nicknames.
        QString &fallback = name == "ORG" ? m_organizationName : m_nickname;
        // "Acme;Sales" gives Acme, and "Bob,Bobby" gives Bob. Only the first line that yields a
        // name counts; later ones are still kept below.
        if (fallback.isEmpty())
            fallback = name == "ORG" ? components(decoded, m_version21).value(0).trimmed()
                                     : unescaped(decoded, m_version21).split(QLatin1Char(',')).value(0).trimmed();
        // The name may serve as the last resort in finish(), yet the property itself is kept in
        // any case, with its units or further nicknames.
        keep(decoded);
    } else if (name != "PRODID" && name != "REV" && name != "CLIENTPIDMAP") {
        // Binary data is not text: only its bytes are kept, never decoded.
        keep(content.isBinary() ? QString() : text(content));
    }
}

// Returns nothing on success and the reason for the report otherwise. Names are settled first,
// then phones and addresses are placed, and last the lines to keep are put together, as they
// depend on what found a place. With a problem set, neither contact nor sources is touched.
std::optional<QString> VCardReader::Card::finish(Contact &contact, Sources &sources)
{
    if (m_problem)
        return m_problem;
    contact = Contact();
    contact.line = m_line;
    QString lastName = m_lastName;
    QString firstName = m_firstName;
    if (m_hasN) {
        // With a usable N, the formatted name is only a detail, and only when it adds something to
        // the two names.
        if (!m_formattedName.isEmpty() && !FormattedName::repeats(m_formattedName, lastName, firstName))
            m_details.prepend(QStringLiteral("Formatted name: ") + m_formattedName);
    } else if (!m_formattedName.isEmpty()) {
        // An N that was there but blank marks a company as much as KIND does, so "Acme Tools" is
        // not split into a first and a last name.
        if (m_emptyN || m_organization) {
            // A company's name is one name: it is listed under its first word.
            lastName = m_formattedName;
        } else {
            const FormattedName::Names names = FormattedName::split(m_formattedName);
            lastName = names.last;
            firstName = names.first;
        }
    }
    if (lastName.isEmpty() && firstName.isEmpty()) {
        // A company is listed under its organisation, someone known by a nickname under it, each as one name.
        if (!m_organizationName.isEmpty())
            lastName = m_organizationName;
        else if (!m_nickname.isEmpty())
            lastName = m_nickname;
    }
    if (lastName.isEmpty() && firstName.isEmpty())
        return Text::tr("the card has no name (N or FN)");
    contact[Column::LastName] = lastName;
    contact[Column::FirstName] = firstName;
    // Set before the placing calls, which are given the contact to change: assigned afterwards,
    // the list would overwrite any detail they add.
    contact.details = m_details;
    const Placement::Places phones = Placement::placePhones(m_phones, contact);
    const Placement::Places addresses = Placement::placeAddresses(m_addresses, contact);
    // Values are read with line feeds already; a stray CR in the name or types of a property kept as a detail
    // would otherwise be stored, and come back from an export as a line break.
    for (QString &detail : contact.details)
        detail = TextCodec::withLineFeeds(detail);
    contact[Column::Notes] = m_notes.join(QLatin1Char('\n'));
    const auto lineOf = [](const QList<int> &lines, std::optional<qsizetype> index) { return index ? lines.at(*index) : 0; };
    sources = m_sources;
    sources.homePhone = lineOf(m_phoneLines, phones.home);
    sources.workPhone = lineOf(m_phoneLines, phones.work);
    sources.homeAddress = lineOf(m_addressLines, addresses.home);
    sources.workAddress = lineOf(m_addressLines, addresses.work);
    // What did not take a place is kept with the card, as the notes show it.
    const auto keepUnplaced = [this](const Placement::Places &places, const QList<int> &lines, const QByteArrayList &cardLines,
                                     const auto &hasText) {
        // An index compared with an empty optional is unequal, so when no place was filled every
        // line with text is kept. A TEL or ADR line without text is dropped.
        for (qsizetype i = 0; i < cardLines.size(); ++i)
            if (i != places.home && i != places.work && hasText(i))
                m_kept.append({lines.at(i), cardLines.at(i)});
    };
    keepUnplaced(phones, m_phoneLines, m_phoneCardLines, [this](qsizetype i) { return !m_phones.at(i).number.isEmpty(); });
    keepUnplaced(addresses, m_addressLines, m_addressCardLines, [this](qsizetype i) {
        return std::any_of(m_addresses.at(i).parts.begin(), m_addresses.at(i).parts.end(),
                           [](const QString &part) { return !part.trimmed().isEmpty(); });
    });
    // The phones and addresses were appended at the end; sorting by line number puts them back
    // among the other properties in the card's order.
    std::stable_sort(m_kept.begin(), m_kept.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[line, text] : std::as_const(m_kept))
        contact.card += text + "\r\n";
    sources.kept = m_kept;
    contact.uid = m_uid;
    // A place's line is kept only when it says more than the line an export makes of the place anyway.
    const auto cardLine = [&contact](const QByteArrayList &lines, std::optional<qsizetype> index, KeptCard::Slot slot) {
        // Must run after placing, since placeLine() builds its line from the contact's columns.
        // For example, a work phone whose stored line is just "TEL;TYPE=work:123" is what the
        // export would write anyway, so an empty line is stored in its stead; one with a further
        // parameter is stored.
        const QByteArray line = index ? lines.at(*index) : QByteArray();
        return line == VCardWriter::placeLine(slot, contact) ? QByteArray() : line;
    };
    contact.placed = KeptCard::placedLines({cardLine(m_phoneCardLines, phones.work, KeptCard::Slot::WorkPhone),
                                            cardLine(m_phoneCardLines, phones.home, KeptCard::Slot::HomePhone),
                                            cardLine(m_addressCardLines, addresses.work, KeptCard::Slot::WorkAddress),
                                            cardLine(m_addressCardLines, addresses.home, KeptCard::Slot::HomeAddress)});
    return std::nullopt;
}

VCardReader::VCardReader(ByteSource &source, ImportReport &report, Details details)
    : m_source(source)
    , m_report(report)
    , m_details(details)
    , m_lines(source)
{
}

// Defined here because Card is only declared in the header, and unique_ptr needs the complete type
// to delete it.
VCardReader::~VCardReader() = default;

// The line reader looks one physical line ahead, so the count can already lie beyond the card last
// returned.
qint64 VCardReader::bytesRead() const
{
    return m_source.bytesRead();
}

// Reads on until a card yields a contact; cards that yield none are reported and passed over.
// Returns false only at the end of the input. A Card exists from its BEGIN line to its END line,
// and what stands between cards is ignored.
bool VCardReader::next(Contact &contact)
{
    LineReader::Logical logical;
    while (m_lines.next(logical)) {
        // Taken before the text is changed or parsed, so reports name the line where the logical
        // line starts.
        const int number = logical.number;
        // Files joined with cat carry each one's byte-order mark into the middle.
        if (logical.text.startsWith("\xEF\xBB\xBF"))
            logical.text.remove(0, 3);
        if (isBlank(logical.text)) {
            // A blank line ends a base64 value, so a later line without a colon is reported and
            // not glued to it.
            if (m_card)
                m_card->endBinary();
            continue;
        }
        if (logical.text.startsWith('#')) {
            if (m_card)
                m_report.passOver(number, Text::tr("a comment line"));
            continue;
        }
        const std::optional<ContentLine> content = parse(logical.text, number);
        if (!content) {
            // Base64 has no colon in its alphabet, so a line without one, right after a binary
            // property, can be read as more of its value.
            if (m_card && !m_card->inNested() && m_card->continuesBinary()) {
                m_card->continueBinary(logical.text);
            } else if (m_card && !m_card->inNested()) {
                m_report.passOver(number, Text::tr("the line has no ':'"));
                if (isLooseName(logical.text))
                    m_card->takeLooseName(logical.text);
            }
            continue;
        }
        const bool begins = content->name == "BEGIN" && isVCard(content->value);
        const bool ends = !begins && content->name == "END" && isVCard(content->value);
        if (begins) {
            // Checked before the unclosed card below: inside an agent's card, a BEGIN is one level
            // more, not a sign that END is missing.
            if (m_card && (m_card->expectsNested() || m_card->inNested())) {
                m_card->beginNested();
                continue;
            }
            if (m_card) {
                // The unfinished card is given up, but its group mark is saved first, and the new
                // card starts at this very line.
                m_report.skip(m_card->line(), Text::tr("the card has no END:VCARD"));
                m_sawGroup = m_sawGroup || m_card->isGroup();
            }
            m_card = std::make_unique<Card>(number, m_report);
            continue;
        }
        if (!m_card)
            continue;
        if (ends) {
            if (m_card->inNested()) {
                m_card->endNested();
                continue;
            }
            const std::optional<QString> problem = m_card->finish(contact, m_sources);
            const int line = m_card->line();
            // Has to be read before reset() destroys the card, as does the line number above.
            m_sawGroup = m_sawGroup || m_card->isGroup();
            m_card.reset();
            if (!problem) {
                if (m_details == Details::InNotes) {
                    // Counted before the details are moved, so the number does not depend on what
                    // the next call leaves in the list.
                    m_report.keptInNotes += contact.details.size();
                    contact.keepDetailsInNotes();
                }
                return true;
            }
            m_report.skip(line, *problem);
            continue;
        }
        if (m_card->inNested()) {
            m_card->takeNested(*content);
            continue;
        }
        // Tested only after BEGIN and END, so that a cut line loses one property and does not
        // upset the nesting.
        if (logical.cut) {
            m_report.passOver(number, Text::tr("the line is longer than 16 MB"));
            continue;
        }
        m_card->take(*content, logical.text);
    }
    if (m_card) {
        m_report.skip(m_card->line(), Text::tr("the card has no END:VCARD"));
        m_sawGroup = m_sawGroup || m_card->isGroup();
        // Without the reset, another call at the end of the input would report the same card
        // again.
        m_card.reset();
    }
    return false;
}

namespace VCardWriter {

namespace {

// Ends the content line that starts at start; the rare one longer than 75 octets is folded afterwards, so a
// card is written straight into the output.
void endLine(QByteArray &out, qsizetype start)
{
    if (out.size() - start <= 75) {
        put(out, "\r\n");
        return;
    }
    // A copy is needed, because the line is cut off the output before its folded form is appended
    // there.
    const QByteArray line = out.mid(start);
    out.resize(start);
    appendFolded(out, line);
}

void appendProperty(QByteArray &out, const char *head, QByteArrayView value)
{
    const qsizetype start = out.size();
    put(out, head);
    appendEscaped(out, value);
    endLine(out, start);
}

}

// Writes the columns first and the kept lines after them. The views in row and extras must stay
// valid during the call and must not point into out, which may be reallocated as it grows.
void appendCard(QByteArray &out, const ColumnTexts &row, const KeptCard::Extras &extras, Version version)
{
    QByteArrayView keptLines = extras.lines;
    const bool version30 = version == Version::V30;
    const auto column = [&row](Column c) { return row[size_t(c)]; };
    put(out, version30 ? "BEGIN:VCARD\r\nVERSION:3.0\r\n" : "BEGIN:VCARD\r\nVERSION:4.0\r\n");
    // FN is the first name, a space and the last name, trimmed; the buffer is kept from card to card.
    thread_local QByteArray formatted;
    // Unlike clear(), resize(0) leaves the memory allocated for the next card.
    formatted.resize(0);
    formatted.append(column(Column::FirstName)).append(' ').append(column(Column::LastName));
    qsizetype start = out.size();
    put(out, "FN:");
    appendEscaped(out, QByteArrayView(formatted).trimmed());
    endLine(out, start);
    start = out.size();
    put(out, "N:");
    appendEscaped(out, column(Column::LastName));
    put(out, ";");
    appendEscaped(out, column(Column::FirstName));
    // Closes the three parts of N that have no column, so "Doe;Jane" goes out as "N:Doe;Jane;;;".
    put(out, ";;;");
    endLine(out, start);
    if (!extras.uid.isEmpty())
        appendProperty(out, "UID:", extras.uid);
    struct Group {
        const char *phoneHead;
        const char *addressHead;
        const ContactTable::Place &place;
        KeptCard::Slot phoneSlot;
        KeptCard::Slot addressSlot;
    };
    // Both address heads end in two semicolons, which leave the first two of ADR's seven parts
    // empty; the five columns fill the rest.
    static const Group groups[] = {
        {"TEL;TYPE=work:", "ADR;TYPE=work:;;", ContactTable::ShownAsWork, KeptCard::Slot::WorkPhone, KeptCard::Slot::WorkAddress},
        {"TEL;TYPE=home:", "ADR;TYPE=home:;;", ContactTable::ShownAsHome, KeptCard::Slot::HomePhone, KeptCard::Slot::HomeAddress},
    };
    // Kept lines are stored already escaped, so they are put out as they are and only folded.
    const auto putLine = [&out, version30](QByteArrayView line) {
        const qsizetype at = out.size();
        if (version30)
            put(out, KeptCard::inVersion30(line));
        else
            put(out, line);
        endLine(out, at);
    };
    for (const Group &group : groups) {
        const ContactTable::Place &place = group.place;
        const QByteArrayView phoneLine = KeptCard::placedLine(extras.placed, group.phoneSlot);
        // The stored line carries parameters that the columns lack, but it is used only while it
        // still gives the number in the column. After an edit, the plain line with the new number
        // is written.
        if (!column(place.phone).isEmpty() && KeptCard::saysPhone(phoneLine, column(place.phone)))
            putLine(phoneLine);
        else if (!column(place.phone).isEmpty())
            appendProperty(out, group.phoneHead, column(place.phone));
        const Column parts[] = {place.address, place.city, place.region, place.postalCode, place.country};
        const QByteArrayView addressLine = KeptCard::placedLine(extras.placed, group.addressSlot);
        if (KeptCard::saysAddress(addressLine, {column(parts[0]), column(parts[1]), column(parts[2]), column(parts[3]),
                                                column(parts[4])})) {
            putLine(addressLine);
        } else if (std::any_of(std::begin(parts), std::end(parts), [&](Column c) { return !column(c).isEmpty(); })) {
            start = out.size();
            put(out, group.addressHead);
            for (size_t i = 0; i < std::size(parts); ++i) {
                if (i > 0)
                    put(out, ";");
                appendEscaped(out, column(parts[i]));
            }
            endLine(out, start);
        }
    }
    if (!column(Column::Notes).isEmpty())
        appendProperty(out, "NOTE:", column(Column::Notes));
    // Splits at LF and drops a CR before it, so both line endings work, as does a last line
    // without any. Empty lines are left out, since they would break up the card.
    while (!keptLines.isEmpty()) {
        const qsizetype end = keptLines.indexOf('\n');
        const QByteArrayView line = end < 0 ? keptLines : keptLines.first(end);
        keptLines = end < 0 ? QByteArrayView() : keptLines.sliced(end + 1);
        const QByteArrayView text = line.endsWith('\r') ? line.chopped(1) : line;
        if (!text.isEmpty())
            putLine(text);
    }
    put(out, "END:VCARD\r\n");
}

// Uses the same heads and the same order of parts as appendCard(). If the two drifted apart,
// finish() would take ordinary lines for special ones and store them for every contact.
QByteArray placeLine(KeptCard::Slot slot, const Contact &contact)
{
    const bool work = slot == KeptCard::Slot::WorkPhone || slot == KeptCard::Slot::WorkAddress;
    const ContactTable::Place &place = work ? ContactTable::ShownAsWork : ContactTable::ShownAsHome;
    QByteArray line;
    if (slot == KeptCard::Slot::WorkPhone || slot == KeptCard::Slot::HomePhone) {
        if (contact.value(place.phone).isEmpty())
            return {};
        put(line, work ? "TEL;TYPE=work:" : "TEL;TYPE=home:");
        appendEscaped(line, contact.value(place.phone).toUtf8());
        return line;
    }
    const Column parts[] = {place.address, place.city, place.region, place.postalCode, place.country};
    if (std::all_of(std::begin(parts), std::end(parts), [&](Column c) { return contact.value(c).isEmpty(); }))
        return {};
    put(line, work ? "ADR;TYPE=work:;;" : "ADR;TYPE=home:;;");
    for (size_t i = 0; i < std::size(parts); ++i) {
        if (i > 0)
            put(line, ";");
        appendEscaped(line, contact.value(parts[i]).toUtf8());
    }
    return line;
}

QByteArray card(const Contact &contact)
{
    QByteArray out;
    // The temporary Utf8Columns owns the bytes and lives until the end of the statement, so the
    // views stay valid while the card is written.
    appendCard(out, Utf8Columns(contact).texts());
    return out;
}

}
