#pragma once

#include "contacttable.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>

// One person on the way into or out of the address book: a text per column of the table, empty for no value.
struct Contact
{
    using Column = ContactTable::Column;

    std::array<QString, ContactTable::ColumnCount> values;
    // What the file holds beyond the table, kept at the end of the notes under one heading.
    QStringList details;
    // The card's properties that have no column, kept beside the row: vCard 4.0 content lines in UTF-8,
    // unfolded, each ended by CR LF; empty for none.
    QByteArray card;
    // The card's UID, kept with them; empty for none.
    QString uid;
    // The card's lines that took the Work phone, Home phone, Work address and Home address, in that order, one
    // a line ended by CR LF, empty for a place no line took; empty for none at all.
    QByteArray placed;
    // Where the person starts in the file read, for messages.
    int line = 0;

    QString &operator[](Column column) { return values[size_t(column)]; }
    const QString &value(Column column) const { return values[size_t(column)]; }
    bool hasName() const { return !value(Column::LastName).isEmpty() || !value(Column::FirstName).isEmpty(); }
    // Moves the details to the end of the notes.
    void keepDetailsInNotes();
};

// The UTF-8 texts of a person's columns, in the order of the table's columns: what the writers take, straight
// from the table when exporting.
using ColumnTexts = std::array<QByteArrayView, ContactTable::ColumnCount>;

namespace ContactNotes {

inline const QString Heading = QStringLiteral("--- Also on the card ---");

}
