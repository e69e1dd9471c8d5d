#include "contact.h"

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
