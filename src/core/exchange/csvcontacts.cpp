#include "csvcontacts.h"

#include "bytesource.h"
#include "formattedname.h"
#include "keptcard.h"
#include "placement.h"
#include "textcodec.h"
#include "utf8columns.h"
#include "vcardcontacts.h"
#include "vcardsyntax.h"

#include <QCoreApplication>
#include <QHash>
#include <QMap>
#include <QRegularExpression>

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(CsvReader)
};

}

using Column = ContactTable::Column;

namespace {

QString normalized(const QString &header)
{
    QString letters;
    for (const QChar c : header)
        if (c.isLetterOrNumber())
            letters += c.toLower();
    return letters;
}

struct Alias {
    CsvReader::Role::Kind kind;
    Column column;
    QByteArrayList types;
    QByteArray property = {};
};

// The card's properties that other address books give columns of their own, under the names an export writes.
struct CardColumn {
    const char *header;
    QByteArrayView property;
    // Which TEL: a mobile number; else the first line of the property.
    bool mobile;
};
constexpr CardColumn CardColumns[] = {{"E-mail", "EMAIL", false},      {"Mobile Phone", "TEL", true},
                                      {"Birthday", "BDAY", false},     {"Organization", "ORG", false},
                                      {"Web Page", "URL", false}};

const QHash<QString, Alias> &aliases()
{
    // The names other address books write (Outlook, Thunderbird, Google and plain spreadsheets), by letters only.
    static const QHash<QString, Alias> map = [] {
        QHash<QString, Alias> names;
        const auto plain = [&names](Column column, std::initializer_list<const char *> headers) {
            for (const char *name : headers)
                names.insert(QLatin1String(name), {CsvReader::Role::Plain, column, {}});
        };
        // Work and home mean the pages the window heads so, as for a card; our own header names them the same way.
        const ContactTable::Place &work = ContactTable::ShownAsWork;
        const ContactTable::Place &home = ContactTable::ShownAsHome;
        plain(Column::LastName, {"lastname", "familyname", "surname", "last"});
        plain(Column::FirstName, {"firstname", "givenname", "first", "forename"});
        plain(work.address, {"workaddress", "businessstreet", "businessaddress", "workstreet", "workaddress1"});
        plain(work.city, {"workcity", "businesscity"});
        plain(work.region, {"workregion", "businessstate", "workstate", "businessregion"});
        plain(work.postalCode, {"workpostalcode", "businesspostalcode", "workzipcode", "workzip", "businesszip"});
        plain(work.country, {"workcountry", "businesscountry", "businesscountryregion", "workcountryregion"});
        plain(home.address, {"homeaddress", "homestreet", "homeaddress1", "street", "address"});
        plain(home.city, {"homecity", "city"});
        plain(home.region, {"homeregion", "homestate", "state", "region"});
        plain(home.postalCode, {"homepostalcode", "homezipcode", "homezip", "zipcode", "zip", "postalcode"});
        plain(home.country, {"homecountry", "homecountryregion", "country"});
        plain(Column::Notes, {"notes", "note", "comments"});
        const auto phone = [&names](QByteArrayList types, std::initializer_list<const char *> headers) {
            for (const char *name : headers)
                names.insert(QLatin1String(name), {CsvReader::Role::Phone, Column::Notes, types});
        };
        phone({"work"}, {"workphone", "businessphone", "officephone", "phonework", "businesstelephone", "businessphone2"});
        phone({"home"}, {"homephone", "phone", "telephone", "phonehome", "hometelephone", "homephone2"});
        phone({"cell"}, {"mobilephone", "mobilenumber", "mobile", "cellphone", "cell"});
        phone({"work", "fax"}, {"businessfax", "workfax"});
        phone({"home", "fax"}, {"homefax"});
        phone({"fax"}, {"fax", "faxnumber", "otherfax"});
        phone({"pager"}, {"pager", "pagernumber"});
        phone({}, {"otherphone", "primaryphone"});
        const auto kept = [&names](const char *property, std::initializer_list<const char *> headers) {
            for (const char *name : headers)
                names.insert(QLatin1String(name), {CsvReader::Role::Kept, Column::Notes, {}, property});
        };
        kept("EMAIL", {"email", "emailaddress", "primaryemail", "secondaryemail"});
        kept("BDAY", {"birthday"});
        kept("ORG", {"organization", "organisation", "company"});
        kept("URL", {"webpage", "website", "url"});
        for (const char *name : {"name", "fullname", "displayname"})
            names.insert(QLatin1String(name), {CsvReader::Role::FormattedName, Column::Notes, {}});
        // The same headers as localized Outlook and Thunderbird write them: German, French, Spanish, Italian,
        // Dutch and Portuguese, compared the same way.
        const auto localized = [&names](const Alias &alias, std::initializer_list<const char *> headers) {
            for (const char *header : headers)
                names.insert(normalized(QString::fromUtf8(header)), alias);
        };
        const auto column = [](Column c) { return Alias{CsvReader::Role::Plain, c, {}}; };
        const auto phoneOf = [](QByteArrayList types) { return Alias{CsvReader::Role::Phone, Column::Notes, std::move(types)}; };
        localized(column(Column::FirstName), {"Vorname", "Prénom", "Nombre", "Nome", "Voornaam", "Nome próprio"});
        localized(column(Column::LastName), {"Nachname", "Nom", "Nom de famille", "Apellidos", "Apellido", "Cognome", "Achternaam",
                                             "Sobrenome", "Apelido"});
        localized(column(work.address), {"Straße geschäftlich", "Dienstlich: Adresse", "Rue (bureau)", "Calle del trabajo",
                                                "Via (uff.)", "Werkadres, straat", "Rua comercial"});
        localized(column(work.city), {"Ort geschäftlich", "Dienstlich: Ort", "Ville (bureau)", "Ciudad de trabajo",
                                             "Città (uff.)", "Werkadres, plaats", "Cidade comercial"});
        localized(column(work.region), {"Region geschäftlich", "Bundesland/Kanton geschäftlich", "Dienstlich: Bundesland",
                                               "Dép/Région (bureau)", "Provincia o estado de trabajo", "Provincia (uff.)",
                                               "Werkadres, provincie", "Estado comercial"});
        localized(column(work.postalCode), {"Postleitzahl geschäftlich", "Dienstlich: PLZ", "Code postal (bureau)",
                                                   "Código postal del trabajo", "CAP (uff.)", "Werkadres, postcode", "CEP comercial"});
        localized(column(work.country), {"Land/Region geschäftlich", "Dienstlich: Land", "Pays/Région (bureau)",
                                                "País o región del trabajo", "Paese (uff.)", "Werkadres, land/regio",
                                                "País/Região comercial"});
        localized(column(home.address), {"Straße privat", "Privat: Adresse", "Rue (domicile)", "Calle del domicilio",
                                                "Via (ab.)", "Huisadres, straat", "Rua residencial"});
        localized(column(home.city), {"Ort privat", "Privat: Ort", "Ville (domicile)", "Ciudad de residencia", "Città (ab.)",
                                             "Huisadres, plaats", "Cidade residencial"});
        localized(column(home.region), {"Region privat", "Bundesland/Kanton privat", "Privat: Bundesland", "Dép/Région (domicile)",
                                               "Provincia o estado de residencia", "Provincia (ab.)", "Huisadres, provincie",
                                               "Estado residencial"});
        localized(column(home.postalCode), {"Postleitzahl privat", "Privat: PLZ", "Code postal (domicile)",
                                                   "Código postal de residencia", "CAP (ab.)", "Huisadres, postcode", "CEP residencial"});
        localized(column(home.country), {"Land/Region privat", "Privat: Land", "Pays/Région (domicile)",
                                                "País o región de residencia", "Paese (ab.)", "Huisadres, land/regio",
                                                "País/Região residencial"});
        localized(column(Column::Notes), {"Notizen", "Notas", "Notities", "Anotações"});
        localized(phoneOf({"work"}), {"Telefon geschäftlich", "Tel. dienstlich", "Téléphone (bureau)", "Tél. professionnel",
                                      "Teléfono del trabajo", "Ufficio", "Telefoon op werk", "Telefone comercial"});
        localized(phoneOf({"home"}), {"Telefon privat", "Tel. privat", "Téléphone (domicile)", "Tél. personnel", "Teléfono particular",
                                      "Abitazione", "Telefoon thuis", "Telefone residencial"});
        localized(phoneOf({"cell"}), {"Mobiltelefon", "Mobil-Tel.-Nr.", "Tél. mobile", "Portable", "Móvil", "Cellulare",
                                      "Mobiele telefoon", "Celular", "Telemóvel"});
        localized(phoneOf({"work", "fax"}), {"Fax geschäftlich", "Télécopie (bureau)", "Fax del trabajo", "Fax (uff.)",
                                             "Fax op werk", "Fax comercial"});
        localized(phoneOf({"home", "fax"}), {"Fax privat", "Télécopie (domicile)", "Fax particular", "Fax (ab.)", "Fax thuis",
                                             "Fax residencial"});
        localized(phoneOf({"pager"}), {"Pager-Nummer", "Récepteur de radiomessagerie", "Buscapersonas", "Cercapersone",
                                       "Semafoon"});
        localized({CsvReader::Role::Kept, Column::Notes, {}, "EMAIL"}, {"E-Mail-Adresse", "Primäre E-Mail-Adresse", "Adresse de messagerie",
                                                                "Dirección de correo electrónico", "E-mailadres"});
        localized({CsvReader::Role::FormattedName, Column::Notes, {}}, {"Anzeigename", "Nom à afficher", "Nombre para mostrar",
                                                                        "Nome visualizzato", "Weergavenaam", "Nome de exibição"});
        return names;
    }();
    return map;
}

// Google's phone and address types: "Mobile", "Work Fax", "* Home" (the star marks the preferred one).
QByteArrayList typesOfLabel(const QString &label, int *preference)
{
    QString text = label.trimmed();
    if (text.startsWith(QLatin1Char('*'))) {
        *preference = 1;
        text = text.mid(1);
    }
    QByteArrayList types;
    for (const QString &word : text.toLower().split(QRegularExpression(QStringLiteral("[^a-z]+")), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("mobile") || word == QLatin1String("cell"))
            types << "cell";
        else if (word == QLatin1String("home") || word == QLatin1String("work") || word == QLatin1String("fax")
                 || word == QLatin1String("pager"))
            types << word.toLatin1();
    }
    return types;
}

// A number or e-mail address of the row as the card line a vCard would have given it.
QByteArray propertyLine(QByteArrayView name, const Placement::Phone &item)
{
    QByteArray line = name.toByteArray();
    if (!item.types.isEmpty())
        line += ";TYPE=" + item.types.join(',');
    if (item.preference > 0)
        line += ";PREF=" + QByteArray::number(item.preference);
    // A birthday as a spreadsheet writes it ("12/31/1980") is no vCard date, but text the card may hold.
    static const QRegularExpression date(QStringLiteral("^[0-9TZ:+-]+$"));
    if (name == "BDAY" && !date.match(item.number).hasMatch())
        line += ";VALUE=text";
    line += ':';
    QByteArray value;
    VCardSyntax::appendEscaped(value, item.number.toUtf8());
    // The organisation's units are its components, as the notes show them.
    if (name == "ORG")
        value.replace("\\;", ";");
    return line + value;
}

// The value a kept line's note shows, which its column holds.
QString shownValue(QByteArrayView line)
{
    const QString note = KeptCard::noteOf(line);
    const qsizetype colon = note.indexOf(QStringLiteral(": "));
    return colon < 0 ? QString() : note.mid(colon + 2);
}

// The lines the notes show under the heading.
QStringList blockOf(const QString &notes)
{
    const QStringList lines = notes.split(QLatin1Char('\n'));
    const qsizetype heading = lines.lastIndexOf(ContactNotes::Heading);
    return heading < 0 ? QStringList() : lines.mid(heading + 1);
}

// A note's line as a column gives its value back: the blanks around the value are not kept there.
QString withoutOuterBlanks(const QString &line)
{
    const qsizetype colon = line.indexOf(QStringLiteral(": "));
    return colon < 0 ? line.trimmed() : line.left(colon + 2) + line.mid(colon + 2).trimmed();
}

// Whether the block shows the note, which runs over several of its lines when the value holds line breaks.
bool blockShows(const QStringList &block, const QString &note)
{
    const QStringList lines = note.split(QLatin1Char('\n'));
    const auto same = [](const QString &a, const QString &b) { return withoutOuterBlanks(a) == withoutOuterBlanks(b); };
    for (qsizetype i = 0; i + lines.size() <= block.size(); ++i)
        if (std::equal(lines.begin(), lines.end(), block.begin() + i, same))
            return true;
    return false;
}

// A table we wrote holds a kept property in its column and in the notes too: the notes' line, with the kinds
// it names, is the property's, so it is not shown twice.
std::optional<QByteArray> shownInBlock(const QStringList &block, QByteArrayView property, const Placement::Phone &item)
{
    const QByteArray line = propertyLine(property, item);
    if (blockShows(block, KeptCard::noteOf(line)))
        return line;
    static const QRegularExpression labelled(QStringLiteral("^([A-Z][A-Z0-9-]*)(?: \\(([a-z0-9,-]+)\\))?: (.*)$"));
    // A value with line breaks runs on over the block's next lines.
    const QStringList valueLines = item.number.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i + valueLines.size() <= block.size(); ++i) {
        const QRegularExpressionMatch match = labelled.match(block.at(i));
        if (match.hasMatch() && match.captured(1).toUtf8() == property && match.captured(3).trimmed() == valueLines.first().trimmed()
            && block.mid(i + 1, valueLines.size() - 1) == valueLines.mid(1))
            return propertyLine(property, {item.number, match.captured(2).toUtf8().split(','), item.preference});
    }
    return std::nullopt;
}

// Google's numbered "- Type" column: the kinds of every value of its group.
void typeGroup(QList<Placement::Phone> &group, const QString &label)
{
    int preference = 0;
    const QByteArrayList types = typesOfLabel(label, &preference);
    if (group.isEmpty())
        group.append(Placement::Phone());
    for (Placement::Phone &item : group) {
        item.types = types;
        item.preference = preference;
    }
}

// Google's numbered "- Value" column, which holds several values of one kind split by " ::: ".
void fillGroup(QList<Placement::Phone> &group, const QString &value)
{
    const Placement::Phone typed = group.value(0);
    group.clear();
    for (const QString &one : value.split(QStringLiteral(" ::: "), Qt::SkipEmptyParts))
        group.append({one.trimmed(), typed.types, typed.preference});
}

}

CsvReader::Role CsvReader::roleOf(const QString &header)
{
    const QString key = normalized(header);
    if (const auto alias = aliases().constFind(key); alias != aliases().constEnd())
        return {alias->kind, alias->column, alias->types, alias->property, 0, 0};
    static const QRegularExpression numbered(QStringLiteral("^(phone|address|email)(\\d+)(.*)$"));
    const QRegularExpressionMatch match = numbered.match(key);
    if (!match.hasMatch())
        return {};
    Role role;
    role.group = match.captured(2).toInt();
    const QString field = match.captured(3);
    if (match.captured(1) == QLatin1String("phone")) {
        if (field == QLatin1String("type") || field == QLatin1String("label"))
            role.kind = Role::NumberedPhoneType;
        else if (field == QLatin1String("value"))
            role.kind = Role::NumberedPhoneValue;
        return role;
    }
    if (match.captured(1) == QLatin1String("email")) {
        // Google's "E-mail 1 - Value" and Outlook's "E-mail 2 Address".
        if (field == QLatin1String("type") || field == QLatin1String("label"))
            role.kind = Role::NumberedEmailType;
        else if (field == QLatin1String("value") || field == QLatin1String("address"))
            role.kind = Role::NumberedEmailValue;
        return role;
    }
    static const QMap<QString, int> parts{{QStringLiteral("pobox"), 0},      {QStringLiteral("extendedaddress"), 1},
                                          {QStringLiteral("street"), 2},     {QStringLiteral("city"), 3},
                                          {QStringLiteral("region"), 4},     {QStringLiteral("postalcode"), 5},
                                          {QStringLiteral("country"), 6}};
    if (field == QLatin1String("type") || field == QLatin1String("label")) {
        role.kind = Role::NumberedAddressType;
    } else if (field == QLatin1String("formatted")) {
        role.kind = Role::NumberedAddressFormatted;
    } else if (parts.contains(field)) {
        role.kind = Role::NumberedAddressPart;
        role.part = parts.value(field);
    }
    return role;
}

CsvReader::CsvReader(ByteSource &source, ImportReport &report)
    : m_source(source)
    , m_report(report)
    , m_records(source)
{
}

qint64 CsvReader::bytesRead() const
{
    return m_source.bytesRead();
}

void CsvReader::readHeader()
{
    m_headerRead = true;
    CsvSyntax::Record record;
    while (m_records.next(record)) {
        if (record.isBlank())
            continue;
        bool fellBack = false;
        QList<bool> plainTaken(ContactTable::ColumnCount, false);
        for (const QByteArray &field : record.fields) {
            const QString name = TextCodec::withoutStrayCr(TextCodec::decode(field, &fellBack));
            m_header << name;
            Role role = roleOf(name);
            // A second header for a column already taken keeps its values in the notes.
            if (role.kind == Role::Plain && plainTaken.at(int(role.column)))
                role = Role();
            if (role.kind == Role::Plain)
                plainTaken[int(role.column)] = true;
            if (role.kind == Role::Unknown)
                m_report.unknownColumns << name;
            m_roles << role;
        }
        if (fellBack)
            m_report.readAsWindows1252(record.line);
        return;
    }
}

bool CsvReader::next(Contact &contact)
{
    if (!m_headerRead)
        readHeader();
    CsvSyntax::Record record;
    while (m_records.next(record)) {
        if (!record.problem.isEmpty()) {
            m_report.skip(record.line, record.problem);
            continue;
        }
        if (record.isBlank())
            continue;
        // Thunderbird ends every row with one more, empty, field than its header has: empty extras are harmless.
        const bool extrasEmpty = std::all_of(record.fields.begin() + std::min(record.fields.size(), m_header.size()),
                                             record.fields.end(), [](const QByteArray &field) { return field.isEmpty(); });
        if (!extrasEmpty) {
            m_report.skip(record.line,
                          Text::tr("%1 fields where the header has %2").arg(record.fields.size()).arg(m_header.size()));
            continue;
        }
        bool fellBack = false;
        contact = Contact();
        contact.line = record.line;
        QList<Placement::Phone> phones;
        QMap<int, QList<Placement::Phone>> numberedPhones;
        // E-mail addresses, birthday, organisation and web page, with their kinds, in the shape of a number.
        QList<std::pair<QByteArray, Placement::Phone>> keptValues;
        QMap<int, QList<Placement::Phone>> numberedEmails;
        QMap<int, Placement::Address> numberedAddresses;
        QMap<int, QString> formattedAddresses;
        QString formattedName;
        const qsizetype count = std::min(record.fields.size(), m_header.size());
        for (qsizetype f = 0; f < count; ++f) {
            if (record.fields.at(f).isEmpty())
                continue;
            const QString value = TextCodec::withoutStrayCr(TextCodec::decode(record.fields.at(f), &fellBack));
            const Role &role = m_roles.at(f);
            switch (role.kind) {
            case Role::Unknown:
                contact.details << m_header.at(f) + QStringLiteral(": ") + value;
                break;
            case Role::Plain:
                contact[role.column] = value;
                break;
            case Role::Phone:
                phones.append({value, role.types, 0});
                break;
            case Role::NumberedPhoneType:
                typeGroup(numberedPhones[role.group], value);
                break;
            case Role::NumberedPhoneValue:
                fillGroup(numberedPhones[role.group], value);
                break;
            case Role::Kept:
                keptValues.append({role.property, {value.trimmed(), {}, 0}});
                break;
            case Role::NumberedEmailType:
                typeGroup(numberedEmails[role.group], value);
                break;
            case Role::NumberedEmailValue:
                fillGroup(numberedEmails[role.group], value);
                break;
            case Role::NumberedAddressType: {
                Placement::Address &address = numberedAddresses[role.group];
                address.types = typesOfLabel(value, &address.preference);
                break;
            }
            case Role::NumberedAddressPart: {
                Placement::Address &address = numberedAddresses[role.group];
                if (address.parts.size() < 7)
                    address.parts.resize(7);
                address.parts[role.part] = value;
                break;
            }
            case Role::NumberedAddressFormatted:
                formattedAddresses.insert(role.group, value);
                break;
            case Role::FormattedName:
                formattedName = value;
                break;
            }
        }
        if (fellBack)
            m_report.readAsWindows1252(record.line);
        if (!contact.hasName() && !formattedName.isEmpty()) {
            const FormattedName::Names names = FormattedName::split(formattedName);
            contact[Column::LastName] = names.last;
            contact[Column::FirstName] = names.first;
        } else if (!formattedName.isEmpty()
                   && !FormattedName::repeats(formattedName, contact.value(Column::LastName), contact.value(Column::FirstName))) {
            const int f = int(std::find_if(m_roles.begin(), m_roles.end(), [](const Role &role) { return role.kind == Role::FormattedName; })
                              - m_roles.begin());
            contact.details.prepend(m_header.at(f) + QStringLiteral(": ") + formattedName);
        }
        if (!contact.hasName()) {
            m_report.skip(record.line, Text::tr("the row has no last or first name"));
            continue;
        }
        for (const QList<Placement::Phone> &group : std::as_const(numberedPhones))
            phones += group;
        for (const QList<Placement::Phone> &group : std::as_const(numberedEmails))
            for (const Placement::Phone &email : group)
                keptValues.append({"EMAIL", email});
        // Kept as the card lines a vCard gives, so that an export writes them back with their kinds.
        const QStringList block = blockOf(contact.value(Column::Notes));
        for (const auto &[property, item] : std::as_const(keptValues)) {
            if (item.number.isEmpty())
                continue;
            if (const std::optional<QByteArray> shown = shownInBlock(block, property, item)) {
                contact.card += *shown + "\r\n";
                continue;
            }
            const QByteArray line = propertyLine(property, item);
            contact.card += line + "\r\n";
            contact.details << KeptCard::noteOf(line);
        }
        const qsizetype detailsBefore = contact.details.size();
        const Placement::Places places = Placement::placePhones(phones, contact);
        for (qsizetype i = 0; i < phones.size(); ++i)
            if (i != places.home && i != places.work && !phones.at(i).number.isEmpty())
                contact.card += propertyLine("TEL", phones.at(i)) + "\r\n";
        // A number the notes show already, as a table we wrote has it, is not shown twice.
        for (qsizetype i = contact.details.size() - 1; i >= detailsBefore; --i)
            if (blockShows(block, contact.details.at(i)))
                contact.details.removeAt(i);
        // A place's line is kept only when it says more than the line an export makes of the place anyway.
        const auto placedLine = [&](std::optional<qsizetype> index, KeptCard::Slot slot) {
            const QByteArray line = index ? propertyLine("TEL", phones.at(*index)) : QByteArray();
            return line == VCardWriter::placeLine(slot, contact) ? QByteArray() : line;
        };
        contact.placed = KeptCard::placedLines({placedLine(places.work, KeptCard::Slot::WorkPhone),
                                                placedLine(places.home, KeptCard::Slot::HomePhone), {}, {}});
        QList<Placement::Address> addresses;
        for (auto it = numberedAddresses.begin(); it != numberedAddresses.end(); ++it) {
            Placement::Address address = it.value();
            address.parts.resize(7);
            // The formatted address stands in only for an address given in no parts.
            if (std::all_of(address.parts.begin(), address.parts.end(), [](const QString &part) { return part.isEmpty(); }))
                address.parts[2] = formattedAddresses.value(it.key());
            addresses << address;
        }
        for (auto it = formattedAddresses.begin(); it != formattedAddresses.end(); ++it)
            if (!numberedAddresses.contains(it.key()))
                addresses.append({{QString(), QString(), it.value(), QString(), QString(), QString(), QString()}, {}, 0});
        Placement::placeAddresses(addresses, contact);
        m_report.keptInNotes += contact.details.size();
        contact.keepDetailsInNotes();
        return true;
    }
    return false;
}

namespace CsvWriter {

void appendHeader(QByteArray &out)
{
    // Each column under the name of the page that shows it, so that another program reads Home as home.
    QStringList names = ContactTable::columnNames();
    const auto name = [&names](const ContactTable::Place &place, const QString &page) {
        const std::pair<Column, const char *> parts[] = {{place.phone, "Phone"},   {place.address, "Address"},
                                                         {place.city, "City"},     {place.region, "Region"},
                                                         {place.country, "Country"}, {place.postalCode, "PostalCode"}};
        for (const auto &[column, part] : parts)
            names[int(column)] = page + QLatin1String(part);
    };
    name(ContactTable::ShownAsHome, QStringLiteral("Home"));
    name(ContactTable::ShownAsWork, QStringLiteral("Work"));
    for (const CardColumn &column : CardColumns)
        names << QLatin1String(column.header);
    out.append(names.join(QLatin1Char(',')).toUtf8());
    out.append("\r\n", 2);
}

void appendRow(QByteArray &out, const ColumnTexts &row, QByteArrayView keptLines)
{
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            out.append(',');
        CsvSyntax::appendField(out, row[i]);
    }
    std::array<QString, std::size(CardColumns)> values;
    for (QByteArrayView lines = keptLines; !lines.isEmpty();) {
        const qsizetype end = lines.indexOf('\n');
        QByteArrayView line = end < 0 ? lines : lines.first(end);
        lines = end < 0 ? QByteArrayView() : lines.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        const std::optional<VCardSyntax::ContentLine> content = VCardSyntax::parse(line.toByteArray(), 0);
        if (!content)
            continue;
        for (size_t c = 0; c < std::size(CardColumns); ++c)
            if (values[c].isEmpty() && content->name == CardColumns[c].property
                && (!CardColumns[c].mobile || content->types.contains("cell")))
                values[c] = shownValue(line);
    }
    for (const QString &value : values) {
        out.append(',');
        CsvSyntax::appendField(out, value.toUtf8());
    }
    out.append("\r\n", 2);
}

QByteArray row(const Contact &contact)
{
    QByteArray out;
    const KeptCard::ForExport kept = KeptCard::forExport(contact.card, contact.value(Column::Notes));
    appendRow(out, Utf8Columns(contact).texts(), kept.lines);
    return out;
}

}
