#pragma once

#include <QString>

// A display name ("FN", "Display Name") stands in for the two names when a file gives no others.
namespace FormattedName {

struct Names
{
    QString last;
    QString first;
};

// "Doe, John Paul", as address books file people, gives Doe and John Paul; otherwise the last word is the last name.
Names split(const QString &formatted);
// Whether the display name says no more than the two names, in either order or filed last name first.
bool repeats(const QString &formatted, const QString &last, const QString &first);

}
