#include "addressbooklocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString AddressBookLocation::applicationName()
{
    return QStringLiteral("Quellory");
}

QString AddressBookLocation::fileName()
{
    return QStringLiteral("phone.mdb");
}

QString AddressBookLocation::dataFolder()
{
    // AppDataLocation with no organisation is the generic data folder plus the application's name; naming it
    // here keeps the tool, whose own name differs, on the window's file.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(applicationName());
}

QString AddressBookLocation::sampleFile()
{
    return QDir(dataFolder()).filePath(QStringLiteral("sample.mdb"));
}

QString AddressBookLocation::defaultFile(const QString &programFolder)
{
    const QString beside = QDir(programFolder).filePath(fileName());
    if (QFileInfo::exists(beside))
        return beside;
    return QDir(dataFolder()).filePath(fileName());
}
