#pragma once

#include "exchange/contact.h"
#include "exchange/importer.h"
#include "exchange/importreport.h"

#include <QByteArray>
#include <QList>

// Contact files read from bytes in memory, the way an import reads them, and columns by name for messages.
namespace ContactFiles {

QList<Contact> read(const QByteArray &bytes, ExchangeFormat format, ImportReport *report = nullptr);
QList<Contact> readCards(const QByteArray &bytes, ImportReport *report = nullptr);
QList<Contact> readTable(const QByteArray &bytes, ImportReport *report = nullptr);

// Column name to text, for the columns that hold one.
QMap<QString, QString> columnsOf(const Contact &contact);

// Bytes of a sample under tests/data/contacts.
QByteArray sample(const QString &name);

}
