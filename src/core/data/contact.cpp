#include "contact.h"

void Contact::keepDetailsInNotes()
{
    if (details.isEmpty())
        return;
    QString &notes = (*this)[Column::Notes];
    if (!notes.isEmpty())
        notes += QLatin1Char('\n');
    // Notes that an export wrote end in the block already; a second heading would make another person of them.
    if (!notes.split(QLatin1Char('\n')).contains(ContactNotes::Heading))
        notes += ContactNotes::Heading + QLatin1Char('\n');
    notes += details.join(QLatin1Char('\n'));
    details.clear();
}
