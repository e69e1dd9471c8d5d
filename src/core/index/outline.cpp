#include "outline.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

Outline::BulkChange::BulkChange(Outline &outline)
    : m_outline(outline)
{
    if (m_outline.m_bulkDepth++ == 0)
        m_outline.beginResetModel();
}

Outline::BulkChange::~BulkChange()
{
    if (--m_outline.m_bulkDepth == 0) {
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
    // Keeps the buffer, since a refill needs about as much again.
    m_characters.truncate(0);
    m_listIndex = -1;
}

void Outline::AddItem(QStringView text)
{
    const qsizetype start = m_characters.size();
    m_characters += text;
    appendItem(start, text.size());
}

void Outline::AddItemFromUtf8(std::initializer_list<QByteArrayView> pieces)
{
    // Most names are plain ASCII, which widens without decoding; anything else goes through the decoder.
    const qsizetype start = m_characters.size();
    qsizetype length = 0;
    for (QByteArrayView piece : pieces)
        length += piece.size();
    m_characters.resize(start + length);
    char16_t *out = reinterpret_cast<char16_t *>(m_characters.data()) + start;
    unsigned char seen = 0;
    for (QByteArrayView piece : pieces) {
        for (const char byte : piece) {
            seen |= static_cast<unsigned char>(byte);
            *out++ = static_cast<unsigned char>(byte);
        }
    }
    if (seen & 0x80) {
        m_characters.truncate(start);
        for (QByteArrayView piece : pieces)
            m_characters += QString::fromUtf8(piece);
        length = m_characters.size() - start;
    }
    appendItem(start, length);
}

void Outline::appendItem(qsizetype start, qsizetype length)
{
    // Texts lie in one buffer of UTF-16 units, which a 32-bit start keeps below eight gigabytes.
    if (start > qsizetype(std::numeric_limits<quint32>::max()))
        throw std::length_error("outline texts past eight gigabytes");
    m_items.push_back(Item{quint32(start), qint32(length), 1, false});
    m_tags.push_back(0);
    if (m_lookup.isBuilt())
        m_lookup.clear();
    if (m_bulkDepth > 0)
        return;
    m_parents.push_back(-1);
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.push_back(itemCount() - 1);
    endInsertRows();
}

void Outline::reserve(qsizetype items, qsizetype characters)
{
    m_items.reserve(size_t(items));
    m_tags.reserve(size_t(items));
    m_characters.reserve(characters);
}

void Outline::setListIndex(int index)
{
    if (index < -1 || index >= itemCount())
        throw std::out_of_range("outline item index");
    if (index == m_listIndex)
        return;
    m_listIndex = index;
    emit listIndexChanged(index);
}

QStringView Outline::itemTextView(int index) const
{
    requireItem(index);
    const Item &item = m_items[size_t(index)];
    return QStringView(m_characters).sliced(item.start, item.length);
}

int Outline::Indent(int index) const
{
    requireItem(index);
    return m_items[size_t(index)].indent;
}

void Outline::setIndent(int index, int indent)
{
    requireItem(index);
    m_items[size_t(index)].indent = qint16(indent);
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
    if (m_items[size_t(index)].expanded == expanded)
        return;
    m_items[size_t(index)].expanded = expanded;
    publishRows(index);
}

void Outline::foldAll()
{
    BulkChange change(*this);
    for (Item &item : m_items)
        item.expanded = false;
}

bool Outline::hasSubItems(int index) const
{
    requireItem(index);
    return index + 1 < itemCount() && m_items[size_t(index) + 1].indent > m_items[size_t(index)].indent;
}

bool Outline::isItemVisible(int index) const
{
    requireItem(index);
    if (m_bulkDepth > 0) {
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

void Outline::removeItem(int index)
{
    requireItem(index);
    const int row = m_bulkDepth > 0 ? -1 : rowOfItem(index);
    if (row >= 0)
        beginRemoveRows({}, row, row);
    // The removed text stays in the buffer, so the view of it outlives the item.
    const QStringView removedText = itemTextView(index);
    m_items.erase(m_items.begin() + index);
    m_tags.erase(m_tags.begin() + index);
    if (m_lookup.isBuilt())
        m_lookup.removed(index, removedText, itemCount(), [this](int item) { return itemTextView(item); });
    if (m_listIndex == index)
        m_listIndex = -1;
    else if (m_listIndex > index)
        --m_listIndex;
    if (m_bulkDepth > 0)
        return;
    const auto later = row >= 0 ? m_rows.erase(m_rows.begin() + row) : std::lower_bound(m_rows.begin(), m_rows.end(), index);
    std::for_each(later, m_rows.end(), [](int &item) { --item; });
    if (row >= 0)
        endRemoveRows();
    // The removed item's children now belong to whatever precedes them, which may show or hide them.
    publishRows(std::min(index, itemCount() - 1));
    emit listIndexChanged(m_listIndex);
}

void Outline::insertItem(int index, QStringView text, int indent, qint64 tag)
{
    if (index < 0 || index > itemCount())
        throw std::out_of_range("outline item index");
    BulkChange change(*this);
    const qsizetype start = m_characters.size();
    if (start > qsizetype(std::numeric_limits<quint32>::max()))
        throw std::length_error("outline texts past eight gigabytes");
    m_characters += text;
    m_items.insert(m_items.begin() + index, Item{quint32(start), qint32(text.size()), qint16(indent), false});
    m_tags.insert(m_tags.begin() + index, tag);
    if (m_lookup.isBuilt())
        m_lookup.inserted(index, text, itemCount(), [this](int item) { return itemTextView(item); });
    if (m_listIndex >= index)
        ++m_listIndex;
}

void Outline::moveItem(int from, int to, QStringView text)
{
    requireItem(from);
    requireItem(to);
    BulkChange change(*this);
    const qsizetype start = m_characters.size();
    if (start > qsizetype(std::numeric_limits<quint32>::max()))
        throw std::length_error("outline texts past eight gigabytes");
    m_characters += text;
    // The old text stays in the buffer, so its view outlives the item.
    const QStringView oldText = itemTextView(from);
    const auto first = size_t(std::min(from, to));
    const auto last = size_t(std::max(from, to)) + 1;
    const int shift = from < to ? 1 : int(last - first) - 1;
    std::rotate(m_items.begin() + first, m_items.begin() + first + shift, m_items.begin() + last);
    std::rotate(m_tags.begin() + first, m_tags.begin() + first + shift, m_tags.begin() + last);
    m_items[size_t(to)].start = quint32(start);
    m_items[size_t(to)].length = qint32(text.size());
    if (m_lookup.isBuilt())
        m_lookup.moved(from, to, oldText, itemTextView(to), [this](int item) { return itemTextView(item); });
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
        return m_items[size_t(item)].indent;
    case HasSubItemsRole:
        return hasSubItems(item);
    case ExpandedRole:
        return m_items[size_t(item)].expanded;
    default:
        return {};
    }
}

void Outline::requireItem(int index) const
{
    if (index < 0 || index >= itemCount())
        throw std::out_of_range("outline item index");
}

std::vector<int> Outline::structure()
{
    // One pass with the chain of ancestors: an item shows when every item above it in the chain is open. The
    // parents are written over the old ones, which spares a million-item list a fresh table each time.
    std::vector<int> rows;
    m_parents.resize(m_items.size());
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
        while (depth > 0 && chain[depth - 1].indent >= item.indent)
            --depth;
        const bool visible = depth == 0 || chain[depth - 1].open;
        if (visible)
            rows.push_back(i);
        m_parents[size_t(i)] = depth == 0 ? -1 : chain[depth - 1].item;
        if (depth == chain.size())
            chain.resize(2 * depth);
        chain[depth++] = {i, item.indent, visible && item.expanded};
    }
    return rows;
}

int Outline::parentOf(int index) const
{
    requireItem(index);
    return m_bulkDepth > 0 ? scanBackForParent(index) : m_parents[size_t(index)];
}

qint64 Outline::itemTag(int index) const
{
    requireItem(index);
    return m_tags[size_t(index)];
}

void Outline::setItemTag(int index, qint64 tag)
{
    requireItem(index);
    m_tags[size_t(index)] = tag;
}

void Outline::arrange(const std::vector<int> &order)
{
    if (order.size() != m_items.size())
        throw std::invalid_argument("an outline order names every item once");
    std::vector<bool> taken(m_items.size(), false);
    for (const int index : order) {
        requireItem(index);
        if (taken[size_t(index)])
            throw std::invalid_argument("an outline order names every item once");
        taken[size_t(index)] = true;
    }
    BulkChange change(*this);
    // In place, one cycle of the order at a time, so a million items need no second copy; texts stay where
    // they lie in the buffer and only the items that point at them move.
    std::vector<bool> placed(m_items.size(), false);
    for (size_t start = 0; start < order.size(); ++start) {
        if (placed[start])
            continue;
        const Item item = m_items[start];
        const qint64 tag = m_tags[start];
        size_t place = start;
        while (size_t(order[place]) != start) {
            const auto from = size_t(order[place]);
            m_items[place] = m_items[from];
            m_tags[place] = m_tags[from];
            placed[place] = true;
            place = from;
        }
        m_items[place] = item;
        m_tags[place] = tag;
        placed[place] = true;
    }
    m_lookup.clear();
    m_listIndex = -1;
}

int Outline::scanBackForParent(int index) const
{
    const int indent = m_items[size_t(index)].indent;
    for (int i = index - 1; i >= 0; --i)
        if (m_items[size_t(i)].indent < indent)
            return i;
    return -1;
}

int Outline::findItem(QStringView text) const
{
    const auto textAt = [this](int item) { return itemTextView(item); };
    if (!m_lookup.isBuilt())
        m_lookup.build(itemCount(), textAt);
    return m_lookup.find(text, textAt);
}

int Outline::findItemStartingWith(QStringView prefix, int from) const
{
    for (int i = std::max(from, 0); i < itemCount(); ++i)
        if (itemTextView(i).startsWith(prefix, Qt::CaseInsensitive))
            return i;
    return -1;
}

void Outline::publishRows(int changedItem)
{
    if (m_bulkDepth > 0)
        return;
    std::vector<int> rows = structure();
    if (rows == m_rows)
        return;
    // Folding or unfolding a shown item only adds or takes away the rows right below it.
    const int row = rowOfItem(changedItem);
    const int difference = int(rows.size()) - int(m_rows.size());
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
