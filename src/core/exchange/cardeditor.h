#pragma once

#include "core/data/contact.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// A card of the server as the import reads it, and the card to send back: the server's card with only the
// lines of the columns that changed written anew, so everything else on it keeps its bytes.
namespace CardEditor {

struct Reading {
    // The columns, with Notes holding NOTE alone: what has no column stays on the card, in details.
    std::optional<Contact> contact;
    // Why the card gives no person (no name, a version this program does not read).
    QString problem;
    // Why lines of the card were not read (one longer than the reader takes): what they hold reached no column.
    QStringList linesLeftOut;
    // A contact group (KIND:group, or Apple's X-ADDRESSBOOKSERVER-KIND:group): a list of people, not a person.
    bool group = false;
};

Reading read(const QByteArray &card);

// The card with N and FN, the work and home TEL and ADR the import placed, and NOTE as after says.
QByteArray edited(const QByteArray &card, const Contact &after);

// The card with the edits that turned the kept lines before into those now (version 4.0 lines, each ended by
// CR LF): a line of the card that says a line no longer kept goes, or takes the new value of its property; a
// line kept anew that the card does not hold is added. What the edits did not touch keeps its bytes.
QByteArray withKeptEdits(const QByteArray &card, QByteArrayView before, QByteArrayView now);

// A new card for a person the server has not seen.
QByteArray newCard(const Contact &contact, const QString &uid);

// A telephone number by its digits ("tel:441611"), so that two ways of writing it compare equal; empty when it
// has too few digits to say whose it is.
QString phoneKey(const QString &number);
// The card's telephone numbers by phoneKey and its e-mail addresses as "mailto:" in lower case: what tells two
// cards of one name apart as the same person or not.
QSet<QString> phonesAndEmails(const QByteArray &card);

// The columns of two people are the same; what a card holds beyond them is not compared.
bool sameColumns(const Contact &a, const Contact &b);

}
