#include "nameindex.h"

#include "outline.h"
#include "tokensplitter.h"

#include "core/data/contacttable.h"
#include "core/data/freedmemory.h"
#include "core/data/keyset.h"
#include "core/data/recordset.h"
#include "core/data/storeerror.h"

#include <array>
#include <vector>

namespace {

constexpr int LetterCount = 26;
// The item after "Z" for every last name that has no letter of A to Z to be filed under.
constexpr int OtherInitials = LetterCount;
constexpr char16_t OtherInitialsText = u'#';

// A to Z as 0 to 25 for a letter of either case, else none.
int asciiLetterOf(char16_t character)
{
    if (character >= u'a' && character <= u'z')
        return character - u'a';
    if (character >= u'A' && character <= u'Z')
        return character - u'A';
    return OtherInitials;
}

// Latin letters that carry their mark in the letter itself, so decomposing them gives no base letter.
int undecomposedLetterOf(char16_t character)
{
    switch (character) {
    case u'\u00c6': // Æ
    case u'\u00e6':
        return 'A' - 'A';
    case u'\u0110': // Đ
    case u'\u0111':
        return 'D' - 'A';
    case u'\u0131': // dotless i
        return 'I' - 'A';
    case u'\u0141': // Ł
    case u'\u0142':
        return 'L' - 'A';
    case u'\u00d8': // Ø
    case u'\u00f8':
    case u'\u0152': // Œ
    case u'\u0153':
        return 'O' - 'A';
    case u'\u00df': // ß
    case u'\u1e9e':
        return 'S' - 'A';
    case u'\u00de': // Þ
    case u'\u00fe':
        return 'T' - 'A';
    default:
        return OtherInitials;
    }
}

// Which item a name is filed under, from its first character: A to Z as 0 to 25 by its base letter (É under
// E, Ø under O), the item after Z for anything else, an empty name included.
int initialOfCharacter(QStringView head)
{
    if (head.isEmpty())
        return OtherInitials;
    const QChar character = head.at(0);
    if (character.unicode() < 0x80)
        return asciiLetterOf(character.unicode());
    if (character.isSurrogate())
        return OtherInitials;
    if (const int letter = undecomposedLetterOf(character.unicode()); letter != OtherInitials)
        return letter;
    return asciiLetterOf(QString(character).normalized(QString::NormalizationForm_D).at(0).unicode());
}

// The same for a last name as UTF-8, a null one included.
int initialOf(QByteArrayView lastName)
{
    if (lastName.isEmpty())
        return OtherInitials;
    const auto first = static_cast<unsigned char>(lastName.front());
    if (first < 0x80)
        return asciiLetterOf(first);
    return initialOfCharacter(QString::fromUtf8(lastName.first(std::min<qsizetype>(4, lastName.size()))));
}

QString letterText(int letter)
{
    return letter == OtherInitials ? QString(QChar(OtherInitialsText)) : QString(QChar(u'A' + letter));
}

// The first item filed under the letter or a later one, or the item count: letters and names under them
// stand in the order of their letters, and a name item's text begins with its last name. Counted without the
// item left out, when there is one.
int firstItemFrom(const Outline &outline, int letter, int leftOut)
{
    int low = 0;
    int high = outline.itemCount() - (leftOut >= 0 ? 1 : 0);
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (initialOf(outline.itemUtf8(leftOut >= 0 && middle >= leftOut ? middle + 1 : middle)) < letter)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Which item each name is filed under, in the order the names come, and how many each item has.
struct Filing {
    std::vector<quint8> filedUnder;
    std::array<int, LetterCount + 1> namesUnder{};

    void add(QByteArrayView lastName)
    {
        const int initial = initialOf(lastName);
        filedUnder.push_back(quint8(initial));
        ++namesUnder[size_t(initial)];
    }
    // Where each item's first name goes in the index: each letter, then the names under it, from A to Z, and
    // "#" last while someone is filed under it.
    std::array<int, LetterCount + 1> firstPlaces() const
    {
        std::array<int, LetterCount + 1> places{};
        for (int letter = 0, place = 0; letter <= LetterCount; ++letter) {
            const bool shown = letter < LetterCount || namesUnder[size_t(letter)] > 0;
            places[size_t(letter)] = place + (shown ? 1 : 0);
            place = places[size_t(letter)] + namesUnder[size_t(letter)];
        }
        return places;
    }
};

// The texts of the letter items, A to Z, and "#" while someone is filed under it.
std::vector<QByteArray> letterTexts(const Filing &filing)
{
    std::vector<QByteArray> texts;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        texts.emplace_back(1, letter);
    if (filing.namesUnder[OtherInitials] > 0)
        texts.emplace_back(1, char(OtherInitialsText));
    return texts;
}

// An order of the outline's items with each letter in its place, the letters being items firstLetter on and "#",
// when shown, the last; the names' places are left for the caller.
std::vector<int> letterOrder(const std::array<int, LetterCount + 1> &firstPlaces, const Filing &filing, int firstLetter,
                             int itemCount)
{
    std::vector<int> order(static_cast<size_t>(itemCount));
    for (int letter = 0; letter < LetterCount; ++letter)
        order[size_t(firstPlaces[size_t(letter)] - 1)] = firstLetter + letter;
    if (filing.namesUnder[OtherInitials] > 0)
        order[size_t(firstPlaces[OtherInitials] - 1)] = itemCount - 1;
    return order;
}

}

// The name items of a fill, made from each person's names as the records are read, in the order read.
class NameIndex::BuiltWhileReading : public RowFollower
{
    static constexpr qsizetype FirstTextRoom = 64 * 1024;

    struct Room : RowFollower::Room {
        Outline::Items items;
        std::vector<quint8> filedUnder;
    };

public:
    BuiltWhileReading() { items.reserve(0, FirstTextRoom); }

    void follow(qsizetype, const QByteArrayView *texts) override
    {
        items.appendUtf8({texts[0], ", ", texts[1]}, 2);
        filing.add(texts[0]);
    }
    // Room for the items alone. The texts' buffer grows as they come, by reallocation, which keeps it where it
    // was first allocated (on the reading thread, by the constructor) and moves no page of a large one; reserved
    // ahead, it would be sized for names that namesakes mostly share.
    std::unique_ptr<RowFollower::Room> makeRoom(qsizetype rows, qsizetype) const override
    {
        auto room = std::make_unique<Room>();
        room->items.reserve(rows, 0);
        room->filedUnder.reserve(size_t(rows));
        return room;
    }
    void takeRoom(std::unique_ptr<RowFollower::Room> given) override
    {
        auto &room = static_cast<Room &>(*given);
        items.moveInto(std::move(room.items));
        room.filedUnder.insert(room.filedUnder.end(), filing.filedUnder.begin(), filing.filedUnder.end());
        filing.filedUnder = std::move(room.filedUnder);
    }

    Outline::Items items;
    Filing filing;
};

KeysetScan::FollowerMaker NameIndex::itemsBuiltWhileReading()
{
    return [] { return std::make_unique<BuiltWhileReading>(); };
}

NameIndex::NameIndex(Outline &outline)
    : m_outline(outline)
{
}

NameIndex::~NameIndex() = default;

QString NameIndex::letterOf(QByteArrayView lastName)
{
    return letterText(initialOf(lastName));
}

QString NameIndex::listedName(const QVariant &lastName, const QVariant &firstName)
{
    return lastName.toString() + QStringLiteral(", ") + firstName.toString();
}

NameOrder::Names NameIndex::currentNames(const Recordset &records)
{
    return {records.utf8(records.columnIndex(ContactTable::LastNameColumn)),
            records.utf8(records.columnIndex(ContactTable::FirstNameColumn)), records.currentId()};
}

QString NameIndex::listedNameOf(const Recordset &records)
{
    return listedName(records.value(ContactTable::LastNameColumn), records.value(ContactTable::FirstNameColumn));
}

void NameIndex::FillOutline(const Recordset &records, const StoreErrorReporter &reportError)
{
    fill(records, reportError);
    // The names read with the keyset, the fill's own order and a refill's old keyset and texts were freed in the
    // middle of the heap, where the allocator keeps them; handing their pages back keeps the program small.
    FreedMemory::handBack();
}

void NameIndex::fill(const Recordset &records, const StoreErrorReporter &reportError)
{
    ScanSet = records.Clone({ContactTable::LastNameColumn, ContactTable::FirstNameColumn});
    // The items made while the records were read need only their letters and their order.
    if (ScanSet->takeFollower([this](RowFollower &follower, const Keyset &keyset) {
            auto *built = dynamic_cast<BuiltWhileReading *>(&follower);
            if (built)
                adoptBuilt(*built, keyset);
            return built != nullptr;
        }))
        return;
    const int lastNameColumn = ScanSet->columnIndex(ContactTable::LastNameColumn);
    const int firstNameColumn = ScanSet->columnIndex(ContactTable::FirstNameColumn);

    Outline::BulkChange change(m_outline);
    m_outline.Clear();
    // About sixteen bytes a name; the buffer grows in place past that if it must.
    m_outline.reserve(LetterCount + 1 + records.recordCount(), LetterCount + 1 + 16 * records.recordCount());

    // The names are listed in the query's order, each with the item it is filed under; the order of the
    // index comes after, by a stable sort on that item, so within a letter index and navigator agree.
    Filing filing;
    filing.filedUnder.reserve(size_t(records.recordCount()));
    const auto addName = [&](qint64 id, QByteArrayView lastName, QByteArrayView firstName) {
        // A name the find cannot match (no first name, a space at either end, bytes that are no UTF-8) is
        // still picked by its record number.
        m_outline.AddItemFromUtf8({lastName, ", ", firstName}, 2, id);
        filing.add(lastName);
    };
    // The names read with the keyset are taken as they are, without a step of the scan for each.
    const bool taken = ScanSet->takePrefetched(lastNameColumn, firstNameColumn, addName);
    while (!taken && !ScanSet->Eof()) {
        try {
            addName(ScanSet->currentId(), ScanSet->utf8(lastNameColumn), ScanSet->utf8(firstNameColumn));
        } catch (const StoreError &error) {
            reportError(error);
        }
        try {
            ScanSet->MoveNext();
        } catch (const StoreError &error) {
            // A scan that cannot step on would only meet the same failure again.
            reportError(error);
            break;
        }
    }
    // The letters come after the names, as they do when the names were made while reading.
    const int names = m_outline.itemCount();
    for (const QByteArray &letter : letterTexts(filing))
        m_outline.AddItemFromUtf8({letter});

    std::array<int, LetterCount + 1> nextPlace = filing.firstPlaces();
    std::vector<int> order = letterOrder(nextPlace, filing, names, m_outline.itemCount());
    for (size_t name = 0; name < filing.filedUnder.size(); ++name)
        order[size_t(nextPlace[filing.filedUnder[name]]++)] = int(name);
    m_outline.arrange(order);
}

void NameIndex::adoptBuilt(BuiltWhileReading &built, const Keyset &keyset)
{
    Outline::BulkChange change(m_outline);
    // The names are items 0 on, in the order they were read, and the letters come after them.
    const auto names = int(built.items.size());
    for (const QByteArray &letter : letterTexts(built.filing))
        built.items.appendUtf8({letter}, 1);

    std::array<int, LetterCount + 1> nextPlace = built.filing.firstPlaces();
    std::vector<int> order = letterOrder(nextPlace, built.filing, names, int(built.items.size()));
    CompactNumbers tags(order.size(), 0);
    for (qsizetype position = 0; position < keyset.size(); ++position) {
        const qsizetype row = keyset.prefetchedRowOf(position);
        const auto place = size_t(nextPlace[built.filing.filedUnder[size_t(row)]]++);
        order[place] = int(row);
        tags.set(place, keyset.at(position));
    }
    m_outline.adopt(std::move(built.items), order, std::move(tags));
}

void NameIndex::removeName(Outline &outline, int item)
{
    const int letter = outline.parentOf(item);
    outline.removeItem(item);
    if (letter >= 0 && !outline.hasSubItems(letter) && outline.itemText(letter) == QStringView(&OtherInitialsText, 1))
        outline.removeItem(letter);
}

void NameIndex::reorderName(const Recordset &records, const std::optional<QString> &oldText)
{
    const qint64 id = records.currentId();
    const QVariant lastName = records.value(ContactTable::LastNameColumn);
    const QString text = listedName(lastName, records.value(ContactTable::FirstNameColumn));
    const int initial = initialOf(lastName.toString().toUtf8());
    Outline::BulkChange change(m_outline);
    int old = -1;
    if (oldText) {
        const QByteArray oldUtf8 = oldText->toUtf8();
        const qsizetype comma = oldUtf8.indexOf(", ");
        if (comma >= 0)
            old = itemOf(m_outline, records, {QByteArrayView(oldUtf8).first(comma), QByteArrayView(oldUtf8).sliced(comma + 2), id});
        if (old >= 0 && m_outline.itemUtf8(old) != oldUtf8)
            old = -1;
        // Namesakes stand together, so the person's own item is among the ones from the first that reads so.
        const int count = m_outline.itemCount();
        for (int item = old >= 0 ? -1 : m_outline.findItem(*oldText);
             item >= 0 && item < count && m_outline.itemUtf8(item) == oldUtf8; ++item) {
            if (m_outline.itemTag(item) == id) {
                old = item;
                break;
            }
        }
    }
    // "#" comes and goes with the people under it; anywhere else the item moves, which costs only the items
    // between its two positions.
    if (old >= 0 && (initial == OtherInitials || initialOf(m_outline.itemUtf8(old)) == OtherInitials)) {
        removeName(m_outline, old);
        old = -1;
    }
    if (old < 0 && initial == OtherInitials && firstItemFrom(m_outline, OtherInitials, -1) == m_outline.itemCount())
        m_outline.insertItem(m_outline.itemCount(), letterText(OtherInitials), 1, 0);
    // Positions are counted as if the moving item were gone already, which is where it is put back.
    const int letterItem = firstItemFrom(m_outline, initial, old);
    const int end = firstItemFrom(m_outline, initial + 1, old);
    int low = letterItem + 1;
    int high = end;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        // Within a letter the names keep the records' order, which the file itself tells.
        if (records.comesBefore(m_outline.itemTag(old >= 0 && middle >= old ? middle + 1 : middle), id))
            low = middle + 1;
        else
            high = middle;
    }
    if (old >= 0)
        m_outline.moveItem(old, low, text);
    else
        m_outline.insertItem(low, text, 2, id);
    m_outline.setListIndex(-1);
    // A refill adds every item folded, an empty letter unfolded before included.
    m_outline.foldAll();
}

void NameIndex::refill(const Recordset &records, const StoreErrorReporter &reportError)
{
    FillOutline(records, reportError);
    CollapseOutline();
}

void NameIndex::CollapseOutline()
{
    // Only an unfolded item can be folded, and the outline knows those without a pass over every name; a copy,
    // as each fold changes the list.
    const std::vector<int> expanded = m_outline.expandedItems();
    for (const int item : expanded)
        if (m_outline.hasSubItems(item))
            m_outline.setExpanded(item, false);
}

QString NameIndex::endOfTableCaption()
{
    return tr("  ******   End of table.  Press Add to add names.  ******    ");
}

QString NameIndex::captionFor(const Recordset &records)
{
    if (!records.hasCurrentRow())
        return endOfTableCaption();
    const QVariant lastName = records.value(ContactTable::LastNameColumn);
    const QVariant firstName = records.value(ContactTable::FirstNameColumn);
    return lastName.isNull() || firstName.isNull() ? QString() : listedName(lastName, firstName);
}

int NameIndex::itemOf(const Outline &outline, const Recordset &records, const NameOrder::Names &names)
{
    const int initial = initialOf(names.lastName);
    const int letterItem = firstItemFrom(outline, initial, -1);
    const int end = firstItemFrom(outline, initial + 1, -1);
    const auto comesBefore = [&](int item) {
        const QByteArrayView text = outline.itemUtf8(item);
        const qsizetype comma = text.indexOf(", ");
        return comma >= 0
            && records.namesComeBefore({text.first(comma), text.sliced(comma + 2), outline.itemTag(item)}, names);
    };
    int low = letterItem + 1;
    int high = end;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (comesBefore(middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low < end && outline.itemTag(low) == names.id ? low : -1;
}

void NameIndex::followCurrent(const Recordset &records)
{
    const QString listed = listedNameOf(records);
    const NameOrder::Names names = currentNames(records);
    const int item = itemOf(m_outline, records, names);
    if (item >= 0 && m_outline.itemUtf8(item) == listed.toUtf8()) {
        m_outline.setListIndex(m_outline.isItemVisible(item) ? item : m_outline.parentOf(item));
        return;
    }
    // Two texts in UTF-8, neither empty and the last name without ", ", are where the order puts them among the
    // listed names, whose empty and missing halves read alike only beside other empty ones: a search that does
    // not meet the person means they are not listed yet (a new person before the index takes them), as a search
    // by text would find. Any other name is looked for by its text.
    const auto isText = [&records](const QString &column) { return records.value(column).typeId() == QMetaType::QString; };
    const bool placedByOrder = item < 0 && isText(ContactTable::LastNameColumn) && isText(ContactTable::FirstNameColumn)
        && !names.lastName.isEmpty() && !names.firstName.isEmpty() && names.lastName.isValidUtf8()
        && names.firstName.isValidUtf8() && !names.lastName.contains(", ");
    if (!placedByOrder)
        follow(listed, records.currentId());
}

void NameIndex::follow(const std::optional<QString> &listedName, qint64 id)
{
    if (!listedName)
        return;
    int item = m_outline.findItem(*listedName);
    if (item < 0)
        return;
    // Namesakes stand together; the person's own item is among them.
    const QByteArray utf8 = listedName->toUtf8();
    const int count = m_outline.itemCount();
    for (int namesake = item; namesake < count && m_outline.itemUtf8(namesake) == utf8; ++namesake) {
        if (m_outline.itemTag(namesake) == id) {
            item = namesake;
            break;
        }
    }
    if (m_outline.isItemVisible(item)) {
        m_outline.setListIndex(item);
        return;
    }
    // Walking back from a folded name to the item that reads its letter ends at the name's own letter: every
    // item in between is a name of that letter, and a name, holding ", ", never reads as a single letter.
    m_outline.setListIndex(m_outline.parentOf(item));
}

std::optional<std::pair<QString, QString>> NameIndex::namesOf(int item) const
{
    if (item < 0 || m_outline.Indent(item) != 2)
        return std::nullopt;
    QString rest = m_outline.itemText(item);
    QString lastName;
    TokenSplitter::NextToken(rest, QStringLiteral(","), lastName);
    // The rest begins with the space of ", ".
    return std::pair(lastName, rest.mid(1));
}

void NameIndex::toggleSelected()
{
    const int item = m_outline.ListIndex();
    if (item >= 0)
        m_outline.setExpanded(item, !m_outline.isExpanded(item));
}
