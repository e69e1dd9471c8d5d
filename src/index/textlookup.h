#pragma once

#include <QStringView>

#include <functional>
#include <vector>

// Finds the first of a list of texts that equals a given text, letter case counting, without comparing it with
// every text: an open-addressing table of list positions, keyed by the texts' hashes.
class TextLookup
{
public:
    using TextAt = std::function<QStringView(int)>;

    // Indexes texts 0 to count - 1; the first of equal texts is the one found.
    void build(int count, const TextAt &textAt);
    void clear();
    bool isBuilt() const { return m_built; }

    // The position of the first text equal to text, or -1.
    int find(QStringView text, const TextAt &textAt) const;

    // Text number removed, which read removedText, is gone and the later ones moved up by one; the lookup
    // follows without a rebuild. textAt and count describe the list after the removal.
    void removed(int removed, QStringView removedText, int count, const TextAt &textAt);

private:
    static constexpr int Empty = -1;
    static constexpr int Deleted = -2;

    size_t slotOf(QStringView text) const;
    void insertFirst(int position, const TextAt &textAt);

    std::vector<int> m_slots;
    size_t m_mask = 0;
    bool m_built = false;
};
