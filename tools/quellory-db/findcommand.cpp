#include "findcommand.h"

#include "commandline.h"

#include "core/data/contact.h"
#include "core/data/contactrows.h"
#include "core/data/contacttable.h"
#include "core/data/sqliteconnection.h"
#include "core/data/transaction.h"
#include "core/exchange/exporter.h"
#include "core/exchange/keptcard.h"
#include "core/exchange/notesemails.h"
#include "core/exchange/vcardcontacts.h"
#include "core/search/bookfinder.h"
#include "core/search/findtext.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// Gives this file's texts their context in the catalogue.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(FindCommand)
};

using Column = ContactTable::Column;

constexpr int ReadBatch = 1000;

using Row = ContactRows::RowTexts;

// Hands over the people whose fields hold the text, in name order, one at a time, so memory stays the same
// however many match; returns how many. Throws StoreError when the book cannot be read.
qint64 forEachHolding(const QString &text, const QString &book, const std::function<void(const Row &)> &take)
{
    SqliteConnection connection(book, SqliteConnection::Access::ReadOnly);
    const auto index = BookFinder::openCurrent(book, FindIndex::pathFor(book));
    ContactRows rows(connection);
    qint64 count = 0;
    // A read transaction a batch, so the file is locked once for many people, never for the whole list.
    std::optional<Transaction> reading;
    int inBatch = 0;
    index->find(FindText(text), 0, [&](const FindMatch &match) {
        if (!reading || ++inBatch == ReadBatch) {
            reading.reset();
            reading.emplace(connection);
            inBatch = 0;
        }
        if (rows.readTexts(match.id, take))
            ++count;
        return true;
    });
    return count;
}

QString textOf(const Row &row, Column column)
{
    return QString::fromUtf8(row.columns[size_t(column)]);
}

// What a line names a person by: "Last, First" as the window's index lists them.
QString listedName(const Row &row)
{
    return textOf(row, Column::LastName) + QStringLiteral(", ") + textOf(row, Column::FirstName);
}

// What a mail program shows: the name as it is spoken.
QString spokenName(const Contact &contact)
{
    return QStringList{contact.value(Column::FirstName), contact.value(Column::LastName)}.filter(QRegularExpression(QStringLiteral("\\S"))).join(QLatin1Char(' '));
}

// A tab or line break inside a value would split its line for whoever reads it.
QString oneField(const QString &text)
{
    QString field = text;
    for (QChar &c : field)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return field;
}

void writePlain(const Row &row, QTextStream &out)
{
    QStringList fields{listedName(row), textOf(row, Column::HomePhone), textOf(row, Column::WorkPhone),
                       textOf(row, Column::HomeCity), textOf(row, Column::WorkCity)};
    for (QString &field : fields)
        field = oneField(field);
    out << fields.join(QLatin1Char('\t')) << "\n";
}

void writeCard(const Row &row, QTextStream &out)
{
    QByteArray card;
    Exporter::appendCard(card, row);
    out << QString::fromUtf8(card);
}

// The addresses on the kept card, as the notes now show them, and those the notes name besides.
QList<NotesEmails::Address> emailsOf(const Contact &contact)
{
    const QString notes = contact.value(Column::Notes);
    if (contact.card.isEmpty())
        return NotesEmails::of(notes);
    const KeptCard::ForExport kept = KeptCard::forExport(contact.card, notes);
    QStringList shown;
    for (const QByteArray &line : kept.lines.split('\n'))
        if (!line.trimmed().isEmpty())
            shown << KeptCard::noteOf(line.trimmed());
    return NotesEmails::of(shown.join(QLatin1Char('\n'))) + NotesEmails::of(kept.notes);
}

// One object a line inside the array, so a long list is written as it is found.
void writeJson(const Row &row, bool first, QTextStream &out)
{
    const Contact contact = ContactRows::contactOf(row);
    QJsonObject object{{ContactTable::IdColumn, row.record}};
    for (int column = 0; column < ContactTable::ColumnCount; ++column)
        object.insert(ContactTable::columnNames().at(column), contact.values[size_t(column)]);
    out << (first ? "[\n" : ",\n") << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The text to find and the book, or the status of a wrong command line.
struct Request {
    QString text;
    QString book;
    QString format;
};

std::optional<Request> parse(const QString &command, const QStringList &arguments, const QStringList &valued,
                             const QString &defaultFile, QTextStream &err, int &status)
{
    QString problem;
    const auto line = CommandLine::parse(arguments, valued, {}, &problem);
    if (!line) {
        status = CommandLine::usageError(err, problem);
        return std::nullopt;
    }
    if (line->files.size() != 1 || line->files.first().trimmed().isEmpty()) {
        status = CommandLine::usageError(err, Text::tr("%1 takes one TEXT to look for").arg(command));
        return std::nullopt;
    }
    return Request{line->files.first(), line->values.value(QStringLiteral("--from"), defaultFile),
                   line->values.value(QStringLiteral("--format"), QStringLiteral("plain"))};
}

}

namespace FindCommand {

int find(const QStringList &arguments, const QString &defaultFile, QTextStream &out, QTextStream &err)
{
    int status = 0;
    const auto request = parse(QStringLiteral("find"), arguments, {QStringLiteral("--from"), QStringLiteral("--format")},
                               defaultFile, err, status);
    if (!request)
        return status;
    const QStringList formats{QStringLiteral("plain"), QStringLiteral("vcf"), QStringLiteral("json")};
    if (!formats.contains(request->format))
        return CommandLine::usageError(err, Text::tr("the format is plain, vcf or json, not \"%1\"").arg(request->format));
    const QString format = request->format;
    qint64 written = 0;
    std::array<QByteArray, ContactTable::ColumnCount> cleaned;
    forEachHolding(request->text, request->book, [&](const Row &row) {
        ++written;
        // JSON escapes every character; the lines and cards leave out what is not text, as an export does.
        if (format == QLatin1String("json")) {
            writeJson(row, written == 1, out);
            return;
        }
        Row shown = row;
        if (Exporter::keepTextOnly(shown.columns, cleaned))
            err << Exporter::textOnlyNote(listedName(shown)) << "\n";
        if (format == QLatin1String("vcf"))
            writeCard(shown, out);
        else
            writePlain(shown, out);
    });
    if (format == QLatin1String("json"))
        out << (written == 0 ? "[]\n" : "\n]\n");
    return written == 0 ? 1 : 0;
}

int query(const QStringList &arguments, const QString &defaultFile, QTextStream &out, QTextStream &err)
{
    int status = 0;
    const auto request = parse(QStringLiteral("query"), arguments, {QStringLiteral("--from")}, defaultFile, err, status);
    if (!request)
        return status;
    QStringList lines;
    forEachHolding(request->text, request->book, [&lines](const Row &row) {
        const Contact contact = ContactRows::contactOf(row);
        for (const NotesEmails::Address &email : emailsOf(contact))
            lines << oneField(email.address) + QLatin1Char('\t') + oneField(spokenName(contact)) + QLatin1Char('\t')
                    + oneField(email.kind);
    });
    // Mail programs show the first line as a message and read the addresses from the lines after it.
    out << (lines.isEmpty() ? Text::tr("No e-mail address found for \"%1\".").arg(request->text)
                            : Text::tr("E-mail addresses found for \"%1\": %2").arg(request->text, QString::number(lines.size())))
        << "\n";
    for (const QString &line : std::as_const(lines))
        out << line << "\n";
    return lines.isEmpty() ? 1 : 0;
}

}
