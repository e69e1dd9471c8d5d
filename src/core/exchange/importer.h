#pragma once

#include "importreport.h"

#include <QString>

#include <functional>

class QIODevice;

enum class ExchangeFormat { VCard, Csv };

// Adds the people of a vCard or CSV file to an address book that exists, card by card, in one transaction:
// a failure part-way leaves the file as it was. A person identical in every column to one that was there
// before is not added again, nor is a card whose UID a person of the book holds: it is that person, and they
// stay as they are.
namespace Importer {

// People done, bytes read, bytes in all (0 when not known).
using Progress = std::function<void(qint64 people, qint64 bytes, qint64 total)>;

// The most read from standard input, which has no end of its own to stop at.
inline constexpr qint64 StandardInputLimit = qint64(1) << 30;

// Reads a regular file, or standard input when the name is "-". Throws ExchangeError or StoreError.
ImportReport importFile(const QString &file, ExchangeFormat format, const QString &addressBook, const Progress &progress = {});

// Reads an open device; name is for messages, size for progress (0 when not known), limit bounds the bytes read.
ImportReport importDevice(QIODevice &device, const QString &name, ExchangeFormat format, const QString &addressBook,
                          qint64 size = 0, qint64 limit = 0, const Progress &progress = {});

}
