#pragma once

#include "person.h"

#include <QList>

// People in and out of a phone.mdb that exists already.
namespace AddressBookFile {

// Adds everyone in one transaction: a failure part-way leaves the file as it was. Throws StoreError.
void addPeople(const QString &path, const QList<Person> &people);

// Everyone in the order they were added.
QList<Person> people(const QString &path);

}
