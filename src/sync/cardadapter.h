#pragma once

#include "contactrow.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The sync's one door to the vCard reader and writer of the import: a card's text to a row and back.
namespace CardAdapter {

struct Reading {
    std::optional<ContactRow> row;
    QString problem;
};

// The columns the card fills; details with no column stay on the card and are not copied into Notes.
Reading toRow(const QByteArray &card);

// A new card for a person with nothing on the server yet.
QByteArray newCard(const ContactRow &row, const QString &uid);

// The row as it reads back from a card: what "the same value" means when comparing with the server.
ContactRow normalized(const ContactRow &row);

}
