#pragma once

class QTextBlock;

// Which blocks of a field's document begin after a cut made only to show a long line, which is no line break of
// the text. It is kept in the block's format, which an undo gives back with the block, where a block's user
// state is lost.
namespace BlockCuts {

bool beginsAfterACut(const QTextBlock &block);
void setBeginsAfterACut(const QTextBlock &block, bool afterCut);

}
