/*
 * Puts people in order by last name, first name and record number, with a quick path for printable
 * ASCII. On construction the collator is questioned about single characters and pairs, and its
 * answers fill a table of ranks that the quick comparisons read later. A comparison uses that
 * table only if the questioning succeeded and the texts are printable ASCII; otherwise the names
 * go to the collator. Both paths put a null name first and settle ties by record number.
 */
#include "nameorder.h"

#include <QString>

#include <algorithm>

namespace {

constexpr char FirstPrintable = 0x20;
constexpr char LastPrintable = 0x7e;

char folded(char character)
{
    return character >= 'A' && character <= 'Z' ? char(character - 'A' + 'a') : character;
}

}

NameOrder::NameOrder(const QLocale &locale)
    : m_collator(locale.collation())
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Must follow the case setting, because the ranks are worked out by asking this collator.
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
        // Neighbours must differ strictly: two characters the collator holds equal would get
        // different ranks, so the table could not stand in for it.
        if (i > 0 && compare(QString(QLatin1Char(characters[i - 1])), QString(QLatin1Char(characters[i]))) >= 0)
            return false;
        // Ranks start at 1, which leaves 0 for characters outside the printable range.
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
    // UTF-8 bytes beyond ASCII fail whether char is signed or not, and an empty or null text
    // passes.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= FirstPrintable && c <= LastPrintable; });
}

// Both texts must have passed isPlain, since their characters index the table directly. Case does
// not count: Smith and smithe tie on five ranks, then the shorter comes first.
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
        // Gives -1 when only x is null, 1 when only y is, and 0 when both are.
        if (x.isNull() || y.isNull())
            return int(y.isNull()) - int(x.isNull());
        return compareByRank(x, y);
    };
    // Namesakes are most of the comparisons, so equal last names are told by their bytes first.
    const bool sameLastName = a.lastName.isNull() == b.lastName.isNull() && a.lastName == b.lastName;
    // The null check beside the byte comparison is needed because a null and an empty view compare
    // equal.
    if (const int byLastName = sameLastName ? 0 : compare(a.lastName, b.lastName); byLastName != 0)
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
    // One text outside printable ASCII sends the whole pair to the collator.
    if (m_asciiByRank && isPlain(a.lastName) && isPlain(a.firstName) && isPlain(b.lastName) && isPlain(b.firstName))
        return compareNamesByRank(a, b) < 0;
    return compareNames(a, b) < 0;
}
