/*
 * Runs the import's own readers over bytes held in memory and turns contacts into name-to-text
 * maps that a test can compare; readCards() and readTable() just pick the format for read().
 */
#include "contactfiles.h"

#include "core/exchange/bytesource.h"
#include "core/exchange/csvcontacts.h"
#include "core/exchange/vcardcontacts.h"

#include <QBuffer>
#include <QFile>

#include <memory>

namespace ContactFiles {

QList<Contact> read(const QByteArray &bytes, ExchangeFormat format, ImportReport *report)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ByteSource source(buffer, QStringLiteral("test"));
    ImportReport local;
    ImportReport &used = report ? *report : local;
    // Declared after the buffer, source and report it works on, so it is destroyed before them.
    std::unique_ptr<ContactReader> reader;
    if (format == ExchangeFormat::VCard)
        reader = std::make_unique<VCardReader>(source, used);
    else
        reader = std::make_unique<CsvReader>(source, used);
    QList<Contact> contacts;
    Contact contact;
    while (reader->next(contact))
        contacts << contact;
    // Added to, not set, so a report used for several reads sums them up.
    used.added += contacts.size();
    return contacts;
}

QList<Contact> readCards(const QByteArray &bytes, ImportReport *report)
{
    return read(bytes, ExchangeFormat::VCard, report);
}

QList<Contact> readTable(const QByteArray &bytes, ImportReport *report)
{
    return read(bytes, ExchangeFormat::Csv, report);
}

QMap<QString, QString> columnsOf(const Contact &contact)
{
    QMap<QString, QString> columns;
    // Empty values are skipped, so a column is either absent or has text.
    for (int i = 0; i < ContactTable::ColumnCount; ++i)
        if (!contact.values[size_t(i)].isEmpty())
            columns.insert(ContactTable::columnNames().at(i), contact.values[size_t(i)]);
    return columns;
}

QByteArray sample(const QString &name)
{
    QFile file(QStringLiteral(QUELLORY_CONTACT_SAMPLES "/") + name);
    // A sample that cannot be opened gives the same empty bytes as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMap<QString, QString> columns(std::initializer_list<std::pair<const char *, Text>> pairs)
{
    QMap<QString, QString> map;
    // A name given twice keeps its last text.
    for (const auto &[name, value] : pairs)
        map.insert(QString::fromUtf8(name), value.text);
    return map;
}

}
