// Feeds the token splitter arbitrary text and delimiters; it must never crash, read out of bounds or lose text.

#include "core/index/tokensplitter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte chooses how many UTF-16 units of the rest make the delimiter.
    const QString all = QString::fromUtf16(reinterpret_cast<const char16_t *>(data + 1), qsizetype((size - 1) / 2));
    const qsizetype delimiterLength = std::min<qsizetype>(data[0] % 3, all.size());
    const QString delimiter = all.left(delimiterLength);
    QString text = all.mid(delimiterLength);
    QString token;
    for (int field = 0; field < 64 && !text.isEmpty(); ++field) {
        const qsizetype before = text.size();
        TokenSplitter::NextToken(text, delimiter, token);
        if (text.size() >= before && !text.isEmpty())
            __builtin_trap();
        if (token.size() > before)
            __builtin_trap();
    }
    return 0;
}
