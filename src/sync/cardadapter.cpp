/*
 * Turns card text into a row and back through VCard, with CardLines choosing which lines the
 * reader sees and adding the UID to a new card.
 */
#include "cardadapter.h"

#include "cardlines.h"
#include "vcard.h"

namespace CardAdapter {

Reading toRow(const QByteArray &card)
{
    Reading reading;
    const ImportResult result = VCard::read(CardLines(card).mappedText());
    // The row stays unset when there is a problem, so callers must test it before use.
    if (result.people.size() != 1) {
        reading.problem = !result.skipped.isEmpty() ? result.skipped.first().reason
                                                    : QStringLiteral("the text holds %1 cards, not one").arg(result.people.size());
        return reading;
    }
    ContactRow row = result.people.first().columns;
    // Parts of N beyond last and first name stay on the card; the reader would have added them to Notes.
    if (result.keptInNotes > 0) {
        QString notes = row.value(QStringLiteral("Notes"));
        const qsizetype heading = notes.lastIndexOf(PersonColumns::NotesHeading);
        // The character before the heading goes too: a heading at 3 cuts the notes to 2
        // characters, one at 0 leaves nothing.
        if (heading >= 0)
            notes.truncate(qMax<qsizetype>(heading - 1, 0));
        if (notes.isEmpty())
            row.remove(QStringLiteral("Notes"));
        else
            row.insert(QStringLiteral("Notes"), notes);
    }
    reading.row = row;
    return reading;
}

QByteArray newCard(const ContactRow &row, const QString &uid)
{
    Person person;
    for (auto it = row.begin(); it != row.end(); ++it)
        if (!it.value().isEmpty())
            person.columns.insert(it.key(), it.value());
    return CardLines::withUid(VCard::write({person}), uid);
}

ContactRow normalized(const ContactRow &row)
{
    // The UID has no column and mappedText() leaves its line out, so a fixed one does not reach
    // the row.
    return toRow(newCard(row, QStringLiteral("x"))).row.value_or(ContactRow());
}

}
