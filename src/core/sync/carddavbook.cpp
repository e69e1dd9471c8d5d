#include "carddavbook.h"

#include "multistatus.h"
#include "multistatusreader.h"

#include "core/exchange/exchangeerror.h"

#include <QCoreApplication>
#include <QXmlStreamWriter>

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(CardDavBook)
};

const QString Dav = QStringLiteral("DAV:");
const QString CardDav = QStringLiteral("urn:ietf:params:xml:ns:carddav");
// Small enough that one answer stays a few megabytes even with photos, large enough to keep requests few.
constexpr int FetchBatch = 250;
// Pages of one listing cut short by the server; far more than any address book needs.
constexpr int MaxListingPages = 10000;
// The cards a listing brings are kept until the run writes them; beyond this, photos and all, they are fetched.
constexpr qsizetype MaxListedCardBytes = 64 * 1024 * 1024;

using XmlPart = std::function<void(QXmlStreamWriter &)>;

// A request body: the root element, anything that goes before the prop element, the props, anything after.
QByteArray xmlBody(const QString &root, const QStringList &props, const XmlPart &before = {}, const XmlPart &after = {})
{
    QByteArray body;
    QXmlStreamWriter xml(&body);
    xml.writeStartDocument();
    xml.writeNamespace(Dav, QStringLiteral("D"));
    xml.writeNamespace(CardDav, QStringLiteral("C"));
    const qsizetype colon = root.indexOf(QLatin1Char(':'));
    xml.writeStartElement(root.startsWith(QLatin1String("C:")) ? CardDav : Dav, root.mid(colon + 1));
    if (before)
        before(xml);
    xml.writeStartElement(Dav, QStringLiteral("prop"));
    for (const QString &prop : props)
        xml.writeEmptyElement(prop.startsWith(QLatin1String("C:")) ? CardDav : Dav, prop.mid(prop.indexOf(QLatin1Char(':')) + 1));
    xml.writeEndElement();
    if (after)
        after(xml);
    xml.writeEndElement();
    xml.writeEndDocument();
    return body;
}

bool isServerRoot(const QUrl &url)
{
    return url.path().isEmpty() || url.path() == QLatin1String("/");
}

QUrl asCollection(QUrl url)
{
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        url.setPath(path + QLatin1Char('/'));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString statusText(const DavResponse &response)
{
    return response.status == 0 ? response.error : Text::tr("HTTP status %1").arg(response.status);
}

[[noreturn]] void failOn(const DavResponse &response, const QUrl &url)
{
    const QString shown = DavClient::shown(url);
    if (response.refusedHere)
        throw ExchangeError(response.error);
    if (response.status == 0)
        throw ExchangeError(Text::tr("Cannot reach %1: %2.").arg(shown, response.error));
    if (response.status == 401 || response.status == 403)
        throw ExchangeError(Text::tr("The server at %1 refused the login (%2).").arg(shown, QString::number(response.status)));
    if (response.status == 404)
        throw ExchangeError(Text::tr("There is no address book at %1 (404).").arg(shown));
    throw ExchangeError(Text::tr("The server at %1 answered with %2.").arg(shown, statusText(response)));
}

[[noreturn]] void failToRead(const QUrl &url, const QString &error)
{
    throw ExchangeError(Text::tr("The server at %1 answered something this program cannot read: %2.").arg(DavClient::shown(url), error));
}

Multistatus multistatusOf(const DavResponse &response, const QUrl &url)
{
    if (response.status != 207)
        failOn(response, url);
    Multistatus answer = Multistatus::parse(response.body);
    if (!answer.error.isEmpty())
        failToRead(url, answer.error);
    return answer;
}

}

CardDavBook::CardDavBook(DavClient &client, const QUrl &collection)
    : m_client(client)
    , m_collection(asCollection(collection))
{
}

QUrl CardDavBook::discover(DavClient &client, const QUrl &start)
{
    const QByteArray ask = xmlBody(QStringLiteral("D:propfind"), {QStringLiteral("D:resourcetype"), QStringLiteral("D:displayname"),
                                                                  QStringLiteral("D:current-user-principal"),
                                                                  QStringLiteral("C:addressbook-home-set")});
    QList<QUrl> next{asCollection(start)};
    bool triedWellKnown = false;
    for (int step = 0; step < 8 && !next.isEmpty(); ++step) {
        const QUrl url = next.takeFirst();
        const DavResponse response = client.propfind(url, 0, ask);
        if (response.status == 0 || response.status == 401 || (response.status == 404 && step == 0 && !isServerRoot(start)))
            failOn(response, url);
        QList<QUrl> found;
        if (response.status == 207) {
            const Multistatus answer = multistatusOf(response, url);
            for (const DavResource &resource : answer.resources) {
                if (resource.isAddressBook)
                    return asCollection(response.url.resolved(QUrl(resource.href)));
                for (const QString &home : resource.addressBookHome) {
                    // The home holds the address books: list it one level down.
                    const QUrl homeUrl = asCollection(response.url.resolved(QUrl(home)));
                    const DavResponse listing = client.propfind(homeUrl, 1, ask);
                    const Multistatus books = multistatusOf(listing, homeUrl);
                    QList<QUrl> addressBooks;
                    QStringList names;
                    for (const DavResource &book : books.resources) {
                        if (!book.isAddressBook)
                            continue;
                        addressBooks << asCollection(listing.url.resolved(QUrl(book.href)));
                        names << DavClient::shown(addressBooks.last())
                                + (book.displayName.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(book.displayName));
                    }
                    if (addressBooks.size() == 1)
                        return addressBooks.first();
                    if (addressBooks.size() > 1)
                        throw ExchangeError(Text::tr("There are %1 address books at %2; name one with --url:\n  %3")
                                            .arg(addressBooks.size())
                                            .arg(DavClient::shown(start), names.join(QStringLiteral("\n  "))));
                }
                for (const QString &principal : resource.principal)
                    found << response.url.resolved(QUrl(principal));
            }
        }
        next = found + next;
        // Only a bare server address is looked up at the well-known place; a path that leads nowhere is an error.
        if (next.isEmpty() && !triedWellKnown && isServerRoot(start)) {
            triedWellKnown = true;
            next << start.resolved(QUrl(QStringLiteral("/.well-known/carddav")));
        }
    }
    throw ExchangeError(Text::tr("There is no address book at %1.").arg(DavClient::shown(start)));
}

void CardDavBook::fail(const DavResponse &response, const QUrl &url) const
{
    failOn(response, url);
}

QUrl CardDavBook::urlOf(const QString &href) const
{
    QUrl url = m_collection;
    url.setPath(href, QUrl::TolerantMode);
    return url;
}

QString CardDavBook::normalizedHref(const QString &path)
{
    // Escapes stay as they are, so an encoded ";" keeps naming the card the server named; what an earlier version
    // kept decoded (a space, a letter beyond ASCII) is encoded as the server writes it.
    QUrl url;
    url.setPath(path, QUrl::TolerantMode);
    return url.path(QUrl::FullyEncoded);
}

QString CardDavBook::hrefFor(const QString &uid) const
{
    return normalizedHref(m_collection.path(QUrl::FullyEncoded) + uid + QStringLiteral(".vcf"));
}

// The href as the server wrote it when it names a card inside this collection; the server is not trusted to stay there.
std::optional<QString> CardDavBook::memberHref(const QString &href) const
{
    const QUrl url = m_collection.resolved(QUrl(href));
    if (url.scheme() != m_collection.scheme() || url.host() != m_collection.host() || url.port() != m_collection.port())
        return std::nullopt;
    const QString path = url.path(QUrl::FullyDecoded);
    const QString base = m_collection.path(QUrl::FullyDecoded);
    if (!path.startsWith(base) || path.size() == base.size() || path.mid(base.size()).contains(QLatin1Char('/'))
        || path.contains(QLatin1String("/../")))
        return std::nullopt;
    return normalizedHref(url.path(QUrl::FullyEncoded));
}

CardDavBook::Changes CardDavBook::changesSince(const QString &syncToken, const WantsCard &wantsCard)
{
    Changes changes;
    qsizetype cardBytes = 0;
    // A server that cuts its answer short says so with a 507 for the collection itself; the rest comes with the
    // token it gave, and the listing is whole only when an answer comes without that mark.
    bool truncated = false;
    QSet<QString> gone;
    const auto take = [&](DavResource &&resource) {
        if (resource.status == 507 && isCollectionItself(resource.href)) {
            truncated = true;
            return;
        }
        const auto href = memberHref(resource.href);
        if (!href)
            return;
        if (resource.status == 404) {
            changes.etags.remove(*href);
            changes.cards.remove(*href);
            changes.unanswered.remove(*href);
            // A later page may name a card gone again; it is still one card.
            if (!gone.contains(*href)) {
                gone.insert(*href);
                changes.removed << *href;
            }
            return;
        }
        if (resource.etag.isEmpty()) {
            if (!changes.etags.contains(*href))
                changes.unanswered.insert(*href);
            return;
        }
        if (gone.remove(*href))
            changes.removed.removeAll(*href);
        changes.unanswered.remove(*href);
        changes.etags.insert(*href, resource.etag);
        changes.cards.remove(*href);
        if (!resource.addressData.isEmpty() && cardBytes + resource.addressData.size() <= MaxListedCardBytes
            && (!wantsCard || wantsCard(*href, resource.etag))) {
            cardBytes += resource.addressData.size();
            changes.cards.insert(*href, Card{resource.etag, std::move(resource.addressData)});
        }
    };
    // A token the server has forgotten, or no support for the report at all: start again from a full listing.
    const auto refused = [](const DavResponse &answer) {
        return answer.status == 400 || answer.status == 403 || answer.status == 405 || answer.status == 409
            || answer.status == 412 || answer.status == 415 || answer.status == 501;
    };
    // One request of the listing, read as it arrives: the token it ends with, or none when it was refused.
    const auto ask = [&](const QString &token, bool withCards, bool mayRefuse) -> std::optional<QString> {
        const QStringList props = withCards ? QStringList{QStringLiteral("D:getetag"), QStringLiteral("C:address-data")}
                                            : QStringList{QStringLiteral("D:getetag")};
        // Depth 0 is the only depth RFC 6578 gives the report; sync-level 1 asks for the members themselves.
        const QByteArray body = xmlBody(QStringLiteral("D:sync-collection"), props, [&token](QXmlStreamWriter &xml) {
            xml.writeTextElement(Dav, QStringLiteral("sync-token"), token);
            xml.writeTextElement(Dav, QStringLiteral("sync-level"), QStringLiteral("1"));
        });
        MultistatusReader reader(take);
        const DavResponse response
            = m_client.report(m_collection, 0, body, [&reader](const QByteArray &piece) { reader.addData(piece); });
        // An address book whose cards all together pass what one answer may bring is listed without them.
        if (mayRefuse && (refused(response) || (withCards && response.tooLarge)))
            return std::nullopt;
        if (response.status != 207)
            failOn(response, m_collection);
        if (const QString error = reader.finish(); !error.isEmpty())
            failToRead(m_collection, error);
        return reader.syncToken();
    };
    // The cards inside the listing save a multiget for every few hundred of them; a server that refuses the report
    // with them, but not without, is asked for the listing alone.
    bool withCards = true;
    const auto askEither = [&](const QString &token) {
        std::optional<QString> answer = ask(token, withCards, true);
        if (!answer && withCards) {
            // What an answer given up half-way brought is not to be used.
            changes = Changes();
            cardBytes = 0;
            truncated = false;
            answer = ask(token, false, true);
            withCards = !answer;
        }
        return answer;
    };
    QString asked = syncToken;
    std::optional<QString> token = askEither(asked);
    if (!token && !asked.isEmpty()) {
        asked.clear();
        token = askEither(asked);
    }
    if (!token)
        return listAll();
    // Without a token the report lists every card, so that a card not listed is gone.
    changes.complete = asked.isEmpty();
    for (int page = 0; truncated; ++page) {
        if (page == MaxListingPages)
            throw ExchangeError(Text::tr("The server at %1 kept saying its listing goes on; nothing more was asked.")
                                .arg(DavClient::shown(m_collection)));
        truncated = false;
        token = ask(*token, withCards, false);
    }
    changes.syncToken = *token;
    return changes;
}

bool CardDavBook::isCollectionItself(const QString &href) const
{
    const QUrl url = m_collection.resolved(QUrl(href));
    return url.host() == m_collection.host() && url.port() == m_collection.port()
        && asCollection(url).path(QUrl::FullyDecoded) == m_collection.path(QUrl::FullyDecoded);
}

CardDavBook::Changes CardDavBook::listAll()
{
    const DavResponse response = m_client.propfind(
        m_collection, 1, xmlBody(QStringLiteral("D:propfind"), {QStringLiteral("D:getetag"), QStringLiteral("D:resourcetype")}));
    const Multistatus answer = multistatusOf(response, m_collection);
    Changes changes;
    changes.complete = true;
    for (const DavResource &resource : answer.resources) {
        const auto href = memberHref(resource.href);
        if (!href || resource.isCollection || resource.status == 404)
            continue;
        if (resource.etag.isEmpty())
            changes.unanswered.insert(*href);
        else
            changes.etags.insert(*href, resource.etag);
    }
    return changes;
}

CardDavBook::Fetched CardDavBook::fetch(const QList<QString> &hrefs)
{
    Fetched fetched;
    for (qsizetype start = 0; start < hrefs.size(); start += FetchBatch) {
        const QList<QString> batch = hrefs.mid(start, FetchBatch);
        const QByteArray body = xmlBody(QStringLiteral("C:addressbook-multiget"),
                                        {QStringLiteral("D:getetag"), QStringLiteral("C:address-data")}, {},
                                        [&](QXmlStreamWriter &xml) {
                                            for (const QString &href : batch)
                                                xml.writeTextElement(Dav, QStringLiteral("href"),
                                                                     urlOf(href).path(QUrl::FullyEncoded));
                                        });
        const Multistatus answer = multistatusOf(m_client.report(m_collection, 1, body), m_collection);
        for (const DavResource &resource : answer.resources) {
            const auto href = memberHref(resource.href);
            if (!href)
                continue;
            if (resource.status == 404)
                fetched.gone.insert(*href);
            else if (resource.status == 200 && !resource.addressData.isEmpty())
                fetched.cards.insert(*href, Card{resource.etag, resource.addressData});
        }
    }
    return fetched;
}

std::optional<CardDavBook::Card> CardDavBook::get(const QString &href)
{
    const QUrl url = urlOf(href);
    const DavResponse response = m_client.send("GET", url);
    if (response.status == 404 || response.status == 410)
        return std::nullopt;
    if (!response.ok())
        fail(response, url);
    return Card{response.etag, response.body};
}

std::optional<std::pair<QString, CardDavBook::Card>> CardDavBook::findByUid(const QString &uid)
{
    const QByteArray body = xmlBody(QStringLiteral("C:addressbook-query"), {QStringLiteral("D:getetag"), QStringLiteral("C:address-data")},
                                    {}, [&uid](QXmlStreamWriter &xml) {
                                        xml.writeStartElement(CardDav, QStringLiteral("filter"));
                                        xml.writeStartElement(CardDav, QStringLiteral("prop-filter"));
                                        xml.writeAttribute(QStringLiteral("name"), QStringLiteral("UID"));
                                        xml.writeStartElement(CardDav, QStringLiteral("text-match"));
                                        xml.writeAttribute(QStringLiteral("collation"), QStringLiteral("i;octet"));
                                        xml.writeAttribute(QStringLiteral("match-type"), QStringLiteral("equals"));
                                        xml.writeCharacters(uid);
                                        xml.writeEndElement();
                                        xml.writeEndElement();
                                        xml.writeEndElement();
                                    });
    const DavResponse response = m_client.report(m_collection, 1, body);
    if (response.status != 207) {
        if (!refusesTheCard(response))
            fail(response, m_collection);
        return std::nullopt;
    }
    for (const DavResource &resource : multistatusOf(response, m_collection).resources) {
        const auto href = memberHref(resource.href);
        if (href && resource.status == 200 && !resource.addressData.isEmpty())
            return std::pair<QString, Card>{*href, Card{resource.etag, resource.addressData}};
    }
    return std::nullopt;
}

bool CardDavBook::refusesTheCard(const DavResponse &response)
{
    // 401 and 407 are the login, other 5xx the server; 507 is this card's size against the server's room.
    const int status = response.status;
    return (status >= 400 && status < 500 && status != 401 && status != 407) || status == 507;
}

DavResponse CardDavBook::put(const QString &href, const QByteArray &card, const QByteArray &ifMatch)
{
    const QUrl url = urlOf(href);
    DavClient::Headers headers{{"Content-Type", "text/vcard; charset=utf-8"}};
    headers << (ifMatch.isEmpty() ? std::pair<QByteArray, QByteArray>{"If-None-Match", "*"}
                                  : std::pair<QByteArray, QByteArray>{"If-Match", ifMatch});
    const DavResponse response = m_client.send("PUT", url, card, headers);
    if (!response.ok() && !refusesTheCard(response))
        fail(response, url);
    return response;
}

DavResponse CardDavBook::remove(const QString &href, const QByteArray &ifMatch)
{
    const QUrl url = urlOf(href);
    const DavResponse response = m_client.send("DELETE", url, {}, {{"If-Match", ifMatch}});
    if (!response.ok() && !refusesTheCard(response))
        fail(response, url);
    return response;
}
