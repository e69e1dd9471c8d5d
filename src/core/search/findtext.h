#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What somebody typed into a find, as the index looks for it: words that must all occur somewhere in a person,
// each as typed or, for a telephone number, by its digits alone.
class FindText
{
public:
    explicit FindText(const QString &typed);

    bool isEmpty() const { return m_words.isEmpty(); }
    // Each word as the ways it may occur, folded as the index folds what it holds.
    const QList<QStringList> &words() const { return m_words; }
    // The words every way of which is long enough for the trigram index to answer.
    QList<QStringList> indexedWords() const;
    // An FTS5 expression for the indexed words, each way as all its trigrams, each trigram a quoted string,
    // so nothing typed is read as query syntax; empty when no word is long enough.
    QString matchExpression() const;

    // Letter case folded in full (ß as ss), accents and other marks taken off, and the few letters that carry
    // theirs in their shape (ł, ø, đ, æ, œ) spelled without: a name is found however its letters are typed.
    static QString fold(const QString &text);
    static QString digitsOf(const QString &text);
    // Below three characters the trigram index cannot answer.
    static constexpr int ShortestIndexed = 3;

private:
    QList<QStringList> m_words;
};
