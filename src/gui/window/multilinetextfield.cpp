#include "multilinetextfield.h"

#include "blockcuts.h"
#include "fieldarray.h"
#include "keycharacter.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

MultiLineTextField::MultiLineTextField(const QString &name, const QString &dataField, QWidget *parent)
    : QPlainTextEdit(name, parent)
    , m_dataField(dataField)
    , m_deferred(name)
{
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    document()->setModified(false);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { m_caretAtStart = false; });
    m_feed.setInterval(0);
    connect(&m_feed, &QTimer::timeout, this, &MultiLineTextField::appendPiece);
}

MultiLineTextField *MultiLineTextField::createMember(int index) const
{
    auto *member = new MultiLineTextField(objectName(), m_dataField, parentWidget());
    member->setPlainText(toPlainText());
    member->document()->setModified(false);
    member->m_deferred = m_deferred;
    member->setFrameShape(frameShape());
    member->setTabChangesFocus(tabChangesFocus());
    member->setVerticalScrollBarPolicy(verticalScrollBarPolicy());
    FieldArray::copyLook(this, member, index);
    return member;
}

void MultiLineTextField::showValue(const QVariant &value)
{
    const QString text = value.toString();
    // Laying out a document is the dearest part of a step, so an unchanged value is left as it is.
    if (!m_deferred.isPending() && !isChanged() && text == m_deferred.value())
        return;
    if (m_deferred.take(text, isVisible())) {
        display(m_deferred.value());
    } else {
        // The value shown before is put in no further while the field is hidden; it goes when this one shows.
        m_feed.stop();
        m_pieces = DisplayPieces();
    }
}

namespace {

// The document shows each line break of a text (CR LF, a lone CR, a line or paragraph separator, and the two
// characters it marks frames with) as LF and a no-break space as a space. The shown character that starts at i
// in the text, with i moved past it.
QChar shownFrom(const QString &text, qsizetype &i)
{
    const QChar character = text.at(i++);
    switch (character.unicode()) {
    case u'\r':
        if (i < text.size() && text.at(i) == QLatin1Char('\n'))
            ++i;
        return QLatin1Char('\n');
    case u'\u2028':
    case u'\u2029':
    case u'\ufdd0':
    case u'\ufdd1':
        return QLatin1Char('\n');
    case u'\u00a0':
        return QLatin1Char(' ');
    default:
        return character;
    }
}

// The shown character that ends at i in the text, with i moved back to its start.
QChar shownBefore(const QString &text, qsizetype &i)
{
    qsizetype start = --i;
    if (text.at(start) == QLatin1Char('\n') && start > 0 && text.at(start - 1) == QLatin1Char('\r'))
        --start;
    i = start;
    return shownFrom(text, start);
}

using BlockCuts::beginsAfterACut;

// Enough of a value to fill the field, put in before it is painted; the rest follows in pieces of the other size,
// each a millisecond or two of work between the events of the window.
constexpr qsizetype FirstPieceLength = 16 * 1024;
constexpr qsizetype FedPieceLength = 128 * 1024;

}

QString MultiLineTextField::text() const
{
    if (m_deferred.isPending() || !document()->isModified())
        return m_deferred.value();
    // The document gives back its own line breaks and spaces, so only the stretch from the first to the last
    // character that differs from what was shown is taken from it; the rest is the stored text as it was. Walked
    // in place, since a copy of a long text in its shown form would cost several times its size.
    const QString typed = typedText();
    const QString &stored = m_deferred.value();
    qsizetype storedStart = 0;
    qsizetype typedStart = 0;
    while (storedStart < stored.size() && typedStart < typed.size()) {
        qsizetype next = storedStart;
        if (shownFrom(stored, next) != typed.at(typedStart))
            break;
        storedStart = next;
        ++typedStart;
    }
    qsizetype storedEnd = stored.size();
    qsizetype typedEnd = typed.size();
    while (storedEnd > storedStart && typedEnd > typedStart) {
        qsizetype previous = storedEnd;
        if (shownBefore(stored, previous) != typed.at(typedEnd - 1) || previous < storedStart)
            break;
        storedEnd = previous;
        --typedEnd;
    }
    QString value;
    value.reserve(storedStart + (typedEnd - typedStart) + (stored.size() - storedEnd));
    value += QStringView(stored).left(storedStart);
    value += QStringView(typed).mid(typedStart, typedEnd - typedStart);
    value += QStringView(stored).mid(storedEnd);
    return value;
}

QString MultiLineTextField::typedText() const
{
    // As toPlainText gives it, without the cuts that only made long lines into blocks of their own, and with what
    // is not yet in the document.
    QString typed;
    typed.reserve(document()->characterCount());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin() && !beginsAfterACut(block))
            typed += QLatin1Char('\n');
        typed += block.text();
    }
    for (QChar &character : typed) {
        if (character == QChar::LineSeparator)
            character = QLatin1Char('\n');
        else if (character == QChar::Nbsp)
            character = QLatin1Char(' ');
    }
    const QString rest = m_pieces.rest().toString();
    for (qsizetype i = 0; i < rest.size();)
        typed += shownFrom(rest, i);
    return typed;
}

bool MultiLineTextField::isChanged() const
{
    return !m_deferred.isPending() && document()->isModified();
}

void MultiLineTextField::showEvent(QShowEvent *event)
{
    if (m_deferred.takePending())
        display(m_deferred.value());
    QPlainTextEdit::showEvent(event);
}

void MultiLineTextField::display(const QString &text)
{
    QTextDocument *shown = document();
    const int oldLength = shown->characterCount() - 1;
    // Text put in at the caret pushes it along, so only a caret at the start of some text stays there.
    const bool caretStays = m_caretAtStart && oldLength > 0 && verticalScrollBar()->value() == 0
        && horizontalScrollBar()->value() == 0;
    m_pieces = DisplayPieces(text);
    std::vector<int> cutBlocks;
    const QString first = m_pieces.next(FirstPieceLength, cutBlocks);
    // Not setPlainText, which lays the text out twice and then again as the caret goes back to the start: the
    // new text goes in after the old one, which is then taken out, and is laid out once, when it is painted.
    // Without undo, as setPlainText does it, since showing another person is nothing to undo.
    shown->setUndoRedoEnabled(false);
    QTextCursor edit(shown);
    // A long old text goes out a piece at a time as well: each change is told to a screen reader with as many
    // characters as it took out.
    for (int end = oldLength; end > FedPieceLength; end -= int(FedPieceLength)) {
        edit.setPosition(end);
        edit.setPosition(end - int(FedPieceLength), QTextCursor::KeepAnchor);
        edit.removeSelectedText();
    }
    const int keptLength = shown->characterCount() - 1;
    edit.beginEditBlock();
    edit.setPosition(keptLength);
    edit.insertText(first);
    edit.setPosition(0);
    edit.setPosition(keptLength, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
    edit.endEditBlock();
    // The first block is the old text's, mark and all, so it is marked afresh with the others.
    markBlocks(0, cutBlocks);
    shown->setUndoRedoEnabled(true);
    // This also scrolls the view back to the top.
    if (!caretStays)
        moveCursor(QTextCursor::Start);
    shown->setModified(false);
    m_caretAtStart = true;
    if (m_pieces.atEnd())
        m_feed.stop();
    else
        m_feed.start();
}

void MultiLineTextField::appendPiece()
{
    if (m_pieces.atEnd()) {
        m_feed.stop();
        return;
    }
    QTextDocument *shown = document();
    const bool modified = shown->isModified();
    const bool caretAtStart = m_caretAtStart;
    const QTextCursor caret = textCursor();
    const int position = caret.position();
    const int anchor = caret.anchor();
    const int lastBlock = shown->blockCount() - 1;
    std::vector<int> cutBlocks;
    const QString piece = m_pieces.next(FedPieceLength, cutBlocks);
    // What is put in is the shown value, not an edit: it is not undone, and it changes nothing about the field.
    shown->setUndoRedoEnabled(false);
    QTextCursor end(shown);
    end.movePosition(QTextCursor::End);
    end.insertText(piece);
    markBlocks(lastBlock, cutBlocks);
    shown->setUndoRedoEnabled(true);
    shown->setModified(modified);
    // A caret at the end of what was in stays there rather than being pushed along.
    if (textCursor().position() != position || textCursor().anchor() != anchor) {
        QTextCursor kept(shown);
        kept.setPosition(anchor);
        kept.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(kept);
        m_caretAtStart = caretAtStart;
    }
    if (m_pieces.atEnd())
        m_feed.stop();
}

void MultiLineTextField::finishShowing()
{
    while (!m_pieces.atEnd())
        appendPiece();
}

void MultiLineTextField::markBlocks(int first, const std::vector<int> &cutBlocks)
{
    auto cut = cutBlocks.begin();
    int number = 0;
    for (QTextBlock block = document()->findBlockByNumber(first); block.isValid(); block = block.next(), ++number) {
        const bool afterCut = cut != cutBlocks.end() && *cut == number;
        if (afterCut)
            ++cut;
        BlockCuts::setBeginsAfterACut(block, afterCut);
    }
}

void MultiLineTextField::keyPressEvent(QKeyEvent *event)
{
    KeyCharacter::deliver(
        event, [this](int &code) { emit KeyPress(code); },
        [this](QKeyEvent *key) {
            finishShowing();
            keepingCuts(joinedFrom(key), [this, key] {
                if (!deleteAcrossACut(key) && !breakLineAfterACut(key))
                    QPlainTextEdit::keyPressEvent(key);
            });
        });
}

int MultiLineTextField::joinedFrom(const QKeyEvent *key) const
{
    const QTextCursor caret = textCursor();
    if (caret.hasSelection()) {
        const QTextBlock first = document()->findBlock(caret.selectionStart());
        return first == document()->findBlock(caret.selectionEnd()) ? -1 : first.position();
    }
    if (key && key->key() == Qt::Key_Backspace && caret.atBlockStart() && caret.block().previous().isValid())
        return caret.block().previous().position();
    if (key && key->key() == Qt::Key_Delete && caret.atBlockEnd() && caret.block().next().isValid())
        return caret.block().position();
    return -1;
}

void MultiLineTextField::keepingCuts(int joinedFrom, const std::function<void()> &edit)
{
    if (joinedFrom < 0) {
        edit();
        return;
    }
    const bool afterCut = beginsAfterACut(document()->findBlock(joinedFrom));
    QTextCursor step(document());
    step.beginEditBlock();
    edit();
    BlockCuts::setBeginsAfterACut(document()->findBlock(joinedFrom), afterCut);
    step.endEditBlock();
}

bool MultiLineTextField::deleteAcrossACut(const QKeyEvent *key)
{
    QTextCursor caret = textCursor();
    if (caret.hasSelection() || isReadOnly())
        return false;
    const bool backspace = key->key() == Qt::Key_Backspace && !(key->modifiers() & ~Qt::ShiftModifier);
    const QTextBlock block = caret.block();
    if (backspace && caret.atBlockStart() && beginsAfterACut(block)) {
        caret.setPosition(caret.position() - 1);
        caret.deletePreviousChar();
    } else if (key->matches(QKeySequence::Delete) && caret.atBlockEnd() && beginsAfterACut(block.next())) {
        caret.setPosition(caret.position() + 1);
        caret.deleteChar();
    } else {
        return false;
    }
    setTextCursor(caret);
    return true;
}

bool MultiLineTextField::breakLineAfterACut(const QKeyEvent *key)
{
    if (isReadOnly() || !key->matches(QKeySequence::InsertParagraphSeparator))
        return false;
    QTextCursor caret = textCursor();
    if (!beginsAfterACut(document()->findBlock(caret.selectionStart())))
        return false;
    caret.beginEditBlock();
    caret.removeSelectedText();
    caret.insertBlock();
    BlockCuts::setBeginsAfterACut(caret.block(), false);
    caret.endEditBlock();
    setTextCursor(caret);
    ensureCursorVisible();
    return true;
}

void MultiLineTextField::inputMethodEvent(QInputMethodEvent *event)
{
    finishShowing();
    QPlainTextEdit::inputMethodEvent(event);
}

void MultiLineTextField::insertFromMimeData(const QMimeData *source)
{
    finishShowing();
    keepingCuts(joinedFrom(nullptr), [this, source] { QPlainTextEdit::insertFromMimeData(source); });
}

void MultiLineTextField::contextMenuEvent(QContextMenuEvent *event)
{
    // Its Cut, Delete and Paste change the text without a key, while the menu is open.
    finishShowing();
    keepingCuts(joinedFrom(nullptr), [this, event] { QPlainTextEdit::contextMenuEvent(event); });
}
