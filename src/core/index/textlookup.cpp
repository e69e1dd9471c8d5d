#include "textlookup.h"

#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

size_t hashOf(QByteArrayView text)
{
    // Given a seed, Qt hashes through the processor's AES instructions where it has them, about twice as fast as
    // without one; the process's own seed also keeps a crafted list of names from colliding.
    return qHash(text, QHashSeed::globalSeed() | 1);
}

}

void TextLookup::FreeSlots::operator()(std::uint32_t *table) const
{
    std::free(table);
}

void TextLookup::build(int count, const TextAt &)
{
    m_slots.reset();
    m_twinned.clear();
    m_lastSlotKnown = false;
    m_count = count;
    m_filled = 0;
    m_removedSlots = 0;
    // At most three quarters full, so a probe stays short and always meets an empty slot.
    m_capacity = 16;
    while (m_capacity < size_t(count) + size_t(count) / 3 + 1)
        m_capacity *= 2;
    m_mask = m_capacity - 1;
    // Position + 1 must fit below the all-ones marker of a removed slot, for as many texts as the table takes.
    m_positionBits = 1;
    while (m_positionBits < 32 && (std::uint64_t(1) << m_positionBits) - 1 <= std::uint64_t(m_capacity))
        ++m_positionBits;
    m_positionMask = std::uint32_t((std::uint64_t(1) << m_positionBits) - 1);
    m_built = true;
}

void TextLookup::clear()
{
    m_slots.reset();
    m_twinned.clear();
    m_lastSlotKnown = false;
    m_capacity = 0;
    m_count = 0;
    m_filled = 0;
    m_removedSlots = 0;
    m_built = false;
}

void TextLookup::allocate()
{
    // Zeroed pages from the system cost nothing until a slot on them is written, so an early find stays cheap.
    m_slots.reset(static_cast<std::uint32_t *>(std::calloc(m_capacity, sizeof(std::uint32_t))));
    if (!m_slots)
        throw std::bad_alloc();
    m_twinned.assign(m_capacity, false);
}

std::uint32_t TextLookup::tagOf(size_t hash) const
{
    const int tagBits = 32 - m_positionBits;
    if (tagBits == 0)
        return 0;
    // The low bits choose the slot; the top ones tell texts in neighbouring slots apart.
    return std::uint32_t(std::uint64_t(hash) >> (sizeof(size_t) * 8 - size_t(tagBits))) << m_positionBits;
}

size_t TextLookup::insertFirst(int position, QByteArrayView text, size_t hash, const TextAt &textAt)
{
    const std::uint32_t tag = tagOf(hash);
    size_t reusable = m_capacity;
    size_t slot = hash & m_mask;
    for (;; slot = (slot + 1) & m_mask) {
        const std::uint32_t held = m_slots[slot];
        if (isEmpty(held))
            break;
        if (isRemoved(held)) {
            if (reusable == m_capacity)
                reusable = slot;
            continue;
        }
        // Of equal texts the earlier one is found: one seen before stays, one further down the list gives way.
        if ((held & ~m_positionMask) == tag && textAt(positionIn(held)) == text) {
            if (positionIn(held) > position)
                m_slots[slot] = tag | std::uint32_t(position + 1);
            m_twinned[slot] = true;
            return slot;
        }
    }
    if (reusable != m_capacity) {
        slot = reusable;
        --m_removedSlots;
    }
    m_slots[slot] = tag | std::uint32_t(position + 1);
    m_twinned[slot] = false;
    return slot;
}

int TextLookup::fillUntil(QByteArrayView text, size_t hash, const TextAt &textAt)
{
    // In batches: the slots of a batch are asked for from memory together, before any of them is probed. The
    // batches grow from a few texts, so that the step to the next person reads no more than it needs.
    constexpr int MostInABatch = 64;
    QByteArrayView texts[MostInABatch];
    size_t hashes[MostInABatch];
    bool twins[MostInABatch];
    // A text equal to the one before it is a later twin, whose first is in the table already: in a list kept
    // in order twins stand together, and this spares the probe and the comparison far back in the list.
    bool hasPrevious = m_filled > 0 && m_lastSlotKnown;
    QByteArrayView previous = hasPrevious ? textAt(m_filled - 1) : QByteArrayView();
    for (int size = 2; m_filled < m_count; size = std::min(2 * size, MostInABatch)) {
        const int batch = std::min(size, m_count - m_filled);
        for (int i = 0; i < batch; ++i) {
            texts[i] = textAt(m_filled + i);
            twins[i] = hasPrevious && texts[i] == previous;
            previous = texts[i];
            hasPrevious = true;
            if (twins[i])
                continue;
            hashes[i] = hashOf(texts[i]);
#if defined(__GNUC__)
            __builtin_prefetch(&m_slots[hashes[i] & m_mask], 1);
#endif
        }
        for (int i = 0; i < batch; ++i) {
            const int position = m_filled++;
            if (twins[i]) {
                m_twinned[m_lastSlot] = true;
                continue;
            }
            m_lastSlot = insertFirst(position, texts[i], hashes[i], textAt);
            m_lastSlotKnown = true;
            // Every earlier text is in the table and none of them equals text, so an equal one here is the first.
            if (hashes[i] == hash && texts[i] == text)
                return position;
        }
    }
    return -1;
}

int TextLookup::find(QByteArrayView text, const TextAt &textAt)
{
    if (!m_built || m_count == 0)
        return -1;
    if (!m_slots)
        allocate();
    const size_t hash = hashOf(text);
    const std::uint32_t tag = tagOf(hash);
    for (size_t slot = hash & m_mask;; slot = (slot + 1) & m_mask) {
        const std::uint32_t held = m_slots[slot];
        if (isEmpty(held))
            break;
        if (!isRemoved(held) && (held & ~m_positionMask) == tag && textAt(positionIn(held)) == text)
            return positionIn(held);
    }
    return fillUntil(text, hash, textAt);
}

void TextLookup::removed(int removed, QByteArrayView removedText, int count, const TextAt &textAt)
{
    m_count = count;
    // Texts past the filled part are not in the table, and neither is anything after them.
    if (removed >= m_filled)
        return;
    --m_filled;
    m_lastSlotKnown = false;
    bool twinned = false;
    // A slot holds position + 1; empty slots (0) and removed ones (all ones) are left as they are.
    const std::uint32_t gone = std::uint32_t(removed + 1);
    for (size_t slot = 0; slot < m_capacity; ++slot) {
        const std::uint32_t held = m_slots[slot];
        const std::uint32_t place = held & m_positionMask;
        if (place == gone) {
            m_slots[slot] = m_positionMask;
            ++m_removedSlots;
            twinned = m_twinned[slot];
            continue;
        }
        m_slots[slot] = held - (place > gone && place != m_positionMask ? 1 : 0);
    }
    if (twinned) {
        // A later twin of the removed text within the filled part is now the first of it; one past that part
        // is met in order when the filling gets there. More twins may follow it.
        for (int position = removed; position < m_filled; ++position) {
            if (textAt(position) == removedText) {
                m_twinned[insertFirst(position, removedText, hashOf(removedText), textAt)] = true;
                break;
            }
        }
    }
    // Removed slots lengthen every probe; past an eighth of the table it is cheaper to fill it again.
    if (m_removedSlots > m_capacity / 8) {
        m_slots.reset();
        m_filled = 0;
        m_removedSlots = 0;
    }
}

void TextLookup::inserted(int inserted, QByteArrayView insertedText, int count, const TextAt &textAt)
{
    m_count = count;
    // A text past the filled part is met in order when the filling gets there.
    if (inserted >= m_filled)
        return;
    // Past three quarters full the table is made anew, and filled as finds need it.
    if (size_t(count) + size_t(count) / 3 + 1 > m_capacity) {
        build(count, textAt);
        return;
    }
    const std::uint32_t first = std::uint32_t(inserted + 1);
    for (size_t slot = 0; slot < m_capacity; ++slot) {
        const std::uint32_t held = m_slots[slot];
        const std::uint32_t place = held & m_positionMask;
        m_slots[slot] = held + (place >= first && place != m_positionMask ? 1 : 0);
    }
    ++m_filled;
    m_lastSlotKnown = false;
    insertFirst(inserted, insertedText, hashOf(insertedText), textAt);
}

void TextLookup::moved(int from, int to, QByteArrayView oldText, QByteArrayView newText, const TextAt &textAt)
{
    // Where the move touches texts past the filled part, the two steps keep the rule for that part.
    if (std::max(from, to) >= m_filled) {
        removed(from, oldText, m_count - 1, [&textAt, to](int item) { return textAt(item >= to ? item + 1 : item); });
        inserted(to, newText, m_count + 1, textAt);
        return;
    }
    m_lastSlotKnown = false;
    // A slot holds position + 1: those of the texts between the two places move by one, without a branch.
    const std::uint32_t moving = std::uint32_t(from + 1);
    const std::uint32_t lowest = from < to ? std::uint32_t(from + 2) : std::uint32_t(to + 1);
    const std::uint32_t highest = from < to ? std::uint32_t(to + 1) : std::uint32_t(from);
    const std::uint32_t step = from < to ? std::uint32_t(-1) : 1;
    bool twinned = false;
    for (size_t slot = 0; slot < m_capacity; ++slot) {
        const std::uint32_t held = m_slots[slot];
        const std::uint32_t place = held & m_positionMask;
        if (place == moving) {
            m_slots[slot] = m_positionMask;
            ++m_removedSlots;
            twinned = m_twinned[slot];
            continue;
        }
        m_slots[slot] = held + (place >= lowest && place <= highest ? step : 0);
    }
    if (twinned) {
        // A later twin of the old text is now the first of it; more twins may follow it.
        for (int position = std::min(from, to); position < m_filled; ++position) {
            if (position != to && textAt(position) == oldText) {
                m_twinned[insertFirst(position, oldText, hashOf(oldText), textAt)] = true;
                break;
            }
        }
    }
    insertFirst(to, newText, hashOf(newText), textAt);
    if (m_removedSlots > m_capacity / 8) {
        m_slots.reset();
        m_filled = 0;
        m_removedSlots = 0;
    }
}
