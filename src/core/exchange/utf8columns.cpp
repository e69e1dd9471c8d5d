/*
 * Encodes each column of a contact once and points the matching view at the bytes held here.
 */
#include "utf8columns.h"

Utf8Columns::Utf8Columns(const Contact &contact)
{
    for (size_t i = 0; i < m_bytes.size(); ++i) {
        m_bytes[i] = contact.values[i].toUtf8();
        m_texts[i] = m_bytes[i];
    }
}
