/*
 * Keeps the flat item list and, derived from it, two sorted structures that answer most questions
 * by binary search: the item numbers that show as rows, and the runs of neighbouring items that
 * share a parent. A change to one item either patches both in place or sets m_structureStale,
 * after which structure() works them out again in one pass. Edits run inside a BulkChange, or
 * signal the views themselves when none is open. While the stale flag is set, m_rows and
 * m_parentRuns must not be relied on, so parents are found by scanning back through the levels.
 * Item numbers shift with insertions, removals and moves, so the expanded list, tags, text lookup
 * and list index have to be shifted in the same step.
 */
#include "outline.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <limits>
#include <stdexcept>

Outline::BulkChange::BulkChange(Outline &outline)
    : m_outline(outline)
{
    // Only the outermost change starts the reset; nested ones, such as placeItems inside adopt,
    // just raise the depth.
    if (m_outline.m_bulkDepth++ == 0)
        m_outline.beginResetModel();
}

Outline::BulkChange::~BulkChange()
{
    // The rows are worked out before endResetModel, because views may read the model as soon as
    // the reset ends. The list index is announced even when it kept its value, since the changes
    // inside adjust it silently.
    if (--m_outline.m_bulkDepth == 0) {
        if (m_outline.m_structureStale)
            m_outline.m_rows = m_outline.structure();
        m_outline.endResetModel();
        emit m_outline.listIndexChanged(m_outline.m_listIndex);
    }
}

Outline::Outline(QObject *parent)
    : QAbstractListModel(parent)
{
}

void Outline::Clear()
{
    BulkChange change(*this);
    m_items.clear();
    m_tags.clear();
    m_lookup.clear();
    m_expandedItems.clear();
    // With no items left, the pass at the end of the change leaves both rows and parent runs
    // empty.
    m_structureStale = true;
    // Keeps the buffer, since a refill needs about as much again.
    m_text.truncate(0);
    m_listIndex = -1;
}

void Outline::AddItem(QStringView text)
{
    // The length is taken from the growth of the buffer, because text.size() counts UTF-16 units:
    // "é" is one unit but two bytes.
    const qsizetype start = m_text.size();
    m_text += text.toUtf8();
    appendItem(start, m_text.size() - start, 1, 0);
}

void Outline::AddItemFromUtf8(std::initializer_list<QByteArrayView> pieces, int indent, qint64 tag)
{
    if (indent < 0 || indent > MostIndent)
        throw std::out_of_range("outline indent");
    const auto [start, length] = appendUtf8(m_items, m_text, pieces);
    appendItem(start, length, indent, tag);
}

// Only the last item is checked for a shared text, and its length is compared first, so the slice
// stays within the buffer. Each piece is decoded on its own on the slow path, so a character must
// not be split between two pieces.
std::pair<qsizetype, qsizetype> Outline::appendUtf8(const std::vector<Item> &items, QByteArray &text,
                                                    std::initializer_list<QByteArrayView> pieces)
{
    qsizetype length = 0;
    for (QByteArrayView piece : pieces)
        length += piece.size();
    // Namesakes come one after another, and their items share one copy of the text.
    if (!items.empty() && items.back().length == quint64(length)
        && samePieces(QByteArrayView(text).sliced(items.back().start, length), pieces))
        return {items.back().start, length};
    // Most names are plain ASCII, which is copied as it is; anything else is decoded and encoded again, so that
    // bytes that are no UTF-8 read as the replacement character that showing them gives.
    const qsizetype start = text.size();
    // The pointer is taken after the resize, which may move the buffer.
    text.resize(start + length);
    char *out = text.data() + start;
    for (QByteArrayView piece : pieces) {
        // An empty piece may have a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!piece.isEmpty())
            std::memcpy(out, piece.data(), size_t(piece.size()));
        out += piece.size();
    }
    // The raw bytes are dropped again and the decoded text may have another length, which is why
    // the returned length is measured from the buffer and not taken from the sum of the pieces.
    if (!isAscii(QByteArrayView(text).sliced(start, length))) {
        text.truncate(start);
        for (QByteArrayView piece : pieces)
            text += QString::fromUtf8(piece).toUtf8();
    }
    return {start, text.size() - start};
}

void Outline::Items::reserve(qsizetype items, qsizetype utf8Bytes)
{
    m_items.reserve(size_t(items));
    m_text.reserve(utf8Bytes);
}

// The small items are copied into the reserved vector, while the text buffer changes hands whole.
// Their starts are offsets and not pointers, so they stay right in the moved buffer.
void Outline::Items::moveInto(Items &&room)
{
    room.m_items.insert(room.m_items.end(), m_items.begin(), m_items.end());
    room.m_text = std::move(m_text);
    *this = std::move(room);
}

void Outline::Items::appendUtf8(std::initializer_list<QByteArrayView> pieces, int indent)
{
    if (indent < 0 || indent > MostIndent)
        throw std::out_of_range("outline indent");
    const auto [start, length] = Outline::appendUtf8(m_items, m_text, pieces);
    m_items.push_back(makeItem(start, length, indent));
}

void Outline::adopt(Items &&items, const std::vector<int> &order, CompactNumbers tags)
{
    // Checked before anything is moved, so a bad order throws with both the outline and the given
    // items as they were.
    requireOrder(order, items.m_items.size(), tags.size());
    BulkChange change(*this);
    m_items = std::move(items.m_items);
    m_text = std::move(items.m_text);
    // Room given ahead and left over (the texts of namesakes are shared) goes back, rather than stay reserved.
    m_text.squeeze();
    // The tags are already in the new order: tags[k] goes to the item that ends up as number k.
    placeItems(order, std::move(tags));
}

// Each piece is matched at the front of what is left and cut off. The final check for emptiness is
// needed because the pieces may be just a beginning: "ab" and "c" against "abcd" leave "d".
bool Outline::samePieces(QByteArrayView text, std::initializer_list<QByteArrayView> pieces)
{
    for (QByteArrayView piece : pieces) {
        if (!text.startsWith(piece))
            return false;
        text = text.sliced(piece.size());
    }
    return text.isEmpty();
}

bool Outline::isAscii(QByteArrayView text)
{
    // Eight bytes at a time: a name takes two or three steps instead of one a byte.
    constexpr quint64 HighBits = 0x8080808080808080ULL;
    const char *in = text.data();
    qsizetype left = text.size();
    quint64 seen = 0;
    for (; left >= 8; in += 8, left -= 8) {
        quint64 word;
        // Copied through memcpy because a text may start at any address, aligned or not.
        std::memcpy(&word, in, sizeof word);
        seen |= word;
    }
    // Leftover bytes land in the lowest byte of seen, whose top bit the mask also covers. A text
    // of 11 bytes takes one step of eight and three single ones.
    for (; left > 0; ++in, --left)
        seen |= static_cast<unsigned char>(*in);
    return (seen & HighBits) == 0;
}

Outline::Item Outline::makeItem(qsizetype start, qsizetype length, int indent)
{
    // Texts lie in one buffer, which a 32-bit start keeps below four gigabytes.
    if (start > qsizetype(std::numeric_limits<quint32>::max()) || length > MostLength)
        throw std::length_error("outline texts past four gigabytes, or one past sixteen megabytes");
    return Item{quint32(start), quint32(length), quint32(indent), 0};
}

// Takes text that is already in the buffer and makes it an item. Outside a bulk change the views
// are told at once; inside one the rows wait for its end.
void Outline::appendItem(qsizetype start, qsizetype length, int indent, qint64 tag)
{
    Item item;
    try {
        item = makeItem(start, length, indent);
    } catch (const std::length_error &) {
        // Takes back the text just appended, so a refused item leaves no trace. When the text is
        // shared, start lies at an earlier item's bytes, but the same start and length have passed
        // these limits before and do not throw here.
        m_text.truncate(start);
        throw;
    }
    m_items.push_back(item);
    m_tags.push_back(tag);
    // An append is not followed in the lookup; the next findItem builds it anew.
    if (m_lookup.isBuilt())
        m_lookup.clear();
    if (m_bulkDepth > 0) {
        m_structureStale = true;
        return;
    }
    // An item below the top has a parent to find, which the rows are worked out again for.
    if (indent != 1) {
        publishRows(itemCount() - 1);
        return;
    }
    // A new run is needed only when the last item has a parent. With runs {0,-1},{1,0} and three
    // items, a top item 3 adds {3,-1}; a further top item 4 just lengthens that run.
    if (m_parentRuns.empty() || m_parentRuns.back().parent != -1)
        m_parentRuns.push_back({itemCount() - 1, -1});
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.push_back(itemCount() - 1);
    endInsertRows();
}

void Outline::reserve(qsizetype items, qsizetype utf8Bytes)
{
    m_items.reserve(size_t(items));
    m_tags.reserve(size_t(items));
    m_text.reserve(utf8Bytes);
}

void Outline::setListIndex(int index)
{
    if (index < -1 || index >= itemCount())
        throw std::out_of_range("outline item index");
    // Setting the same index again emits nothing, so a view that writes back what it was told
    // causes no loop.
    if (index == m_listIndex)
        return;
    m_listIndex = index;
    emit listIndexChanged(index);
}

QByteArrayView Outline::itemUtf8(int index) const
{
    requireItem(index);
    const Item &item = m_items[size_t(index)];
    return QByteArrayView(m_text).sliced(item.start, item.length);
}

int Outline::Indent(int index) const
{
    requireItem(index);
    return m_items[size_t(index)].indent;
}

// A new level can change the parents of later items as well as this one's, so the whole structure
// is worked out again.
void Outline::setIndent(int index, int indent)
{
    requireItem(index);
    if (indent < 0 || indent > MostIndent)
        throw std::out_of_range("outline indent");
    m_items[size_t(index)].indent = quint32(indent);
    publishRows(index);
}

bool Outline::isExpanded(int index) const
{
    requireItem(index);
    return m_items[size_t(index)].expanded;
}

void Outline::setExpanded(int index, bool expanded)
{
    requireItem(index);
    if (bool(m_items[size_t(index)].expanded) == expanded)
        return;
    m_items[size_t(index)].expanded = expanded ? 1 : 0;
    // The list is kept sorted, so the item's place is found by binary search. The early return
    // above guarantees that the item is in the list when folding and absent when unfolding.
    const auto place = std::lower_bound(m_expandedItems.begin(), m_expandedItems.end(), index);
    if (expanded)
        m_expandedItems.insert(place, index);
    else
        m_expandedItems.erase(place);
    // The cheap path needs current rows and children without children of their own; otherwise
    // publishRows compares complete row lists, or marks them stale in a bulk change.
    if (structureKnown() && followExpanded(index, expanded))
        return;
    publishRows(index);
}

void Outline::foldAll()
{
    if (m_expandedItems.empty())
        return;
    BulkChange change(*this);
    for (const int index : m_expandedItems)
        m_items[size_t(index)].expanded = 0;
    m_expandedItems.clear();
    // With stale rows there is nothing to patch; the end of the change works them out from the
    // cleared flags.
    if (!structureKnown())
        return;
    // Folded, the items at the top are all that show.
    m_rows.clear();
    // Only runs with parent -1 hold top items, so the fold walks those and skips the rest. The
    // parent runs themselves do not depend on what is expanded and stay as they are.
    for (size_t run = 0; run < m_parentRuns.size(); ++run) {
        if (m_parentRuns[run].parent != -1)
            continue;
        const int end = run + 1 < m_parentRuns.size() ? m_parentRuns[run + 1].first : itemCount();
        for (int item = m_parentRuns[run].first; item < end; ++item)
            m_rows.push_back(item);
    }
}

// Returns -1 when the children have children of their own. For levels 1, 2, 3, 2 the runs are
// {0,-1},{1,0},{2,1},{3,0}: the children of item 0 begin with the run at 1, which ends at 2, and
// the next run's parent 1 lies between 0 and 2, so the answer is -1.
int Outline::endOfChildren(int index) const
{
    if (index + 1 >= itemCount())
        return index + 1;
    const auto after = std::upper_bound(m_parentRuns.begin(), m_parentRuns.end(), index + 1,
                                        [](int item, const ParentRun &run) { return item < run.first; });
    const auto run = std::prev(after);
    if (run->parent != index)
        return index + 1;
    const int end = after == m_parentRuns.end() ? itemCount() : after->first;
    // A child with children of its own starts a run of them right after its own run.
    if (after != m_parentRuns.end() && after->parent > index && after->parent < end)
        return -1;
    return end;
}

// Needs current rows and runs. True means the rows are now right, which includes having nothing to
// do: a hidden item shows no children either way, and one without children adds no rows.
bool Outline::followExpanded(int index, bool expanded)
{
    const int end = endOfChildren(index);
    if (end < 0)
        return false;
    const int row = rowOfItem(index);
    const int count = end - index - 1;
    if (row < 0 || count == 0)
        return true;
    // Inside a bulk change a reset is already under way, and row signals must not be nested in it.
    const bool notify = m_bulkDepth == 0;
    if (expanded) {
        if (notify)
            beginInsertRows({}, row + 1, row + count);
        std::vector<int> children(static_cast<size_t>(count));
        // The children are numbered index + 1 to end - 1 without gaps, and when shown they sit
        // directly below their parent's row.
        std::iota(children.begin(), children.end(), index + 1);
        m_rows.insert(m_rows.begin() + row + 1, children.begin(), children.end());
        if (notify)
            endInsertRows();
    } else {
        if (notify)
            beginRemoveRows({}, row + 1, row + count);
        m_rows.erase(m_rows.begin() + row + 1, m_rows.begin() + row + 1 + count);
        if (notify)
            endRemoveRows();
    }
    return true;
}

// Closes the gap left by a childless item: later item numbers drop by one in rows, run starts and
// run parents alike. Taking item 1 out of {0,-1},{1,0},{2,-1} empties the middle run, and the
// last, now starting at 1 with parent -1, joins the first, leaving {0,-1}.
void Outline::leafRemoved(int index, bool visible)
{
    const auto row = std::lower_bound(m_rows.begin(), m_rows.end(), index);
    const auto later = visible ? m_rows.erase(row) : row;
    std::for_each(later, m_rows.end(), [](int &item) { --item; });
    // The runs as they were, one position shorter; a run left empty goes, and its neighbours join when alike.
    std::vector<ParentRun> runs;
    runs.reserve(m_parentRuns.size());
    for (size_t run = 0; run < m_parentRuns.size(); ++run) {
        // removeItem has already erased the item, so one is added to get the end of the last run
        // in the old numbering.
        const int end = run + 1 < m_parentRuns.size() ? m_parentRuns[run + 1].first : itemCount() + 1;
        const int first = m_parentRuns[run].first > index ? m_parentRuns[run].first - 1 : m_parentRuns[run].first;
        const int last = end > index ? end - 1 : end;
        const int parent = m_parentRuns[run].parent > index ? m_parentRuns[run].parent - 1 : m_parentRuns[run].parent;
        if (first < last && (runs.empty() || runs.back().parent != parent))
            runs.push_back({first, parent});
    }
    m_parentRuns = std::move(runs);
}

// Expects the item to be in m_items already and the rows and runs to be still in the old
// numbering. Later rows are raised first, so that index is free when its own row is put in.
void Outline::leafInserted(int index, int parent)
{
    std::for_each(std::lower_bound(m_rows.begin(), m_rows.end(), index), m_rows.end(), [](int &item) { ++item; });
    // A new item shows at the top, or below a parent that is both expanded and shown itself.
    if (parent < 0 || (m_items[size_t(parent)].expanded && rowOfItem(parent) >= 0))
        m_rows.insert(std::lower_bound(m_rows.begin(), m_rows.end(), index), index);
    std::vector<ParentRun> runs;
    runs.reserve(m_parentRuns.size() + 2);
    // Drops empty runs and joins a run to the one before when they share a parent, so the cases
    // below need not check for either.
    const auto add = [&runs](int first, int end, int parentOfRun) {
        if (first < end && (runs.empty() || runs.back().parent != parentOfRun))
            runs.push_back({first, parentOfRun});
    };
    const int oldCount = itemCount() - 1;
    bool added = false;
    for (size_t run = 0; run < m_parentRuns.size(); ++run) {
        const int first = m_parentRuns[run].first;
        const int end = run + 1 < m_parentRuns.size() ? m_parentRuns[run + 1].first : oldCount;
        const int parentOfRun = m_parentRuns[run].parent >= index ? m_parentRuns[run].parent + 1 : m_parentRuns[run].parent;
        if (end <= index) {
            add(first, end, parentOfRun);
        } else if (first >= index) {
            if (!added)
                add(index, index + 1, parent);
            added = true;
            add(first + 1, end + 1, parentOfRun);
        } else {
            // The new item falls inside a run and can split it in three. With {0,-1},{1,0},{3,-1},
            // a child of item 1 put in at 2 gives {0,-1},{1,0},{2,1},{3,0},{4,-1}; with parent 0
            // the three parts join again.
            add(first, index, parentOfRun);
            add(index, index + 1, parent);
            add(index + 1, end + 1, parentOfRun);
            added = true;
        }
    }
    // Reached when every run ends at or before index, as when appending at the end or into an
    // empty outline.
    if (!added)
        add(index, index + 1, parent);
    m_parentRuns = std::move(runs);
}

// The list may or may not hold the item; later numbers drop by one in both cases.
void Outline::expandedRemoved(int index)
{
    const auto place = std::lower_bound(m_expandedItems.begin(), m_expandedItems.end(), index);
    const auto later = place != m_expandedItems.end() && *place == index ? m_expandedItems.erase(place) : place;
    std::for_each(later, m_expandedItems.end(), [](int &item) { --item; });
}

void Outline::expandedInserted(int index)
{
    std::for_each(std::lower_bound(m_expandedItems.begin(), m_expandedItems.end(), index), m_expandedItems.end(),
                  [](int &item) { ++item; });
}

// Climbs from the item just before, skipping whole branches. With levels 1, 2, 3, a level 2 item
// put in at 3 passes items 2 and 1 and stops at item 0. The items before index must be in place,
// with runs that describe them if these are in use.
int Outline::parentForNew(int index, int indent) const
{
    int candidate = index - 1;
    while (candidate >= 0 && int(m_items[size_t(candidate)].indent) >= indent)
        candidate = parentOf(candidate);
    return candidate;
}

bool Outline::hasSubItems(int index) const
{
    requireItem(index);
    // Children follow their parent directly, so looking at the next item is enough.
    return index + 1 < itemCount() && m_items[size_t(index) + 1].indent > m_items[size_t(index)].indent;
}

bool Outline::isItemVisible(int index) const
{
    requireItem(index);
    // With stale rows the ancestors are walked instead: one folded ancestor hides the item.
    if (!structureKnown()) {
        for (int parent = scanBackForParent(index); parent >= 0; parent = scanBackForParent(parent))
            if (!m_items[size_t(parent)].expanded)
                return false;
        return true;
    }
    return rowOfItem(index) >= 0;
}

QString Outline::fullPath(int index) const
{
    requireItem(index);
    QStringList texts{itemText(index)};
    for (int parent = parentOf(index); parent >= 0; parent = parentOf(parent))
        texts.prepend(itemText(parent));
    return texts.join(QLatin1Char('\\'));
}

// Takes out the item alone, not its children. What depends on the old numbering (whether it has
// children, its row, the view of its text) is read before the erase, and beginRemoveRows likewise
// comes before any change.
void Outline::removeItem(int index)
{
    requireItem(index);
    const bool followed = structureKnown() && !hasSubItems(index);
    const int row = structureKnown() ? rowOfItem(index) : -1;
    const bool notify = m_bulkDepth == 0;
    if (notify && row >= 0)
        beginRemoveRows({}, row, row);
    // The removed text stays in the buffer, so the view of it outlives the item.
    const QByteArrayView removedText = itemUtf8(index);
    m_items.erase(m_items.begin() + index);
    m_tags.erase(size_t(index));
    expandedRemoved(index);
    // By now itemCount() and itemUtf8 answer for the shortened list, which is why the removed text
    // is passed separately.
    if (m_lookup.isBuilt())
        m_lookup.removed(index, removedText, itemCount(), [this](int item) { return itemUtf8(item); });
    if (m_listIndex == index)
        m_listIndex = -1;
    else if (m_listIndex > index)
        --m_listIndex;
    if (followed) {
        // An item without children takes nothing else with it: the rows and runs close up around it.
        leafRemoved(index, row >= 0);
    } else if (!notify) {
        // The end of the enclosing bulk change rebuilds the rows and announces the list index, so
        // nothing more is done here.
        m_structureStale = true;
        return;
    } else {
        // Only the removed row is closed up, to make the model agree with the removal signalled;
        // publishRows then deals with the children as a change of its own.
        const auto later = row >= 0 ? m_rows.erase(m_rows.begin() + row) : std::lower_bound(m_rows.begin(), m_rows.end(), index);
        std::for_each(later, m_rows.end(), [](int &item) { --item; });
    }
    if (!notify)
        return;
    if (row >= 0)
        endRemoveRows();
    // The removed item's children now belong to whatever precedes them, which may show or hide them.
    if (!followed)
        publishRows(std::min(index, itemCount() - 1));
    emit listIndexChanged(m_listIndex);
}

quint32 Outline::appendText(QStringView text)
{
    const qsizetype start = m_text.size();
    m_text += text.toUtf8();
    const qsizetype length = m_text.size() - start;
    // Checked before the start is narrowed to 32 bits; on failure the buffer returns to its old
    // size.
    if (start > qsizetype(std::numeric_limits<quint32>::max()) || length > MostLength) {
        m_text.truncate(start);
        throw std::length_error("outline texts past four gigabytes, or one past sixteen megabytes");
    }
    return quint32(start);
}

void Outline::insertItem(int index, QStringView text, int indent, qint64 tag)
{
    if (index < 0 || index > itemCount())
        throw std::out_of_range("outline item index");
    if (indent < 0 || indent > MostIndent)
        throw std::out_of_range("outline indent");
    // Opened before the text is appended, so if that throws, the destructor still ends the reset.
    BulkChange change(*this);
    const quint32 start = appendText(text);
    const auto length = quint32(m_text.size() - start);
    // An item that takes no children from those after it fits into the rows and runs as they stand.
    const bool followed = structureKnown() && (index == itemCount() || int(m_items[size_t(index)].indent) <= indent);
    // Worked out before the insertion, while the runs and items still share one numbering.
    const int parent = followed ? parentForNew(index, indent) : -1;
    m_items.insert(m_items.begin() + index, Item{start, length, quint32(indent), 0});
    m_tags.insert(size_t(index), tag);
    expandedInserted(index);
    if (followed)
        leafInserted(index, parent);
    else
        m_structureStale = true;
    if (m_lookup.isBuilt())
        m_lookup.inserted(index, itemUtf8(index), itemCount(), [this](int item) { return itemUtf8(item); });
    // The item that held the place moves up by one, and the list index stays with it.
    if (m_listIndex >= index)
        ++m_listIndex;
}

void Outline::moveItem(int from, int to, QStringView text)
{
    requireItem(from);
    requireItem(to);
    BulkChange change(*this);
    const quint32 start = appendText(text);
    const auto length = quint32(m_text.size() - start);
    // The old text stays in the buffer, so its view outlives the item.
    const QByteArrayView oldText = itemUtf8(from);
    const auto first = size_t(std::min(from, to));
    const auto last = size_t(std::max(from, to)) + 1;
    // The rotation carries one item across the range. From 1 to 4, shift is 1 over items 1 to 4,
    // so the first goes last; from 4 to 1 it is 3, so the last comes first. With from equal to to
    // it is 0 and nothing moves.
    const int shift = from < to ? 1 : int(last - first) - 1;
    const bool leaf = structureKnown() && !hasSubItems(from);
    const int row = leaf ? rowOfItem(from) : -1;
    std::rotate(m_items.begin() + first, m_items.begin() + first + shift, m_items.begin() + last);
    m_tags.move(size_t(from), size_t(to));
    m_items[size_t(to)].start = start;
    m_items[size_t(to)].length = length;
    const bool wasExpanded = m_items[size_t(to)].expanded;
    // The flag travelled with the item, but the sorted list did not: it is closed up at from,
    // opened at to, and given the item again if it was expanded.
    expandedRemoved(from);
    expandedInserted(to);
    if (wasExpanded)
        m_expandedItems.insert(std::lower_bound(m_expandedItems.begin(), m_expandedItems.end(), to), to);
    // A move of an item without children is a removal and an insertion, which the rows and runs follow in place
    // while the item takes no children at its new place either.
    if (leaf) {
        // The removal must come first, since parentForNew reads the runs and to is a number in the
        // list without the item.
        leafRemoved(from, row >= 0);
        const int indent = int(m_items[size_t(to)].indent);
        if (to + 1 == itemCount() || int(m_items[size_t(to) + 1].indent) <= indent)
            leafInserted(to, parentForNew(to, indent));
        else
            m_structureStale = true;
    } else {
        m_structureStale = true;
    }
    if (m_lookup.isBuilt())
        m_lookup.moved(from, to, oldText, itemUtf8(to), [this](int item) { return itemUtf8(item); });
    // The list index follows the moved item itself; items between the two places slide one step
    // the other way, and so does an index on one of them.
    if (m_listIndex == from)
        m_listIndex = to;
    else if (from < to && m_listIndex > from && m_listIndex <= to)
        --m_listIndex;
    else if (to < from && m_listIndex >= to && m_listIndex < from)
        ++m_listIndex;
}

int Outline::rowOfItem(int index) const
{
    const auto found = std::lower_bound(m_rows.begin(), m_rows.end(), index);
    return found != m_rows.end() && *found == index ? int(found - m_rows.begin()) : -1;
}

int Outline::rowCount(const QModelIndex &parent) const
{
    // A list model has rows only under the invalid root index.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant Outline::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int item = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return itemText(item);
    case IndentRole:
        return int(m_items[size_t(item)].indent);
    case HasSubItemsRole:
        return hasSubItems(item);
    case ExpandedRole:
        return bool(m_items[size_t(item)].expanded);
    default:
        return {};
    }
}

void Outline::requireItem(int index) const
{
    if (index < 0 || index >= itemCount())
        throw std::out_of_range("outline item index");
}

// Rebuilds m_parentRuns and clears the stale flag but only returns the rows, so the caller can
// compare them with the old ones and must then store them. Levels 1, 2, 2, 1 with item 0 folded
// give rows {0, 3} and runs {0,-1},{1,0},{3,-1}.
std::vector<int> Outline::structure()
{
    // One pass with the chain of ancestors: an item shows when every item above it in the chain is open.
    std::vector<int> rows;
    m_parentRuns.clear();
    m_structureStale = false;
    struct Ancestor {
        int item;
        int indent;
        bool open;
    };
    // The chain keeps its room as it grows and shrinks, so a step along the list costs no allocation.
    std::vector<Ancestor> chain(8);
    size_t depth = 0;
    const int count = itemCount();
    for (int i = 0; i < count; ++i) {
        const Item &item = m_items[size_t(i)];
        // Items at the same level or deeper cannot be the parent, so they leave the chain; what
        // remains on top is the nearest earlier item with a smaller level.
        while (depth > 0 && chain[depth - 1].indent >= int(item.indent))
            --depth;
        const bool visible = depth == 0 || chain[depth - 1].open;
        if (visible)
            rows.push_back(i);
        const int parent = depth == 0 ? -1 : chain[depth - 1].item;
        if (m_parentRuns.empty() || m_parentRuns.back().parent != parent)
            m_parentRuns.push_back({i, parent});
        if (depth == chain.size())
            chain.resize(2 * depth);
        // open already includes the item's own visibility, so testing the top of the chain covers
        // all ancestors.
        chain[depth++] = {i, int(item.indent), visible && item.expanded};
    }
    return rows;
}

int Outline::parentOf(int index) const
{
    requireItem(index);
    if (!structureKnown())
        return scanBackForParent(index);
    // Finds the first run that starts after index; the one before it holds the item. It exists
    // because the first run starts at item 0. With {0,-1},{1,0},{3,-1}, item 2 lies before the run
    // at 3, so its parent is 0.
    const auto after = std::upper_bound(m_parentRuns.begin(), m_parentRuns.end(), index,
                                        [](int item, const ParentRun &run) { return item < run.first; });
    return std::prev(after)->parent;
}

qint64 Outline::itemTag(int index) const
{
    requireItem(index);
    return m_tags[size_t(index)];
}

void Outline::setItemTag(int index, qint64 tag)
{
    requireItem(index);
    m_tags.set(size_t(index), tag);
}

void Outline::arrange(const std::vector<int> &order)
{
    requireOrder(order, m_items.size(), m_tags.size());
    CompactNumbers tags;
    tags.reserve(m_tags.size());
    // Read in the new order now, because placeItems moves the items but takes the tags as already
    // arranged.
    for (const int index : order)
        tags.push_back(m_tags[size_t(index)]);
    placeItems(order, std::move(tags));
}

void Outline::arrange(const std::vector<int> &order, CompactNumbers tags)
{
    requireOrder(order, m_items.size(), tags.size());
    placeItems(order, std::move(tags));
}

// Equal sizes, numbers in range and no repeats together prove that each item is named once; {0, 0,
// 2} fails at the second 0. The cycles in placeItems rely on this to end.
void Outline::requireOrder(const std::vector<int> &order, size_t items, size_t tags)
{
    if (order.size() != items || tags != items)
        throw std::invalid_argument("an outline order names every item once");
    std::vector<bool> taken(items, false);
    for (const int index : order) {
        if (index < 0 || size_t(index) >= items)
            throw std::out_of_range("outline item index");
        if (taken[size_t(index)])
            throw std::invalid_argument("an outline order names every item once");
        taken[size_t(index)] = true;
    }
}

void Outline::placeItems(const std::vector<int> &order, CompactNumbers tags)
{
    BulkChange change(*this);
    // In place, one cycle of the order at a time, so a million items need no second copy; texts stay where
    // they lie in the buffer and only the items that point at them move.
    std::vector<bool> placed(m_items.size(), false);
    for (size_t start = 0; start < order.size(); ++start) {
        if (placed[start])
            continue;
        // The first item of a cycle is kept aside because its place is overwritten first. For
        // order {2, 0, 1} and items A, B, C: place 0 gets C, place 2 gets B, and place 1, whose
        // source is the start, gets the kept A, giving C, A, B.
        const Item item = m_items[start];
        size_t place = start;
        while (size_t(order[place]) != start) {
            const auto from = size_t(order[place]);
            m_items[place] = m_items[from];
            placed[place] = true;
            place = from;
        }
        m_items[place] = item;
        placed[place] = true;
    }
    m_tags = std::move(tags);
    m_lookup.clear();
    // The list index is cleared and not carried along, so a caller that wants to keep it has to
    // set it again afterwards.
    m_listIndex = -1;
    m_expandedItems.clear();
    // The flags moved with the items; reading them in order gives the sorted list the binary
    // searches need.
    for (size_t index = 0; index < m_items.size(); ++index)
        if (m_items[index].expanded)
            m_expandedItems.push_back(int(index));
    m_structureStale = true;
}

int Outline::scanBackForParent(int index) const
{
    const unsigned indent = m_items[size_t(index)].indent;
    for (int i = index - 1; i >= 0; --i)
        if (m_items[size_t(i)].indent < indent)
            return i;
    return -1;
}

int Outline::findItem(QStringView text) const
{
    const auto textAt = [this](int item) { return itemUtf8(item); };
    // Built on first use and kept up by later insertions, removals and moves, so this const method
    // can change m_lookup.
    if (!m_lookup.isBuilt())
        m_lookup.build(itemCount(), textAt);
    return m_lookup.find(text.toUtf8(), textAt);
}

// A negative from counts as 0, and one past the end finds nothing.
int Outline::findItemStartingWith(QStringView prefix, int from) const
{
    for (int i = std::max(from, 0); i < itemCount(); ++i) {
        const QByteArrayView text = itemUtf8(i);
        // A head of plain ASCII holds one character a byte; otherwise a head long enough for as many UTF-16
        // units as the prefix has (four bytes give at least one) is decoded and compared.
        const QByteArrayView head = text.first(std::min(text.size(), prefix.size()));
        const bool ascii = std::all_of(head.begin(), head.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
        // An ASCII text shorter than the prefix fails on size. For a prefix of one unit, a text
        // starting with "É" has a first byte above 0x7F, so up to 8 bytes are decoded. That cut
        // may split a character, but the four bytes to spare keep the damage behind the units
        // compared.
        if (ascii ? head.size() == prefix.size() && QLatin1StringView(head).compare(prefix, Qt::CaseInsensitive) == 0
                  : QString::fromUtf8(text.first(std::min(text.size(), 4 * prefix.size() + 4)))
                        .startsWith(prefix, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

// changedItem is a hint for choosing the signal: the new rows are compared in full, so a change
// that reaches further ends in a reset.
void Outline::publishRows(int changedItem)
{
    if (m_bulkDepth > 0) {
        m_structureStale = true;
        return;
    }
    std::vector<int> rows = structure();
    if (rows == m_rows)
        return;
    // Folding or unfolding a shown item only adds or takes away the rows right below it.
    const int row = rowOfItem(changedItem);
    const int difference = int(rows.size()) - int(m_rows.size());
    // Rows up to the changed item must agree, and so must those after the added or removed block.
    // From {0, 3} to {0, 1, 2, 3} on item 0 the difference is 2: row 0 agrees, the old tail {3}
    // equals the new rows from 3 on, and rows 1 to 2 are inserted.
    const bool onlyBelow = row >= 0 && row < int(rows.size()) && rows[size_t(row)] == changedItem
        && std::equal(m_rows.begin(), m_rows.begin() + row + 1, rows.begin())
        && (difference > 0 ? std::equal(m_rows.begin() + row + 1, m_rows.end(), rows.begin() + row + 1 + difference)
                           : std::equal(rows.begin() + row + 1, rows.end(), m_rows.begin() + row + 1 - difference));
    if (onlyBelow && difference > 0) {
        beginInsertRows({}, row + 1, row + difference);
        m_rows = std::move(rows);
        endInsertRows();
    } else if (onlyBelow && difference < 0) {
        beginRemoveRows({}, row + 1, row - difference);
        m_rows = std::move(rows);
        endRemoveRows();
    } else {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
}
