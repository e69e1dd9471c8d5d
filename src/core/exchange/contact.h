#pragma once

#include "core/data/contacttable.h"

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
    // Where the person starts in the file read, for messages.
    int line = 0;

    QString &operator[](Column column) { return values[size_t(column)]; }
    const QString &value(Column column) const { return values[size_t(column)]; }
    bool hasName() const { return !value(Column::LastName).isEmpty() || !value(Column::FirstName).isEmpty(); }
    // Moves the details to the end of the notes.
    void keepDetailsInNotes();
};

// A display name ("FN", "Display Name") stands in for the two names when a file gives no others.
namespace FormattedName {

struct Names
{
    QString last;
    QString first;
};

// "Doe, John Paul", as address books file people, gives Doe and John Paul; otherwise the last word is the last name.
Names split(const QString &formatted);
// Whether the display name says no more than the two names, in either order or filed last name first.
bool repeats(const QString &formatted, const QString &last, const QString &first);

}

namespace ContactNotes {

inline const QString Heading = QStringLiteral("--- Also on the card ---");

}
