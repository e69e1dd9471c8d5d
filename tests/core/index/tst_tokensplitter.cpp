/*
 * Checks how a text is cut at a delimiter into a first token and a remainder. Each data row gives
 * a text, a delimiter and the two results expected, and the test function runs once per row.
 * NextToken works in place: it fills the field and shortens the text to what follows the
 * delimiter, so the same string can be passed in again for the next field.
 */
#include "core/index/tokensplitter.h"

#include <QtTest>

class TestTokenSplitter : public QObject
{
    Q_OBJECT

private slots:
    void nextToken_data();
    void nextToken();
};

void TestTokenSplitter::nextToken_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("rest");
    const QString comma = QStringLiteral(",");
    QTest::newRow("display name") << QStringLiteral("Smith, John") << comma << QStringLiteral("Smith") << QStringLiteral(" John");
    QTest::newRow("quoted delimiter stays in the field")
        << QStringLiteral("\"Smith, Jr\", John") << comma << QStringLiteral("Smith, Jr") << QStringLiteral(" John");
    QTest::newRow("unclosed quote splits at the first delimiter")
        << QStringLiteral("\"Smith, John") << comma << QStringLiteral("Smith") << QStringLiteral(" John");
    // The quote has no partner, so the cut falls at the first comma. That leaves a quote and a
    // space, and with both taken off the token is empty.
    QTest::newRow("lone quote gives an empty token") << QStringLiteral("\" , x") << comma << QString() << QStringLiteral(" x");
    QTest::newRow("quote inside a field is kept")
        << QStringLiteral("Sm\"ith, J") << comma << QStringLiteral("Sm\"ith") << QStringLiteral(" J");
    QTest::newRow("enclosing quotes come off") << QStringLiteral("  \"Smith\"  ") << comma << QStringLiteral("Smith") << QString();
    QTest::newRow("no delimiter takes the whole text") << QStringLiteral("  Smith  ") << comma << QStringLiteral("Smith") << QString();
    QTest::newRow("only spaces") << QStringLiteral("    ") << comma << QString() << QString();
    QTest::newRow("empty text") << QString() << comma << QString() << QString();
    QTest::newRow("only spaces are trimmed") << QStringLiteral("\tSmith\t,x") << comma << QStringLiteral("\tSmith\t") << QStringLiteral("x");
    QTest::newRow("first comma of several") << QStringLiteral("Eve, Ann, Marie") << comma << QStringLiteral("Eve")
                                            << QStringLiteral(" Ann, Marie");
    // The delimiter is looked for whole, but only one character is passed over: the comma goes and
    // the space stays at the head of the rest.
    QTest::newRow("one character skipped after a longer delimiter")
        << QStringLiteral("Smith, John") << QStringLiteral(", ") << QStringLiteral("Smith") << QStringLiteral(" John");
    const QString longField(100'000, QLatin1Char('a'));
    QTest::newRow("text far past 32,767 characters") << longField + QStringLiteral(", b") << comma << longField << QStringLiteral(" b");
    // The closing quote stands more than 100,000 characters in, and the comma before it must still
    // count as part of the field.
    QTest::newRow("quote far past 32,767 characters")
        << QStringLiteral("\"") + longField + QStringLiteral(",x\", y") << comma << longField + QStringLiteral(",x") << QStringLiteral(" y");
}

void TestTokenSplitter::nextToken()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(QString, token);
    QFETCH(QString, rest);
    // The field starts with text in it, so a row that expects an empty token passes only if
    // NextToken overwrites it.
    QString field = QStringLiteral("left over from before");
    TokenSplitter::NextToken(text, delimiter, field);
    QCOMPARE(field, token);
    QCOMPARE(text, rest);
}

QTEST_GUILESS_MAIN(TestTokenSplitter)
#include "tst_tokensplitter.moc"
