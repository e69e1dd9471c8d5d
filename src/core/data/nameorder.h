#pragma once

#include <QByteArrayView>
#include <QCollator>
#include <QLocale>

#include <array>
#include <cstdint>
#include <functional>

// The order of people by name in a language: last name, then first name, as that language's collation compares
// them without regard to letter case (Müller after Muller, Łukasiewicz among the L names or after them), then
// record number; a missing name comes before any other.
class NameOrder
{
public:
    // A person's names as UTF-8, a null view for a null name, and record number.
    struct Names {
        QByteArrayView lastName;
        QByteArrayView firstName;
        qint64 id = 0;
    };
    using NamesAt = std::function<Names(qsizetype)>;

    // The collation of the locale's language; by default the desktop's (LC_COLLATE where it is set).
    explicit NameOrder(const QLocale &locale = QLocale());

    bool comesBefore(const Names &a, const Names &b) const;

private:
    friend class NameArrangement;

    // Below, equal to or after, by the ranks of the characters; both texts printable ASCII.
    int compareByRank(QByteArrayView a, QByteArrayView b) const;
    int compareNamesByRank(const Names &a, const Names &b) const;
    int compareNames(const Names &a, const Names &b) const;
    // Whether the language orders printable ASCII text character by character as the ranks say.
    bool ranksOrderAscii();
    bool isPlain(QByteArrayView text) const;

    QCollator m_collator;
    // Each printable ASCII character's place in the language's order, A to Z as a to z; 0 for no such character.
    std::array<std::uint8_t, 128> m_rank{};
    bool m_asciiByRank = false;
};
