#pragma once

#include "core/data/contact.h"

#include <QByteArray>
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
};

Reading read(const QByteArray &card);

// The card with N and FN, the work and home TEL and ADR the import placed, and NOTE as after says.
QByteArray edited(const QByteArray &card, const Contact &after);

// A new card for a person the server has not seen.
QByteArray newCard(const Contact &contact, const QString &uid);

// A contact group (KIND:group, or Apple's X-ADDRESSBOOKSERVER-KIND:group): a list of people, not a person.
bool isGroup(const QByteArray &card);

// The columns of two people are the same; what a card holds beyond them is not compared.
bool sameColumns(const Contact &a, const Contact &b);

}
