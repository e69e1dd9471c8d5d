#pragma once

#include "importer.h"
#include "vcardcontacts.h"

#include "core/data/contactrows.h"

#include <QString>
#include <QStringList>

#include <functional>

// Writes everyone in an address book to a vCard or CSV file, a row at a time, in the window's name order.
// The file is written beside the target under another name, readable by its owner only, and renamed into
// place when whole, so a failure leaves no half-written file and never touches what was there.
namespace Exporter {

// People written, people in all.
using Progress = std::function<void(qint64 people, qint64 total)>;

struct Written {
    qint64 people = 0;
    // "Last, First" of each person written with what was not text in a column left out, as the import refuses
    // a file that holds a NUL byte and reads one that is not UTF-8 in another encoding.
    QStringList textOnly;
};

// The columns as text only: NUL bytes are left out and bytes that are not UTF-8 become U+FFFD. False when
// every column was text already; cleaned then holds the bytes the texts point into.
bool keepTextOnly(ColumnTexts &texts, std::array<QByteArray, ContactTable::ColumnCount> &cleaned);
// What is said of a person whose columns were written that way, by "Last, First".
QString textOnlyNote(const QString &listedName);

// Refuses the address book itself always, a symbolic link at the target always (it is never followed), and any
// other path that exists unless replace is set. Throws ExchangeError or StoreError.
// spreadsheet starts a CSV file with a UTF-8 byte-order mark, by which Excel knows the encoding.
// Appends the vCard an export writes for the person: the kept card's lines as the notes now show them.
void appendCard(QByteArray &out, const ContactRows::RowTexts &row, VCardWriter::Version version = VCardWriter::Version::V40);

Written exportFile(const QString &addressBook, const QString &target, ExchangeFormat format, bool replace,
                   const Progress &progress = {}, bool spreadsheet = false,
                   VCardWriter::Version version = VCardWriter::Version::V40);

enum class ListFormat { Html, Pdf };

// A phone list to print (see PrintedList), written with the same care for the target as a contact file; a PDF
// needs a QGuiApplication. Returns the number of people listed.
qint64 exportList(const QString &addressBook, const QString &target, ListFormat format, bool replace);

}
