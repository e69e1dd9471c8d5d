#pragma once

#include "core/data/keysetscan.h"
#include "core/data/nameorder.h"
#include "core/data/storeerror.h"

#include <QCoreApplication>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

class Keyset;
class Outline;
class Recordset;

// The A to Z index of people: the letters, each followed by the names of the people filed under it.
class NameIndex
{
    Q_DECLARE_TR_FUNCTIONS(NameIndex)

public:
    explicit NameIndex(Outline &outline);
    ~NameIndex();

    // The letter a last name is filed under, "A" to "Z", or "#" for any other and for none.
    static QString letterOf(QByteArrayView lastName);
    // The text a person is listed under: "Last, First", a missing half read as empty.
    static QString listedName(const QVariant &lastName, const QVariant &firstName);
    // The same for the records' current row.
    static QString listedNameOf(const Recordset &records);

    // What a refresh of the records builds while it reads the names, the first two prefetched columns (last and
    // first name), so that the fill after it has only to put the items in order.
    static KeysetScan::FollowerMaker itemsBuiltWhileReading();

    // Rebuilds the index in one pass over the records' order, through a clone of its own: every person once,
    // under the base letter of the last name's first character, or under "#" after Z for any other.
    void FillOutline(const Recordset &records, const StoreErrorReporter &reportError);
    // Takes one name item out without a rebuild; "#" goes with the last name under it, as a refill would
    // leave it out, while the letters A to Z stay even when empty.
    static void removeName(Outline &outline, int item);
    // Folds every letter, so only the letters show.
    void CollapseOutline();
    // FillOutline, then CollapseOutline: the index as it stands after the records were read.
    void refill(const Recordset &records, const StoreErrorReporter &reportError);
    // After a save of one person, without a rebuild: takes out the item with this record number that read
    // oldText (none for a new person), lists the names now in the records' current row where a refill would,
    // and folds every item, as a refill and CollapseOutline leave them. The records must allow placing rows
    // (canReorderRows).
    void reorderName(const Recordset &records, const std::optional<QString> &oldText);

    // The navigator's caption for its current row: the listed name, empty when a name is missing, or the
    // end-of-table text when no row is current.
    static QString captionFor(const Recordset &records);
    static QString endOfTableCaption();

    // Selects the item that reads listedName, of namesakes the one carrying the record number (else the first),
    // or its letter when the letter is folded; leaves the selection alone when nothing reads so.
    void follow(const std::optional<QString> &listedName, qint64 id);
    // Selects the item of the records' current person as follow does, found by the records' order within the
    // person's letter instead of by its text, so that a jump to the far end costs what a step does.
    void followCurrent(const Recordset &records);
    // The item of the person with these names and record number, found by the records' order, which the names
    // keep within a letter; -1 when the search meets another item there (a name holding ", ", a null name read
    // as empty), and a search by text must be made.
    static int itemOf(const Outline &outline, const Recordset &records, const NameOrder::Names &names);
    // The current row's names as UTF-8, valid until the records move, with its record number.
    static NameOrder::Names currentNames(const Recordset &records);

    // The last and first name of a name item, cut at the first comma; none for a letter.
    std::optional<std::pair<QString, QString>> namesOf(int item) const;
    // Folds or unfolds the selected item.
    void toggleSelected();

private:
    class BuiltWhileReading;

    // FillOutline's work, apart from giving back what it freed once everything it held is gone.
    void fill(const Recordset &records, const StoreErrorReporter &reportError);
    // The index from the items made while the records were read.
    void adoptBuilt(BuiltWhileReading &built, const Keyset &keyset);

    Outline &m_outline;
    std::unique_ptr<Recordset> ScanSet;
};
