#pragma once

#include "importresult.h"

#include <QByteArray>

// Comma-separated tables as RFC 4180 has them, UTF-8 with or without a byte-order mark, a header row first.
namespace CsvTable {

ImportResult read(const QByteArray &file);
QByteArray write(const QList<Person> &people);

// The column a header names: ours, or one of the names other address books write; empty for none.
QString columnForHeader(const QString &header);

}
