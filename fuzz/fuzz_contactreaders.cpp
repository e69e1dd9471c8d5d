// Feeds the vCard and CSV readers arbitrary bytes, as an import or a sync server hands them over. They must never
// crash, read out of bounds or hang; every person they give has a name, and what our writers then write of that
// person reads back to the same columns.

#include "core/exchange/bytesource.h"
#include "core/exchange/csvcontacts.h"
#include "core/exchange/exchangeerror.h"
#include "core/exchange/importreport.h"
#include "core/exchange/vcardcontacts.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

enum class Format { VCard, Csv };

std::unique_ptr<ContactReader> readerOf(Format format, ByteSource &source, ImportReport &report)
{
    if (format == Format::VCard)
        return std::make_unique<VCardReader>(source, report);
    return std::make_unique<CsvReader>(source, report);
}

// Every person read from the bytes, or nothing when the readers give up on them as a whole.
QList<Contact> readAll(Format format, const QByteArray &bytes, qsizetype maxLine)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ByteSource source(buffer, QStringLiteral("fuzz"), 0, maxLine);
    ImportReport report;
    QList<Contact> contacts;
    try {
        auto reader = readerOf(format, source, report);
        Contact contact;
        while (reader->next(contact))
            contacts << contact;
    } catch (const ExchangeError &) {
        return {};
    }
    return contacts;
}

QByteArray written(Format format, const Contact &contact)
{
    if (format == Format::VCard)
        return VCardWriter::card(contact);
    QByteArray out;
    CsvWriter::appendHeader(out);
    return out + CsvWriter::row(contact);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the format and how long a line may grow before it is cut, so both paths are met.
    const Format format = (data[0] & 1) ? Format::Csv : Format::VCard;
    const qsizetype maxLine = (data[0] & 2) ? 64 : 16 * 1024;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    for (const Contact &contact : readAll(format, bytes, maxLine)) {
        if (!contact.hasName())
            __builtin_trap();
        const QList<Contact> again = readAll(format, written(format, contact), 16 * 1024);
        if (again.size() != 1 || again.first().values != contact.values)
            __builtin_trap();
    }
    return 0;
}
