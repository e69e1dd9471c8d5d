/*
 * Splits a display name into last and first name, and tells whether one merely repeats names
 * already known.
 */
#include "formattedname.h"

#include <QStringList>

namespace FormattedName {

Names split(const QString &formatted)
{
    const QString words = formatted.simplified();
    if (const QStringList filed = words.split(QLatin1Char(',')); filed.size() == 2 && !filed.at(0).trimmed().isEmpty())
        return {filed.at(0).trimmed(), filed.at(1).trimmed()};
    // Without exactly one comma, Ann Mary Lee gives Lee and Ann Mary; a single word becomes the
    // last name.
    QStringList parts = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    const QString last = parts.takeLast();
    return {last, parts.join(QLatin1Char(' '))};
}

bool repeats(const QString &formatted, const QString &last, const QString &first)
{
    // Simplifying both sides keeps an empty name from leaving a stray space that would spoil the
    // match.
    const QString words = formatted.simplified();
    return words == (first + QLatin1Char(' ') + last).simplified() || words == (last + QLatin1Char(' ') + first).simplified()
        || words == (last + QStringLiteral(", ") + first).simplified();
}

}
