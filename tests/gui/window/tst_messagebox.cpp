/*
 * Checks what Escape and the close button do to a Yes/No question, once with real boxes on the
 * screen and once with recorded ones. The two ways of asking differ: ask() keeps waiting until a
 * button is chosen, while show() takes Escape as No. For a real box, answerWhenShown() must be
 * called first, as it acts from inside the box's event loop.
 */
#include "gui/window/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The real boxes behind the seam: what Escape and the close button do to a question.
class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void escapeOnAQuestion_data();
    void escapeOnAQuestion();
    void recordedEscape_data();
    void recordedEscape();

private:
    // Once the box is up: Escape, then the close button, then (if still open) a click on Yes.
    void answerWhenShown(bool *openAfterEscape, bool *openAfterClose);
};

void TestMessageBox::cleanup()
{
    // The recording is switched by static calls and outlasts a test, so it is ended here. Left on,
    // it would keep a later row from getting a real box.
    MessageBox::stopRecording();
}

void TestMessageBox::answerWhenShown(bool *openAfterEscape, bool *openAfterClose)
{
    // The timer fires once the box's event loop runs. The pointers are copied into the lambda, and
    // what they point to lives in the caller, which is still blocked in ask() or show().
    QTimer::singleShot(0, this, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QTest::keyClick(box, Qt::Key_Escape);
        QCoreApplication::processEvents();
        *openAfterEscape = box->isVisible();
        // When Escape has closed the box, openAfterClose keeps the false the caller gave it.
        if (!*openAfterEscape)
            return;
        box->close();
        QCoreApplication::processEvents();
        *openAfterClose = box->isVisible();
        // A box that outlasts both attempts needs a real answer, or ask() would not return and the
        // test would hang.
        if (*openAfterClose)
            box->button(QMessageBox::Yes)->click();
    });
}

void TestMessageBox::escapeOnAQuestion_data()
{
    QTest::addColumn<bool>("decisive");
    QTest::addColumn<int>("answer");
    QTest::newRow("commit question ignores Escape and close") << true << MessageBox::Yes;
    QTest::newRow("delete question takes Escape as No") << false << MessageBox::No;
}

void TestMessageBox::escapeOnAQuestion()
{
    QFETCH(bool, decisive);
    QFETCH(int, answer);
    bool openAfterEscape = false;
    bool openAfterClose = false;
    answerWhenShown(&openAfterEscape, &openAfterClose);
    const int buttons = MessageBox::YesNo | (decisive ? MessageBox::ExclamationIcon : MessageBox::QuestionIcon);
    const int given = decisive ? MessageBox::ask(nullptr, QStringLiteral("Commit Changes?"), buttons)
                               : MessageBox::show(nullptr, QStringLiteral("Are you sure you want to delete this person?"),
                                                  buttons, QStringLiteral("Delete person"));
    QCOMPARE(given, answer);
    QCOMPARE(openAfterEscape, decisive);
    QCOMPARE(openAfterClose, decisive);
}

void TestMessageBox::recordedEscape_data()
{
    QTest::addColumn<bool>("decisive");
    QTest::addColumn<int>("answer");
    QTest::newRow("ask waits for the answer after Escape") << true << MessageBox::Yes;
    QTest::newRow("show takes Escape as No") << false << MessageBox::No;
}

void TestMessageBox::recordedEscape()
{
    QFETCH(bool, decisive);
    QFETCH(int, answer);
    MessageBox::startRecording();
    // Two answers wait in line. show() takes the Escape and returns No; ask() passes over it and
    // returns the Yes behind it.
    MessageBox::setNextAnswer(MessageBox::Escape);
    MessageBox::setNextAnswer(MessageBox::Yes);
    const int buttons = MessageBox::YesNo | MessageBox::ExclamationIcon;
    const int given = decisive ? MessageBox::ask(nullptr, QStringLiteral("Q?"), buttons)
                               : MessageBox::show(nullptr, QStringLiteral("Q?"), buttons);
    QCOMPARE(given, answer);
    // One entry even when ask() used two answers: the question is recorded once. 52 is YesNo with
    // ExclamationIcon, and the title is the one used when the caller gives none.
    QCOMPARE(MessageBox::takeShown(), (QList<MessageBox::Shown>{{QStringLiteral("Q?"), 52, QStringLiteral("Quellory")}}));
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
