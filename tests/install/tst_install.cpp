/*
 * The install step runs once into a temporary prefix, and the tests after it look only at what
 * landed there, so they depend on initTestCase having succeeded. Every outside program, from cmake
 * and the validators to the installed programs themselves, goes through one helper that folds not
 * starting, hanging and crashing into a single failing exit code. The completion tests keep no
 * list of the tool's commands: their data functions run the installed tool with --help, parse its
 * usage lines and demand the same names from the bash and zsh completions. The manual pages are
 * held against the help text in the same way.
 */
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Installs the build into a temporary prefix, as a packager or scripts/install would, and checks what lands.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installsEachFile_data();
    void installsEachFile();
    void desktopEntryPassesItsValidator();
    void desktopEntryNamesWhatWasInstalled();
    void metainfoPassesItsValidator();
    void iconsHaveTheirSizes_data();
    void iconsHaveTheirSizes();
    void manualPagesReadWithoutWarnings_data();
    void manualPagesReadWithoutWarnings();
    void manualPagesNameEveryOptionOfTheHelp_data();
    void manualPagesNameEveryOptionOfTheHelp();
    void installedProgramsUseTheDataFolder();
    void bashCompletesWhatTheHelpNames_data();
    void bashCompletesWhatTheHelpNames();
    void zshCompletionNamesWhatTheHelpNames_data();
    void zshCompletionNamesWhatTheHelpNames();

private:
    // The exit code stays -1 unless the program ended by itself, so a test that asks for 0 also
    // catches a program that never started, hung or crashed, with the reason in errors.
    struct Run {
        int exitCode = -1;
        QString output;
        QString errors;
    };
    static Run run(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    QString installed(const QString &relative) const { return m_prefix.filePath(relative); }
    // What the installed bash completion offers for the words typed so far, the last one being completed.
    QStringList bashCompletes(const QString &program, const QStringList &words) const;
    // The tool's commands, each with the options its usage line names.
    static QMap<QString, QStringList> usageOf(const QString &help);

    // Filled by initTestCase and then shared by the tests, which only read it. The folder is
    // deleted with the test object.
    QTemporaryDir m_prefix;
};

TestInstall::Run TestInstall::run(const QString &program, const QStringList &arguments,
                                  const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    // A missing program ends up here. The caller sees exit code -1 and a text that names the
    // program, instead of empty output that could pass for silence.
    if (!process.waitForStarted(30000)) {
        result.errors = program + QStringLiteral(" did not start: ") + process.errorString();
        return result;
    }
    // Waiting also drains the program's pipes, so one that prints a lot does not block on a full
    // pipe. After five minutes it is killed and waited for again, so that no running process is
    // left when the QProcess goes away; what it had printed until then is not passed on.
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        result.errors = program + QStringLiteral(" did not finish");
        return result;
    }
    // After a crash exitCode() has no meaning, so the crash is turned into -1 here.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.errors += QString::fromUtf8(process.readAllStandardError());
    return result;
}

void TestInstall::initTestCase()
{
    // When this function fails, Qt Test runs none of the test functions, so the others may take a
    // filled prefix for granted.
    QVERIFY(m_prefix.isValid());
    const Run install = run(QStringLiteral(QUELLORY_CMAKE),
                            {QStringLiteral("--install"), QStringLiteral(QUELLORY_BUILD_DIR), QStringLiteral("--prefix"),
                             m_prefix.path()});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output + install.errors));
}

// The row names here and below say what is wrong when the row fails, so the test log reads as a
// finding.
void TestInstall::installsEachFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("executable");
    QTest::newRow("the program is missing from bin") << "bin/quellory" << true;
    QTest::newRow("the tool is missing from bin") << "bin/quellory-db" << true;
    QTest::newRow("no menu entry") << "share/applications/org.example.Quellory.desktop" << false;
    QTest::newRow("no software-centre entry") << "share/metainfo/org.example.Quellory.metainfo.xml" << false;
    QTest::newRow("no scalable icon") << "share/icons/hicolor/scalable/apps/org.example.Quellory.svg" << false;
    QTest::newRow("no 48 px icon") << "share/icons/hicolor/48x48/apps/org.example.Quellory.png" << false;
    QTest::newRow("no 256 px icon") << "share/icons/hicolor/256x256/apps/org.example.Quellory.png" << false;
    QTest::newRow("no manual page for the program") << "share/man/man1/quellory.1" << false;
    QTest::newRow("no manual page for the tool") << "share/man/man1/quellory-db.1" << false;
    QTest::newRow("no bash completion for the program") << "share/bash-completion/completions/quellory" << false;
    QTest::newRow("no bash completion for the tool") << "share/bash-completion/completions/quellory-db" << false;
    QTest::newRow("no zsh completion for the program") << "share/zsh/site-functions/_quellory" << false;
    QTest::newRow("no zsh completion for the tool") << "share/zsh/site-functions/_quellory-db" << false;
}

void TestInstall::installsEachFile()
{
    QFETCH(QString, file);
    QFETCH(bool, executable);
    const QFileInfo info(installed(file));
    // The path is printed because the row name alone does not say where the file was looked for.
    QVERIFY2(info.isFile(), qPrintable(file));
    QVERIFY(info.size() > 0);
    // Compared in both directions: a program without its executable bit fails, and so does a
    // desktop entry or manual page that was installed with one.
    QCOMPARE(info.isExecutable(), executable);
}

void TestInstall::desktopEntryPassesItsValidator()
{
    // The exit code is checked first, so that an error shows the validator's text; the comparison
    // after it then demands complete silence.
    const Run validate = run(QStringLiteral(QUELLORY_DESKTOP_FILE_VALIDATE),
                             {installed(QStringLiteral("share/applications/org.example.Quellory.desktop"))});
    QVERIFY2(validate.exitCode == 0, qPrintable(validate.output + validate.errors));
    // The validator passes files with warnings; ours has none.
    QCOMPARE(validate.output + validate.errors, QString());
}

void TestInstall::desktopEntryNamesWhatWasInstalled()
{
    QFile desktop(installed(QStringLiteral("share/applications/org.example.Quellory.desktop")));
    QVERIFY(desktop.open(QIODevice::ReadOnly | QIODevice::Text));
    // Split into lines so that the Exec line has to match as a whole. With the prefix /tmp/x it
    // must be exactly Exec="/tmp/x/bin/quellory", and anything after the closing quote would fail.
    const QStringList lines = QString::fromUtf8(desktop.readAll()).split(QLatin1Char('\n'));
    // The menu starts the installed program by its full path, whatever the session's PATH holds.
    QVERIFY2(lines.contains(QStringLiteral("Exec=\"%1\"").arg(installed(QStringLiteral("bin/quellory")))),
             qPrintable(lines.join(QLatin1Char('\n'))));
    // The last line that starts with Icon= counts, and its value is what follows those five
    // characters. Without such a line the name stays empty, the path ends in apps/.svg and the
    // check below fails.
    QString icon;
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("Icon=")))
            icon = line.mid(5);
    QVERIFY(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(icon))));

    QFile metainfo(installed(QStringLiteral("share/metainfo/org.example.Quellory.metainfo.xml")));
    QVERIFY(metainfo.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&metainfo));
    // A missing launchable element gives a null element with empty text, so the comparison fails
    // without a check of its own.
    const QDomElement launchable = document.documentElement().firstChildElement(QStringLiteral("launchable"));
    QCOMPARE(launchable.text(), QStringLiteral("org.example.Quellory.desktop"));
}

void TestInstall::metainfoPassesItsValidator()
{
    // With --no-net the result does not hang on whether the links in the file can be reached. The
    // pattern further down needs the multiline option, because otherwise ^ would match only at the
    // start of the whole output and not at each line.
    const Run validate = run(QStringLiteral(QUELLORY_APPSTREAMCLI),
                             {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--no-color"),
                              installed(QStringLiteral("share/metainfo/org.example.Quellory.metainfo.xml"))});
    QVERIFY2(validate.exitCode == 0, qPrintable(validate.output + validate.errors));
    // Errors and warnings fail; the validator's notes (I: and P:) would not, and there are none.
    QVERIFY2(!validate.output.contains(QRegularExpression(QStringLiteral("^[EWI]:"), QRegularExpression::MultilineOption)),
             qPrintable(validate.output));
}

void TestInstall::iconsHaveTheirSizes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("size");
    QTest::newRow("48 px icon of another size") << "share/icons/hicolor/48x48/apps/org.example.Quellory.png" << 48;
    QTest::newRow("256 px icon of another size") << "share/icons/hicolor/256x256/apps/org.example.Quellory.png" << 256;
    QTest::newRow("scalable icon that is not drawn at 256") << "share/icons/hicolor/scalable/apps/org.example.Quellory.svg"
                                                            << 256;
}

void TestInstall::iconsHaveTheirSizes()
{
    QFETCH(QString, file);
    QFETCH(int, size);
    // The drawing is read as XML and not rendered, so no SVG image plugin is needed. Its size is
    // the viewBox, compared as text: for 256 it must be "0 0 256 256", since one arg() fills both
    // places of %1.
    if (file.endsWith(QLatin1String(".svg"))) {
        QFile svg(installed(file));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QDomDocument document;
        QVERIFY(document.setContent(&svg));
        const QDomElement root = document.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("svg"));
        QCOMPARE(root.attribute(QStringLiteral("viewBox")), QStringLiteral("0 0 %1 %1").arg(size));
        return;
    }
    // QImage is null when the file is missing or cannot be decoded. That is checked first, or the
    // size comparison would report an empty size instead of the file.
    const QImage image(installed(file));
    QVERIFY2(!image.isNull(), qPrintable(file));
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
}

void TestInstall::manualPagesReadWithoutWarnings_data()
{
    // The second column is a word that the rendered page has to contain, an option for the program
    // and a command for the tool.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("program page does not read") << "quellory.1" << "--file";
    QTest::newRow("tool page does not read") << "quellory-db.1" << "restore";
}

void TestInstall::manualPagesReadWithoutWarnings()
{
    QFETCH(QString, page);
    QFETCH(QString, mentions);
    const QString path = installed(QStringLiteral("share/man/man1/") + page);
    // The first pass only checks: -ww turns the warnings on and -z drops the formatted page. groff
    // can warn and still exit with 0, so the error output has to be empty too.
    const Run check = run(QStringLiteral(QUELLORY_GROFF), {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"),
                                                          QStringLiteral("-rCHECKSTYLE=3"), path});
    QVERIFY2(check.exitCode == 0 && check.errors.isEmpty(), qPrintable(check.errors));
    // The second pass renders the same page as plain ASCII, so that its words can be searched as a
    // reader would see them.
    const Run text = run(QStringLiteral(QUELLORY_GROFF), {QStringLiteral("-man"), QStringLiteral("-Tascii"), path});
    QCOMPARE(text.exitCode, 0);
    // The page is a real manual, not an empty shell: a section and the command's own words, once the
    // typewriter's overstrikes for bold and underline are taken out.
    const QString plain = QString(text.output).remove(QRegularExpression(QStringLiteral(".\x08")));
    // A bold N written as N, backspace, N has become a single N by now, and an underlined f
    // written as underscore, backspace, f has become f. With the overstrikes left in, a bold
    // SYNOPSIS would not be found as one word.
    QVERIFY(plain.contains(QStringLiteral("SYNOPSIS")));
    QVERIFY2(plain.contains(mentions), qPrintable(plain));
}

void TestInstall::manualPagesNameEveryOptionOfTheHelp_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("page");
    QTest::newRow("tool page lacks an option the tool takes") << "bin/quellory-db" << "quellory-db.1";
    QTest::newRow("program page lacks an option the program takes") << "bin/quellory" << "quellory.1";
}

void TestInstall::manualPagesNameEveryOptionOfTheHelp()
{
    QFETCH(QString, program);
    QFETCH(QString, page);
    const Run help = run(installed(program), {QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QFile manual(installed(QStringLiteral("share/man/man1/") + page));
    QVERIFY(manual.open(QIODevice::ReadOnly));
    // Manual sources write a hyphen as \-, so \-\-file becomes --file here and can be compared
    // with the help.
    const QString source = QString::fromUtf8(manual.readAll()).replace(QLatin1String("\\-"), QLatin1String("-"));
    QStringList missing;
    // Qt's own --help-all lists options of the toolkit, not of the program.
    const QRegularExpression option(QStringLiteral("(?<![\\w-])--?[a-z][a-z-]*"));
    // The look-behind keeps hyphens inside words out: quellory-db does not yield an option -db,
    // while "-h, --help" yields both -h and --help.
    for (auto match = option.globalMatch(help.output); match.hasNext();) {
        const QString name = match.next().captured();
        // The name must stand alone in the page. --file is not found in --file-name, because the
        // character after it may be neither a word character nor a hyphen.
        if (name != QLatin1String("--help-all")
            && !source.contains(QRegularExpression(QStringLiteral("(?<![\\w-])%1(?![\\w-])").arg(QRegularExpression::escape(name)))))
            missing << name;
    }
    missing.removeDuplicates();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

void TestInstall::installedProgramsUseTheDataFolder()
{
    // A home of its own: nothing of the real user's is read or made.
    QTemporaryDir home;
    // A copy of the real environment with two values replaced, so PATH and the library settings
    // still hold for the installed programs.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    const Run where = run(installed(QStringLiteral("bin/quellory-db")), {QStringLiteral("where")}, environment);
    QCOMPARE(where.exitCode, 0);
    // The whole output is compared, so the tool has to print the path and one line break and
    // nothing else.
    QCOMPARE(where.output, home.filePath(QStringLiteral("data/Quellory/phone.mdb")) + QLatin1Char('\n'));
    const Run version = run(installed(QStringLiteral("bin/quellory")), {QStringLiteral("--version")}, environment);
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.output, QStringLiteral("Quellory 2.0\n"));
    // The data folder was named in the environment but never created. Asking for the path or the
    // version must not create it either.
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("data"))));
}

QStringList TestInstall::bashCompletes(const QString &program, const QStringList &words) const
{
    // Each word goes to bash in single quotes. A quote inside is written as '\'', which closes the
    // string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
    QStringList quoted;
    for (QString word : words)
        quoted << QLatin1Char('\'') + word.replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
    // The shell function for quellory-db is spelled with an underscore in place of the hyphen, so
    // it cannot be derived by putting an underscore in front.
    const QString function = program == QLatin1String("quellory") ? QStringLiteral("_quellory") : QStringLiteral("_quellory_db");
    // This plays the part of bash when Tab is pressed: COMP_WORDS holds the words, COMP_CWORD the
    // index of the last one, and the function leaves its offers in COMPREPLY. For quellory-db,
    // sync and -- the index is 2. The && chain makes a failure in any step the exit code of the
    // whole.
    const Run completion = run(QStringLiteral("bash"), {QStringLiteral("-c"),
        QStringLiteral("source '%1' && COMP_WORDS=(%2) && COMP_CWORD=%3 && %4 && printf '%s\\n' \"${COMPREPLY[@]}\"")
            .arg(installed(QStringLiteral("share/bash-completion/completions/") + program), quoted.join(QLatin1Char(' ')))
            .arg(words.size() - 1)
            .arg(function)});
    // The error is returned as the only offer, so the failed comparison in the test prints what
    // bash said.
    if (completion.exitCode != 0)
        return {QStringLiteral("bash failed: ") + completion.errors};
    // With nothing offered printf still prints one blank line, which is dropped here. The sorting
    // makes the order of the offers irrelevant, so expected lists have to be sorted as well.
    QStringList offered = completion.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    offered.sort();
    return offered;
}

QMap<QString, QStringList> TestInstall::usageOf(const QString &help)
{
    QMap<QString, QStringList> usage;
    // A command's usage goes on over the lines below it that start with blanks and a bracket.
    const QRegularExpression line(QStringLiteral("^(?:usage: )?\\s*quellory-db ([a-z]+)(.*(?:\\n\\s+\\[.*)*)$"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpression option(QStringLiteral("--[a-z-]+"));
    for (auto match = line.globalMatch(help); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // Looking the command up also creates it, so a command without options is still listed
        // with an empty list. One with several usage lines collects its options from all of them.
        QStringList &options = usage[found.captured(1)];
        for (auto named = option.globalMatch(found.captured(2)); named.hasNext();)
            options << named.next().captured();
        // A command may name an option on several of its lines.
        options.removeDuplicates();
        options.sort();
    }
    return usage;
}

void TestInstall::bashCompletesWhatTheHelpNames_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("expected");
    // Data functions run after initTestCase, so the installed tool can already be asked.
    const Run help = run(installed(QStringLiteral("bin/quellory-db")), {QStringLiteral("--help")});
    const QMap<QString, QStringList> usage = usageOf(help.output);
    QStringList commands = usage.keys();
    commands.removeAll(QStringLiteral("--help"));
    // The usage map holds only names made of the letters a to z, so these two are added by hand to
    // what may stand in the first place.
    commands << QStringLiteral("--help") << QStringLiteral("--version");
    commands.sort();
    // The empty last word is a cursor after a blank, where everything that may come next has to be
    // offered.
    QTest::newRow("a command of the tool missing") << "quellory-db" << QStringList{QStringLiteral("quellory-db"), QString()} << commands;
    for (auto it = usage.cbegin(); it != usage.cend(); ++it)
        QTest::addRow("an option of %s missing", qPrintable(it.key()))
            << "quellory-db" << QStringList{QStringLiteral("quellory-db"), it.key(), QStringLiteral("--")} << it.value();
    // The dot does not cross a line break, so the command and its --format have to be on the same
    // line of the help. A value written a|b gives the two expected offers a and b.
    const QRegularExpression formats(QStringLiteral("quellory-db ([a-z]+) .*--format ([a-z|]+)"));
    for (auto match = formats.globalMatch(help.output); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        QStringList values = found.captured(2).split(QLatin1Char('|'));
        values.sort();
        // The x fills the place between the command and --format, and the empty word after it asks
        // for the values.
        QTest::addRow("a format of %s missing", qPrintable(found.captured(1)))
            << "quellory-db" << QStringList{QStringLiteral("quellory-db"), found.captured(1), QStringLiteral("x"), QStringLiteral("--format"), QString()}
            << values;
    }
    // The program's options are written out by hand, in sorted order because the offers are
    // sorted.
    QTest::newRow("an option of the program missing")
        << "quellory" << QStringList{QStringLiteral("quellory"), QStringLiteral("--")}
        << QStringList{QStringLiteral("--file"), QStringLiteral("--help"), QStringLiteral("--version")};
    // The half-typed path ends in quellory-d, which quellory beside it does not match, so exactly
    // one file may be offered.
    QTest::newRow("a file after --file not offered")
        << "quellory" << QStringList{QStringLiteral("quellory"), QStringLiteral("--file"), installed(QStringLiteral("bin/quellory-d"))}
        << QStringList{installed(QStringLiteral("bin/quellory-db"))};
}

void TestInstall::bashCompletesWhatTheHelpNames()
{
    QFETCH(QString, program);
    QFETCH(QStringList, words);
    QFETCH(QStringList, expected);
    QCOMPARE(bashCompletes(program, words), expected);
}

void TestInstall::zshCompletionNamesWhatTheHelpNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("names");
    const Run help = run(installed(QStringLiteral("bin/quellory-db")), {QStringLiteral("--help")});
    const QMap<QString, QStringList> usage = usageOf(help.output);
    QStringList names;
    // A command is looked for with the colon that separates it from its description, such as
    // "sync:", so the bare word elsewhere in the file does not count. The options follow in the
    // same flat list.
    for (auto it = usage.cbegin(); it != usage.cend(); ++it)
        names << it.key() + QLatin1Char(':') << it.value();
    QTest::newRow("a command or an option of the tool missing") << "_quellory-db" << names;
    // The bracket opens the option's description in a zsh completion, so a longer option that
    // begins with --file does not satisfy the check.
    QTest::newRow("an option of the program missing") << "_quellory" << QStringList{QStringLiteral("--file[")};
}

void TestInstall::zshCompletionNamesWhatTheHelpNames()
{
    QFETCH(QString, file);
    QFETCH(QStringList, names);
    const QString path = installed(QStringLiteral("share/zsh/site-functions/") + file);
    // With -n zsh parses the file without running it, so a syntax error shows even though the
    // completion is never called.
    const Run check = run(QStringLiteral(QUELLORY_ZSH), {QStringLiteral("-n"), path});
    QVERIFY2(check.exitCode == 0, qPrintable(check.errors));
    QFile completion(path);
    QVERIFY(completion.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(completion.readAll());
    // The names are collected before failing, so one run shows everything that is absent.
    QStringList missing;
    for (const QString &name : names)
        if (!text.contains(name))
            missing << name;
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

// A core application is enough, because QImage loads files without a display; the test can run on
// a machine that has none.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
