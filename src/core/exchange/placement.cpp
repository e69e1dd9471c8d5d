/*
 * Decides which phone and which address of a person go into the home and work places, and puts the
 * rest into the contact's details as labelled text. Both lists go through placeTwo, which is given
 * a test for usable items and a function that writes one into a place. Items typed home or work
 * are settled first; what remains fills a free place by rank, then by preference. The Places
 * returned are indexes into the list passed in.
 */
#include "placement.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace Placement {

namespace {

// The place follows the heading it is shown under, which need not match the column's name:
// PrintedList reads its "Home phone" from WorkPhone.
const ContactTable::Place &placeOf(bool home)
{
    return home ? ContactTable::ShownAsHome : ContactTable::ShownAsWork;
}

// Compared as numbers, so the order here is the order of choice.
enum class Rank { Mobile, Untyped, Other };

bool hasAny(const QByteArrayList &types, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char *name) { return types.contains(QByteArrayView(name)); });
}

// The order of the tests matters: work,fax is no voice number although work is in the second list,
// and text,cell is one because of cell. A number without types counts as voice.
bool isVoice(const QByteArrayList &types)
{
    if (hasAny(types, {"fax", "pager", "modem", "bbs"}))
        return false;
    if (hasAny(types, {"voice", "cell", "home", "work", "video", "isdn", "car", "msg", "pcs", "iphone", "main", "textphone"}))
        return true;
    // A text-only number, or one of a kind only its writer knows (X-...), is no telephone to call.
    return std::none_of(types.begin(), types.end(),
                        [](const QByteArray &type) { return type == "text" || type.startsWith("x-"); });
}

// A home mobile is held back from the first round and competes as Mobile for a place left free.
bool isHome(const QByteArrayList &types)
{
    return types.contains("home") && !types.contains("cell");
}

// An item typed both home and work counts as home, so it is not a candidate for both places.
bool isWork(const QByteArrayList &types)
{
    return types.contains("work") && !types.contains("cell") && !types.contains("home");
}

// Types such as voice, main or pref are not in this list, so a number with only those counts as
// untyped.
Rank rankOf(const QByteArrayList &types)
{
    if (types.contains("cell"))
        return Rank::Mobile;
    if (!hasAny(types, {"home", "work", "video", "isdn", "car", "msg", "pcs", "textphone"}))
        return Rank::Untyped;
    return Rank::Other;
}

// Puts unmarked items last: preferences 0, 2, 1 are taken in the order 1, 2, 0.
int preferenceOrder(int preference)
{
    return preference > 0 ? preference : std::numeric_limits<int>::max();
}

// The index of the best candidate that passes the filter: the most preferred, then the first in the file.
template<typename Item, typename Filter, typename Key>
std::optional<qsizetype> best(const QList<Item> &items, const QList<bool> &taken, Filter filter, Key key)
{
    std::optional<qsizetype> chosen;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (taken.at(i) || !filter(items.at(i)))
            continue;
        // Strictly less, so the earlier item wins a tie.
        if (!chosen || key(items.at(i)) < key(items.at(*chosen)))
            chosen = i;
    }
    return chosen;
}

// Places home, then work, for items of either kind; returns which items were placed, and where.
template<typename Item, typename Usable, typename Place>
QList<bool> placeTwo(const QList<Item> &items, Usable usable, Place place, Places &places)
{
    QList<bool> taken(items.size(), false);
    const auto byPreference = [](const Item &item) { return preferenceOrder(item.preference); };
    bool homeFree = true;
    bool workFree = true;
    if (const auto home = best(items, taken, [&](const Item &item) { return usable(item) && isHome(item.types); }, byPreference)) {
        taken[*home] = true;
        place(items.at(*home), true);
        places.home = home;
        homeFree = false;
    }
    if (const auto work = best(items, taken, [&](const Item &item) { return usable(item) && isWork(item.types); }, byPreference)) {
        taken[*work] = true;
        place(items.at(*work), false);
        places.work = work;
        workFree = false;
    }
    // Rank is compared before preference, so an unmarked mobile goes ahead of an untyped number
    // marked 1.
    const auto byRank = [](const Item &item) { return std::pair(int(rankOf(item.types)), preferenceOrder(item.preference)); };
    // Home is filled first: with both places free, a single mobile goes to home and a second one
    // to work. A second number typed home can also end up in a free work place.
    for (const bool home : {true, false}) {
        if (!(home ? homeFree : workFree))
            continue;
        if (const auto chosen = best(items, taken, usable, byRank)) {
            taken[*chosen] = true;
            place(items.at(*chosen), home);
            (home ? places.home : places.work) = chosen;
        }
    }
    return taken;
}

}

// Sorted and without duplicates, so the same kinds give the same text in whatever order they came;
// forExport relies on equal text.
QString typesText(const QByteArrayList &types)
{
    QStringList names;
    for (const QByteArray &type : types)
        names << QString::fromUtf8(type);
    names.sort();
    names.removeDuplicates();
    return names.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(names.join(QLatin1Char(',')));
}

QString phoneKind(const QByteArrayList &types)
{
    // The first kind that fits wins, so work,fax,voice gives "Work fax". A text-only number gives
    // "Phone (text)".
    QString kind;
    if (types.contains("fax"))
        kind = QStringLiteral("fax");
    else if (types.contains("pager"))
        kind = QStringLiteral("pager");
    else if (types.contains("modem"))
        kind = QStringLiteral("modem");
    else if (types.contains("bbs"))
        kind = QStringLiteral("BBS");
    else if (types.contains("cell"))
        kind = QStringLiteral("mobile");
    else if (!isVoice(types))
        kind = QStringLiteral("phone") + typesText(types);
    else
        kind = QStringLiteral("phone");
    const QString place = types.contains("work") ? QStringLiteral("Work ") : types.contains("home") ? QStringLiteral("Home ") : QString();
    if (!place.isEmpty())
        return place + kind;
    return kind.left(1).toUpper() + kind.mid(1);
}

Places placePhones(const QList<Phone> &phones, Contact &contact)
{
    Places places;
    const QList<bool> placed = placeTwo(
        phones, [](const Phone &phone) { return isVoice(phone.types) && !phone.number.isEmpty(); },
        [&contact](const Phone &phone, bool home) { contact[placeOf(home).phone] = phone.number; }, places);
    // Numbers that took no place, fax and pager among them, are kept as details; an empty number
    // is dropped.
    for (qsizetype i = 0; i < phones.size(); ++i)
        if (!placed.at(i) && !phones.at(i).number.isEmpty())
            contact.details << phoneKind(phones.at(i).types) + QStringLiteral(": ") + phones.at(i).number;
    return places;
}

Places placeAddresses(const QList<Address> &addresses, Contact &contact)
{
    Places places;
    const auto hasText = [](const Address &address) {
        return std::any_of(address.parts.begin(), address.parts.end(), [](const QString &part) { return !part.trimmed().isEmpty(); });
    };
    const QList<bool> placed = placeTwo(addresses, hasText, [&contact](const Address &address, bool home) {
        QStringList street;
        for (int i = 0; i < 3; ++i)
            if (!address.parts.value(i).trimmed().isEmpty())
                street << address.parts.value(i);
        const ContactTable::Place &place = placeOf(home);
        contact[place.address] = street.join(QLatin1Char('\n'));
        contact[place.city] = address.parts.value(3);
        contact[place.region] = address.parts.value(4);
        contact[place.postalCode] = address.parts.value(5);
        contact[place.country] = address.parts.value(6);
    }, places);
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        if (placed.at(i) || !hasText(addresses.at(i)))
            continue;
        QStringList parts;
        for (const QString &part : addresses.at(i).parts)
            if (!part.trimmed().isEmpty())
                parts << part;
        // The same form noteOf gives an ADR line, with the blank parts left out.
        contact.details << QStringLiteral("ADR") + typesText(addresses.at(i).types) + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
    }
    return places;
}

}
