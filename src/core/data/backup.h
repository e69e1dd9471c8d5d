#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Copies of an address book taken with SQLite's online backup, so that a copy is whole even while the window
// saves, and putting one back. Every failure throws StoreError with a text for the user.
namespace Backup {

// How many dated copies a folder of backups keeps of one address book.
constexpr int Kept = 10;

// The backups folder beside the address book.
QString folderFor(const QString &file);

// Makes the folder, owner-only when it is new; false when it cannot be made.
bool makePrivateFolder(const QString &folder);

// A new name in the folder for a copy of the file taken at that time: phone-2026-12-22-093000.mdb, or
// phone-2026-12-22-093000-2.mdb for a second copy within the same second.
QString newPathIn(const QString &folder, const QString &file, const QDateTime &when = QDateTime::currentDateTime());

// Copies the address book to a new file, readable by its owner only, that passes SQLite's integrity check.
// The copy holds the file as one save left it, whatever another connection does meanwhile. Never overwrites.
// Half copies that killed backups left in the destination's folder are removed first.
void copy(const QString &file, const QString &destination);

// The backup the tool takes before it changes the file: a dated copy in the backups folder, pruned to the
// last ones kept, unless a copy taken there today already holds the file as it is. Returns its path.
QString beforeChange(const QString &file);

// Removes all but the newest `keep` dated copies of the file in the folder; other files are left alone.
// Returns the paths removed.
QStringList prune(const QString &folder, const QString &file, int keep = Kept);

enum class Use { Copy, Window };

// The number of people in a file that reads as a whole address book; throws for anything else. For the
// window the table must also hold the record number and every column the window shows.
qint64 checkAddressBook(const QString &path, Use use = Use::Copy);

// Puts the backup in place of the file, after keeping the file as it was in its backups folder (the backup
// taken before a change, or the file itself moved there under a "damaged" name when it no longer reads as a
// database); returns where
// it was kept, or nothing when there was no file. Refuses, leaving the file as it was, while another
// connection holds a write transaction on it or when the backup is not a whole address book the window can open.
QString restore(const QString &backup, const QString &file);

}
