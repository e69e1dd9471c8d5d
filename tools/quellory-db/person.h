#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// One person on the way into or out of the address book: PhoneList column to text, absent for no value.
struct Person
{
    QMap<QString, QString> columns;
    // Where the person starts in the file read, for messages.
    int line = 0;

    // What a file holds beyond the table, kept at the end of the notes under one heading.
    void keepInNotes(const QStringList &details);
    bool hasName() const { return columns.contains(QStringLiteral("LastName")) || columns.contains(QStringLiteral("FirstName")); }
};

namespace PersonColumns {

// The columns an import fills and an export writes, in the order of the table.
const QStringList &all();

inline const QString NotesHeading = QStringLiteral("--- Also on the card ---");

}
