#pragma once

#include <QList>
#include <QString>

// The e-mail addresses an import kept in a person's notes ("EMAIL (work): ann@example.org", a table's
// "E-mail Address: ..."), as the table has no column for them.
namespace NotesEmails {

struct Address {
    QString address;
    // The kind the card or table gave it ("work", "home"), empty when none.
    QString kind;
};

QList<Address> of(const QString &notes);

}
