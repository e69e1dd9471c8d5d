#pragma once

#include "contactrow.h"

#include <QByteArray>
#include <QList>

// A card as its content lines, each with its bytes exactly as they came, and which column it fills.
// Editing a card replaces only the lines of the columns that changed, so every other line stays byte for byte.
class CardLines
{
public:
    // Which part of a row a line fills, as the importer assigns them: the first TEL or ADR of each kind.
    enum class Slot { Other, Version, Name, FormattedName, WorkPhone, HomePhone, WorkAddress, HomeAddress, Note, End };

    struct Line {
        QByteArray raw;   // the physical lines with their line ends
        QByteArray head;  // name and parameters, before the first ':' outside quotes
        QByteArray value;
        QByteArray name;  // upper case, without a group
        Slot slot = Slot::Other;
    };

    explicit CardLines(const QByteArray &card);

    // Only the lines that fill columns, for reading a row without details that belong to the card alone.
    QByteArray mappedText() const;
    // The card with the columns that differ between before and after written anew; everything else as it was.
    QByteArray edited(const ContactRow &before, const ContactRow &after) const;

    // Inserts a UID after the VERSION line of a card that has none.
    static QByteArray withUid(const QByteArray &card, const QString &uid);

private:
    QList<Line> m_lines;
};
