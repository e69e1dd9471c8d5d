#pragma once

#include <QList>
#include <QTemporaryDir>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Small address books for tests, written with plain SQL so that no record set or navigator shapes them.
namespace Fixture {

struct Person {
    QVariant lastName;
    QVariant firstName;
    QVariantMap columns = {};
};

// A new phone.mdb in the folder holding these people, their record numbers in list order from 1.
QString createPhoneFile(const QString &folder, const QList<Person> &people);

// Every row of PhoneList by record number, each as column name to value.
QList<QVariantMap> rows(const QString &path);

// The first column of the first row of a query on the file.
QVariant scalar(const QString &path, const QString &sql);

// Runs statements on the file through a connection of its own.
void execute(const QString &path, const QString &sql);

// A home folder of the test's own, with a folder for the program and the data folder the desktop names, so
// the user's real address book is never chosen or touched. HOME and XDG_DATA_HOME point into it.
class PrivateHome
{
public:
    PrivateHome();

    bool isValid() const { return m_folder.isValid(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }
    QString programFolder() const { return filePath(QStringLiteral("program")); }
    QString dataHome() const { return filePath(QStringLiteral("data")); }

private:
    QTemporaryDir m_folder;
};

}
