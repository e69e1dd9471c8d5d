#pragma once

#include "core/data/contact.h"
#include "core/exchange/importer.h"
#include "core/exchange/importreport.h"

#include <QByteArray>
#include <QList>
#include <QMap>

#include <initializer_list>
#include <utility>

// Contact files read from bytes in memory, the way an import reads them, and columns by name for messages.
namespace ContactFiles {

QList<Contact> read(const QByteArray &bytes, ExchangeFormat format, ImportReport *report = nullptr);
QList<Contact> readCards(const QByteArray &bytes, ImportReport *report = nullptr);
QList<Contact> readTable(const QByteArray &bytes, ImportReport *report = nullptr);

// Column name to text, for the columns that hold one.
QMap<QString, QString> columnsOf(const Contact &contact);

// Bytes of a sample under tests/core/exchange/contacts.
QByteArray sample(const QString &name);

// A text from a literal in UTF-8 or from a QString, so tables of expected columns can mix both.
struct Text
{
    Text(const char *utf8)
        : text(QString::fromUtf8(utf8))
    {
    }
    Text(const QString &string)
        : text(string)
    {
    }
    QString text;
};

// The columns a person must come in with, by name, as columnsOf() gives them.
QMap<QString, QString> columns(std::initializer_list<std::pair<const char *, Text>> pairs);

}
