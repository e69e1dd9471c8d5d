#include "tokensplitter.h"

namespace TokenSplitter {

namespace {

// Positions here count from 1, with 0 for "not found", as the splitting rules are written.
qsizetype positionOf(const QString &text, const QString &what, qsizetype from = 1)
{
    return text.indexOf(what, from - 1) + 1;
}

QString trimmedOfSpaces(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.sliced(start, end - start).toString();
}

}

void NextToken(QString &text, const QString &delimiter, QString &token)
{
    static const QString quote = QStringLiteral("\"");
    token.clear();
    const qsizetype firstQuote = positionOf(text, quote);
    qsizetype cut = positionOf(text, delimiter);
    if (firstQuote > 0 && firstQuote < cut) {
        // With no closing quote the search for the delimiter starts again from the beginning.
        const qsizetype closingQuote = positionOf(text, quote, firstQuote + 1);
        cut = positionOf(text, delimiter, closingQuote + 1);
    }

    QString field;
    if (cut != 0) {
        field = trimmedOfSpaces(QStringView(text).first(cut - 1));
        text = text.mid(cut);
    } else {
        field = trimmedOfSpaces(text);
        text.clear();
    }

    if (!field.isEmpty()) {
        if (field.startsWith(QLatin1Char('"')))
            field.remove(0, 1);
        // A field that was a lone quote has nothing left to look at: the token stays empty.
        if (field.isEmpty())
            return;
        if (field.endsWith(QLatin1Char('"')))
            field.chop(1);
    }
    token = field;
}

}
