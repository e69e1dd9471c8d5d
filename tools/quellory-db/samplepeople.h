#pragma once

#include <QtGlobal>

class SqliteConnection;

// Made-up people for trying the program and for benchmarks: both letter cases as initials, apostrophes,
// people who share a name, addresses, telephone numbers and some notes.
namespace SamplePeople {

// Adds count people in one transaction; the same seed gives the same people.
void add(SqliteConnection &connection, qint64 count, quint32 seed = 1);

}
