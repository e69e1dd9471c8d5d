/*
 * Settles which file the program opens, or that it ends at once. The command line is judged first:
 * an error ends with 2, help or version with 0, and a named file is handed on unchecked. Otherwise
 * the default file is taken when it exists, and when it does not the user is asked whether to
 * create it.
 */
#include "startup.h"

#include "messagebox.h"

#include "core/data/addressbooklocation.h"
#include "core/data/phonefile.h"
#include "core/data/storeerror.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

QString Startup::createQuestion(const QString &folder)
{
    return tr("There is no address book yet. Create an empty one in %1?").arg(QDir::toNativeSeparators(folder));
}

Startup::Choice Startup::choose(const QStringList &arguments, const QString &programFolder, QWidget *parent)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(tr("A small address book for the people you know."));
    const QCommandLineOption file(QStringLiteral("file"), tr("Open the address book at PATH."), tr("PATH"));
    parser.addOption(file);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // parse() only reports, where process() would end the program itself. It accepts a stray
    // argument such as "book.mdb" and leaves errorText() empty, so that case gets its own message.
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        QTextStream err(stderr);
        err << (parser.errorText().isEmpty() ? tr("Unexpected argument: ") + parser.positionalArguments().first()
                                             : parser.errorText())
            << "\n"
            << parser.helpText();
        return {{}, 2};
    }
    // parse() does not act on these two options, so they are answered here; help wins when both
    // are given.
    if (parser.isSet(help) || parser.isSet(version)) {
        QTextStream out(stdout);
        if (parser.isSet(help))
            out << parser.helpText();
        else
            out << QCoreApplication::applicationName() << " " << QCoreApplication::applicationVersion() << "\n";
        return {{}, 0};
    }
    // A file named on the command line is opened or refused as it is, never created.
    if (parser.isSet(file))
        return {parser.value(file), std::nullopt};

    const QString path = AddressBookLocation::defaultFile(programFolder);
    if (QFileInfo::exists(path))
        return {path, std::nullopt};
    const QString folder = QFileInfo(path).absolutePath();
    // No leaves the window to fail on the missing file, with the messages it has always given.
    if (MessageBox::show(parent, createQuestion(folder), MessageBox::YesNo | MessageBox::QuestionIcon) != MessageBox::Yes)
        return {path, std::nullopt};
    try {
        PhoneFile::create(path);
        return {path, std::nullopt};
    } catch (const StoreError &failure) {
        MessageBox::show(parent, tr("The address book could not be created: ") + failure.text());
    }
    // Reached only when creating the file failed and the user has been told.
    return {{}, 1};
}
