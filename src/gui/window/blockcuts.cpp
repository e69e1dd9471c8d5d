/*
 * Keeps the mark as a user property of the block format; a block without the property reads as
 * false.
 */
#include "blockcuts.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>

namespace {

constexpr int AfterCut = QTextFormat::UserProperty;

}

bool BlockCuts::beginsAfterACut(const QTextBlock &block)
{
    return block.blockFormat().boolProperty(AfterCut);
}

void BlockCuts::setBeginsAfterACut(const QTextBlock &block, bool afterCut)
{
    // Setting a format adds an undo step even if nothing differs, so an unchanged mark returns
    // early.
    if (beginsAfterACut(block) == afterCut)
        return;
    QTextBlockFormat format = block.blockFormat();
    if (afterCut)
        format.setProperty(AfterCut, true);
    else
        format.clearProperty(AfterCut);
    QTextCursor(block).setBlockFormat(format);
}
