#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Finds the first of a list of texts that equals a given text, letter case counting, without comparing it with
// every text: an open-addressing table of list positions, keyed by the texts' hashes. Texts are compared as
// their bytes, so they must all be in one encoding (the outline keeps UTF-8).
//
// The table is filled in list order and only as far as a find needs, so a find of an early text (the first
// person after start-up, the next one after a step) costs a few insertions instead of the whole list.
class TextLookup
{
public:
    using TextAt = std::function<QByteArrayView(int)>;

    // Prepares to index texts 0 to count - 1; the first of equal texts is the one found. Costs no pass over them.
    void build(int count, const TextAt &textAt);
    void clear();
    bool isBuilt() const { return m_built; }

    // The position of the first text equal to text, or -1. Indexes the texts up to that one as it goes.
    int find(QByteArrayView text, const TextAt &textAt);

    // Text number removed, which read removedText, is gone and the later ones moved up by one; the lookup
    // follows without a rebuild. textAt and count describe the list after the removal.
    void removed(int removed, QByteArrayView removedText, int count, const TextAt &textAt);
    // A text reading insertedText now stands at position inserted and the later ones moved down by one; the
    // lookup follows without a rebuild (when it has room). textAt and count describe the list after it.
    void inserted(int inserted, QByteArrayView insertedText, int count, const TextAt &textAt);
    // The text at from, which read oldText, now stands at to and reads newText, the ones between moved up or
    // down by one; the same as a removal and an insertion, in one pass over the table. textAt describes the list
    // after the move.
    void moved(int from, int to, QByteArrayView oldText, QByteArrayView newText, const TextAt &textAt);

private:
    struct FreeSlots {
        void operator()(std::uint32_t *table) const;
    };

    // A slot holds position + 1 in its low bits (0 for an empty slot, all ones for a removed one) and the top
    // bits of the text's hash above them, so that a probe compares texts only when those bits agree.
    std::uint32_t tagOf(size_t hash) const;
    int positionIn(std::uint32_t slot) const { return int(slot & m_positionMask) - 1; }
    bool isEmpty(std::uint32_t slot) const { return slot == 0; }
    bool isRemoved(std::uint32_t slot) const { return (slot & m_positionMask) == m_positionMask; }
    void allocate();
    // Indexes the text at position unless an equal one earlier in the list is indexed already.
    // Returns the slot that holds the first of the text.
    size_t insertFirst(int position, QByteArrayView text, size_t hash, const TextAt &textAt);
    // Indexes the texts from the filled part on, in list order, up to the first that equals text (whose hash is
    // given); its position, or -1 when none does.
    int fillUntil(QByteArrayView text, size_t hash, const TextAt &textAt);

    std::unique_ptr<std::uint32_t[], FreeSlots> m_slots;
    size_t m_capacity = 0;
    size_t m_mask = 0;
    std::uint32_t m_positionMask = 0;
    int m_positionBits = 0;
    int m_count = 0;
    // Texts 0 to m_filled - 1 are in the table.
    int m_filled = 0;
    size_t m_removedSlots = 0;
    // By slot: whether another text in the filled part may equal the slot's, which a removal must then look for.
    // Without it every removal of a text would compare it with everything after it.
    std::vector<bool> m_twinned;
    // The slot of the first of the last text filled, while no removal or insertion has moved things since.
    size_t m_lastSlot = 0;
    bool m_lastSlotKnown = false;
    bool m_built = false;
};
