#pragma once

#include <QString>

#include <vector>

// A text handed to a document a piece at a time, so a long value is shown before all of it is in: each piece
// ends where a block ends, and a line longer than a block may be is cut into blocks of its own for display.
class DisplayPieces
{
public:
    explicit DisplayPieces(const QString &text = QString()) : m_text(text) {}

    // The next piece, at least length characters unless less is left, ending just after a line break or a cut.
    // cutBlocks gets the blocks in it that begin after a cut, counted from the block the piece goes on with.
    QString next(qsizetype length, std::vector<int> &cutBlocks);

    bool atEnd() const { return m_position >= m_text.size(); }
    // What no piece has given yet, as the text has it.
    QStringView rest() const { return QStringView(m_text).mid(m_position); }

private:
    QString m_text;
    qsizetype m_position = 0;
    // The last piece ended at a cut, so the next one goes on with a block that begins after it.
    bool m_afterCut = false;
};
