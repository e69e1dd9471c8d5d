#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The contact table as the window uses it: its query, its two searches and the display name of a row.
namespace ContactTable {

inline const QString Query = QStringLiteral("select * from PhoneList order by LastName,FirstName");

inline const QString IdColumn = QStringLiteral("ID");
inline const QString LastNameColumn = QStringLiteral("LastName");
inline const QString FirstNameColumn = QStringLiteral("FirstName");

// "ID = 42": the record number goes in as digits, so nothing from a user or a file reaches the text.
QString idCondition(qint64 id);

// The names are bound as values, so an apostrophe or anything else in them is found like any other name.
inline const QString NameCondition = QStringLiteral("LastName = ? AND FirstName = ?");
// The people from a name on in the window's order.
inline const QString FromNameCondition = QStringLiteral("(LastName, FirstName) >= (?, ?)");

// "Last, First"; none when either half is null.
std::optional<QString> displayName(const QVariant &lastName, const QVariant &firstName);

}
