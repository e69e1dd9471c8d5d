#pragma once

#include "person.h"

#include <QList>
#include <QStringList>

// What reading a file gave: the people, and what was passed over or kept aside, with line numbers.
struct ImportResult
{
    struct Skipped {
        int line;
        QString reason;
    };

    QList<Person> people;
    QList<Skipped> skipped;
    // Details with no column of their own that went into the notes.
    int keptInNotes = 0;
    // Header columns of a table that map to no column; their values went into the notes.
    QStringList unknownColumns;
    int read() const { return int(people.size() + skipped.size()); }
};
