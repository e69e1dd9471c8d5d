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

// A letter without the marks canonical decomposition takes off it, as people type it who leave accents out.
// Hangul syllables stay whole: their parts are letters, not marks, and would only lengthen the text.
void appendWithoutMarks(char32_t c, QString &out)
{
    const bool hangulSyllable = c >= 0xAC00 && c <= 0xD7A3;
    if (!hangulSyllable && QChar::decompositionTag(c) == QChar::Canonical) {
        for (const char32_t part : QChar::decomposition(c).toUcs4())
            appendWithoutMarks(part, out);
        return;
    }
    if (QChar::category(c) != QChar::Mark_NonSpacing)
        out += QChar::fromUcs4(c);
}

// Folded letters whose mark is part of their shape, so no decomposition takes it off, as they are written
// without it; empty for every other.
QStringView spelledWithoutMark(QChar c)
{
    switch (c.unicode()) {
    case u'æ': return u"ae";
    case u'ð': return u"d";
    case u'ø': return u"o";
    case u'þ': return u"th";
    case u'đ': return u"d";
    case u'ħ': return u"h";
    case u'ŀ': return u"l";
    case u'ł': return u"l";
    case u'œ': return u"oe";
    case u'ŧ': return u"t";
    default: return {};
    }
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
    // Most fields are plain ASCII, which only letter case changes.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toCaseFolded();
    QString bare;
    bare.reserve(text.size());
    for (const char32_t c : text.toUcs4())
        appendWithoutMarks(c, bare);
    // Folding alone keeps ß and ﬁ as they are; the full upper-case mapping spells them out (SS, FI), and a
    // second folding lowers that. The first turns ẞ into ß, which has that mapping.
    const QString folded = bare.toCaseFolded().toUpper().toCaseFolded();
    QString plain;
    plain.reserve(folded.size());
    for (const QChar c : folded) {
        const QStringView spelled = spelledWithoutMark(c);
        if (spelled.isEmpty())
            plain += c;
        else
            plain += spelled;
    }
    return plain;
}

QString FindText::digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits;
}
