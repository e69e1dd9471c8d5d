/*
 * Turns CSV bytes into people and people back into CSV. Reading first splits the text into
 * records, then matches the first record's headers to columns, then builds a person from each
 * later record. A bad row is skipped with its line and reason and does not stop the rest, and
 * values under unmatched headers are kept in the person's notes.
 */
#include "csvtable.h"

#include <QHash>

namespace CsvTable {

namespace {

// One row as split. The line is where the row starts in the text, and an empty problem means it
// was split without trouble.
struct Record {
    int line = 0;
    QStringList fields;
    QString problem;
};

// Walks the text once with a single cursor, i, which both loops share: the outer loop makes a
// record, the inner one a field. A malformed record is still returned, with its problem set, so
// the caller can report it.
QList<Record> records(const QString &text)
{
    QList<Record> result;
    const qsizetype size = text.size();
    qsizetype i = 0;
    int line = 1;
    while (i < size) {
        Record record;
        record.line = line;
        bool ended = false;
        while (!ended) {
            QString field;
            // A quote opens a quoted field only as its first character; in ab"c it is ordinary
            // text.
            if (i < size && text.at(i) == QLatin1Char('"')) {
                ++i;
                bool closed = false;
                while (i < size) {
                    const QChar c = text.at(i);
                    if (c == QLatin1Char('"')) {
                        // Two quotes inside a quoted field stand for one, so "a""b" is read as
                        // a"b.
                        if (i + 1 < size && text.at(i + 1) == QLatin1Char('"')) {
                            field += c;
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (c == QLatin1Char('\n'))
                        ++line;
                    field += c;
                    ++i;
                }
                // The loop above ends without a closing quote only at the end of the text, so this
                // record has taken in everything after its opening quote.
                if (!closed) {
                    record.problem = QStringLiteral("a quoted field is not closed");
                    ended = true;
                } else if (i < size && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('\r')
                           && text.at(i) != QLatin1Char('\n')) {
                    // The rest of the line is dropped so that the next record starts cleanly:
                    // "a"b,c gives the single field a and this problem.
                    record.problem = QStringLiteral("text follows a closing quote");
                    while (i < size && text.at(i) != QLatin1Char('\n'))
                        ++i;
                }
            } else {
                while (i < size && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('\r')
                       && text.at(i) != QLatin1Char('\n'))
                    field += text.at(i++);
            }
            record.fields << field;
            if (ended)
                break;
            // Going round again after a comma means a trailing one adds an empty field, so "a,"
            // has two fields even at the end of the text.
            if (i < size && text.at(i) == QLatin1Char(',')) {
                ++i;
                continue;
            }
            // CR LF, LF alone and CR alone each end a record, but only LF advances the line
            // number.
            if (i < size && text.at(i) == QLatin1Char('\r'))
                ++i;
            if (i < size && text.at(i) == QLatin1Char('\n')) {
                ++i;
                ++line;
            }
            ended = true;
        }
        // A blank line holds no record.
        if (!(record.fields.size() == 1 && record.fields.first().isEmpty() && record.problem.isEmpty()))
            result << record;
    }
    return result;
}

// Reduces a header to lower-case letters and digits, so "Home Phone", "home-phone" and "HomePhone"
// all become homephone.
QString normalized(const QString &header)
{
    QString letters;
    for (const QChar c : header)
        if (c.isLetterOrNumber())
            letters += c.toLower();
    return letters;
}

const QHash<QString, QString> &headerColumns()
{
    // The names other address books write (Outlook, Thunderbird, Google and plain spreadsheets), by letters only.
    static const QHash<QString, QString> columns = [] {
        QHash<QString, QString> map;
        // The column's own name is normalized here but the other names are stored as written, so
        // they must already be lower-case letters and digits or no header will match them. A name
        // listed under two columns would go to the later one.
        const auto add = [&map](const char *column, std::initializer_list<const char *> names) {
            map.insert(normalized(QLatin1String(column)), QLatin1String(column));
            for (const char *name : names)
                map.insert(QLatin1String(name), QLatin1String(column));
        };
        add("LastName", {"familyname", "surname", "last"});
        add("FirstName", {"givenname", "first", "forename"});
        add("WorkPhone", {"businessphone", "officephone", "phonework", "businesstelephone"});
        add("WorkAddress", {"businessstreet", "businessaddress", "workstreet", "workaddress1"});
        add("WorkCity", {"businesscity"});
        add("WorkRegion", {"businessstate", "workstate", "businessregion"});
        add("WorkPostalCode", {"businesspostalcode", "workzipcode", "workzip", "businesszip"});
        add("WorkCountry", {"businesscountry", "businesscountryregion", "workcountryregion"});
        add("HomePhone", {"phone", "telephone", "phonehome", "hometelephone"});
        add("HomeAddress", {"homestreet", "homeaddress1", "street", "address"});
        add("HomeCity", {"city"});
        add("HomeRegion", {"homestate", "state", "region"});
        add("HomePostalCode", {"homezipcode", "homezip", "zipcode", "zip", "postalcode"});
        add("HomeCountry", {"homecountryregion", "country"});
        add("Notes", {"note", "comments"});
        return map;
    }();
    return columns;
}

// Quotes a field only where needed: a comma, quote or line break would otherwise be read as
// structure, and spaces at either end are protected too. The text say "hi" is written as "say
// ""hi""".
QString quoted(const QString &field)
{
    const bool needsQuotes = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"'))
        || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r')) || field.startsWith(QLatin1Char(' '))
        || field.endsWith(QLatin1Char(' '));
    if (!needsQuotes)
        return field;
    QString doubled = field;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

}

// Gives an empty string for a header that matches no column, which read() takes as unknown.
QString columnForHeader(const QString &header)
{
    return headerColumns().value(normalized(header));
}

ImportResult read(const QByteArray &file)
{
    ImportResult result;
    QString text = QString::fromUtf8(file);
    // A byte order mark left in place would stand before the first quote, and a quoted first
    // header would then not be read as quoted.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QList<Record> table = records(text);
    if (table.isEmpty())
        return result;
    const QStringList header = table.first().fields;
    // Runs parallel to the header, with an empty entry for each header that has no column, so a
    // field's index finds both its column and its header text.
    QStringList columnOf;
    for (const QString &name : header) {
        const QString column = columnForHeader(name);
        // A second header for a column already taken keeps its values in the notes.
        if (column.isEmpty() || columnOf.contains(column)) {
            columnOf << QString();
            result.unknownColumns << name;
        } else {
            columnOf << column;
        }
    }
    for (qsizetype r = 1; r < table.size(); ++r) {
        const Record &record = table.at(r);
        if (!record.problem.isEmpty()) {
            result.skipped.append({record.line, record.problem});
            continue;
        }
        // A longer row has values with no header and would run past the end of columnOf below. A
        // shorter row is accepted, and its missing columns are simply not set.
        if (record.fields.size() > header.size()) {
            result.skipped.append({record.line, QStringLiteral("%1 fields where the header has %2")
                                                    .arg(record.fields.size()).arg(header.size())});
            continue;
        }
        Person person;
        person.line = record.line;
        QStringList details;
        for (qsizetype f = 0; f < record.fields.size(); ++f) {
            const QString &value = record.fields.at(f);
            if (value.isEmpty())
                continue;
            // Under an unmatched header Pager, the value 555 becomes the detail "Pager: 555".
            if (columnOf.at(f).isEmpty())
                details << header.at(f) + QStringLiteral(": ") + value;
            else
                person.columns.insert(columnOf.at(f), value);
        }
        // Tested before the details are counted, so keptInNotes covers only people who are really
        // returned.
        if (!person.hasName()) {
            result.skipped.append({record.line, QStringLiteral("the row has no last or first name")});
            continue;
        }
        person.keepInNotes(details);
        result.keptInNotes += int(details.size());
        result.people << person;
    }
    return result;
}

// Each row has a field for every column, empty where the person has none, so the values stay under
// their headers. An empty list gives the header line alone.
QByteArray write(const QList<Person> &people)
{
    QString out = PersonColumns::all().join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const Person &person : people) {
        QStringList fields;
        for (const QString &column : PersonColumns::all())
            fields << quoted(person.columns.value(column));
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

}
