#pragma once

#include <QString>

// What tells, without reading the people, whether an address book file was written since a moment: its
// size, its time of change and SQLite's change counter, and the same of a write-ahead log beside it.
namespace BookFingerprint {

// Empty for a file that cannot be read.
QString of(const QString &bookPath);

}
