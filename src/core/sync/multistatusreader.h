#pragma once

#include "multistatus.h"
#include "xmlcharacterfilter.h"

#include <QList>
#include <QString>
#include <QXmlStreamReader>

#include <functional>

// Reads a multistatus answer piece by piece as it arrives and hands on each <response> as soon as it is whole,
// so that an answer of ten thousand cards is never held as text.
class MultistatusReader
{
public:
    explicit MultistatusReader(std::function<void(DavResource &&)> onResource);

    void addData(const QByteArray &piece);
    // Once the last piece is in: why the answer is not a whole multistatus, or nothing. What was handed on before
    // an error is not to be used.
    QString finish();
    QString syncToken() const { return m_syncToken; }

private:
    enum class Element {
        Multistatus, Response, Href, Status, Propstat, Prop, GetEtag, AddressData, DisplayName, Principal,
        AddressBookHome, ResourceType, Collection, AddressBook, SyncToken, Other
    };

    void read();
    Element kindOf(Element parent) const;
    static bool holdsText(Element element);
    void ended(Element element, Element parent);
    void endPropstat();

    std::function<void(DavResource &&)> m_onResource;
    XmlCharacterFilter m_filter;
    QXmlStreamReader m_xml;
    QList<Element> m_path;
    DavResource m_resource;
    DavResource m_found;
    int m_propstatStatus = 0;
    QString m_text;
    QString m_syncToken;
    QString m_error;
    bool m_whole = false;
};
