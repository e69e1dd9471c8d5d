#pragma once

#include "contactreader.h"
#include "importreport.h"
#include "keptcard.h"
#include "vcardsyntax.h"

#include <QByteArrayView>

#include <array>
#include <memory>

class ByteSource;

// What vCard properties mean for the columns of the table: reads cards of versions 2.1, 3.0 and 4.0 one at a
// time, and writes version 4.0.
class VCardReader : public ContactReader
{
public:
    // An import keeps what has no column in the notes; a sync leaves it in Contact::details, as it stays on the card.
    enum class Details { InNotes, Apart };

    // The logical lines, by the number of their first physical line, that the columns of the last card came
    // from; 0 for a column no line filled.
    struct Sources {
        int name = 0;
        int formattedName = 0;
        int workPhone = 0;
        int homePhone = 0;
        int workAddress = 0;
        int homeAddress = 0;
        QList<int> notes;
        // The lines kept beside the columns, in their version 4.0 form, by the number of the line each came from.
        QList<std::pair<int, QByteArray>> kept;
    };

    VCardReader(ByteSource &source, ImportReport &report, Details details = Details::InNotes);
    ~VCardReader() override;

    bool next(Contact &contact) override;
    qint64 bytesRead() const override;
    const Sources &sources() const { return m_sources; }
    // Whether a card read so far was a contact group (KIND:group and its like), which gives no person.
    bool sawGroup() const { return m_sawGroup; }

private:
    class Card;
    ByteSource &m_source;
    ImportReport &m_report;
    Details m_details;
    Sources m_sources;
    VCardSyntax::LineReader m_lines;
    std::unique_ptr<Card> m_card;
    bool m_sawGroup = false;
};

namespace VCardWriter {

// Appends one version 4.0 card for the UTF-8 texts of a row, in the order of the table's columns, with what
// was kept of the card it came from: the UID, a place's own line while the place still says what it did, and
// the other lines after the columns' own.
// Version 3.0 is for the phones and servers that take no other; the kept lines go out in its form.
enum class Version { V40, V30 };
void appendCard(QByteArray &out, const ColumnTexts &row, const KeptCard::Extras &extras = {}, Version version = Version::V40);
// The line this writer makes of a place of the contact, unfolded; empty for a place without text.
QByteArray placeLine(KeptCard::Slot slot, const Contact &contact);

// The card of the columns alone; the kept lines go out with an export, which sees what the notes made of them.
QByteArray card(const Contact &contact);

}
