#include "findtext.h"

namespace {

// What people write between the digits of a telephone number.
bool isPhoneCharacter(QChar c)
{
    return c.isDigit() || c.isSpace() || QStringView(u"+-()./").contains(c);
}

bool looksLikePhoneNumber(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); })
        && std::all_of(text.begin(), text.end(), isPhoneCharacter);
}

QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The index keeps which rows hold a trigram, not where, so a way is asked for as all its trigrams; the rows
// are then checked for the way itself.
QString allTrigramsOf(const QString &way)
{
    const QList<uint> characters = way.toUcs4();
    QStringList trigrams;
    for (qsizetype i = 0; i + FindText::ShortestIndexed <= characters.size(); ++i) {
        const QString trigram = quoted(QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()) + i, FindText::ShortestIndexed));
        if (!trigrams.contains(trigram))
            trigrams << trigram;
    }
    return trigrams.join(QStringLiteral(" AND "));
}

}

FindText::FindText(const QString &typed)
{
    const QString text = fold(typed).simplified();
    if (text.isEmpty())
        return;
    // A number is one word however it is spaced, found as written or by its digits.
    if (looksLikePhoneNumber(text)) {
        QStringList ways{text};
        if (const QString digits = digitsOf(text); digits != text)
            ways << digits;
        m_words << ways;
        return;
    }
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QStringList ways{word};
        if (looksLikePhoneNumber(word) && digitsOf(word) != word)
            ways << digitsOf(word);
        m_words << ways;
    }
}

QList<QStringList> FindText::indexedWords() const
{
    QList<QStringList> indexed;
    for (const QStringList &ways : m_words)
        if (std::all_of(ways.begin(), ways.end(), [](const QString &way) { return way.toUcs4().size() >= ShortestIndexed; }))
            indexed << ways;
    return indexed;
}

QString FindText::matchExpression() const
{
    QStringList terms;
    for (const QStringList &ways : indexedWords()) {
        QStringList alternatives;
        for (const QString &way : ways)
            alternatives << QLatin1Char('(') + allTrigramsOf(way) + QLatin1Char(')');
        terms << QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    return terms.join(QStringLiteral(" AND "));
}

QString FindText::fold(const QString &text)
{
    return text.toCaseFolded();
}

QString FindText::digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits;
}
