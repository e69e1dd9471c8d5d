#pragma once

#include <QtGlobal>

#include <cstdint>
#include <vector>

// A list of 64-bit numbers kept in 32 bits each for as long as every one of them fits, as a table's own record
// numbers do; the first number that does not fit widens the whole list once.
class CompactNumbers
{
public:
    CompactNumbers() = default;
    CompactNumbers(size_t count, qint64 value) { assign(count, value); }

    size_t size() const { return m_wide ? m_wideValues.size() : m_narrowValues.size(); }
    bool empty() const { return size() == 0; }
    // Whether the numbers take 64 bits each.
    bool isWide() const { return m_wide; }
    qint64 operator[](size_t index) const { return m_wide ? m_wideValues[index] : m_narrowValues[index]; }

    void assign(size_t count, qint64 value);
    void reserve(size_t count);
    // Cuts the list to count numbers, or lengthens it with copies of value.
    void resize(size_t count, qint64 value);
    void clear();
    // The narrow case inline, as a fill of a million numbers takes it a million times.
    void set(size_t index, qint64 value)
    {
        if (!m_wide && fitsNarrow(value))
            m_narrowValues[index] = std::int32_t(value);
        else
            setWide(index, value);
    }
    void push_back(qint64 value)
    {
        if (!m_wide && fitsNarrow(value))
            m_narrowValues.push_back(std::int32_t(value));
        else
            pushBackWide(value);
    }
    void insert(size_t index, qint64 value);
    void erase(size_t index);
    // Moves the number at from to to; the ones between move up or down by one.
    void move(size_t from, size_t to);

private:
    static bool fitsNarrow(qint64 value) { return value >= INT32_MIN && value <= INT32_MAX; }
    void widenFor(qint64 value);
    void setWide(size_t index, qint64 value);
    void pushBackWide(qint64 value);

    std::vector<std::int32_t> m_narrowValues;
    std::vector<qint64> m_wideValues;
    bool m_wide = false;
};
