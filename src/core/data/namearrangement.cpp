#include "namearrangement.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace {

// A name of the few that the collation places, read once from UTF-8.
struct Text {
    QString text;
    bool null = true;

    explicit Text(QByteArrayView utf8)
        : text(QString::fromUtf8(utf8))
        , null(utf8.isNull())
    {
    }
};

// The record number and row of one of them.
using Member = std::pair<qint64, std::uint32_t>;

// The rows of one spelling among them.
struct Group {
    QByteArrayView lastNameUtf8;
    QByteArrayView firstNameUtf8;
    Text lastName;
    Text firstName;
    std::vector<Member> members;
};

// The rows the collation need not place, in their order: those left out of the others, in row order unless they
// had to be sorted. In row order they are worked out from the others' rows instead of listed, which would cost
// four bytes a person at the peak of start-up.
class PlainRows
{
public:
    PlainRows(std::uint32_t count, const std::vector<std::uint32_t> &otherRows, const std::vector<std::uint32_t> &sorted)
        : m_count(count - std::uint32_t(otherRows.size()))
        , m_otherRows(otherRows)
        , m_sorted(sorted)
    {
    }

    size_t size() const { return m_count; }
    std::uint32_t at(size_t plain) const
    {
        if (!m_sorted.empty())
            return m_sorted[plain];
        return std::uint32_t(plain + othersBefore(plain));
    }
    // Appends the rows of plain places from to to.
    void appendTo(std::vector<std::uint32_t> &order, size_t from, size_t to) const
    {
        if (!m_sorted.empty()) {
            order.insert(order.end(), m_sorted.begin() + qsizetype(from), m_sorted.begin() + qsizetype(to));
            return;
        }
        size_t other = othersBefore(from);
        for (auto row = std::uint32_t(from + other); from < to; ++row) {
            if (other < m_otherRows.size() && m_otherRows[other] == row) {
                ++other;
                continue;
            }
            order.push_back(row);
            ++from;
        }
    }

private:
    // How many others stand before the plain row of this place: the first other whose row lies past the plain
    // place plus the others before it.
    size_t othersBefore(size_t plain) const
    {
        size_t low = 0;
        size_t high = m_otherRows.size();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (m_otherRows[middle] - middle <= plain)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    size_t m_count;
    const std::vector<std::uint32_t> &m_otherRows;
    const std::vector<std::uint32_t> &m_sorted;
};

bool sameText(QByteArrayView a, QByteArrayView b)
{
    // memcmp takes no null pointer, even for no bytes.
    return a.size() == b.size() && a.isNull() == b.isNull()
        && (a.isEmpty() || std::memcmp(a.data(), b.data(), size_t(a.size())) == 0);
}

}

NameArrangement::NameArrangement(const NameOrder &order)
    : m_order(order)
{
}

std::vector<std::uint32_t> NameArrangement::arrange(const NameOrder &order, qsizetype count,
                                                    const NameOrder::NamesAt &namesAt)
{
    NameArrangement arrangement(order);
    for (qsizetype row = 0; row < count; ++row)
        arrangement.add(namesAt(row));
    return arrangement.place(namesAt).rows();
}

void NameArrangement::add(const NameOrder::Names &names)
{
    const std::uint32_t row = m_rows++;
    // Namesakes stand together in the file's order, so most rows have the names of the one before: they go where
    // it went, the plain ones in order when their record numbers are.
    const bool sameLastName = row > 0 && sameText(names.lastName, m_previous.lastName);
    if (sameLastName && m_previousPlain && sameText(names.firstName, m_previous.firstName)) {
        m_plainInOrder = m_plainInOrder && m_previous.id < names.id;
        m_previous = names;
        m_lastPlain = names;
        return;
    }
    const bool lastNamePlain = sameLastName ? m_previousLastNamePlain : m_order.isPlain(names.lastName);
    const bool plain = m_order.m_asciiByRank && lastNamePlain && m_order.isPlain(names.firstName);
    m_previous = names;
    m_previousLastNamePlain = lastNamePlain;
    m_previousPlain = plain;
    if (!plain) {
        m_others.push_back(Other{names, row});
        return;
    }
    if (m_anyPlain && m_plainInOrder && m_order.compareNamesByRank(m_lastPlain, names) > 0)
        m_plainInOrder = false;
    m_lastPlain = names;
    m_anyPlain = true;
}

NameArrangement::Placement NameArrangement::place(const NameOrder::NamesAt &namesAt)
{
    Placement placement;
    placement.m_count = m_rows;
    placement.m_inOrder = m_others.empty() && m_plainInOrder;
    if (!placement.m_inOrder)
        placeOthers(namesAt, placement);
    std::vector<Other>().swap(m_others);
    return placement;
}

std::vector<std::uint32_t> NameArrangement::Placement::rows() const
{
    if (m_inOrder)
        return {};
    const PlainRows plain(m_count, m_otherRows, m_sortedPlain);
    std::vector<std::uint32_t> order;
    order.reserve(m_count);
    size_t next = 0;
    for (const Step &step : m_steps) {
        plain.appendTo(order, next, step.plainTo);
        next = step.plainTo;
        if (step.other != NoOther)
            order.push_back(step.other);
    }
    plain.appendTo(order, next, plain.size());
    return order;
}

void NameArrangement::placeOthers(const NameOrder::NamesAt &namesAt, Placement &placement)
{
    std::vector<Other> &others = m_others;
    std::vector<std::uint32_t> &otherRows = placement.m_otherRows;
    otherRows.reserve(others.size());
    for (const Other &other : others)
        otherRows.push_back(other.row);
    if (!m_plainInOrder) {
        std::vector<std::uint32_t> &sorted = placement.m_sortedPlain;
        const PlainRows inRowOrder(m_rows, otherRows, sorted);
        sorted.reserve(inRowOrder.size());
        inRowOrder.appendTo(sorted, 0, inRowOrder.size());
        std::stable_sort(sorted.begin(), sorted.end(), [&](std::uint32_t a, std::uint32_t b) {
            return m_order.compareNamesByRank(namesAt(a), namesAt(b)) < 0;
        });
    }
    const PlainRows plain(m_rows, otherRows, placement.m_sortedPlain);

    // The others by spelling, then record number: a run of one spelling, which most of them share with many,
    // is placed once.
    const auto bytesFirst = [](QByteArrayView a, QByteArrayView b) {
        if (a.isNull() || b.isNull())
            return int(b.isNull()) - int(a.isNull());
        return a.compare(b);
    };
    std::sort(others.begin(), others.end(), [&](const Other &a, const Other &b) {
        if (const int byLastName = bytesFirst(a.names.lastName, b.names.lastName))
            return byLastName < 0;
        if (const int byFirstName = bytesFirst(a.names.firstName, b.names.firstName))
            return byFirstName < 0;
        return a.names.id < b.names.id;
    });
    std::vector<Group> groups;
    for (const Other &other : others) {
        if (groups.empty() || !sameText(groups.back().lastNameUtf8, other.names.lastName)
            || !sameText(groups.back().firstNameUtf8, other.names.firstName))
            groups.push_back(Group{other.names.lastName, other.names.firstName, Text(other.names.lastName),
                                   Text(other.names.firstName), {}});
        groups.back().members.emplace_back(other.names.id, other.row);
    }
    const auto compareText = [this](const Text &a, const Text &b) {
        if (a.null || b.null)
            return int(b.null) - int(a.null);
        return m_order.m_collator.compare(a.text, b.text);
    };
    const auto compareGroups = [&](const Group &a, const Group &b) {
        const int byLastName = compareText(a.lastName, b.lastName);
        return byLastName != 0 ? byLastName : compareText(a.firstName, b.firstName);
    };
    std::sort(groups.begin(), groups.end(), [&](const Group &a, const Group &b) { return compareGroups(a, b) < 0; });
    // Spellings the collation holds equal (MÜLLER, Müller) are one group, in record number order.
    std::vector<Group> merged;
    for (Group &group : groups) {
        if (merged.empty() || compareGroups(merged.back(), group) != 0) {
            merged.push_back(std::move(group));
            continue;
        }
        std::vector<Member> &members = merged.back().members;
        const auto middle = members.insert(members.end(), group.members.begin(), group.members.end());
        std::inplace_merge(members.begin(), middle, members.end());
    }

    // Below zero when the plain row comes before the group, zero when the collation holds them equal.
    const auto plainAgainst = [&](std::uint32_t row, const Group &group) {
        const NameOrder::Names names = namesAt(row);
        const int byLastName = compareText(Text(names.lastName), group.lastName);
        return byLastName != 0 ? byLastName : compareText(Text(names.firstName), group.firstName);
    };
    std::vector<Placement::Step> &steps = placement.m_steps;
    size_t next = 0;
    for (const Group &group : merged) {
        // The groups come in order, so each one's place lies after the last: a gallop, then a binary search.
        size_t low = next;
        size_t step = 1;
        size_t high = next;
        while (high < plain.size() && plainAgainst(plain.at(high), group) < 0) {
            low = high + 1;
            high = std::min(plain.size(), high + step);
            step *= 2;
        }
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (plainAgainst(plain.at(middle), group) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        // Plain rows the collation holds equal to the group's spelling take turns with it by record number.
        next = low;
        auto member = group.members.begin();
        for (; next < plain.size() && plainAgainst(plain.at(next), group) == 0; ++next) {
            const qint64 id = namesAt(plain.at(next)).id;
            for (; member != group.members.end() && member->first < id; ++member)
                steps.push_back({std::uint32_t(next), member->second});
        }
        for (; member != group.members.end(); ++member)
            steps.push_back({std::uint32_t(next), member->second});
    }
}
