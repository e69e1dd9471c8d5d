/*
 * Finds the first position holding a given text, by a hash table with linear probing. The slots
 * hold positions alone and the texts are fetched through textAt, so a removal from the list must
 * be passed to removed() for the positions to stay right. A search ends at a match or an Empty
 * slot.
 */
#include "textlookup.h"

#include <QHash>

void TextLookup::build(int count, const TextAt &textAt)
{
    // A power of two, so that m_mask can stand for a modulo, and at least twice the count: 100
    // texts get 256 slots.
    size_t capacity = 16;
    while (capacity < size_t(count) * 2)
        capacity *= 2;
    m_slots.assign(capacity, Empty);
    m_mask = capacity - 1;
    for (int position = 0; position < count; ++position)
        insertFirst(position, textAt);
    m_built = true;
}

void TextLookup::clear()
{
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_built = false;
}

size_t TextLookup::slotOf(QStringView text) const
{
    return qHash(text) & m_mask;
}

void TextLookup::insertFirst(int position, const TextAt &textAt)
{
    const QStringView text = textAt(position);
    size_t slot = slotOf(text);
    size_t reusable = m_slots.size();
    for (;; slot = (slot + 1) & m_mask) {
        const int held = m_slots[slot];
        if (held == Empty)
            break;
        // Probing goes on past a Deleted slot, since an equal text may lie beyond it.
        if (held == Deleted) {
            if (reusable == m_slots.size())
                reusable = slot;
            continue;
        }
        // An equal text seen before stays the one found.
        if (textAt(held) == text)
            return;
    }
    m_slots[reusable != m_slots.size() ? reusable : slot] = position;
}

int TextLookup::find(QStringView text, const TextAt &textAt) const
{
    if (m_slots.empty())
        return -1;
    for (size_t slot = slotOf(text);; slot = (slot + 1) & m_mask) {
        const int held = m_slots[slot];
        if (held == Empty)
            return -1;
        if (held != Deleted && textAt(held) == text)
            return held;
    }
}

// count and textAt describe the list after the removal: with 5 gone, a held 6 becomes 5.
void TextLookup::removed(int removed, QStringView removedText, int count, const TextAt &textAt)
{
    bool wasFirst = false;
    for (int &held : m_slots) {
        if (held == removed) {
            held = Deleted;
            wasFirst = true;
        } else if (held > removed) {
            --held;
        }
    }
    if (!wasFirst)
        return;
    // A later twin of the removed text is now the first of it.
    for (int position = removed; position < count; ++position) {
        if (textAt(position) == removedText) {
            insertFirst(position, textAt);
            return;
        }
    }
}
