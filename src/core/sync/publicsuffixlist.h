#pragma once

#include <QSet>
#include <QString>

// The public suffix list (the suffixes under which anyone may register a name, such as "co.uk" or "github.io"),
// asked which registrable domain a host belongs to: "example.org" for "dav.example.org".
class PublicSuffixList
{
public:
    // Where Debian's publicsuffix package puts the list.
    static constexpr const char *SystemFile = "/usr/share/publicsuffix/public_suffix_list.dat";

    // A file that cannot be read gives an empty list, under which no host has a registrable domain.
    explicit PublicSuffixList(const QString &file);
    // The system's list, read once on first use.
    static const PublicSuffixList &system();

    bool isEmpty() const { return m_rules.isEmpty(); }
    // The registrable domain of host in ASCII form, or empty when it has none: an IP address, a single label, a
    // public suffix itself, or any host when the list is empty.
    QString registrableDomain(const QString &host) const;
    // The same host, or two hosts of one registrable domain.
    bool sameSite(const QString &host, const QString &other) const;
    // Two spellings of one host: letter case, a trailing dot, an IPv6 address in brackets and IDN forms aside.
    static bool sameHost(const QString &host, const QString &other);

private:
    // Rules in ASCII form: plain ones, those of "*.rest" by their rest, and those of "!name" by their name.
    QSet<QString> m_rules;
    QSet<QString> m_wildcards;
    QSet<QString> m_exceptions;
};
