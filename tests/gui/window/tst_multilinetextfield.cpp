/*
 * Drives the address and notes fields with real keys and clicks, saves with cUpdate and reads the
 * columns back from the file. The tests cover three things: odd line breaks and spaces survive an
 * edit elsewhere in the text, a step to the next person shows the new text from its start, and
 * very long texts are shown without laying out or inserting them whole. For that last part the
 * field cuts long lines into blocks and adds the text in pieces while the event loop is idle, so
 * edits are made at the cuts and between the pieces. None of those cuts may reach the file.
 */
#include "common/windowfixture.h"

#include "gui/window/messagebox.h"

#include <QClipboard>
#include <QLabel>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

using Fixture::Person;

// The address and notes fields over a real file: what they give back, and what they let the user see.
class TestMultiLineTextField : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void untouchedTextComesBackAsItWas_data();
    void untouchedTextComesBackAsItWas();
    void scrollBarWhenTheTextIsLongerThanTheField_data();
    void scrollBarWhenTheTextIsLongerThanTheField();
    void stepShowsTheNextTextFromItsStart_data();
    void stepShowsTheNextTextFromItsStart();

    void longLinesAreLaidOutOnlyAsFarAsSeen_data();
    void longLinesAreLaidOutOnlyAsFarAsSeen();
    void hugeNotesPutLittleInBeforeTheFirstPaint_data();
    void hugeNotesPutLittleInBeforeTheFirstPaint();
    void editsLandExactlyWhileTheRestIsComing_data();
    void editsLandExactlyWhileTheRestIsComing();
    void editsAtACutStoreNoLineBreak_data();
    void editsAtACutStoreNoLineBreak();

private:
    void load(const QString &text);
    QPlainTextEdit *showNotes(const QString &text);
    void update();
    QVariant stored(const char *column) const;
    QPlainTextEdit *field(const char *name) const { return m_fixture->control<QPlainTextEdit>(name); }

    std::unique_ptr<WindowFixture> m_fixture;
};

void TestMultiLineTextField::init()
{
    // Built anew for every data row, so a row starts from a file of its own and not from what an
    // earlier row saved.
    m_fixture = std::make_unique<WindowFixture>();
}

void TestMultiLineTextField::cleanup()
{
    m_fixture.reset();
}

void TestMultiLineTextField::load(const QString &text)
{
    // The same text goes into both columns, so one row tests both fields, and a field left alone
    // can be compared with the one that was edited.
    m_fixture->createPhoneFile({{QStringLiteral("Adams"), QStringLiteral("Al"),
                                 {{QStringLiteral("Notes"), text}, {QStringLiteral("WorkAddress"), text}}}});
    QVERIFY(m_fixture->load());
}

// Only the notes hold the text, so the page shown first has nothing long in it.
QPlainTextEdit *TestMultiLineTextField::showNotes(const QString &text)
{
    m_fixture->createPhoneFile({{QStringLiteral("Adams"), QStringLiteral("Al"), {{QStringLiteral("Notes"), text}}}});
    // A null return tells the caller that loading failed, so callers check the pointer before
    // using it.
    if (!m_fixture->load())
        return nullptr;
    QTest::mouseClick(m_fixture->control<QLabel>("Label3"), Qt::LeftButton);
    QPlainTextEdit *notes = field("tNotes");
    // repaint() paints at once, without waiting for the event loop. The caller therefore sees the
    // document as it is at the first paint, before idle time has added more.
    notes->viewport()->repaint();
    return notes;
}

void TestMultiLineTextField::update()
{
    QTest::mouseClick(m_fixture->control<QWidget>("cUpdate"), Qt::LeftButton);
    // An empty list means the save went through without an error or a question. Taking the list
    // also clears it for the next check.
    QCOMPARE(MessageBox::takeShown(), QList<MessageBox::Shown>());
}

QVariant TestMultiLineTextField::stored(const char *column) const
{
    // Read from the file and not from the window. The column name is put into the statement
    // itself, because a bound value cannot stand for a column. ID 1 is the single person the tests
    // that use this create.
    return Fixture::scalar(m_fixture->path(), QStringLiteral("SELECT %1 FROM PhoneList WHERE ID = 1").arg(QLatin1String(column)));
}

void TestMultiLineTextField::untouchedTextComesBackAsItWas_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    const int x = Qt::Key_X;
    // QTextDocument::toPlainText() gives paragraph and line separators back as LF and no-break
    // spaces as plain spaces, so a field that simply saved that text would lose what these rows
    // hold. The expected text is the stored one with the typed key added at its end.
    QTest::newRow("CR LF kept") << QStringLiteral("one\r\ntwo\r\n") << x << QStringLiteral("one\r\ntwo\r\nx");
    QTest::newRow("lone CR kept") << QStringLiteral("one\rtwo") << x << QStringLiteral("one\rtwox");
    QTest::newRow("line separator kept") << QStringLiteral("one\u2028two") << x << QStringLiteral("one\u2028twox");
    QTest::newRow("paragraph separator kept") << QStringLiteral("one\u2029two") << x << QStringLiteral("one\u2029twox");
    QTest::newRow("no-break space kept") << QStringLiteral("10\u00a0Rue") << x << QStringLiteral("10\u00a0Ruex");
    QTest::newRow("frame marks the document takes for line breaks kept")
        << QStringLiteral("one\ufdd0two\ufdd1three") << x << QStringLiteral("one\ufdd0two\ufdd1threex");
    QTest::newRow("a typed line break is LF, the stored ones stay")
        << QStringLiteral("a\r\nb") << int(Qt::Key_Return) << QStringLiteral("a\r\nb\n");
    // The no-break space before the caret must stay one, while the typed space is stored as a
    // plain space.
    QTest::newRow("typed right after a CR LF")
        << QStringLiteral("a\r\n\u00a0") << int(Qt::Key_Space) << QStringLiteral("a\r\n\u00a0 ");
}

void TestMultiLineTextField::untouchedTextComesBackAsItWas()
{
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(QString, expected);
    load(text);
    // The address on the page headed Home is the Work address.
    QPlainTextEdit *address = field("tAddress");
    // Ctrl+End first, so the key lands behind the stored text and everything before it counts as
    // untouched.
    QTest::keyClick(address, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(address, Qt::Key(key));
    QTest::mouseClick(m_fixture->control<QLabel>("Label3"), Qt::LeftButton);
    QPlainTextEdit *notes = field("tNotes");
    QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(notes, Qt::Key(key));
    // One click saves both edits, though the address is on the page that was left for the notes.
    QTest::mouseClick(m_fixture->control<QWidget>("cUpdate"), Qt::LeftButton);
    QCOMPARE(MessageBox::takeShown(), QList<MessageBox::Shown>());
    QCOMPARE(stored("Notes").toString(), expected);
    QCOMPARE(stored("WorkAddress").toString(), expected);
}

void TestMultiLineTextField::scrollBarWhenTheTextIsLongerThanTheField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("scrollBar");
    QTest::newRow("one line, no bar") << QStringLiteral("1 High Street") << false;
    QTest::newRow("four lines need one") << QStringLiteral("Flat 2\nHouse\n1 High Street\nLeeds") << true;
}

void TestMultiLineTextField::scrollBarWhenTheTextIsLongerThanTheField()
{
    QFETCH(QString, text);
    QFETCH(bool, scrollBar);
    load(text);
    // Retried while events are handled, since the bar may appear only after the field has been
    // laid out.
    QTRY_COMPARE(field("tAddress")->verticalScrollBar()->isVisible(), scrollBar);
    QTest::mouseClick(m_fixture->control<QLabel>("Label3"), Qt::LeftButton);
    if (scrollBar) {
        // The text has three line breaks, so ten copies have 30 and make 31 lines; the last line
        // of one copy runs into the first of the next.
        field("tNotes")->setPlainText(text.repeated(10));
        QTRY_VERIFY(field("tNotes")->verticalScrollBar()->isVisible());
    }
    QCOMPARE(MessageBox::takeShown(), QList<MessageBox::Shown>());
}

namespace {

// What the user does in the address field before the step.
enum class Before { Nothing, CaretToTheEnd, ScrollDown, Undo };

QString lines(int count)
{
    QStringList numbered;
    for (int line = 1; line <= count; ++line)
        numbered << QStringLiteral("line %1").arg(line);
    return numbered.join(QLatin1Char('\n'));
}

}

// Lets Qt Test carry the enum in a data column. It stands outside the unnamed namespace because it
// specialises a template of Qt's.
Q_DECLARE_METATYPE(Before)

void TestMultiLineTextField::stepShowsTheNextTextFromItsStart_data()
{
    // The two texts are QVariants so that a row can also store a null, written QVariant(), which
    // the field shows as empty.
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<Before>("before");
    const QString street = QStringLiteral("1 High Street");
    QTest::newRow("one line after another") << QVariant(street) << QVariant(QStringLiteral("22 Low Road"))
                                            << QStringLiteral("22 Low Road") << Before::Nothing;
    QTest::newRow("into an empty field") << QVariant() << QVariant(street) << street << Before::Nothing;
    QTest::newRow("emptied") << QVariant(street) << QVariant() << QString() << Before::Nothing;
    // The file holds CR LF, but the document gives its line breaks back as LF, which is what the
    // shown text is compared with.
    QTest::newRow("lines after one") << QVariant(street) << QVariant(QStringLiteral("Flat 2\r\nHouse\r\nLeeds"))
                                     << QStringLiteral("Flat 2\nHouse\nLeeds") << Before::Nothing;
    QTest::newRow("one after lines") << QVariant(QStringLiteral("Flat 2\nHouse\nLeeds")) << QVariant(street) << street
                                     << Before::Nothing;
    // The new text is the beginning of the old one, so a leftover " West" would show that the old
    // text was not fully replaced.
    QTest::newRow("a prefix of the text before") << QVariant(QStringLiteral("1 High Street West")) << QVariant(street)
                                                 << street << Before::Nothing;
    QTest::newRow("caret moved to the end") << QVariant(QStringLiteral("9 Mill Lane")) << QVariant(street) << street
                                            << Before::CaretToTheEnd;
    // Both texts are longer than the field, so the scroll bar stays in use after the step and its
    // value has to be put back to 0; a text that fits would hide a missing reset.
    QTest::newRow("view scrolled down") << QVariant(lines(12)) << QVariant(lines(11)) << lines(11) << Before::ScrollDown;
    // Ctrl+Z must not bring the previous person's address into this person's field.
    QTest::newRow("undo after the step") << QVariant(QStringLiteral("9 Mill Lane")) << QVariant(street) << street
                                         << Before::Undo;
}

void TestMultiLineTextField::stepShowsTheNextTextFromItsStart()
{
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    QFETCH(QString, shown);
    QFETCH(Before, before);
    m_fixture->createPhoneFile({{QStringLiteral("Adams"), QStringLiteral("Al"), {{QStringLiteral("WorkAddress"), first}}},
                                {QStringLiteral("Baker"), QStringLiteral("Bo"), {{QStringLiteral("WorkAddress"), second}}}});
    QVERIFY(m_fixture->load());
    QPlainTextEdit *address = field("tAddress");
    if (before == Before::CaretToTheEnd) {
        QTest::keyClick(address, Qt::Key_End, Qt::ControlModifier);
        // Makes sure the caret really moved; otherwise finding it at 0 after the step would prove
        // nothing.
        QVERIFY(address->textCursor().position() > 0);
    } else if (before == Before::ScrollDown) {
        QScrollBar *bar = address->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        // The lower arrow, as a user scrolls without moving the caret.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 3));
        QVERIFY(bar->value() > 0);
    }
    // The caret and the scrolling are set before this step, while the undo is pressed after it,
    // when there must be nothing left to take back.
    QTest::mouseClick(m_fixture->control<QToolButton>("Next"), Qt::LeftButton);
    if (before == Before::Undo)
        QTest::keyClick(address, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(address->toPlainText(), shown);
    QCOMPARE(address->textCursor().position(), 0);
    QVERIFY(!address->textCursor().hasSelection());
    QCOMPARE(address->verticalScrollBar()->value(), 0);
    QCOMPARE(MessageBox::takeShown(), QList<MessageBox::Shown>());
}

void TestMultiLineTextField::longLinesAreLaidOutOnlyAsFarAsSeen_data()
{
    QTest::addColumn<QString>("text");
    const QString digits = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QString picture;
    // There are 64 characters to choose from, and steps of 7 visit each of them once in 64 places.
    // i / 64 then shifts the next run by one: place 0 gives A, place 1 gives H and place 64 gives
    // B, so the text does not simply repeat every 64 characters.
    for (int i = 0; picture.size() < 200'000; ++i)
        picture += digits.at((i * 7 + i / 64) % digits.size());
    QTest::newRow("pasted picture, no space or line break") << picture;
    // 18 characters 11,000 times, 198,000 in all, with spaces at which a line can be cut.
    QTest::newRow("paragraph of words without a line break") << QStringLiteral("lorem ipsum dolor ").repeated(11'000);
    QTest::newRow("long lines between short ones")
        << QStringLiteral("Links:\n") + QString(70'000, QLatin1Char('w')) + QStringLiteral("\nthen\n\n")
            + QString(70'000, QLatin1Char('v')) + QStringLiteral("\nend");
    // Each of these takes two QChars, so the text is 120,000 long. A cut between the two halves
    // would break the character.
    QTest::newRow("characters beyond the first plane, never cut in half") << QStringLiteral("\U0001F600").repeated(60'000);
    QTest::newRow("line separators inside one long line") << QStringLiteral("abc\u2028").repeated(40'000);
    // About 5,000 characters, which is under the layout limit anyway; this row is about where the
    // line is cut and what is stored afterwards.
    QTest::newRow("a long line after a frame mark, cut where it is long")
        << QStringLiteral("x\ufdd0") + QString(5'000, QLatin1Char('w')) + QStringLiteral("\ufdd0end");
}

void TestMultiLineTextField::longLinesAreLaidOutOnlyAsFarAsSeen()
{
    QFETCH(QString, text);
    load(text);
    QTest::mouseClick(m_fixture->control<QLabel>("Label3"), Qt::LeftButton);
    QPlainTextEdit *notes = field("tNotes");
    notes->viewport()->repaint();
    // A block is laid out whole; what is laid out to show the start must not grow with the text.
    qsizetype laidOut = 0;
    // Walks the blocks and counts those that already have lines. A block without any has not been
    // laid out and costs nothing yet.
    for (QTextBlock block = notes->document()->begin(); block.isValid(); block = block.next())
        if (block.layout() && block.layout()->lineCount() > 0)
            laidOut += block.length();
    // The limit is the same for all rows, although the longest text has 200,000 characters.
    QVERIFY2(laidOut < 20'000, qPrintable(QStringLiteral("%1 characters laid out").arg(laidOut)));
    // Typed at both ends, so the change spans every place the text was cut for showing: none of them is stored.
    QTest::keyClick(notes, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(notes, Qt::Key_A);
    QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(notes, Qt::Key_Z);
    QTest::mouseClick(m_fixture->control<QWidget>("cUpdate"), Qt::LeftButton);
    QCOMPARE(MessageBox::takeShown(), QList<MessageBox::Shown>());
    // Here the change runs from the first character to the last, so line separators and U+FDD0
    // marks inside it are stored as the LF the document gives back: "abc" and a separator, twice
    // over, becomes "aabc", LF, "abc", LF, "z". In untouchedTextComesBackAsItWas() the change is
    // at the end alone and they are kept.
    const QString expected = QStringLiteral("a") + QString(text).replace(QChar::LineSeparator, QLatin1Char('\n')).replace(QChar(0xfdd0), QLatin1Char('\n')) + QStringLiteral("z");
    // Compared before the text, so a failure first tells how many characters are missing or too
    // many.
    QCOMPARE(stored("Notes").toString().size(), expected.size());
    QVERIFY(stored("Notes").toString() == expected);
    // The address was not edited, so the same long text must come back exactly, separators
    // included.
    QCOMPARE(stored("WorkAddress").toString(), text);
}

namespace {

// About size characters of numbered lines, each line break a plain LF and none at the end, none longer than a block: a place in the
// document is the same place in the text.
QString numberedLines(qsizetype size)
{
    QString text;
    text.reserve(size + 64);
    // A line is 26 characters with its break. For a size of 2,000,000 the loop stops after 76,924
    // lines at 2,000,024 characters, and dropping the last break leaves 2,000,023. The extra 64
    // reserved above leave room for that overshoot.
    for (int line = 1; text.size() < size; ++line)
        text += QStringLiteral("line %1 of the notes\n").arg(line, 7, 10, QLatin1Char('0'));
    text.chop(1);
    return text;
}

// About size characters of what a file may hold that the document shows otherwise: CR LF, a lone CR, line and
// paragraph separators, no-break spaces, characters beyond the first plane, and lines longer than a block.
QString oddText(qsizetype size)
{
    const QString unit = QStringLiteral("Call 0171\u00a0234\r\n") + QString(3000, QLatin1Char('p'))
        + QStringLiteral("\rold\u2028new\u2029") + QStringLiteral("\U0001F600").repeated(1500) + QStringLiteral("\r\n\r\n");
    QString text;
    text.reserve(size + unit.size());
    // Adds whole units of 6,028 QChars, so neither a CR LF nor a character of two halves is split.
    // A size of 2,000,000 takes 332 units, 2,001,296 characters, before the closing "end". That
    // ending without a break is what the wait in hugeNotesPutLittleInBeforeTheFirstPaint() relies
    // on.
    while (text.size() < size)
        text += unit;
    return text + QStringLiteral("end");
}

// What the user does while the notes are still going into the document.
enum class Edit { TypeAtStart, TypeAtEnd, TypeWhereClicked, TypeAndErase, TypeThenUndo, UndoFirst };

}

Q_DECLARE_METATYPE(Edit)

void TestMultiLineTextField::hugeNotesPutLittleInBeforeTheFirstPaint_data()
{
    QTest::addColumn<QString>("text");
    const QString digits = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QString picture;
    picture.reserve(2'000'000);
    for (int i = 0; picture.size() < 2'000'000; ++i)
        picture += digits.at((i * 7 + i / 64) % digits.size());
    QTest::newRow("2 MB pasted picture, one line") << picture;
    QTest::newRow("2 MB of short lines") << numberedLines(2'000'000);
    QTest::newRow("8 MB of odd line breaks and long lines") << oddText(8'000'000);
}

void TestMultiLineTextField::hugeNotesPutLittleInBeforeTheFirstPaint()
{
    QFETCH(QString, text);
    QPlainTextEdit *notes = showNotes(text);
    QVERIFY(notes);
    // What goes in before the page is painted must not grow with the text: the first piece and the block it ends.
    const int inDocument = notes->document()->characterCount();
    // The same limit for 2 and 8 million characters, which holds only if the first piece does not
    // depend on the length of the text.
    QVERIFY2(inDocument < 20'000, qPrintable(QStringLiteral("%1 characters in the document").arg(inDocument)));
    // The rest follows while the window waits for the user, every character of it once.
    // Until the rest is in, the document ends with the empty block after a piece; these texts end in no break.
    QTRY_VERIFY_WITH_TIMEOUT(!notes->document()->lastBlock().text().isEmpty(), 30'000);
    // Typed once the whole text is in, so the saved text may differ from the original by this one
    // character at the end and nothing else.
    QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(notes, Qt::Key_Z);
    update();
    QVERIFY(stored("Notes").toString() == text + QStringLiteral("z"));
}

void TestMultiLineTextField::editsLandExactlyWhileTheRestIsComing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Edit>("edit");
    const QString lines = numberedLines(2'000'000);
    const QString odd = oddText(2'000'000);
    QTest::newRow("typed at the start") << lines << Edit::TypeAtStart;
    QTest::newRow("typed at the end, beyond what was in") << odd << Edit::TypeAtEnd;
    // Takes the numbered lines because the expected text is changed at a document position, which
    // matches a text position only when there are no CR LF pairs and no cuts.
    QTest::newRow("typed where a click put the caret") << lines << Edit::TypeWhereClicked;
    QTest::newRow("typed and erased, every odd break kept") << odd << Edit::TypeAndErase;
    QTest::newRow("Ctrl+Z takes back the typing, not a piece") << odd << Edit::TypeThenUndo;
    QTest::newRow("Ctrl+Z before any typing takes back no piece") << odd << Edit::UndoFirst;
}

void TestMultiLineTextField::editsLandExactlyWhileTheRestIsComing()
{
    QFETCH(QString, text);
    QFETCH(Edit, edit);
    QPlainTextEdit *notes = showNotes(text);
    QVERIFY(notes);
    // Shows that part of the text is still to come; with everything already in, the cases below
    // would test ordinary editing.
    QVERIFY(notes->document()->characterCount() < text.size());
    // The window goes idle between the user's keys, and pieces go in then.
    const auto idle = [] { QCoreApplication::processEvents(); };
    // Starts as the stored text, and a case that leaves a change behind makes the same change
    // here. The erasing and undoing cases leave it alone, so for them the file must hold the
    // original exactly.
    QString expected = text;
    switch (edit) {
    case Edit::TypeAtStart:
        QTest::keyClick(notes, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(notes, Qt::Key_A);
        expected.prepend(QLatin1Char('a'));
        break;
    case Edit::TypeAtEnd:
        // The end of the document is not yet the end of the text at this moment, and the z still
        // has to be stored behind the last character of the whole.
        QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
        idle();
        QTest::keyClick(notes, Qt::Key_Z);
        expected.append(QLatin1Char('z'));
        break;
    case Edit::TypeWhereClicked: {
        // Two and a half line heights down: with a height of 16 that is 40, around the third line,
        // so the click lands inside the text and not at its start.
        const QPoint place(notes->viewport()->width() / 2, notes->fontMetrics().height() * 5 / 2);
        const int position = notes->cursorForPosition(place).position();
        QVERIFY(position > 0);
        QTest::mouseClick(notes->viewport(), Qt::LeftButton, {}, place);
        idle();
        // Checked again after the idle moment, so the key is still typed into a document that is
        // not complete.
        QVERIFY(notes->document()->characterCount() < text.size());
        QTest::keyClick(notes, Qt::Key_M);
        expected.insert(position, QLatin1Char('m'));
        break;
    }
    case Edit::TypeAndErase:
        QTest::keyClick(notes, Qt::Key_X);
        idle();
        // Pieces may have gone in since the x was typed. Backspace must still find the caret just
        // behind it.
        QTest::keyClick(notes, Qt::Key_Backspace);
        break;
    case Edit::TypeThenUndo:
        QTest::keyClick(notes, Qt::Key_X);
        idle();
        // A piece added after the x must not become the newest undo step, or Ctrl+Z would remove
        // that piece and leave the x.
        QTest::keyClick(notes, Qt::Key_Z, Qt::ControlModifier);
        break;
    case Edit::UndoFirst:
        // Nothing has been typed, so both undos, one before and one after an idle moment, must
        // leave the inserted pieces where they are.
        QTest::keyClick(notes, Qt::Key_Z, Qt::ControlModifier);
        idle();
        QTest::keyClick(notes, Qt::Key_Z, Qt::ControlModifier);
        break;
    }
    idle();
    update();
    const QString saved = stored("Notes").toString();
    QCOMPARE(saved.size(), expected.size());
    QVERIFY(saved == expected);
}

void TestMultiLineTextField::editsAtACutStoreNoLineBreak_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("expected");
    // No space in it, so the line is cut after character 2048, and 4096: the caret at block 1, offset 0 stands
    // just after the first cut, at offset -1 just before it.
    const QString digits = QStringLiteral("0123456789").repeated(500);
    const QString noted = QStringLiteral("note\n") + digits;
    // Key and modifiers are packed into one int, so plain keys and shortcuts fit in the same list;
    // the test unpacks them with fromCombined().
    const int undo = QKeyCombination(Qt::ControlModifier, Qt::Key_Z).toCombined();
    const int redo = QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z).toCombined();
    const int selectBack = QKeyCombination(Qt::ShiftModifier, Qt::Key_Left).toCombined();
    const int selectToTheEnd = QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_End).toCombined();
    const int backspace = Qt::Key_Backspace;
    const int del = Qt::Key_Delete;
    const int enter = Qt::Key_Return;
    // What Ctrl+V pastes here is two lines.
    const int paste = QKeyCombination(Qt::ControlModifier, Qt::Key_V).toCombined();
    // Replaces length characters from place at: a length of 0 inserts and an empty put deletes.
    // Places count characters of the stored text, where a cut takes up no room, so the start of
    // block 1 in digits is place 2048.
    const auto with = [](const QString &text, qsizetype at, qsizetype length, const QString &put) {
        return QString(text).replace(at, length, put);
    };
    QTest::newRow("Backspace after a cut takes the character before it")
        << digits << 1 << 0 << QList<int>{backspace} << with(digits, 2047, 1, QString());
    // The caret is at place 2048 here as in the row before, but on the other side of the cut.
    // Delete must take the 8 at 2048, not just join the two blocks.
    QTest::newRow("Delete before a cut takes the character after it")
        << digits << 1 << -1 << QList<int>{del} << with(digits, 2048, 1, QString());
    QTest::newRow("Backspace after a cut, then Ctrl+Z") << digits << 1 << 0 << QList<int>{backspace, undo} << digits;
    QTest::newRow("Delete before a cut, then Ctrl+Z") << digits << 1 << -1 << QList<int>{del, undo} << digits;
    // The first Shift+Left only crosses the cut and the next two select characters, so three steps
    // cover places 2046 and 2047.
    QTest::newRow("a selection over a cut typed over, then Ctrl+Z")
        << digits << 1 << 0 << QList<int>{selectBack, selectBack, selectBack, int(Qt::Key_Q), undo} << digits;
    QTest::newRow("a selection over a cut deleted, then Ctrl+Z")
        << digits << 1 << 0 << QList<int>{selectBack, selectBack, del, undo} << digits;
    // Two steps back select one character, the one at 2047. Redo has to remove exactly that again,
    // without a line break where the cut was.
    QTest::newRow("a selection over a cut deleted, Ctrl+Z, then Ctrl+Shift+Z")
        << digits << 1 << 0 << QList<int>{selectBack, selectBack, del, undo, redo} << with(digits, 2047, 1, QString());
    // A real line break at the very place of a cut: it must be told apart from the cut and stored.
    QTest::newRow("a line break typed just after a cut is stored")
        << digits << 1 << 0 << QList<int>{enter} << with(digits, 2048, 0, QStringLiteral("\n"));
    QTest::newRow("a line break typed after a cut, then Ctrl+Z") << digits << 1 << 0 << QList<int>{enter, undo} << digits;
    QTest::newRow("a line break typed after a cut, erased again")
        << digits << 1 << 0 << QList<int>{enter, backspace} << digits;
    // Offset 2 is place 2050, and one step back selects the character at 2049, which the line
    // break replaces.
    QTest::newRow("a line break typed over a selection after a cut")
        << digits << 1 << 2 << QList<int>{selectBack, enter} << with(digits, 2049, 1, QStringLiteral("\n"));
    QTest::newRow("lines pasted after a cut keep their line break")
        << digits << 1 << 2 << QList<int>{paste} << with(digits, 2050, 0, QStringLiteral("x\ny"));
    QTest::newRow("lines pasted over a selection over a cut, then Ctrl+Z")
        << digits << 1 << 0 << QList<int>{selectBack, selectBack, paste, undo} << digits;
    // The LF after "note" is the user's own and ends block 0, so block 1 starts at a real break
    // and not at a cut. Deleting everything behind it must leave it in place.
    QTest::newRow("a line before a cut deleted from its start keeps the line break before it")
        << noted << 1 << 0 << QList<int>{selectToTheEnd, del} << QStringLiteral("note\n");
    QTest::newRow("a line before a cut typed over from its start keeps the line break before it")
        << noted << 1 << 0 << QList<int>{selectToTheEnd, int(Qt::Key_Q)} << QStringLiteral("note\nq");
    QTest::newRow("a line before a cut deleted from its start, then Ctrl+Z")
        << noted << 1 << 0 << QList<int>{selectToTheEnd, del, undo} << noted;
}

void TestMultiLineTextField::editsAtACutStoreNoLineBreak()
{
    QFETCH(QString, text);
    QFETCH(int, block);
    QFETCH(int, offset);
    QFETCH(QList<int>, keys);
    QFETCH(QString, expected);
    QPlainTextEdit *notes = showNotes(text);
    QVERIFY(notes);
    // Down the lines to the first of the block, then along it, or one step back over the cut before it.
    QTest::keyClick(notes, Qt::Key_Home, Qt::ControlModifier);
    // Down moves by visible lines, and a block wraps into many of them, hence the loop. The bound
    // of 200 ends it if the caret never gets there, and the check below then reports the block it
    // stopped in.
    for (int line = 0; line < 200 && notes->textCursor().blockNumber() < block; ++line)
        QTest::keyClick(notes, Qt::Key_Down);
    QTest::keyClick(notes, Qt::Key_Home);
    QCOMPARE(notes->textCursor().blockNumber(), block);
    // For -1, Left steps over the cut to the end of the previous block. Otherwise Home is pressed
    // again, which changes nothing, and the loop below goes right by the offset.
    QTest::keyClick(notes, offset < 0 ? Qt::Key_Left : Qt::Key_Home);
    for (int step = 0; step < offset; ++step)
        QTest::keyClick(notes, Qt::Key_Right);
    // Set for every row, though it matters only to those that paste.
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ny"));
    for (const int key : keys) {
        const QKeyCombination combination = QKeyCombination::fromCombined(key);
        QTest::keyClick(notes, combination.key(), combination.keyboardModifiers());
    }
    // A character typed at the end makes the field changed whatever the keys did, so the whole text is stored.
    QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(notes, Qt::Key_Z);
    update();
    // The added z belongs to the key typed at the end, so the rows state just what their own keys
    // should leave.
    QCOMPARE(stored("Notes").toString(), expected + QStringLiteral("z"));
}

QTEST_MAIN(TestMultiLineTextField)
#include "tst_multilinetextfield.moc"
