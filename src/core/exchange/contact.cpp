/*
 * Turns a person's text columns into UTF-8 for the writers, moves what has no column into the
 * notes, and takes display names apart or compares them with the two names.
 */
#include "contact.h"

Utf8Columns::Utf8Columns(const Contact &contact)
{
    // Each view points into the array stored beside it, so the texts last only as long as this
    // object.
    for (size_t i = 0; i < m_bytes.size(); ++i) {
        m_bytes[i] = contact.values[i].toUtf8();
        m_texts[i] = m_bytes[i];
    }
}

void Contact::keepDetailsInNotes()
{
    if (details.isEmpty())
        return;
    QString &notes = (*this)[Column::Notes];
    if (!notes.isEmpty())
        notes += QLatin1Char('\n');
    notes += ContactNotes::Heading + QLatin1Char('\n') + details.join(QLatin1Char('\n'));
    details.clear();
}

namespace FormattedName {

Names split(const QString &formatted)
{
    const QString words = formatted.simplified();
    // Exactly one comma counts as filed: "Doe, John, Jr." falls through to the last word.
    if (const QStringList filed = words.split(QLatin1Char(',')); filed.size() == 2 && !filed.at(0).trimmed().isEmpty())
        return {filed.at(0).trimmed(), filed.at(1).trimmed()};
    QStringList parts = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    const QString last = parts.takeLast();
    return {last, parts.join(QLatin1Char(' '))};
}

bool repeats(const QString &formatted, const QString &last, const QString &first)
{
    const QString words = formatted.simplified();
    return words == (first + QLatin1Char(' ') + last).simplified() || words == (last + QLatin1Char(' ') + first).simplified()
        || words == (last + QStringLiteral(", ") + first).simplified();
}

}
