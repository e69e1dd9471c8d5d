#include "nameorder.h"

#include <QHash>
#include <QString>

#include <algorithm>

namespace {

constexpr char FirstPrintable = 0x20;
constexpr char LastPrintable = 0x7e;

char folded(char character)
{
    return character >= 'A' && character <= 'Z' ? char(character - 'A' + 'a') : character;
}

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

struct Group {
    Text lastName;
    Text firstName;
    std::vector<std::uint32_t> rows;
};

}

NameOrder::NameOrder(const QLocale &locale)
    : m_collator(locale.collation())
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_asciiByRank = ranksOrderAscii();
}

bool NameOrder::ranksOrderAscii()
{
    std::vector<char> characters;
    for (char character = FirstPrintable; character <= LastPrintable; ++character)
        if (folded(character) == character)
            characters.push_back(character);
    const auto compare = [this](QString a, QString b) { return m_collator.compare(a, b); };
    std::stable_sort(characters.begin(), characters.end(),
                     [&](char a, char b) { return compare(QString(QLatin1Char(a)), QString(QLatin1Char(b))) < 0; });
    for (size_t i = 0; i < characters.size(); ++i) {
        if (i > 0 && compare(QString(QLatin1Char(characters[i - 1])), QString(QLatin1Char(characters[i]))) >= 0)
            return false;
        m_rank[size_t(characters[i])] = std::uint8_t(i + 1);
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (compare(QString(QLatin1Char(letter)), QString(QLatin1Char(folded(letter)))) != 0)
            return false;
        m_rank[size_t(letter)] = m_rank[size_t(folded(letter))];
    }
    // Two characters in the order of their ranks must stay in it: a language that reads two letters as one (ch,
    // aa, ll) or moves a letter does not.
    QString previous;
    for (const char first : characters) {
        if (!QChar(QLatin1Char(first)).isLetterOrNumber())
            continue;
        for (const char second : characters) {
            const QString pair = QString(QLatin1Char(first)) + QLatin1Char(second);
            if (!previous.isEmpty() && compare(previous, pair) >= 0)
                return false;
            previous = pair;
        }
    }
    return true;
}

bool NameOrder::isPlain(QByteArrayView text) const
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= FirstPrintable && c <= LastPrintable; });
}

int NameOrder::compareByRank(QByteArrayView a, QByteArrayView b) const
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i] == b[i])
            continue;
        const int difference = int(m_rank[size_t(a[i])]) - int(m_rank[size_t(b[i])]);
        if (difference != 0)
            return difference;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int NameOrder::compareNamesByRank(const Names &a, const Names &b) const
{
    const auto compare = [this](QByteArrayView x, QByteArrayView y) {
        if (x.isNull() || y.isNull())
            return int(y.isNull()) - int(x.isNull());
        return compareByRank(x, y);
    };
    if (const int byLastName = compare(a.lastName, b.lastName); byLastName != 0)
        return byLastName;
    if (const int byFirstName = compare(a.firstName, b.firstName); byFirstName != 0)
        return byFirstName;
    return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

int NameOrder::compareNames(const Names &a, const Names &b) const
{
    const auto compare = [this](QByteArrayView x, QByteArrayView y) {
        if (x.isNull() || y.isNull())
            return int(y.isNull()) - int(x.isNull());
        return m_collator.compare(QString::fromUtf8(x), QString::fromUtf8(y));
    };
    if (const int byLastName = compare(a.lastName, b.lastName); byLastName != 0)
        return byLastName;
    if (const int byFirstName = compare(a.firstName, b.firstName); byFirstName != 0)
        return byFirstName;
    return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

bool NameOrder::comesBefore(const Names &a, const Names &b) const
{
    if (m_asciiByRank && isPlain(a.lastName) && isPlain(a.firstName) && isPlain(b.lastName) && isPlain(b.firstName))
        return compareNamesByRank(a, b) < 0;
    return compareNames(a, b) < 0;
}

std::vector<std::uint32_t> NameOrder::arrange(qsizetype count, const NamesAt &namesAt) const
{
    // One pass: the rows the ranks order, checked to be in order already, and the others.
    std::vector<std::uint32_t> others;
    bool plainInOrder = true;
    Names previous;
    bool anyPlain = false;
    for (qsizetype row = 0; row < count; ++row) {
        const Names names = namesAt(row);
        if (!m_asciiByRank || !isPlain(names.lastName) || !isPlain(names.firstName)) {
            others.push_back(std::uint32_t(row));
            continue;
        }
        if (anyPlain && plainInOrder && compareNamesByRank(previous, names) > 0)
            plainInOrder = false;
        previous = names;
        anyPlain = true;
    }
    if (others.empty() && plainInOrder)
        return {};

    std::vector<std::uint32_t> plain;
    plain.reserve(size_t(count) - others.size());
    for (qsizetype row = 0, other = 0; row < count; ++row) {
        if (size_t(other) < others.size() && others[size_t(other)] == std::uint32_t(row))
            ++other;
        else
            plain.push_back(std::uint32_t(row));
    }
    if (!plainInOrder)
        std::stable_sort(plain.begin(), plain.end(), [&](std::uint32_t a, std::uint32_t b) {
            return compareNamesByRank(namesAt(a), namesAt(b)) < 0;
        });

    // The others as groups of one spelling each, which most of them share with many, placed once a group.
    std::vector<Group> groups;
    QHash<QByteArray, size_t> groupOf;
    for (const std::uint32_t row : others) {
        const Names names = namesAt(row);
        QByteArray key;
        key.reserve(names.lastName.size() + names.firstName.size() + 3);
        key.append(names.lastName.isNull() ? '0' : '1').append(names.lastName).append('\0');
        key.append(names.firstName.isNull() ? '0' : '1').append(names.firstName);
        const auto found = groupOf.constFind(key);
        if (found != groupOf.cend()) {
            groups[*found].rows.push_back(row);
            continue;
        }
        groupOf.insert(key, groups.size());
        groups.push_back(Group{Text(names.lastName), Text(names.firstName), {row}});
    }
    groupOf.clear();
    const auto compareText = [this](const Text &a, const Text &b) {
        if (a.null || b.null)
            return int(b.null) - int(a.null);
        return m_collator.compare(a.text, b.text);
    };
    const auto compareGroups = [&](const Group &a, const Group &b) {
        const int byLastName = compareText(a.lastName, b.lastName);
        return byLastName != 0 ? byLastName : compareText(a.firstName, b.firstName);
    };
    std::sort(groups.begin(), groups.end(), [&](const Group &a, const Group &b) { return compareGroups(a, b) < 0; });
    const auto byId = [&](std::uint32_t a, std::uint32_t b) { return namesAt(a).id < namesAt(b).id; };
    // Spellings the collation holds equal (MÜLLER, Müller) are one group, in record number order.
    std::vector<Group> merged;
    for (Group &group : groups) {
        if (!merged.empty() && compareGroups(merged.back(), group) == 0)
            merged.back().rows.insert(merged.back().rows.end(), group.rows.begin(), group.rows.end());
        else
            merged.push_back(std::move(group));
    }
    for (Group &group : merged)
        std::sort(group.rows.begin(), group.rows.end(), byId);

    // Below zero when the plain row comes before the group, zero when the collation holds them equal.
    const auto plainAgainst = [&](std::uint32_t row, const Group &group) {
        const Names names = namesAt(row);
        const int byLastName = compareText(Text(names.lastName), group.lastName);
        return byLastName != 0 ? byLastName : compareText(Text(names.firstName), group.firstName);
    };
    std::vector<std::uint32_t> order;
    order.reserve(size_t(count));
    size_t next = 0;
    for (const Group &group : merged) {
        // The groups come in order, so each one's place lies after the last: a gallop, then a binary search.
        size_t low = next;
        size_t step = 1;
        size_t high = next;
        while (high < plain.size() && plainAgainst(plain[high], group) < 0) {
            low = high + 1;
            high = std::min(plain.size(), high + step);
            step *= 2;
        }
        high = std::min(high, plain.size());
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (plainAgainst(plain[middle], group) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        size_t equalEnd = low;
        while (equalEnd < plain.size() && plainAgainst(plain[equalEnd], group) == 0)
            ++equalEnd;
        order.insert(order.end(), plain.begin() + qsizetype(next), plain.begin() + qsizetype(low));
        std::merge(plain.begin() + qsizetype(low), plain.begin() + qsizetype(equalEnd), group.rows.begin(), group.rows.end(),
                   std::back_inserter(order), byId);
        next = equalEnd;
    }
    order.insert(order.end(), plain.begin() + qsizetype(next), plain.end());
    return order;
}
