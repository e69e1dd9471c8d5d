#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One <response> of a WebDAV multistatus answer, with the properties the server found (status 200).
struct DavResource {
    QString href;
    // The response's own status when it has one (a removed member in a sync report is 404), else 200.
    int status = 200;
    QByteArray etag;
    QByteArray addressData;
    bool isCollection = false;
    bool isAddressBook = false;
    QString displayName;
    QStringList principal;
    QStringList addressBookHome;
};

// A whole multistatus answer, read at once; anything else, including a half answer, is an error.
struct Multistatus {
    QList<DavResource> resources;
    QString syncToken;
    QString error;

    static Multistatus parse(const QByteArray &xml);
};
