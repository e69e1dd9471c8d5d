#pragma once

#include <QString>

// Where the address book lives when nobody names one: beside the program, else in the user's data folder.
class AddressBookLocation
{
public:
    // The name the window and its tool give every program of ours, and so the data folder's last part.
    static QString applicationName();
    static QString fileName();

    // The user's data folder for Quellory: what QStandardPaths::AppDataLocation names for the window, whichever
    // program asks (the tool has another name of its own).
    static QString dataFolder();

    // phone.mdb beside the program when there is one, so that a build folder or an old installation keeps its
    // file; otherwise phone.mdb in the data folder, whether it exists yet or not.
    static QString defaultFile(const QString &programFolder);

    // The made-up people scripts/run shows while there is no address book: a book of their own in the data
    // folder, so that they never mix with real ones.
    static QString sampleFile();
};
