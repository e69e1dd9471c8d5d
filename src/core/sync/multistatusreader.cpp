/*
 * Turns the bytes of an answer into DavResource values without keeping the document. Each piece
 * passes the character filter into the XML reader, and read() takes what tokens there are, keeping
 * the open elements on m_path. kindOf() names an element when it opens and ended() acts on it when
 * it closes: properties gather in m_found, endPropstat() moves them to m_resource if their status
 * allows, and the end of the response hands that on. The first error in m_error stops all further
 * reading, and finish() has to follow the last piece, since only then does a missing end count as
 * an error.
 */
#include "multistatusreader.h"

#include <QCoreApplication>

#include <utility>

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

// The text in UTF-8 without the room for three bytes a character that the conversion leaves: a listing's cards
// and ETags are held by the thousand until the run has written them.
QByteArray utf8Of(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    utf8.squeeze();
    return utf8;
}

}

MultistatusReader::MultistatusReader(std::function<void(DavResource &&)> onResource)
    : m_onResource(std::move(onResource))
{
}

void MultistatusReader::addData(const QByteArray &piece)
{
    // Later pieces are dropped, so the first error is the one finish() reports.
    if (!m_error.isEmpty())
        return;
    m_xml.addData(m_filter.filtered(piece));
    read();
}

QString MultistatusReader::finish()
{
    if (!m_error.isEmpty())
        return m_error;
    m_xml.addData(m_filter.rest());
    read();
    // An empty path without m_whole means no root element ever opened, as with an empty body. A
    // body cut off inside a response still has elements on the path and gets the second message,
    // with the XML reader's own words for the early end.
    if (m_error.isEmpty() && m_path.isEmpty() && !m_whole)
        m_error = Text::tr("the answer is not a WebDAV multistatus");
    else if (m_error.isEmpty() && !m_whole)
        m_error = Text::tr("the answer is not well-formed XML (%1 at line %2)")
                      .arg(m_xml.errorString(), QString::number(m_xml.lineNumber()));
    return m_error;
}

MultistatusReader::Element MultistatusReader::kindOf(Element parent) const
{
    // Compares the namespace and the local name, so the prefix a server picks makes no difference.
    const auto is = [this](const QString &space, const char *name) {
        return m_xml.namespaceUri() == space && m_xml.name() == QLatin1String(name);
    };
    // The new element is not on the path yet, so the size is the number of its ancestors: for
    // multistatus/response/propstat/prop/getetag it is 4 when getetag opens.
    switch (m_path.size()) {
    case 1:
        if (is(Dav, "response"))
            return Element::Response;
        if (is(Dav, "sync-token"))
            return Element::SyncToken;
        return Element::Other;
    case 2:
        // What lies inside an unknown element has Other as its parent and becomes Other too, so an
        // href in there is never taken for the response's.
        if (parent != Element::Response)
            return Element::Other;
        return is(Dav, "href") ? Element::Href : is(Dav, "status") ? Element::Status : is(Dav, "propstat") ? Element::Propstat : Element::Other;
    case 3:
        if (parent != Element::Propstat)
            return Element::Other;
        return is(Dav, "prop") ? Element::Prop : is(Dav, "status") ? Element::Status : Element::Other;
    case 4:
        if (parent != Element::Prop)
            return Element::Other;
        if (is(Dav, "getetag"))
            return Element::GetEtag;
        if (is(CardDav, "address-data"))
            return Element::AddressData;
        if (is(Dav, "displayname"))
            return Element::DisplayName;
        if (is(Dav, "current-user-principal"))
            return Element::Principal;
        if (is(CardDav, "addressbook-home-set"))
            return Element::AddressBookHome;
        if (is(Dav, "resourcetype"))
            return Element::ResourceType;
        return Element::Other;
    case 5:
        if ((parent == Element::Principal || parent == Element::AddressBookHome) && is(Dav, "href"))
            return Element::Href;
        if (parent == Element::ResourceType && is(Dav, "collection"))
            return Element::Collection;
        if (parent == Element::ResourceType && is(CardDav, "addressbook"))
            return Element::AddressBook;
        return Element::Other;
    default:
        return Element::Other;
    }
}

// An element whose case in ended() reads m_text has to be listed here, or its text is not
// collected.
bool MultistatusReader::holdsText(Element element)
{
    switch (element) {
    case Element::Href:
    case Element::Status:
    case Element::GetEtag:
    case Element::AddressData:
    case Element::DisplayName:
    case Element::SyncToken:
        return true;
    default:
        return false;
    }
}

// Takes tokens until the data runs out, the XML breaks or the multistatus closes. All progress is
// in members, so the next call goes on in the middle of an element.
void MultistatusReader::read()
{
    // Once the multistatus has ended, whatever a server writes after it is not read.
    while (!m_whole) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::StartElement) {
            if (m_path.isEmpty()) {
                if (m_xml.namespaceUri() != Dav || m_xml.name() != QLatin1String("multistatus")) {
                    m_error = Text::tr("the answer is not a WebDAV multistatus");
                    return;
                }
                m_path << Element::Multistatus;
                continue;
            }
            const Element element = kindOf(m_path.last());
            if (holdsText(element))
                m_text.clear();
            // The status may follow the properties, so they wait in m_found until the propstat
            // closes. A propstat without a status keeps 0 and is dropped there.
            if (element == Element::Propstat) {
                m_found = DavResource();
                m_propstatStatus = 0;
            }
            m_path << element;
        } else if (token == QXmlStreamReader::Characters && !m_path.isEmpty()) {
            // One text can come as several tokens, so it is appended. Text inside a nested element
            // is left out, because that element is then last on the path.
            if (holdsText(m_path.last()))
                m_text += m_xml.text();
        } else if (token == QXmlStreamReader::EndElement && !m_path.isEmpty()) {
            // Taken off first, so that the last entry left is the parent.
            const Element element = m_path.takeLast();
            ended(element, m_path.isEmpty() ? Element::Other : m_path.last());
        }
    }
    // An answer that has not all arrived yet stops the reader too; it goes on with the next piece.
    if (!m_whole && m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        m_error = m_path.isEmpty() ? Text::tr("the answer is not a WebDAV multistatus")
                                   : Text::tr("the answer is not well-formed XML (%1 at line %2)")
                                         .arg(m_xml.errorString(), QString::number(m_xml.lineNumber()));
}

void MultistatusReader::ended(Element element, Element parent)
{
    switch (element) {
    case Element::Multistatus:
        m_whole = true;
        break;
    case Element::Response:
        // The exchange leaves a blank resource behind, so the next response starts with status 200
        // and inherits no properties.
        m_onResource(std::exchange(m_resource, DavResource()));
        break;
    case Element::Href:
        if (parent == Element::Response)
            m_resource.href = m_text.trimmed();
        else if (parent == Element::Principal)
            m_found.principal << m_text.trimmed();
        else if (parent == Element::AddressBookHome)
            m_found.addressBookHome << m_text.trimmed();
        break;
    case Element::Status:
        // A 404 on a propstat concerns its properties alone and leaves the response's own status
        // as it is.
        if (parent == Element::Response)
            m_resource.status = statusCode(m_text);
        else if (parent == Element::Propstat)
            m_propstatStatus = statusCode(m_text);
        break;
    case Element::Propstat:
        endPropstat();
        break;
    case Element::GetEtag:
        m_found.etag = utf8Of(m_text.trimmed());
        break;
    case Element::AddressData:
        // Unlike the other texts, the card is not trimmed.
        m_found.addressData = utf8Of(m_text);
        break;
    case Element::DisplayName:
        m_found.displayName = m_text.trimmed();
        break;
    case Element::Collection:
        // The element's presence is the value; it has no text to read.
        m_found.isCollection = true;
        break;
    case Element::AddressBook:
        m_found.isAddressBook = true;
        break;
    case Element::SyncToken:
        m_syncToken = m_text.trimmed();
        break;
    default:
        break;
    }
    if (holdsText(element))
        m_text.clear();
}

void MultistatusReader::endPropstat()
{
    // Properties the server could not give come back with 404 inside the same response; they are simply absent.
    if (m_propstatStatus < 200 || m_propstatStatus >= 300)
        return;
    // A response may hold several successful propstats. An empty value does not wipe out one found
    // earlier: after a first with an ETag and a second with only a display name, both are kept.
    // Flags stay set once set, and the href lists grow.
    if (!m_found.etag.isEmpty())
        m_resource.etag = m_found.etag;
    if (!m_found.addressData.isEmpty())
        m_resource.addressData = m_found.addressData;
    if (!m_found.displayName.isEmpty())
        m_resource.displayName = m_found.displayName;
    m_resource.isCollection = m_resource.isCollection || m_found.isCollection;
    m_resource.isAddressBook = m_resource.isAddressBook || m_found.isAddressBook;
    m_resource.principal += m_found.principal;
    m_resource.addressBookHome += m_found.addressBookHome;
}
