#pragma once

#include <QString>

namespace TokenSplitter {

// Cuts the first field off a delimited text and leaves the rest in text. A delimiter inside double quotes does
// not split, one pair of enclosing quotes is taken off the field, and spaces (only spaces) are trimmed from it.
// The character after the field is skipped as the delimiter. A field that is a lone quote gives an empty token.
void NextToken(QString &text, const QString &delimiter, QString &token);

}
