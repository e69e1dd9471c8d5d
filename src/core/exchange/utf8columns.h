#pragma once

#include "core/data/contact.h"

#include <QByteArray>

#include <array>

// A contact's columns encoded once, with views on them for the writers.
class Utf8Columns
{
public:
    explicit Utf8Columns(const Contact &contact);

    const ColumnTexts &texts() const { return m_texts; }

private:
    std::array<QByteArray, ContactTable::ColumnCount> m_bytes;
    ColumnTexts m_texts;
};
