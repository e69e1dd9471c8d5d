#include "displaypieces.h"

namespace {

// The document lays out a block whole, and a long one without a break (a pasted picture, a list of links) as
// the square of its length, where blocks are laid out only as they come into view.
constexpr qsizetype BlockLength = 2048;
// How far back from a cut a space is looked for, so the cut looks like the wrap the field would have made.
constexpr qsizetype SpaceSearch = BlockLength / 8;

// Whether the document starts a block at this character (what QTextCursor::insertText takes as a line break,
// its frame marks among them).
bool breaksBlock(QChar character)
{
    return character == QLatin1Char('\n') || character == QLatin1Char('\r') || character == QChar::ParagraphSeparator
        || character == QChar(0xfdd0) || character == QChar(0xfdd1);
}

}

QString DisplayPieces::next(qsizetype length, std::vector<int> &cutBlocks)
{
    cutBlocks.clear();
    QString piece;
    int block = 0;
    if (m_afterCut)
        cutBlocks.push_back(block);
    // A text no longer than one block is never cut, wherever its lines end.
    const qsizetype blockLength = m_text.size() <= BlockLength ? m_text.size() : BlockLength;
    while (!atEnd() && piece.size() < length) {
        const qsizetype start = m_position;
        qsizetype end = start;
        const qsizetype limit = std::min(m_text.size(), start + blockLength);
        while (end < limit && !breaksBlock(m_text.at(end)))
            ++end;
        // The cut goes after a whole character, never between the halves of a surrogate pair.
        if (end == start + blockLength && end < m_text.size() && m_text.at(end).isLowSurrogate())
            ++end;
        if (end < m_text.size() && breaksBlock(m_text.at(end))) {
            const bool crlf = m_text.at(end) == QLatin1Char('\r') && end + 1 < m_text.size()
                && m_text.at(end + 1) == QLatin1Char('\n');
            m_position = end + (crlf ? 2 : 1);
            piece += QStringView(m_text).mid(start, m_position - start);
            m_afterCut = false;
        } else if (end >= m_text.size()) {
            piece += QStringView(m_text).mid(start);
            m_position = m_text.size();
            m_afterCut = false;
        } else {
            qsizetype cut = end;
            for (qsizetype back = end; back > end - SpaceSearch; --back) {
                if (m_text.at(back - 1) == QLatin1Char(' ')) {
                    cut = back;
                    break;
                }
            }
            piece += QStringView(m_text).mid(start, cut - start);
            piece += QLatin1Char('\n');
            m_position = cut;
            m_afterCut = true;
        }
        ++block;
        if (m_afterCut)
            cutBlocks.push_back(block);
    }
    return piece;
}
