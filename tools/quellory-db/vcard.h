#pragma once

#include "importresult.h"

#include <QByteArray>

// vCard files: reads versions 2.1, 3.0 and 4.0, writes 4.0.
namespace VCard {

ImportResult read(const QByteArray &file);
QByteArray write(const QList<Person> &people);

}
