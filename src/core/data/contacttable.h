#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>


// The contact table: its name, columns, Home and Work groups and schema, the window's query and its two
// searches.
namespace ContactTable {

inline const QString TableName = QStringLiteral("PhoneList");
inline const QString Query = QStringLiteral("select * from ") + TableName + QStringLiteral(" order by LastName,FirstName");
inline const QString CountQuery = QStringLiteral("SELECT count(*) FROM ") + TableName;

inline const QString IdColumn = QStringLiteral("ID");
inline const QString LastNameColumn = QStringLiteral("LastName");
inline const QString FirstNameColumn = QStringLiteral("FirstName");

// The columns of a person after the record number, in the order of the table; columnNames() spells them.
enum class Column {
    LastName, FirstName,
    WorkPhone, WorkAddress, WorkCity, WorkRegion, WorkCountry, WorkPostalCode,
    HomePhone, HomeAddress, HomeCity, HomeRegion, HomeCountry, HomePostalCode,
    Notes,
};
inline constexpr int ColumnCount = int(Column::Notes) + 1;
const QStringList &columnNames();
inline QString columnName(Column column) { return columnNames().at(int(column)); }

// The Work and Home groups share one shape: a telephone number, and an address as street, city, region,
// country and postal code.
struct Place {
    Column phone, address, city, region, country, postalCode;
};
inline constexpr Place WorkPlace{Column::WorkPhone, Column::WorkAddress, Column::WorkCity,
                                 Column::WorkRegion, Column::WorkCountry, Column::WorkPostalCode};
inline constexpr Place HomePlace{Column::HomePhone, Column::HomeAddress, Column::HomeCity,
                                 Column::HomeRegion, Column::HomeCountry, Column::HomePostalCode};
// The page headed "Home" shows and edits the Work columns and the page headed "Work" the Home columns, as files
// written by earlier versions hold what people typed under those headings; a card's HOME goes where the Home
// page shows it, and comes from there.
inline constexpr Place ShownAsHome = WorkPlace;
inline constexpr Place ShownAsWork = HomePlace;

// Adds a person: every column after the record number, in order, each bound to one parameter.
const QString &insertStatement();
// The table and its name index as a new address book gets them.
const QString &schema();

// "ID = 42": the record number goes in as digits, so nothing from a user or a file reaches the text.
QString idCondition(qint64 id);

// The names are bound as values, so an apostrophe or anything else in them is found like any other name.
inline const QString NameCondition = QStringLiteral("LastName = ? AND FirstName = ?");
// The people from a name on in the window's order.
inline const QString FromNameCondition = QStringLiteral("(LastName, FirstName) >= (?, ?)");

}
