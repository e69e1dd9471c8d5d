#include "core/index/textlookup.h"

#include <QtTest>

#include <random>

using namespace Qt::StringLiterals;

// The look-up against the plainest possible answer: the first equal text found by walking the list.
class TestTextLookup : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void findsTheFirstOfEqualTexts_data();
    void findsTheFirstOfEqualTexts();
    void anEarlyFindReadsOnlyTheTextsBeforeIt();
    void removalKeepsFindsRight_data();
    void removalKeepsFindsRight();
    void insertionKeepsFindsRight_data();
    void insertionKeepsFindsRight();
    void randomFindsAndRemovalsMatchAWalk();
    void randomFindsRemovalsAndInsertionsMatchAWalk();
    void randomMovesMatchAWalk_data();
    void randomMovesMatchAWalk();

private:
    TextLookup::TextAt textAt();
    int walk(QStringView text) const;

    QStringList m_texts;
    // The texts as the look-up reads them, in UTF-8 as the outline keeps them.
    QList<QByteArray> m_utf8;
    int m_reads = 0;
};

void TestTextLookup::init()
{
    m_texts.clear();
    m_reads = 0;
}

TextLookup::TextAt TestTextLookup::textAt()
{
    m_utf8.clear();
    for (const QString &text : std::as_const(m_texts))
        m_utf8 << text.toUtf8();
    return [this](int position) {
        ++m_reads;
        return QByteArrayView(m_utf8.at(position));
    };
}

int TestTextLookup::walk(QStringView text) const
{
    for (int position = 0; position < m_texts.size(); ++position)
        if (m_texts.at(position) == text)
            return position;
    return -1;
}

void TestTextLookup::findsTheFirstOfEqualTexts_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("position");
    QTest::newRow("twin later in the list") << QStringList{u"A"_s, u"Ng, Al"_s, u"B"_s, u"Ng, Al"_s} << u"Ng, Al"_s << 1;
    QTest::newRow("letter case counts") << QStringList{u"Ng, al"_s, u"Ng, Al"_s} << u"Ng, Al"_s << 1;
    QTest::newRow("absent text") << QStringList{u"A"_s, u"B"_s} << u"C"_s << -1;
    QTest::newRow("empty text") << QStringList{u"A"_s, u""_s, u""_s} << u""_s << 1;
    QTest::newRow("last text") << QStringList{u"A"_s, u"B"_s, u"Z"_s} << u"Z"_s << 2;
    QTest::newRow("empty list") << QStringList{} << u"A"_s << -1;
}

void TestTextLookup::findsTheFirstOfEqualTexts()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, wanted);
    QFETCH(int, position);
    m_texts = texts;
    TextLookup lookup;
    lookup.build(int(m_texts.size()), textAt());
    // Twice: the second find meets what the first one indexed.
    QCOMPARE(lookup.find(wanted.toUtf8(), textAt()), position);
    QCOMPARE(lookup.find(wanted.toUtf8(), textAt()), position);
    for (const QString &text : std::as_const(m_texts))
        QCOMPARE(lookup.find(text.toUtf8(), textAt()), walk(text));
}

void TestTextLookup::anEarlyFindReadsOnlyTheTextsBeforeIt()
{
    for (int i = 0; i < 100000; ++i)
        m_texts << QStringLiteral("Name %1").arg(i);
    TextLookup lookup;
    lookup.build(int(m_texts.size()), textAt());
    // The first person after start-up and the next one after a step must not cost an index of everyone.
    QCOMPARE(lookup.find("Name 1", textAt()), 1);
    QCOMPARE(lookup.find("Name 2", textAt()), 2);
    QVERIFY2(m_reads < 20, qPrintable(QStringLiteral("%1 texts read").arg(m_reads)));
}

void TestTextLookup::removalKeepsFindsRight_data()
{
    QTest::addColumn<int>("filledBefore");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("position");
    // The list is A, Ng, B, Ng, C, Ng, D; a find of the text at filledBefore indexes the list up to there.
    QTest::newRow("first twin removed, next twin indexed") << 6 << 1 << u"Ng"_s << 2;
    QTest::newRow("first twin removed, next twin not yet indexed") << 2 << 1 << u"Ng"_s << 2;
    QTest::newRow("removal before a found text shifts it") << 4 << 0 << u"C"_s << 3;
    QTest::newRow("removal past the indexed part") << 0 << 4 << u"Ng"_s << 1;
    QTest::newRow("later twin removed, first stays") << 6 << 3 << u"Ng"_s << 1;
    QTest::newRow("last text removed") << 6 << 6 << u"C"_s << 4;
}

void TestTextLookup::removalKeepsFindsRight()
{
    QFETCH(int, filledBefore);
    QFETCH(int, removed);
    QFETCH(QString, wanted);
    QFETCH(int, position);
    m_texts = QStringList{u"A"_s, u"Ng"_s, u"B"_s, u"Ng"_s, u"C"_s, u"Ng"_s, u"D"_s};
    TextLookup lookup;
    lookup.build(int(m_texts.size()), textAt());
    QCOMPARE(lookup.find(m_texts.at(filledBefore).toUtf8(), textAt()), walk(m_texts.at(filledBefore)));
    // The list keeps a removed text readable until the lookup has followed, as the outline does.
    const QString removedText = m_texts.takeAt(removed);
    lookup.removed(removed, removedText.toUtf8(), int(m_texts.size()), textAt());
    QCOMPARE(lookup.find(wanted.toUtf8(), textAt()), position);
    for (const QString &text : std::as_const(m_texts))
        QCOMPARE(lookup.find(text.toUtf8(), textAt()), walk(text));
    QCOMPARE(lookup.find(removedText.toUtf8(), textAt()), walk(removedText));
}

void TestTextLookup::insertionKeepsFindsRight_data()
{
    QTest::addColumn<int>("filledBefore");
    QTest::addColumn<int>("inserted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("position");
    // The list is A, Ng, B, Ng, C; a find of the text at filledBefore indexes the list up to there.
    QTest::newRow("twin inserted before the first becomes the first") << 4 << 0 << u"Ng"_s << u"Ng"_s << 0;
    QTest::newRow("twin inserted after the first stays second") << 4 << 2 << u"Ng"_s << u"Ng"_s << 1;
    QTest::newRow("insertion before a found text shifts it") << 4 << 1 << u"Ox"_s << u"C"_s << 5;
    QTest::newRow("new text found where it was inserted") << 4 << 3 << u"Ox"_s << u"Ox"_s << 3;
    QTest::newRow("insertion past the indexed part") << 0 << 3 << u"Ox"_s << u"Ox"_s << 3;
    QTest::newRow("twin inserted past the indexed part stays second") << 2 << 4 << u"Ng"_s << u"Ng"_s << 1;
}

void TestTextLookup::insertionKeepsFindsRight()
{
    QFETCH(int, filledBefore);
    QFETCH(int, inserted);
    QFETCH(QString, text);
    QFETCH(QString, wanted);
    QFETCH(int, position);
    m_texts = QStringList{u"A"_s, u"Ng"_s, u"B"_s, u"Ng"_s, u"C"_s};
    TextLookup lookup;
    lookup.build(int(m_texts.size()), textAt());
    QCOMPARE(lookup.find(m_texts.at(filledBefore).toUtf8(), textAt()), walk(m_texts.at(filledBefore)));
    m_texts.insert(inserted, text);
    lookup.inserted(inserted, text.toUtf8(), int(m_texts.size()), textAt());
    QCOMPARE(lookup.find(wanted.toUtf8(), textAt()), position);
    for (const QString &each : std::as_const(m_texts))
        QCOMPARE(lookup.find(each.toUtf8(), textAt()), walk(each));
}

void TestTextLookup::randomFindsAndRemovalsMatchAWalk()
{
    // Few distinct texts, so twins abound, and enough removals to wear out the table and fill it again.
    std::mt19937 random(16);
    for (int i = 0; i < 3000; ++i)
        m_texts << QString::number(random() % 400);
    TextLookup lookup;
    lookup.build(int(m_texts.size()), textAt());
    while (m_texts.size() > 1) {
        const QString wanted = QString::number(random() % 420);
        QCOMPARE(lookup.find(wanted.toUtf8(), textAt()), walk(wanted));
        const int removed = int(random() % quint32(m_texts.size()));
        const QString removedText = m_texts.takeAt(removed);
        lookup.removed(removed, removedText.toUtf8(), int(m_texts.size()), textAt());
    }
    QCOMPARE(lookup.find(m_texts.first().toUtf8(), textAt()), 0);
}

void TestTextLookup::randomFindsRemovalsAndInsertionsMatchAWalk()
{
    // Insertions past the room the table was made with make it anew; the finds must not notice.
    std::mt19937 random(61);
    for (int i = 0; i < 200; ++i)
        m_texts << QString::number(random() % 50);
    TextLookup lookup;
    lookup.build(int(m_texts.size()), textAt());
    for (int round = 0; round < 4000; ++round) {
        const QString wanted = QString::number(random() % 60);
        QCOMPARE(lookup.find(wanted.toUtf8(), textAt()), walk(wanted));
        if (random() % 3 == 0 && m_texts.size() > 1) {
            const int removed = int(random() % quint32(m_texts.size()));
            const QString removedText = m_texts.takeAt(removed);
            lookup.removed(removed, removedText.toUtf8(), int(m_texts.size()), textAt());
        } else {
            const int inserted = int(random() % quint32(m_texts.size() + 1));
            m_texts.insert(inserted, QString::number(random() % 60));
            lookup.inserted(inserted, m_texts.at(inserted).toUtf8(), int(m_texts.size()), textAt());
        }
    }
    for (const QString &text : std::as_const(m_texts))
        QCOMPARE(lookup.find(text.toUtf8(), textAt()), walk(text));
}

void TestTextLookup::randomMovesMatchAWalk_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("kinds");
    // Few kinds: twins everywhere, a moved first gives way to the next; many: mostly single texts, whose
    // removal looks for no twin.
    QTest::newRow("twins abound") << 5u << 30;
    QTest::newRow("mostly single texts") << 6u << 5000;
}

void TestTextLookup::randomMovesMatchAWalk()
{
    QFETCH(quint32, seed);
    QFETCH(int, kinds);
    std::mt19937 random(seed);
    for (int i = 0; i < 600; ++i)
        m_texts << QString::number(random() % quint32(kinds));
    TextLookup lookup;
    lookup.build(int(m_texts.size()), textAt());
    for (int round = 0; round < 3000; ++round) {
        // Finds of all sorts leave the filled part anywhere from a few texts to all of them.
        const QString wanted = QString::number(random() % quint32(kinds + kinds / 10 + 1));
        QCOMPARE(lookup.find(wanted.toUtf8(), textAt()), walk(wanted));
        const int from = int(random() % quint32(m_texts.size()));
        const int to = int(random() % quint32(m_texts.size()));
        const QString oldText = m_texts.takeAt(from);
        // Now and then the text stays as it was, as a save of the notes alone leaves a name.
        const QString newText = random() % 4 == 0 ? oldText : QString::number(random() % quint32(kinds));
        m_texts.insert(to, newText);
        lookup.moved(from, to, oldText.toUtf8(), newText.toUtf8(), textAt());
    }
    for (const QString &text : std::as_const(m_texts))
        QCOMPARE(lookup.find(text.toUtf8(), textAt()), walk(text));
}

QTEST_GUILESS_MAIN(TestTextLookup)
#include "tst_textlookup.moc"
