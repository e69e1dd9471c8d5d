#pragma once

#include "core/data/contact.h"

#include <QByteArrayList>
#include <QList>
#include <QStringList>

#include <optional>

// Which of a person's telephone numbers and addresses take the two Home and Work places of the table, the
// same for a vCard and for a table with numbered phone columns; the rest is kept in the notes with its kind.
namespace Placement {

struct Phone {
    QString number;
    // In lower case, as vCard names them: home, work, cell, fax, pager, voice, text...
    QByteArrayList types;
    // 1 for the most preferred, 0 for not marked.
    int preference = 0;
};

struct Address {
    // Post office box, extended address, street, city, region, postal code, country.
    QStringList parts;
    QByteArrayList types;
    int preference = 0;
};

// Which item of the list took the home place and which the work place; a sync rewrites just those lines.
struct Places {
    std::optional<qsizetype> home;
    std::optional<qsizetype> work;
};

// Typed home and work voice numbers first (the preferred one among several), then a place left free takes the
// best remaining voice number: mobile before untyped before others. Fax, pager, modem and text-only numbers
// never take a place.
Places placePhones(const QList<Phone> &phones, Contact &contact);
Places placeAddresses(const QList<Address> &addresses, Contact &contact);

// "Mobile", "Work fax", "Home phone", "Pager": what a number is, for the notes.
QString phoneKind(const QByteArrayList &types);

// " (home,work)": the kinds a detail was given, sorted, for the notes; empty when it has none.
QString typesText(const QByteArrayList &types);

}
