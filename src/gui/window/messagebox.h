#pragma once

#include <QList>
#include <QString>

class QWidget;

// Every modal question, message and beep of the program goes through here, so that tests can answer them
// and see exactly what was asked.
class MessageBox
{
public:
    // Buttons codes: the buttons plus the icon.
    static constexpr int OkOnly = 0;
    static constexpr int YesNo = 4;
    static constexpr int QuestionIcon = 32;
    static constexpr int ExclamationIcon = 48;
    static constexpr int InformationIcon = 64;

    // Answer codes.
    static constexpr int Ok = 1;
    static constexpr int Yes = 6;
    static constexpr int No = 7;
    // Not an answer but a key, for tests: Escape, which a question from show() takes as No and one from ask()
    // ignores, taking the next answer instead.
    static constexpr int Escape = -1;

    // The title of boxes that are given none.
    static QString applicationTitle();

    // Shows a modal box and returns the answer code.
    static int show(QWidget *parent, const QString &prompt, int buttons = OkOnly, const QString &title = {});
    // The same for a Yes/No question that only a clear Yes or No settles: Escape and the box's close button
    // do nothing there, where on a box from show() they answer No.
    static int ask(QWidget *parent, const QString &prompt, int buttons, const QString &title = {});
    static void beep();

    struct Shown {
        QString prompt;
        int buttons;
        QString title;
        bool operator==(const Shown &) const = default;
    };

    // From here on no real box appears: each box is recorded and takes the next queued answer,
    // or OK, or No for a question nobody answered.
    static void startRecording();
    static void stopRecording();
    static void setNextAnswer(int answer);
    // Forgets answers no box took.
    static void discardAnswers();
    static QList<Shown> takeShown();
    static int takeBeeps();
};
