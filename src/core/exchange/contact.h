#pragma once

#include "core/data/contacttable.h"

#include <QByteArray>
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

// The UTF-8 texts of a person's columns, in the order of the table's columns: what the writers take, straight
// from the table when exporting.
using ColumnTexts = std::array<QByteArrayView, ContactTable::ColumnCount>;

// A contact's columns encoded once, with views on them for the writers.
class Utf8Columns
{
public:
    explicit Utf8Columns(const Contact &contact);

    const ColumnTexts &texts() const { return m_texts; }

private:
    std::array<QByteArray, ContactTable::ColumnCount> m_bytes;
    ColumnTexts m_texts;
};

namespace ContactNotes {

inline const QString Heading = QStringLiteral("--- Also on the card ---");

}
