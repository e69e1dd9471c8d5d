#pragma once

#include "core/data/contact.h"

// Reads people one at a time from a contact file, so memory does not grow with the file.
class ContactReader
{
public:
    virtual ~ContactReader() = default;

    // The next person that could be read, with the details kept in the notes; false at the end of the file.
    // Cards or rows that cannot be read are noted in the report and passed over.
    virtual bool next(Contact &contact) = 0;
    virtual qint64 bytesRead() const = 0;
};
