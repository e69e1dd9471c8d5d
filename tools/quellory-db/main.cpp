#include "addressbookfile.h"
#include "csvtable.h"
#include "phonefile.h"
#include "samplepeople.h"
#include "synccommand.h"
#include "vcard.h"

#include "data/sqliteconnection.h"
#include "data/storeerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

int usage(QTextStream &err)
{
    err << "usage: quellory-db create FILE [--sample N]\n"
           "       quellory-db import FILE [--into phone.mdb] [--format vcf|csv]\n"
           "       quellory-db export FILE [--from phone.mdb] [--format vcf|csv]\n"
           "       quellory-db sync --url URL --user NAME [phone.mdb]\n"
           "  create makes an empty address book, or one with N made-up people.\n"
           "  import adds the people of a vCard or CSV file; export writes everyone to one.\n"
           "  The address book is the phone.mdb beside the program unless another is named.\n";
    return 2;
}

int create(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    if (arguments.size() != 1 && !(arguments.size() == 3 && arguments.at(1) == QLatin1String("--sample")))
        return usage(err);
    qint64 sample = 0;
    if (arguments.size() == 3) {
        bool ok = false;
        sample = arguments.at(2).toLongLong(&ok);
        if (!ok || sample < 0) {
            err << "quellory-db: --sample takes a number of people, not " << arguments.at(2) << "\n";
            return 2;
        }
    }
    const QString path = arguments.at(0);
    PhoneFile::create(path);
    if (sample > 0) {
        SqliteConnection connection(path);
        SamplePeople::add(connection, sample);
    }
    out << "Created " << path << " with " << sample << (sample == 1 ? " person.\n" : " people.\n");
    return 0;
}

struct Transfer {
    QString file;
    QString addressBook = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("phone.mdb"));
    QString format;
};

// FILE, then --into/--from and --format in any order; the format falls back to the file's ending.
std::optional<Transfer> transferArguments(QStringList arguments, const QString &bookOption, QTextStream &err)
{
    Transfer transfer;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if ((argument == bookOption || argument == QLatin1String("--format")) && arguments.isEmpty()) {
            usage(err);
            return std::nullopt;
        }
        if (argument == bookOption)
            transfer.addressBook = arguments.takeFirst();
        else if (argument == QLatin1String("--format"))
            transfer.format = arguments.takeFirst().toLower();
        else if (transfer.file.isEmpty() && !argument.startsWith(QLatin1String("--")))
            transfer.file = argument;
        else {
            usage(err);
            return std::nullopt;
        }
    }
    if (transfer.file.isEmpty()) {
        usage(err);
        return std::nullopt;
    }
    if (transfer.format.isEmpty())
        transfer.format = QFileInfo(transfer.file).suffix().toLower();
    if (transfer.format != QLatin1String("vcf") && transfer.format != QLatin1String("csv")) {
        err << "quellory-db: the format is vcf or csv (the file's ending, or --format)\n";
        return std::nullopt;
    }
    return transfer;
}

int importFile(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const auto transfer = transferArguments(arguments, QStringLiteral("--into"), err);
    if (!transfer)
        return 2;
    QFile file(transfer->file);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "quellory-db: cannot read " << transfer->file << ": " << file.errorString() << "\n";
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const ImportResult result = transfer->format == QLatin1String("vcf") ? VCard::read(bytes) : CsvTable::read(bytes);
    AddressBookFile::addPeople(transfer->addressBook, result.people);
    out << "Read " << result.read() << " people from " << transfer->file << ": added " << result.people.size()
        << ", skipped " << result.skipped.size() << ".\n";
    for (const ImportResult::Skipped &skipped : result.skipped)
        out << "  skipped at line " << skipped.line << ": " << skipped.reason << "\n";
    if (result.keptInNotes > 0)
        out << "Kept " << result.keptInNotes << " details that have no column of their own in Notes, under \""
            << PersonColumns::NotesHeading << "\".\n";
    if (!result.unknownColumns.isEmpty())
        out << "Columns with no place in the address book, kept in Notes: " << result.unknownColumns.join(QStringLiteral(", "))
            << "\n";
    return 0;
}

int exportFile(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const auto transfer = transferArguments(arguments, QStringLiteral("--from"), err);
    if (!transfer)
        return 2;
    const QList<Person> people = AddressBookFile::people(transfer->addressBook);
    const QByteArray bytes = transfer->format == QLatin1String("vcf") ? VCard::write(people) : CsvTable::write(people);
    QFile file(transfer->file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        err << "quellory-db: cannot write " << transfer->file << ": " << file.errorString() << "\n";
        return 1;
    }
    out << "Wrote " << people.size() << " people to " << transfer->file << ".\n";
    return 0;
}

}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return usage(err);
    const QString command = arguments.takeFirst();
    try {
        if (command == QLatin1String("create"))
            return create(arguments, out, err);
        if (command == QLatin1String("import"))
            return importFile(arguments, out, err);
        if (command == QLatin1String("export"))
            return exportFile(arguments, out, err);
        if (command == QLatin1String("sync"))
            return SyncCommand::run(arguments, out, err);
    } catch (const StoreError &error) {
        err << "quellory-db: " << error.text() << "\n";
        return 1;
    }
    return usage(err);
}
