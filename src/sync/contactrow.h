#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// One person as PhoneList holds them: column name to text, absent or empty for no value.
using ContactRow = QMap<QString, QString>;

namespace ContactColumns {

// The columns a sync keeps the same on both sides, in the order of the table.
const QStringList &all();

// Last and first name as one line, for messages.
QString displayName(const ContactRow &row);

}
