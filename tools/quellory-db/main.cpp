/*
 * Turns one command line into one action on an address book and an exit status. main sets up the
 * application and the two output streams, refuses blank arguments, then picks a command by the
 * first word and hands it the remaining arguments. Creating, importing and exporting are carried
 * out here; the other commands go to their own namespaces with the default book. A wrong command
 * line ends in a usage error before a book is touched, while a failure during the work travels up
 * as an exception that main prints, ending with status 1.
 */
#include "commandline.h"
#include "findcommand.h"
#include "progress.h"
#include "safetycommands.h"
#include "samplepeople.h"
#include "synccommand.h"

#include "core/data/addressbooklocation.h"
#include "core/data/filesizelimit.h"
#include "core/data/phonefile.h"
#include "core/data/sqliteconnection.h"
#include "core/data/storeerror.h"
#include "core/exchange/exchangeerror.h"
#include "core/exchange/exporter.h"
#include "core/exchange/importer.h"
#include "core/exchange/importreport.h"
#include "i18n/translations.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <memory>


namespace {

// The context has to be the same "QuelloryDb" that marks the usage text below, since
// Text::tr(Usage) looks the translation up under both the context and the text.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(QuelloryDb)
};

// More made-up people than this is a typing slip, not a test of the program.
constexpr qint64 MaxSample = 10'000'000;

// Every line of the help, options and all, is one text, so a translation can line it up as it needs.
const char Usage[] = QT_TRANSLATE_NOOP(
    "QuelloryDb",
    "usage: quellory-db create FILE [--sample N]\n"
    "       quellory-db import FILE [--into phone.mdb] [--format vcf|csv]\n"
    "       quellory-db export FILE [--from phone.mdb] [--format vcf|csv|html|pdf] [--force] [--excel] [--vcard 3.0]\n"
    "       quellory-db where [--sample]\n"
    "       quellory-db backup [FILE] [--to PATH]\n"
    "       quellory-db restore BACKUP [FILE] [--yes]\n"
    "       quellory-db sync --url URL --user NAME [--password-command CMD | --password-keyring] [--allow-mass-delete] [--dry-run] [FILE]\n"
    "                        [--allow-host HOST]... [--ca-file FILE]\n"
    "       quellory-db sync --url URL --user NAME --store-password-in-keyring\n"
    "       quellory-db sync --status [FILE]\n"
    "       quellory-db find TEXT [--from phone.mdb] [--format plain|vcf|json]\n"
    "       quellory-db query TEXT [--from phone.mdb]\n"
    "       quellory-db --help | --version\n"
    "  create makes an empty address book, or one with N made-up people (at most 10000000).\n"
    "  import adds the people of a vCard or CSV file (- reads standard input); export writes everyone to one,\n"
    "  in name order, and replaces a file that exists only with --force; --excel starts a CSV file with a\n"
    "  byte-order mark, so that a spreadsheet reads it as UTF-8, and --vcard 3.0 writes cards of version 3.0; a .html\n"
    "  or .pdf FILE is a phone list to print.\n"
    "  where prints the address book used when none is named: the phone.mdb beside the program\n"
    "  when there is one, else the one in the user's data folder; with --sample, the book of made-up people.\n"
    "  backup copies it, by default into backups/ beside it, keeping the last 10; import, restore and sync\n"
    "  take such a backup first (one a day while nothing changes) and name it.\n"
    "  restore puts a backup back after asking, keeping the file as it was in backups/.\n"
    "  sync brings the address book and a CardDAV address book to the same people, both ways; the password\n"
    "  is the first line CMD prints (run by /bin/sh), or the one the desktop keyring keeps for URL and NAME\n"
    "  (--store-password-in-keyring asks for it and keeps it there, and syncs nothing), or comes from\n"
    "  QUELLORY_DAV_PASSWORD, or is asked for on the terminal. A sync that would delete more than 5 people\n"
    "  and 10 % of either side stops unchanged unless --allow-mass-delete is given.\n"
    "  The password goes to the server of URL, and elsewhere only over https: to the same host, a host of the\n"
    "  same domain (dav.example.org for example.org) or one named with --allow-host (once for each host);\n"
    "  --ca-file trusts the certificates of a PEM FILE, such as a server's own, besides the system's.\n"
    "  find lists everyone any field of whom holds TEXT (a telephone number by its digits too), in name\n"
    "  order, and exits with 1 when nobody does; query prints their e-mail addresses for a mail program.\n");

// Asks the application object for the program's folder, so it can be called only once main has
// built that object.
QString defaultAddressBook()
{
    return AddressBookLocation::defaultFile(QCoreApplication::applicationDirPath());
}

// The store's own texts do not always say which file they are about.
[[noreturn]] void failNamed(const QString &path, const StoreError &error)
{
    // The path goes in front only when the message does not hold it yet, so "disk full" about
    // a.mdb becomes "a.mdb: disk full" and no path is named twice. What leaves here is an
    // ExchangeError, whatever store error came in.
    throw ExchangeError(error.text().contains(path) ? error.text() : path + QStringLiteral(": ") + error.text());
}

// The format named by --format, or by the file's ending.
std::optional<ExchangeFormat> formatOf(const CommandLine &line, QTextStream &err)
{
    // An explicit --format wins over the ending, and lower case makes People.CSV count as csv.
    // Only the part after the last dot is looked at: list.old.vcf gives vcf.
    const QString named = line.values.value(QStringLiteral("--format"), QFileInfo(line.files.value(0)).suffix()).toLower();
    if (named == QLatin1String("vcf") || named == QLatin1String("vcard"))
        return ExchangeFormat::VCard;
    if (named == QLatin1String("csv"))
        return ExchangeFormat::Csv;
    // Reached for "-" only when --format was not given, because a dash has no ending; "- --format
    // csv" has already returned above.
    if (named.isEmpty() && line.files.value(0) == QLatin1String("-")) {
        CommandLine::usageError(err, Text::tr("standard input has no ending to tell its format: add --format vcf or --format csv"));
        return std::nullopt;
    }
    // A file without an ending, such as "people", also ends here, with an empty name between the
    // quotes. The status of usageError is dropped, so callers that get nothing return 2 themselves
    // and print no second message.
    CommandLine::usageError(err, Text::tr("the format is vcf or csv (the file's ending, or --format), not \"%1\"").arg(named));
    return std::nullopt;
}

// A phone list to print, named by --format or by the file's ending.
std::optional<Exporter::ListFormat> listFormatOf(const CommandLine &line)
{
    // Reads the name by the same rule as formatOf, so list.html with --format csv is no phone list
    // but a CSV file.
    const QString named = line.values.value(QStringLiteral("--format"), QFileInfo(line.files.value(0)).suffix()).toLower();
    if (named == QLatin1String("html") || named == QLatin1String("htm"))
        return Exporter::ListFormat::Html;
    if (named == QLatin1String("pdf"))
        return Exporter::ListFormat::Pdf;
    // Nothing here means "not a phone list" and is no error: exportFile goes on to formatOf, which
    // reports a name that neither of them knows.
    return std::nullopt;
}

// A PDF is laid out with the fonts of Qt GUI, which needs an application of its own, on a screen in memory.
std::unique_ptr<QCoreApplication> applicationFor(int &argc, char *argv[])
{
    // Looks at the raw argv because the choice of application comes before there is one to parse
    // arguments with. With argc above 2 both argv[1] and at least one argument after it exist.
    bool pdf = argc > 2 && qstrcmp(argv[1], "export") == 0;
    bool named = false;
    // Starting at 2 keeps argv[i - 1] within the arguments after the program name. The test is
    // deliberately broad: any argument ending in .pdf counts, whichever option it belongs to, and
    // a needless match only means that the GUI application is built.
    for (int i = 2; pdf && i < argc; ++i)
        named = named || QByteArray(argv[i]).toLower().endsWith(".pdf")
            || (qstrcmp(argv[i - 1], "--format") == 0 && QByteArray(argv[i]).toLower() == "pdf");
    if (!pdf || !named)
        return std::make_unique<QCoreApplication>(argc, argv);
    // Has to be set before the QGuiApplication is constructed, as that is when Qt picks its
    // platform plugin. A platform the user has named is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps the reference to argc for as long as the application lives, which is why it is
    // passed on from main by reference and not copied.
    return std::make_unique<QGuiApplication>(argc, argv);
}

int create(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QString problem;
    const auto line = CommandLine::parse(arguments, {QStringLiteral("--sample")}, {}, &problem);
    if (!line)
        return CommandLine::usageError(err, problem);
    if (line->files.size() != 1)
        return CommandLine::usageError(err, Text::tr("create takes one FILE"));
    // Stays 0 without --sample, which skips the filling below and is also the count the closing
    // message gives.
    qint64 sample = 0;
    if (line->values.contains(QStringLiteral("--sample"))) {
        const QString count = line->values.value(QStringLiteral("--sample"));
        bool ok = false;
        sample = count.toLongLong(&ok);
        // Text that is not wholly a number, such as 12x, or one too large for 64 bits clears ok.
        // The check comes before the file is made, so a mistyped number leaves no address book
        // behind; 0 is allowed and gives an empty one.
        if (!ok || sample < 0 || sample > MaxSample)
            return CommandLine::usageError(
                err, Text::tr("--sample takes a number of people from 0 to %1, not %2").arg(MaxSample).arg(count));
    }
    const QString path = line->files.first();
    try {
        // The file must exist before the connection below can open it to add people.
        PhoneFile::create(path);
        if (sample > 0) {
            SqliteConnection connection(path);
            SamplePeople::add(connection, sample);
        }
    } catch (const StoreError &error) {
        failNamed(path, error);
    }
    out << Text::tr("Created %1 with %2.").arg(path, Counted::people(sample)) << "\n";
    return 0;
}

int importFile(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QString problem;
    const auto line = CommandLine::parse(arguments, {QStringLiteral("--into"), QStringLiteral("--format")}, {}, &problem);
    if (!line)
        return CommandLine::usageError(err, problem);
    if (line->files.size() != 1)
        return CommandLine::usageError(err, Text::tr("import takes one FILE"));
    const auto format = formatOf(*line, err);
    // formatOf has already written what is wrong, so only the status is left to give.
    if (!format)
        return 2;
    const QString file = line->files.first();
    const QString book = line->values.value(QStringLiteral("--into"), defaultAddressBook());
    // A first import makes the address book; one made for an import that fails is taken away again.
    const bool made = !QFileInfo::exists(book);
    // The line that names the backup; it stays empty when the book is new, as there is nothing to
    // back up then.
    QString kept;
    ImportReport report;
    try {
        if (made)
            PhoneFile::create(book);
        else
            kept = SafetyCommands::backUpBeforeChange(book);
        // The progress line is wiped before the summary is printed.
        Progress progress;
        // The share done is bytes over total, so 250 of 1000 bytes gives 0.25. When the total is
        // not above zero, -1 is passed instead, which also avoids a division by zero.
        report = Importer::importFile(file, *format, book, [&progress](qint64 people, qint64 bytes, qint64 total) {
            progress.show(people, total > 0 ? double(bytes) / double(total) : -1);
        });
    } catch (const StoreError &error) {
        // Only a book made by this very run is removed; one that was there before stays. The
        // removal has to come before failNamed, which does not return.
        if (made)
            QFile::remove(book);
        failNamed(book, error);
    } catch (...) {
        // An exception thrown inside the handler above is not caught by this one, so both need the
        // removal. This one covers whatever is not a StoreError.
        if (made)
            QFile::remove(book);
        // Passes the same exception on unchanged, so main can still tell its type.
        throw;
    }
    if (made)
        out << Text::tr("There was no address book at %1, so an empty one was made.").arg(QDir::toNativeSeparators(book))
            << "\n";
    // The words for standard input are looked up in the "Importer" context, not in this file's
    // own.
    for (const QString &summary :
         report.summary(file == QLatin1String("-") ? QCoreApplication::translate("Importer", "standard input") : file))
        out << summary << "\n";
    if (!kept.isEmpty())
        out << kept << "\n";
    // People already in the book count as success: importing the same file twice gives 0 both
    // times. A run that neither added nor recognised anyone gives 1.
    return report.added + report.alreadyThere + report.alreadyHeldByUid > 0 ? 0 : 1;
}

// Options are checked against the format before anything is written, so a combination that makes
// no sense is refused, not ignored. Phone lists take the first branch and return from it; cards
// and tables go on below.
int exportFile(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QString problem;
    const auto line = CommandLine::parse(arguments, {QStringLiteral("--from"), QStringLiteral("--format"), QStringLiteral("--vcard")},
                                         {QStringLiteral("--force"), QStringLiteral("--excel")}, &problem);
    if (!line)
        return CommandLine::usageError(err, problem);
    if (line->files.size() != 1)
        return CommandLine::usageError(err, Text::tr("export takes one FILE"));
    // For import, - is standard input; taken here as a file name it would leave a file called "-" behind.
    if (line->files.first() == QLatin1String("-"))
        return CommandLine::usageError(err, Text::tr("export writes a file, not standard output; name the file (./- for one called -)"));
    // Has to be asked before formatOf, which would refuse html and pdf as unknown formats.
    if (const auto list = listFormatOf(*line)) {
        if (line->flags.contains(QStringLiteral("--excel")))
            return CommandLine::usageError(err, Text::tr("--excel is for a CSV file"));
        if (line->values.contains(QStringLiteral("--vcard")))
            return CommandLine::usageError(err, Text::tr("--vcard is for a vCard file"));
        const QString file = line->files.first();
        const QString book = line->values.value(QStringLiteral("--from"), defaultAddressBook());
        qint64 listed = 0;
        try {
            listed = Exporter::exportList(book, file, *list, line->flags.contains(QStringLiteral("--force")));
        } catch (const StoreError &error) {
            failNamed(book, error);
        }
        out << Text::tr("Wrote %1 to %2.").arg(Counted::people(listed), file) << "\n";
        return 0;
    }
    const auto format = formatOf(*line, err);
    if (!format)
        return 2;
    const bool excel = line->flags.contains(QStringLiteral("--excel"));
    if (excel && *format != ExchangeFormat::Csv)
        return CommandLine::usageError(err, Text::tr("--excel is for a CSV file"));
    const QString version = line->values.value(QStringLiteral("--vcard"), QStringLiteral("4.0"));
    // Compared as exact text, so "3" is refused just as "2.1" is.
    if (version != QLatin1String("4.0") && version != QLatin1String("3.0"))
        return CommandLine::usageError(err, Text::tr("--vcard takes 3.0 or 4.0, not %1").arg(version));
    // Tests whether the option was given, not its value, since version holds 4.0 even when nobody
    // named one. A CSV export without --vcard therefore passes.
    if (line->values.contains(QStringLiteral("--vcard")) && *format != ExchangeFormat::VCard)
        return CommandLine::usageError(err, Text::tr("--vcard is for a vCard file"));
    const QString file = line->files.first();
    const QString book = line->values.value(QStringLiteral("--from"), defaultAddressBook());
    Exporter::Written written;
    try {
        Progress progress;
        written = Exporter::exportFile(book, file, *format, line->flags.contains(QStringLiteral("--force")),
                                       [&progress](qint64 people, qint64 total) {
                                           // The same convention as for import, but counted in
                                           // people: 50 of 200 gives 0.25, and -1 stands in when
                                           // the total is not above zero.
                                           progress.show(people, total > 0 ? double(people) / double(total) : -1);
                                       },
                                       excel, version == QLatin1String("3.0") ? VCardWriter::Version::V30 : VCardWriter::Version::V40);
    } catch (const StoreError &error) {
        failNamed(book, error);
    }
    out << Text::tr("Wrote %1 to %2.").arg(Counted::people(written.people), file) << "\n";
    // Each name listed here gets an indented line of its own under the summary; the status stays 0
    // all the same.
    for (const QString &name : std::as_const(written.textOnly))
        out << "  " << Exporter::textOnlyNote(name) << "\n";
    return 0;
}

}

int main(int argc, char *argv[])
{
    // Comes first because the arguments and the default address book are both read through the
    // application object. Being declared before the streams, it is also destroyed after them.
    const std::unique_ptr<QCoreApplication> application = applicationFor(argc, argv);
    Translations::install();
    FileSizeLimit::failWritesInsteadOfStopping();
    // Both streams buffer what they are given and write out the rest when they are destroyed, so
    // the code leaves through return and not through exit().
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return CommandLine::usageError(err, Text::tr("a command is needed: create, import, export, where, backup, restore, sync, find or query"));
    // Looked for anywhere among the arguments, so "import --help" prints the help and imports
    // nothing. --version below counts only as the first argument.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        out << Text::tr(Usage);
        return 0;
    }
    if (arguments.first() == QLatin1String("--version")) {
        out << "quellory-db " << QUELLORY_VERSION << "\n";
        return 0;
    }
    // Takes the command off the list, so each command sees only its own arguments, with positions
    // counted from 0.
    const QString command = arguments.takeFirst();
    // An empty name is a variable that was never set: taken as no name, it would act on the default file.
    // find and query take their TEXT first, and say themselves that an empty one is no text to look for.
    const bool textFirst = command == QLatin1String("find") || command == QLatin1String("query");
    // For find and query the check starts after the TEXT: find "" gets through to the command's
    // own message, while find Ann --from "" is stopped here.
    for (qsizetype i = textFirst ? 1 : 0; i < arguments.size(); ++i) {
        if (!arguments.at(i).trimmed().isEmpty())
            continue;
        // After an option it may be that option's value, as in --url "$URL", which "no file name" would not explain.
        if (i > 0 && arguments.at(i - 1).startsWith(QLatin1String("--")))
            return CommandLine::usageError(
                err, Text::tr("%1 is followed by an empty or blank argument, which names no file and no value; nothing was done")
                         .arg(arguments.at(i - 1)));
        // Reached when the blank argument comes first or follows a plain word, as in import "".
        return CommandLine::usageError(err, Text::tr("an empty or blank argument is no file name; nothing was done"));
    }
    try {
        if (command == QLatin1String("create"))
            return create(arguments, out, err);
        if (command == QLatin1String("import"))
            return importFile(arguments, out, err);
        if (command == QLatin1String("export"))
            return exportFile(arguments, out, err);
        if (command == QLatin1String("where"))
            return SafetyCommands::where(arguments, defaultAddressBook(), out, err);
        if (command == QLatin1String("backup"))
            return SafetyCommands::backup(arguments, defaultAddressBook(), out, err);
        if (command == QLatin1String("restore")) {
            // Restore asks before it replaces a book, and the answer comes through this stream; no
            // other command is handed one.
            QTextStream in(stdin);
            return SafetyCommands::restore(arguments, defaultAddressBook(), in, out, err);
        }
        if (command == QLatin1String("sync"))
            return SyncCommand::run(arguments, defaultAddressBook(), out, err);
        if (command == QLatin1String("find"))
            return FindCommand::find(arguments, defaultAddressBook(), out, err);
        if (command == QLatin1String("query"))
            return FindCommand::query(arguments, defaultAddressBook(), out, err);
    } catch (const ExchangeError &error) {
        err << "quellory-db: " << error.text() << "\n";
        return 1;
    } catch (const StoreError &error) {
        // Catches store errors from commands that do not pass through failNamed; their text is
        // printed as it is, with no path put in front.
        err << "quellory-db: " << error.text() << "\n";
        return 1;
    }
    // Reached only when no command above matched, since each of them returns. A leading dash
    // decides the wording: "-x" is called an unknown option, "make" an unknown command.
    return CommandLine::usageError(err,
                      command.startsWith(QLatin1Char('-')) ? Text::tr("unknown option %1").arg(command)
                                                           : Text::tr("unknown command %1").arg(command));
}
