/*
 * Reads people from a CSV file of whatever address book and writes rows in the table's own
 * columns. The reader turns the first record that is not blank into one role per field, and for
 * each later row uses those roles to sort the values into columns, phones, addresses, a display
 * name or details. Phones, addresses and the display name are settled only after the whole row is
 * seen, since their columns may come in any order. Placement then puts phones and addresses on the
 * contact, and details go to the notes. Unusable rows go to the report.
 */
#include "csvcontacts.h"

#include "bytesource.h"
#include "formattedname.h"
#include "placement.h"
#include "textcodec.h"
#include "utf8columns.h"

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

// Headers are compared by letters and digits alone, in lower case: "Phone 1 - Value" becomes
// "phone1value" and "Tél. mobile" becomes "télmobile". Accents stay, so a header written without
// them is a different key.
QString normalized(const QString &header)
{
    QString letters;
    for (const QChar c : header)
        if (c.isLetterOrNumber())
            letters += c.toLower();
    return letters;
}

// What a known header stands for: column counts only for the kind Plain and types only for Phone;
// the other kinds put Notes and an empty list there as filler.
struct Alias {
    CsvReader::Role::Kind kind;
    Column column;
    QByteArrayList types;
};

// Built on the first call and shared by later ones. A key inserted twice keeps the later entry, so
// the order of the blocks matters.
const QHash<QString, Alias> &aliases()
{
    // The names other address books write (Outlook, Thunderbird, Google and plain spreadsheets), by letters only.
    static const QHash<QString, Alias> map = [] {
        QHash<QString, Alias> names;
        // The table's own column name is normalized here, but the other names go in as they are:
        // they must already be lower-case letters and digits, or no header would ever match them.
        const auto plain = [&names](Column column, std::initializer_list<const char *> others) {
            names.insert(normalized(ContactTable::columnName(column)), {CsvReader::Role::Plain, column, {}});
            for (const char *name : others)
                names.insert(QLatin1String(name), {CsvReader::Role::Plain, column, {}});
        };
        plain(Column::LastName, {"familyname", "surname", "last"});
        plain(Column::FirstName, {"givenname", "first", "forename"});
        plain(Column::WorkAddress, {"businessstreet", "businessaddress", "workstreet", "workaddress1"});
        plain(Column::WorkCity, {"businesscity"});
        plain(Column::WorkRegion, {"businessstate", "workstate", "businessregion"});
        plain(Column::WorkPostalCode, {"businesspostalcode", "workzipcode", "workzip", "businesszip"});
        plain(Column::WorkCountry, {"businesscountry", "businesscountryregion", "workcountryregion"});
        plain(Column::HomeAddress, {"homestreet", "homeaddress1", "street", "address"});
        plain(Column::HomeCity, {"city"});
        plain(Column::HomeRegion, {"homestate", "state", "region"});
        plain(Column::HomePostalCode, {"homezipcode", "homezip", "zipcode", "zip", "postalcode"});
        plain(Column::HomeCountry, {"homecountryregion", "country"});
        plain(Column::Notes, {"note", "comments"});
        // These keys are also taken as written. Several headers may share one kind of phone, since
        // phones are collected in a list and do not overwrite one another.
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
        for (const char *name : {"name", "fullname", "displayname"})
            names.insert(QLatin1String(name), {CsvReader::Role::FormattedName, Column::Notes, {}});
        // The same headers as localized Outlook and Thunderbird write them: German, French, Spanish, Italian,
        // Dutch and Portuguese, compared the same way.
        const auto localized = [&names](const Alias &alias, std::initializer_list<const char *> headers) {
            // These names go through normalized, so they can stand here as the programs show them:
            // "CAP (uff.)" is stored as "capuff".
            for (const char *header : headers)
                names.insert(normalized(QString::fromUtf8(header)), alias);
        };
        const auto column = [](Column c) { return Alias{CsvReader::Role::Plain, c, {}}; };
        const auto phoneOf = [](QByteArrayList types) { return Alias{CsvReader::Role::Phone, Column::Notes, std::move(types)}; };
        localized(column(Column::FirstName), {"Vorname", "Prénom", "Nombre", "Nome", "Voornaam", "Nome próprio"});
        localized(column(Column::LastName), {"Nachname", "Nom", "Nom de famille", "Apellidos", "Apellido", "Cognome", "Achternaam",
                                             "Sobrenome", "Apelido"});
        localized(column(Column::WorkAddress), {"Straße geschäftlich", "Dienstlich: Adresse", "Rue (bureau)", "Calle del trabajo",
                                                "Via (uff.)", "Werkadres, straat", "Rua comercial"});
        localized(column(Column::WorkCity), {"Ort geschäftlich", "Dienstlich: Ort", "Ville (bureau)", "Ciudad de trabajo",
                                             "Città (uff.)", "Werkadres, plaats", "Cidade comercial"});
        localized(column(Column::WorkRegion), {"Region geschäftlich", "Bundesland/Kanton geschäftlich", "Dienstlich: Bundesland",
                                               "Dép/Région (bureau)", "Provincia o estado de trabajo", "Provincia (uff.)",
                                               "Werkadres, provincie", "Estado comercial"});
        localized(column(Column::WorkPostalCode), {"Postleitzahl geschäftlich", "Dienstlich: PLZ", "Code postal (bureau)",
                                                   "Código postal del trabajo", "CAP (uff.)", "Werkadres, postcode", "CEP comercial"});
        localized(column(Column::WorkCountry), {"Land/Region geschäftlich", "Dienstlich: Land", "Pays/Région (bureau)",
                                                "País o región del trabajo", "Paese (uff.)", "Werkadres, land/regio",
                                                "País/Região comercial"});
        localized(column(Column::HomeAddress), {"Straße privat", "Privat: Adresse", "Rue (domicile)", "Calle del domicilio",
                                                "Via (ab.)", "Huisadres, straat", "Rua residencial"});
        localized(column(Column::HomeCity), {"Ort privat", "Privat: Ort", "Ville (domicile)", "Ciudad de residencia", "Città (ab.)",
                                             "Huisadres, plaats", "Cidade residencial"});
        localized(column(Column::HomeRegion), {"Region privat", "Bundesland/Kanton privat", "Privat: Bundesland", "Dép/Région (domicile)",
                                               "Provincia o estado de residencia", "Provincia (ab.)", "Huisadres, provincie",
                                               "Estado residencial"});
        localized(column(Column::HomePostalCode), {"Postleitzahl privat", "Privat: PLZ", "Code postal (domicile)",
                                                   "Código postal de residencia", "CAP (ab.)", "Huisadres, postcode", "CEP residencial"});
        localized(column(Column::HomeCountry), {"Land/Region privat", "Privat: Land", "Pays/Région (domicile)",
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
    // Only words that say a place or a device count: "* Work Fax" gives work and fax with
    // preference 1, "Mobile" gives cell, and "Other" gives an empty list.
    for (const QString &word : text.toLower().split(QRegularExpression(QStringLiteral("[^a-z]+")), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("mobile") || word == QLatin1String("cell"))
            types << "cell";
        else if (word == QLatin1String("home") || word == QLatin1String("work") || word == QLatin1String("fax")
                 || word == QLatin1String("pager"))
            types << word.toLatin1();
    }
    return types;
}

}

// Looks for the whole header among the aliases first and only then for a numbered one. A header
// that fits neither gets a default Role.
CsvReader::Role CsvReader::roleOf(const QString &header)
{
    const QString key = normalized(header);
    if (const auto alias = aliases().constFind(key); alias != aliases().constEnd())
        return {alias->kind, alias->column, alias->types, 0, 0};
    // Works on the normalized key: "Address 2 - Postal Code" arrives as "address2postalcode" and
    // gives group 2 and part 5. The number ties the type, value and parts of one phone or address
    // together in next.
    static const QRegularExpression numbered(QStringLiteral("^(phone|address)(\\d+)(.*)$"));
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
    // The numbers are indexes into the parts of an address, so they must stay within 0 to 6 and in
    // step with next, which puts a formatted address in part 2, the street.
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
    // Set before the loop, so a file without a header is not searched again on the next call.
    m_headerRead = true;
    CsvSyntax::Record record;
    while (m_records.next(record)) {
        if (record.isBlank())
            continue;
        bool fellBack = false;
        // "Surname" and "Last" both mean the last name: the first header takes the column, the
        // second becomes unknown and its values turn into details such as "Last: Doe". So next can
        // assign a plain column without overwriting an earlier value.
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
            // Filled in step with m_header, one entry per field, since next uses one index for
            // both.
            m_roles << role;
        }
        if (fellBack)
            m_report.readAsWindows1252(record.line);
        return;
    }
}

// Passes over records until one gives a person, so one call may read many rows. Use contact only
// when this returns true: a row turned down for want of a name has already written to it.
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
        // A row shorter than the header passes, as it has no extra fields to test. With a header
        // of 3, a row of 5 passes if its last two fields are empty; otherwise no header says what
        // they mean, and the row is skipped.
        if (!extrasEmpty) {
            m_report.skip(record.line,
                          Text::tr("%1 fields where the header has %2").arg(record.fields.size()).arg(m_header.size()));
            continue;
        }
        bool fellBack = false;
        // The caller may hand in the contact of the row before; without the reset, its values
        // would show through where this row has empty fields.
        contact = Contact();
        contact.line = record.line;
        QList<Placement::Phone> phones;
        // Keyed by the number in the header, so that values join their types whatever the column
        // order; the maps also hand the groups over in rising number, 2 before 10.
        QMap<int, QList<Placement::Phone>> numberedPhones;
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
            case Role::NumberedPhoneType: {
                int preference = 0;
                const QByteArrayList types = typesOfLabel(value, &preference);
                QList<Placement::Phone> &group = numberedPhones[role.group];
                // When the type comes before the number, an entry without a number holds the types
                // until the value column is read. When the number came first, the loop gives the
                // type to every number of the group.
                if (group.isEmpty())
                    group.append(Placement::Phone());
                for (Placement::Phone &phone : group) {
                    phone.types = types;
                    phone.preference = preference;
                }
                break;
            }
            case Role::NumberedPhoneValue: {
                // Google writes several numbers of one type into one field.
                QList<Placement::Phone> &group = numberedPhones[role.group];
                // Takes types and preference from the entry a type column left, or defaults when
                // there is none, before the list is cleared. "555 1 ::: 555 2" typed "* Work"
                // becomes two phones, each with work and preference 1.
                const Placement::Phone typed = group.value(0);
                group.clear();
                for (const QString &number : value.split(QStringLiteral(" ::: "), Qt::SkipEmptyParts))
                    group.append({number.trimmed(), typed.types, typed.preference});
                break;
            }
            case Role::NumberedAddressType: {
                Placement::Address &address = numberedAddresses[role.group];
                address.types = typesOfLabel(value, &address.preference);
                break;
            }
            case Role::NumberedAddressPart: {
                Placement::Address &address = numberedAddresses[role.group];
                // The first part of an address makes room for all seven, so that any part index
                // can be assigned, in whatever order the columns come.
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
        // The display name gives the names only when the row has neither. Otherwise it is kept as
        // a detail if it says more: beside John and Doe, "Doe, John" is dropped and "Johnny Doe"
        // stays.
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
        // Tested after the display name had its turn, so a row with that alone is accepted; a
        // display name made only of spaces splits into nothing, and the row is skipped.
        if (!contact.hasName()) {
            m_report.skip(record.line, Text::tr("the row has no last or first name"));
            continue;
        }
        for (const QList<Placement::Phone> &group : std::as_const(numberedPhones))
            phones += group;
        Placement::placePhones(phones, contact);
        QList<Placement::Address> addresses;
        for (auto it = numberedAddresses.begin(); it != numberedAddresses.end(); ++it) {
            Placement::Address address = it.value();
            // An address known only by its type has no parts yet; the resize makes index 2 below
            // valid.
            address.parts.resize(7);
            // The formatted address stands in only for an address given in no parts.
            if (std::all_of(address.parts.begin(), address.parts.end(), [](const QString &part) { return part.isEmpty(); }))
                address.parts[2] = formattedAddresses.value(it.key());
            addresses << address;
        }
        // A group with nothing but a formatted address has no entry in numberedAddresses. Its text
        // goes in whole as the street, without types, after the addresses above even if its number
        // is lower.
        for (auto it = formattedAddresses.begin(); it != formattedAddresses.end(); ++it)
            if (!numberedAddresses.contains(it.key()))
                addresses.append({{QString(), QString(), it.value(), QString(), QString(), QString(), QString()}, {}, 0});
        Placement::placeAddresses(addresses, contact);
        // Counted before keepDetailsInNotes, which empties the list.
        m_report.keptInNotes += contact.details.size();
        contact.keepDetailsInNotes();
        return true;
    }
    return false;
}

namespace CsvWriter {

// The names are joined as they are, without appendField, so a column name must hold no comma,
// quote or line break.
void appendHeader(QByteArray &out)
{
    out.append(ContactTable::columnNames().join(QLatin1Char(',')).toUtf8());
    out.append("\r\n", 2);
}

// Every column gets a field, empty ones too, so each row has as many fields as the table has
// columns, in the table's order.
void appendRow(QByteArray &out, const ColumnTexts &row)
{
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            out.append(',');
        CsvSyntax::appendField(out, row[i]);
    }
    out.append("\r\n", 2);
}

QByteArray row(const Contact &contact)
{
    QByteArray out;
    // The temporary Utf8Columns lives until appendRow returns. Keeping a reference to its texts in
    // a variable first would leave that reference dangling.
    appendRow(out, Utf8Columns(contact).texts());
    return out;
}

}
