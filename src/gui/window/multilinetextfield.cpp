#include "multilinetextfield.h"

#include "fieldarray.h"
#include "keycharacter.h"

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
    if (m_deferred.take(text, isVisible()))
        display(m_deferred.value());
}

namespace {

// What the document shows of a text: each line break (CR LF, a lone CR, a line or paragraph separator) as LF and
// a no-break space as a space. origin[k] is where shown character k starts in the text; one more entry ends it.
QString shownForm(const QString &text, std::vector<qsizetype> &origin)
{
    QString shown;
    shown.reserve(text.size());
    origin.clear();
    origin.reserve(size_t(text.size()) + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        origin.push_back(i);
        const char16_t character = text.at(i).unicode();
        switch (character) {
        case u'\r':
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            shown += QLatin1Char('\n');
            break;
        case u'\u2028':
        case u'\u2029':
            shown += QLatin1Char('\n');
            break;
        case u'\u00a0':
            shown += QLatin1Char(' ');
            break;
        default:
            shown += QChar(character);
        }
    }
    origin.push_back(text.size());
    return shown;
}

// A line of the document longer than this is cut into blocks of about this size when shown: the document lays
// out a block whole, and a long one without a break (a pasted picture, a list of links) as the square of its
// length, where blocks are laid out only as they come into view.
constexpr qsizetype SoftBlockLength = 2048;
// A block that begins after such a cut, which is no line break of the text.
constexpr int AfterSoftBreak = 1;

// Whether the document starts a block at this character (what QTextCursor::insertText takes as a line break).
bool breaksBlock(QChar character)
{
    return character == QLatin1Char('\n') || character == QLatin1Char('\r') || character == QChar::ParagraphSeparator;
}

// The text with a line break put in wherever a line runs past SoftBlockLength, after a space where there is
// one near, never inside a surrogate pair; softBlocks gets the numbers of the blocks that begin after one.
QString withSoftBreaks(const QString &text, std::vector<int> &softBlocks)
{
    softBlocks.clear();
    if (text.size() <= SoftBlockLength)
        return text;
    QString shown;
    shown.reserve(text.size() + text.size() / SoftBlockLength + 1);
    int block = 0;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text.at(i);
        if (breaksBlock(character)) {
            if (character == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                shown += text.at(i++);
            shown += text.at(i);
            ++block;
            lineStart = i + 1;
            continue;
        }
        if (i - lineStart >= SoftBlockLength && !character.isLowSurrogate()) {
            // A cut just after a space looks like the wrap the field would have made there.
            qsizetype cut = i;
            for (qsizetype back = i; back > i - SoftBlockLength / 8; --back) {
                if (text.at(back - 1) == QLatin1Char(' ')) {
                    cut = back;
                    break;
                }
            }
            shown.insert(shown.size() - (i - cut), QLatin1Char('\n'));
            ++block;
            softBlocks.push_back(block);
            lineStart = cut;
        }
        shown += character;
    }
    return shown;
}

}

QString MultiLineTextField::text() const
{
    if (m_deferred.isPending() || !document()->isModified())
        return m_deferred.value();
    // The document gives back its own line breaks and spaces, so only the stretch from the first to the last
    // character that differs from what was shown is taken from it; the rest is the stored text as it was.
    const QString typed = typedText();
    std::vector<qsizetype> origin;
    const QString &stored = m_deferred.value();
    const QString shown = shownForm(stored, origin);
    const qsizetype common = std::min(shown.size(), typed.size());
    qsizetype prefix = 0;
    while (prefix < common && shown.at(prefix) == typed.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < common - prefix && shown.at(shown.size() - 1 - suffix) == typed.at(typed.size() - 1 - suffix))
        ++suffix;
    return stored.left(origin[size_t(prefix)]) + typed.mid(prefix, typed.size() - prefix - suffix)
        + stored.mid(origin[size_t(shown.size() - suffix)]);
}

QString MultiLineTextField::typedText() const
{
    // As toPlainText gives it, without the cuts that only made long lines into blocks of their own.
    QString typed;
    typed.reserve(document()->characterCount());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin() && block.userState() != AfterSoftBreak)
            typed += QLatin1Char('\n');
        typed += block.text();
    }
    for (QChar &character : typed) {
        if (character == QChar::LineSeparator)
            character = QLatin1Char('\n');
        else if (character == QChar::Nbsp)
            character = QLatin1Char(' ');
    }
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
    // Not setPlainText, which lays the text out twice and then again as the caret goes back to the start: the
    // new text goes in after the old one, which is then taken out, and is laid out once, when it is painted.
    // Without undo, as setPlainText does it, since showing another person is nothing to undo.
    shown->setUndoRedoEnabled(false);
    std::vector<int> softBlocks;
    const QString blocks = withSoftBreaks(text, softBlocks);
    QTextCursor edit(shown);
    edit.beginEditBlock();
    edit.setPosition(oldLength);
    edit.insertText(blocks);
    edit.setPosition(0);
    edit.setPosition(oldLength, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
    edit.endEditBlock();
    // The first block is the old text's, mark and all, so every block is marked afresh.
    for (QTextBlock block = shown->begin(); block.isValid(); block = block.next())
        block.setUserState(-1);
    for (const int number : softBlocks)
        shown->findBlockByNumber(number).setUserState(AfterSoftBreak);
    shown->setUndoRedoEnabled(true);
    // This also scrolls the view back to the top.
    if (!caretStays)
        moveCursor(QTextCursor::Start);
    shown->setModified(false);
    m_caretAtStart = true;
}

void MultiLineTextField::keyPressEvent(QKeyEvent *event)
{
    KeyCharacter::deliver(
        event, [this](int &code) { emit KeyPress(code); },
        [this](QKeyEvent *key) { QPlainTextEdit::keyPressEvent(key); });
}
