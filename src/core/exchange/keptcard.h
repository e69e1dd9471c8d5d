#pragma once

#include "vcardsyntax.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

// The properties of a card that have no column, kept beside the person as vCard 4.0 content lines, and the
// lines of the notes block "--- Also on the card ---" they are shown as. An export writes a kept property
// back when its line of the block is still there as it was; a line the person edited gives the property its
// new value; a line deleted from the block drops it; a line added as "NAME: value" or "NAME (type): value",
// NAME a property's name in capitals, becomes a new property. What else the block holds stays in the notes.
namespace KeptCard {

// The content line in version 4.0 form: UTF-8, no quoted-printable or CHARSET, the bare parameters of version
// 2.1 as TYPE, inline binary data as a data: URI. decoded is the value read as text, escapes not yet undone.
QByteArray normalizedLine(const QByteArray &logical, const VCardSyntax::ContentLine &content, bool version21,
                          const QString &decoded);

// The line of the notes block that shows the property; empty for one that is never shown (KIND).
QString noteOf(QByteArrayView line);

struct ForExport {
    // The kept lines to write, each ended by CR LF.
    QByteArray lines;
    // The notes without what the kept lines now say.
    QString notes;
};

// What an export writes for a person with these kept lines and these notes.
ForExport forExport(QByteArrayView card, const QString &notes);

// The lines that took the places of the table, kept so that a place still holding what its line said goes
// out as that line, with its own kinds and parameters: one a slot, in this order, empty for a place no line took.
enum class Slot { WorkPhone, HomePhone, WorkAddress, HomeAddress };
QByteArray placedLines(const QByteArrayList &byPlace);
QByteArrayView placedLine(QByteArrayView placed, Slot slot);
// Whether the line says this number, or this address (street, city, region, postal code, country).
bool saysPhone(QByteArrayView line, QByteArrayView number);
bool saysAddress(QByteArrayView line, const std::array<QByteArrayView, 5> &parts);

// What an export writes of a person beside the columns.
struct Extras {
    QByteArrayView uid;
    QByteArrayView lines;
    QByteArrayView placed;
};

}
