#include "multistatus.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(Multistatus)
};

const QString Dav = QStringLiteral("DAV:");
const QString CardDav = QStringLiteral("urn:ietf:params:xml:ns:carddav");

// "HTTP/1.1 404 Not Found" gives 404; anything unreadable gives 0.
int statusCode(const QString &line)
{
    const QStringList words = line.simplified().split(QLatin1Char(' '));
    return words.size() >= 2 ? words.at(1).toInt() : 0;
}

bool forbiddenInXml(uint code)
{
    return (code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D) || code == 0xFFFE || code == 0xFFFF;
}

// A server stores what another client sent and writes it into its answers as it is, where a control character
// makes the whole answer unreadable: those characters, raw or as references, are left out so the rest is read.
QByteArray withoutForbiddenCharacters(const QByteArray &body)
{
    QByteArray out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const uchar byte = uchar(body.at(i));
        if (byte < 0x20 && forbiddenInXml(byte))
            continue;
        if (byte == '&' && body.mid(i + 1, 1) == "#") {
            const qsizetype end = body.indexOf(';', i);
            if (end > i && end - i <= 12) {
                const QByteArray number = body.mid(i + 2, end - i - 2);
                bool ok = false;
                const uint code = number.startsWith('x') || number.startsWith('X') ? number.mid(1).toUInt(&ok, 16) : number.toUInt(&ok);
                if (ok && forbiddenInXml(code)) {
                    i = end;
                    continue;
                }
            }
        }
        out += char(byte);
    }
    return out;
}

bool is(const QXmlStreamReader &xml, const QString &space, const char *name)
{
    return xml.namespaceUri() == space && xml.name() == QLatin1String(name);
}

// The hrefs inside the current element, up to its end.
QStringList hrefsIn(QXmlStreamReader &xml)
{
    QStringList hrefs;
    while (xml.readNextStartElement()) {
        if (is(xml, Dav, "href"))
            hrefs << xml.readElementText().trimmed();
        else
            xml.skipCurrentElement();
    }
    return hrefs;
}

void readProp(QXmlStreamReader &xml, DavResource &found)
{
    while (xml.readNextStartElement()) {
        if (is(xml, Dav, "getetag")) {
            found.etag = xml.readElementText().trimmed().toUtf8();
        } else if (is(xml, CardDav, "address-data")) {
            found.addressData = xml.readElementText().toUtf8();
        } else if (is(xml, Dav, "displayname")) {
            found.displayName = xml.readElementText().trimmed();
        } else if (is(xml, Dav, "current-user-principal")) {
            found.principal = hrefsIn(xml);
        } else if (is(xml, CardDav, "addressbook-home-set")) {
            found.addressBookHome = hrefsIn(xml);
        } else if (is(xml, Dav, "resourcetype")) {
            while (xml.readNextStartElement()) {
                if (is(xml, Dav, "collection"))
                    found.isCollection = true;
                else if (is(xml, CardDav, "addressbook"))
                    found.isAddressBook = true;
                xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
}

void readPropstat(QXmlStreamReader &xml, DavResource &resource)
{
    DavResource found;
    int status = 0;
    while (xml.readNextStartElement()) {
        if (is(xml, Dav, "prop"))
            readProp(xml, found);
        else if (is(xml, Dav, "status"))
            status = statusCode(xml.readElementText());
        else
            xml.skipCurrentElement();
    }
    // Properties the server could not give come back with 404 inside the same response; they are simply absent.
    if (status < 200 || status >= 300)
        return;
    if (!found.etag.isEmpty())
        resource.etag = found.etag;
    if (!found.addressData.isEmpty())
        resource.addressData = found.addressData;
    if (!found.displayName.isEmpty())
        resource.displayName = found.displayName;
    resource.isCollection = resource.isCollection || found.isCollection;
    resource.isAddressBook = resource.isAddressBook || found.isAddressBook;
    resource.principal += found.principal;
    resource.addressBookHome += found.addressBookHome;
}

DavResource readResponse(QXmlStreamReader &xml)
{
    DavResource resource;
    while (xml.readNextStartElement()) {
        if (is(xml, Dav, "href"))
            resource.href = xml.readElementText().trimmed();
        else if (is(xml, Dav, "status"))
            resource.status = statusCode(xml.readElementText());
        else if (is(xml, Dav, "propstat"))
            readPropstat(xml, resource);
        else
            xml.skipCurrentElement();
    }
    return resource;
}

}

Multistatus Multistatus::parse(const QByteArray &body)
{
    Multistatus answer;
    QXmlStreamReader xml(withoutForbiddenCharacters(body));
    if (!xml.readNextStartElement() || !is(xml, Dav, "multistatus")) {
        answer.error = Text::tr("the answer is not a WebDAV multistatus");
        return answer;
    }
    while (xml.readNextStartElement()) {
        if (is(xml, Dav, "response"))
            answer.resources << readResponse(xml);
        else if (is(xml, Dav, "sync-token"))
            answer.syncToken = xml.readElementText().trimmed();
        else
            xml.skipCurrentElement();
    }
    if (xml.hasError()) {
        answer.resources.clear();
        answer.error = Text::tr("the answer is not well-formed XML (%1 at line %2)")
                           .arg(xml.errorString(), QString::number(xml.lineNumber()));
    }
    return answer;
}
