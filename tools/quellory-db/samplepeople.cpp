/*
 * Fills an address book with invented people drawn from fixed lists of names, streets, towns and
 * notes. One seeded generator, wrapped in Maker, supplies every choice, so the order and number of
 * draws decide who comes out. add() draws a person column by column into a list of values and runs
 * one insert statement for each, all in a single transaction.
 */
#include "samplepeople.h"

#include "core/data/contacttable.h"
#include "core/data/sqliteconnection.h"
#include "core/data/sqlitestatement.h"
#include "core/data/transaction.h"

#include <QStringList>

#include <random>

namespace SamplePeople {

namespace {

using Column = ContactTable::Column;

// The last names in the list start with a small letter on purpose, to try sorting and finding
// across letter cases. Adding, removing or moving an entry changes the people a seed gives.
const QStringList LastNames = QStringLiteral(
    "Abbott Adams Ahmed Alvarez Anderson Baker Barnes Bell Bennett Brooks Brown Burke Campbell Carter Chen Clarke "
    "Collins Cooper Cruz Davies Diaz Dixon Doyle Duncan Edwards Ellis Evans Farrell Fischer Fleming Foster Fraser "
    "Garcia Gibson Gordon Graham Grant Gray Green Hall Hamilton Harris Hayes Henderson Hughes Hunt Ivanova Jackson "
    "James Jensen Johnson Jones Kaur Kelly Kennedy Khan Kim King Knight Larsen Lee Lewis Lopez MacDonald Marshall "
    "Martin Mason McAllister McCarthy Meyer Miller Mitchell Moore Morgan Murphy Murray Nakamura Nelson Nguyen "
    "O'Brien O'Connor O'Neill Olsen Owens Palmer Parker Patel Pearson Perez Phillips Price Quinn Ramos Reid "
    "Reynolds Richards Roberts Robinson Rossi Russell Ryan Sanchez Schmidt Scott Shaw Silva Simpson Singh Smith "
    "Stewart Sullivan Taylor Thomas Thompson Turner Underwood Vasquez Walker Wallace Walsh Ward Watson White "
    "Williams Wilson Wood Wright Xu Yamamoto Young Zhang Zimmerman "
    "deVries deLuca vanDyke vonTrapp dAngelo leBlanc macIntyre ramirez o'hara")
                                     .split(QLatin1Char(' '));

const QStringList FirstNames = QStringLiteral(
    "Aaron Abigail Adam Aisha Alan Alice Amelia Andrew Anna Arjun Ben Beth Caroline Carlos Charlotte Chloe Chris "
    "Claire Daniel David Diana Dmitri Eleanor Elena Emily Emma Ethan Fatima Felix Fiona Frank George Grace Hannah "
    "Harry Helen Henry Ian Isabel Jack Jacob James Jane Jasmine Jessica John Jonathan Joseph Julia Karen Kate Kevin "
    "Laura Leo Liam Lily Lucy Mark Martha Mary Matthew Mei Michael Mohammed Nadia Nathan Noah Olivia Omar Oscar "
    "Patrick Paul Peter Priya Rachel Rebecca Richard Robert Rose Ruth Ryan Sam Sarah Sean Sofia Sophie Stephen "
    "Susan Thomas Tom Victoria William Yusuf Zoe D'Arcy Jo-Ann Mary-Kate Ren\u00e9e Zo\u00eb")
                                      .split(QLatin1Char(' '));

const QStringList Streets = QStringLiteral("High Street|Station Road|Church Lane|Mill Road|Park Avenue|Victoria Road|"
                                           "Green Lane|Manor Way|King's Road|Elm Close|Harbour View|Orchard Drive")
                                .split(QLatin1Char('|'));

// Kept together so that city, region and country always fit each other. The region is empty for
// towns listed without one.
struct Town {
    const char *city;
    const char *region;
    const char *country;
};

const Town Towns[] = {
    {"Springfield", "IL", "USA"}, {"Portland", "OR", "USA"},     {"Austin", "TX", "USA"},
    {"Leeds", "", "UK"},          {"Bristol", "", "UK"},         {"Toronto", "ON", "Canada"},
    {"Dublin", "", "Ireland"},    {"Melbourne", "VIC", "Australia"}, {"Hamburg", "", "Germany"},
    {"Lyon", "", "France"},
};

// The texts include a line break, commas, quotes and a semicolon, which formats with separators
// have to escape or quote.
const QStringList Notes = {
    QStringLiteral("Met at the conference."),
    QStringLiteral("Birthday in March.\nLikes tea, not coffee."),
    QStringLiteral("Call after 6 pm."),
    QStringLiteral("Old school friend; has two kids, \"Tom\" and Ann."),
};

class Maker
{
public:
    explicit Maker(quint32 seed)
        : m_random(seed)
    {
    }

    // The list must not be empty, since below() needs a limit of at least 1. The reference points
    // into the list and lasts as long as it does.
    const QString &pick(const QStringList &list) { return list.at(int(below(quint32(list.size())))); }
    const Town &town() { return Towns[below(std::size(Towns))]; }
    // Gives 0 to limit - 1, both included. A limit of 0 would wrap around to the largest quint32.
    quint32 below(quint32 limit) { return std::uniform_int_distribution<quint32>(0, limit - 1)(m_random); }
    // chance(70) is true for the draws 0 to 69, so 70 times in 100.
    bool chance(quint32 inHundred) { return below(100) < inHundred; }

    // Draws of 15, 340 and 42 give "(215) 540-0042": the last group is padded with zeros to four
    // digits.
    QString phone() { return QStringLiteral("(%1) %2-%3").arg(200 + below(800)).arg(200 + below(800)).arg(below(10000), 4, 10, QLatin1Char('0')); }
    QString address() { return QStringLiteral("%1 %2").arg(1 + below(250)).arg(pick(Streets)); }
    QString postalCode() { return QString::number(10000 + below(90000)); }

private:
    std::mt19937 m_random;
};

// The value is made before the call, even when it is not used, so an absent place uses up its
// draws like a present one.
QVariant maybe(bool present, const QString &value)
{
    return present ? QVariant(value) : QVariant();
}

}

void add(SqliteConnection &connection, qint64 count, quint32 seed)
{
    Maker maker(seed);
    Transaction transaction(connection);
    SqliteStatement insert(connection, ContactTable::insertStatement());
    for (qint64 i = 0; i < count; ++i) {
        // The draws keep their order, so a seed keeps giving the same people.
        const bool works = maker.chance(70);
        const Town &work = maker.town();
        const Town &home = maker.town();
        // Starts as one null value for each column; a column that is not set below stays null.
        QVariantList values(ContactTable::ColumnCount);
        values[int(Column::LastName)] = maker.pick(LastNames);
        values[int(Column::FirstName)] = maker.pick(FirstNames);
        // Fills the six columns of one place. The same steps serve work and home; only the column
        // numbers in place differ.
        const auto live = [&maker, &values](const ContactTable::Place &place, const Town &town, bool present) {
            values[int(place.phone)] = maybe(present, maker.phone());
            values[int(place.address)] = maybe(present, maker.address());
            values[int(place.city)] = maybe(present, QString::fromUtf8(town.city));
            values[int(place.region)] = maybe(present, QString::fromUtf8(town.region));
            values[int(place.country)] = maybe(present, QString::fromUtf8(town.country));
            values[int(place.postalCode)] = maybe(present, maker.postalCode());
        };
        live(ContactTable::WorkPlace, work, works);
        // Home is always filled, so each person has a telephone number and an address even without
        // work.
        live(ContactTable::HomePlace, home, true);
        values[int(Column::Notes)] = maybe(maker.chance(15), maker.pick(Notes));
        insert.execute(values);
    }
    // Nothing is committed until the last person is in; a count of 0 commits an empty transaction.
    transaction.commit();
}

}
