/*
 * Brings a private copy of the German catalogue up to date with lupdate, reads it back as XML and
 * checks every message in it. initTestCase() does this once and fills m_messages; the data
 * function then turns each entry into a row, and the test checks that row's German against its
 * source text. If the preparation fails, Qt Test does not go on to the rows.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

// The German catalogue measured against the sources as they are now: lupdate gathers every text from them into
// a copy of the catalogue, so a text added or changed in the code without its German shows up here as unfinished.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyTextHasItsGerman_data();
    void everyTextHasItsGerman();

private:
    // One entry of the catalogue; forms holds one German text, or one for each number form when
    // plural is set.
    struct Message {
        QString context;
        QString source;
        bool plural = false;
        bool unfinished = false;
        QStringList forms;
    };
    QList<Message> m_messages;
    QTemporaryDir m_folder;
};

void TestTranslations::initTestCase()
{
    QVERIFY(m_folder.isValid());
    const QString catalogue = m_folder.filePath(QStringLiteral("quellory_de.ts"));
    QVERIFY(QFile::copy(QStringLiteral(QUELLORY_SOURCE_DIR "/translations/quellory_de.ts"), catalogue));
    // The copy takes over the modes of the original, which may be read-only, and lupdate has to
    // write to it.
    QFile::setPermissions(catalogue, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcess lupdate;
    // The folders src and tools are given as relative paths, so lupdate has to run from the source
    // tree.
    lupdate.setWorkingDirectory(QStringLiteral(QUELLORY_SOURCE_DIR));
    // Without -no-obsolete, entries whose text has left the code would stay, carry a type mark and
    // be counted as unfinished.
    lupdate.start(QStringLiteral(QUELLORY_LUPDATE), {QStringLiteral("-silent"), QStringLiteral("-no-obsolete"),
                                                   QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("src"),
                                                   QStringLiteral("tools"), QStringLiteral("-ts"), catalogue});
    QVERIFY(lupdate.waitForFinished(120000));
    QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());

    QFile file(catalogue);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        // Stored at the closing tag, when the source and the translation have both been read.
        if (xml.isEndElement() && xml.name() == QLatin1String("message"))
            m_messages.append(message);
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // Replaces the whole message, so no forms carry over from the previous one; the
            // context comes from the name element read before it.
            message = {context, {}, xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes"), false, {}};
        } else if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            message.unfinished = !xml.attributes().value(QLatin1String("type")).isEmpty();
            // A plural translation contains numerusform elements, and readElementText() would
            // raise an error on them; the loop goes on to meet each of them itself.
            if (!message.plural)
                message.forms << xml.readElementText();
        } else if (xml.name() == QLatin1String("numerusform")) {
            message.forms << xml.readElementText();
        }
    }
    // The loop also ends on malformed XML, so a broken file would otherwise pass for a short one.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // A floor against a run that gathered almost nothing and would then pass with little checked.
    QVERIFY(m_messages.size() > 100);
}

void TestTranslations::everyTextHasItsGerman_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("plural");
    QTest::addColumn<bool>("unfinished");
    QTest::addColumn<QStringList>("forms");
    // The row's title holds the context and the first 60 characters, enough to find the text in
    // the catalogue.
    for (const Message &message : m_messages)
        QTest::addRow("%s: %s", qPrintable(message.context), qPrintable(message.source.left(60)))
            << message.source << message.plural << message.unfinished << message.forms;
}

void TestTranslations::everyTextHasItsGerman()
{
    QFETCH(QString, source);
    QFETCH(bool, plural);
    QFETCH(bool, unfinished);
    QFETCH(QStringList, forms);
    QVERIFY2(!unfinished, "new or changed in the code: run the update_translations target and translate it");
    // German has a form for one and a form for every other count.
    QCOMPARE(forms.size(), plural ? 2 : 1);
    // Matches %n, %Ln and numbered ones such as %1.
    const QRegularExpression placeholder(QStringLiteral("%(?:L?n|\\d+)"));
    // Collected as a set, so the German may change the order: "%1 of %2" and "%2: %1" both give %1
    // and %2.
    const auto placeholders = [&](const QString &text) {
        QSet<QString> found;
        for (const QRegularExpressionMatch &match : placeholder.globalMatch(text))
            found << match.captured();
        return found;
    };
    for (const QString &form : forms) {
        QVERIFY(!form.trimmed().isEmpty());
        QCOMPARE(placeholders(form), placeholders(source));
        // Shortcut keys and the spaces that line a text up are kept.
        QCOMPARE(form.count(QLatin1Char('&')), source.count(QLatin1Char('&')));
        // Compares the blanks at both ends together: "  Name " has 7 characters, 4 when trimmed,
        // so the German must have 3 as well.
        QCOMPARE(form.size() - form.trimmed().size(), source.size() - source.trimmed().size());
    }
}

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
