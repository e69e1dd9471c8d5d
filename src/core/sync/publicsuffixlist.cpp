#include "publicsuffixlist.h"

#include <QFile>
#include <QHostAddress>
#include <QStringList>
#include <QUrl>

namespace {

// A host as typed or as a URL holds it, without blanks, brackets around an address or a trailing dot.
QString bareHost(const QString &host)
{
    QString name = host.trimmed();
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name;
}

// Lower case, international labels in their xn-- form; empty when it is no host name.
QString asciiHost(const QString &host)
{
    return QString::fromLatin1(QUrl::toAce(bareHost(host))).toLower();
}

}

PublicSuffixList::PublicSuffixList(const QString &file)
{
    QFile list(file);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!list.atEnd()) {
        // A rule is the first word of its line; the rest of the line, and lines of "//", are comments.
        const QString line = QString::fromUtf8(list.readLine()).trimmed();
        const QString rule = line.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('\t'), 0, 0);
        if (rule.isEmpty() || rule.startsWith(QLatin1String("//")))
            continue;
        if (rule.startsWith(QLatin1String("*."))) {
            if (const QString rest = asciiHost(rule.mid(2)); !rest.isEmpty())
                m_wildcards.insert(rest);
        } else if (rule.startsWith(QLatin1Char('!'))) {
            if (const QString name = asciiHost(rule.mid(1)); !name.isEmpty())
                m_exceptions.insert(name);
        } else if (const QString name = asciiHost(rule); !name.isEmpty()) {
            m_rules.insert(name);
        }
    }
}

const PublicSuffixList &PublicSuffixList::system()
{
    static const PublicSuffixList list{QString::fromLatin1(SystemFile)};
    return list;
}

QString PublicSuffixList::registrableDomain(const QString &host) const
{
    if (isEmpty() || !QHostAddress(bareHost(host)).isNull())
        return {};
    const QString name = asciiHost(host);
    const QStringList labels = name.split(QLatin1Char('.'));
    if (name.isEmpty() || labels.size() < 2 || labels.contains(QString()))
        return {};
    const qsizetype count = labels.size();
    // How many labels at the end are the public suffix: the longest rule that matches, an exception before any,
    // and one label (the top-level domain) when none matches.
    qsizetype suffix = 1;
    for (qsizetype first = 0; first < count; ++first) {
        const QString tail = labels.mid(first).join(QLatin1Char('.'));
        if (m_exceptions.contains(tail)) {
            suffix = count - first - 1;
            break;
        }
        const bool wildcard = first + 1 < count && m_wildcards.contains(labels.mid(first + 1).join(QLatin1Char('.')));
        if ((m_rules.contains(tail) || wildcard) && count - first > suffix)
            suffix = count - first;
    }
    if (suffix >= count)
        return {};
    return labels.mid(count - suffix - 1).join(QLatin1Char('.'));
}

bool PublicSuffixList::sameSite(const QString &host, const QString &other) const
{
    if (sameHost(host, other))
        return true;
    const QString domain = registrableDomain(host);
    return !domain.isEmpty() && domain == registrableDomain(other);
}

bool PublicSuffixList::sameHost(const QString &host, const QString &other)
{
    if (const QHostAddress address(bareHost(host)); !address.isNull())
        return address.isEqual(QHostAddress(bareHost(other)));
    const QString name = asciiHost(host);
    return !name.isEmpty() && name == asciiHost(other);
}
