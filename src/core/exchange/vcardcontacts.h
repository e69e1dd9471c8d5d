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
    };

    VCardReader(ByteSource &source, ImportReport &report, Details details = Details::InNotes);
    ~VCardReader() override;

    bool next(Contact &contact) override;
    qint64 bytesRead() const override;
    const Sources &sources() const { return m_sources; }

private:
    class Card;
    ByteSource &m_source;
    ImportReport &m_report;
    Details m_details;
    Sources m_sources;
    VCardSyntax::LineReader m_lines;
    std::unique_ptr<Card> m_card;
};

namespace VCardWriter {

// Appends one version 4.0 card for the UTF-8 texts of a row, in the order of the table's columns, with what
// was kept of the card it came from: the UID, a place's own line while the place still says what it did, and
// the other lines after the columns' own.
void appendCard(QByteArray &out, const ColumnTexts &row, const KeptCard::Extras &extras = {});
// The card of the columns alone; the kept lines go out with an export, which sees what the notes made of them.
QByteArray card(const Contact &contact);

}
