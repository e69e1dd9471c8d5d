#pragma once

#include "contactreader.h"
#include "importreport.h"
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
    VCardReader(ByteSource &source, ImportReport &report);
    ~VCardReader() override;

    bool next(Contact &contact) override;
    qint64 bytesRead() const override;

private:
    class Card;
    ByteSource &m_source;
    ImportReport &m_report;
    VCardSyntax::LineReader m_lines;
    std::unique_ptr<Card> m_card;
};

namespace VCardWriter {

// Appends one version 4.0 card for the UTF-8 texts of a row, in the order of the table's columns.
void appendCard(QByteArray &out, const ColumnTexts &row);
QByteArray card(const Contact &contact);

}
