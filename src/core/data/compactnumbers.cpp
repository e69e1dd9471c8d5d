/*
 * Stores numbers in one of two vectors, narrow or wide, with m_wide saying which one counts while
 * the other stays empty. Calls that bring a value in go through widenFor() first and choose the
 * vector afterwards, since that call may switch it. Erasing or overwriting a large number leaves
 * the list wide; clear(), and assign() through it, makes it narrow again.
 */
#include "compactnumbers.h"

#include <algorithm>

void CompactNumbers::assign(size_t count, qint64 value)
{
    clear();
    widenFor(value);
    if (m_wide)
        m_wideValues.assign(count, value);
    else
        m_narrowValues.assign(count, std::int32_t(value));
}

void CompactNumbers::reserve(size_t count)
{
    if (m_wide)
        m_wideValues.reserve(count);
    else
        m_narrowValues.reserve(count);
}

// The value counts even when the list is being cut: one that does not fit widens it all the same.
void CompactNumbers::resize(size_t count, qint64 value)
{
    widenFor(value);
    if (m_wide)
        m_wideValues.resize(count, value);
    else
        m_narrowValues.resize(count, std::int32_t(value));
}

void CompactNumbers::clear()
{
    // Narrow again, and without the memory a wide list held.
    m_narrowValues = {};
    m_wideValues = {};
    m_wide = false;
}

void CompactNumbers::setWide(size_t index, qint64 value)
{
    widenFor(value);
    m_wideValues[index] = value;
}

void CompactNumbers::pushBackWide(qint64 value)
{
    widenFor(value);
    m_wideValues.push_back(value);
}

void CompactNumbers::insert(size_t index, qint64 value)
{
    widenFor(value);
    if (m_wide)
        m_wideValues.insert(m_wideValues.begin() + qsizetype(index), value);
    else
        m_narrowValues.insert(m_narrowValues.begin() + qsizetype(index), std::int32_t(value));
}

void CompactNumbers::erase(size_t index)
{
    if (m_wide)
        m_wideValues.erase(m_wideValues.begin() + qsizetype(index));
    else
        m_narrowValues.erase(m_narrowValues.begin() + qsizetype(index));
}

// With a b c d e, moving 1 to 3 rotates b c d into c d b, giving a c d b e. Equal positions change
// nothing.
void CompactNumbers::move(size_t from, size_t to)
{
    const auto rotate = [from, to](auto &values) {
        if (from < to)
            std::rotate(values.begin() + qsizetype(from), values.begin() + qsizetype(from) + 1, values.begin() + qsizetype(to) + 1);
        else
            std::rotate(values.begin() + qsizetype(to), values.begin() + qsizetype(from), values.begin() + qsizetype(from) + 1);
    };
    if (m_wide)
        rotate(m_wideValues);
    else
        rotate(m_narrowValues);
}

void CompactNumbers::widenFor(qint64 value)
{
    if (m_wide || fitsNarrow(value))
        return;
    // Room for one more, so that the push_back or insert that caused the widening need not
    // reallocate at once.
    m_wideValues.reserve(std::max(m_narrowValues.capacity(), m_narrowValues.size() + 1));
    m_wideValues.assign(m_narrowValues.begin(), m_narrowValues.end());
    m_narrowValues = {};
    m_wide = true;
}
