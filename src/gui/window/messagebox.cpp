/*
 * Shows message boxes, or while recording notes them and answers from a queue without opening any.
 * show and ask both end in showBox and differ only in what Escape means for a question. One
 * Recorder, shared by the whole program, holds the queued answers, the boxes shown and the beep
 * count. Recording has to start before answers are queued, and results have to be taken before it
 * stops, since both calls replace the recorder.
 */
#include "messagebox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>

#include <memory>

namespace {

struct Recorder {
    bool active = false;
    QList<int> answers;
    QList<MessageBox::Shown> shown;
    int beeps = 0;
};

Recorder &recorder()
{
    static Recorder instance;
    return instance;
}

QMessageBox::Icon iconFor(int buttons)
{
    // The mask keeps the icon bits: YesNo + QuestionIcon is 36, and 36 & 0x70 is 32.
    switch (buttons & 0x70) {
    case MessageBox::QuestionIcon:
        return QMessageBox::Question;
    case MessageBox::ExclamationIcon:
        return QMessageBox::Warning;
    case MessageBox::InformationIcon:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A box that Escape and its close button cannot end: only one of its buttons does.
class DecisiveMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Accepted here so that the base class does not take the key as a rejection.
        if (event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

enum class EscapeMeans { No, Nothing };

int showBox(QWidget *parent, const QString &prompt, int buttons, const QString &title, EscapeMeans escape)
{
    const QString shownTitle = title.isEmpty() ? MessageBox::applicationTitle() : title;
    // The low three bits hold the buttons: 36 & 0x7 is 4, YesNo.
    const bool question = (buttons & 0x7) == MessageBox::YesNo;
    Recorder &record = recorder();
    if (record.active) {
        record.shown.append({prompt, buttons, shownTitle});
        // With Escape and Yes queued, a question from ask() skips Escape and returns Yes, while
        // one from show() returns No and leaves Yes for the next box.
        while (!record.answers.isEmpty()) {
            const int answer = record.answers.takeFirst();
            if (answer != MessageBox::Escape)
                return answer;
            if (escape == EscapeMeans::No || !question)
                return question ? MessageBox::No : MessageBox::Ok;
        }
        return question ? MessageBox::No : MessageBox::Ok;
    }

    // Only a question can be decisive; a box with just OK from ask() still closes on Escape.
    std::unique_ptr<QMessageBox> box = escape == EscapeMeans::Nothing && question
        ? std::make_unique<DecisiveMessageBox>(iconFor(buttons), shownTitle, prompt, QMessageBox::Yes | QMessageBox::No, parent)
        : std::make_unique<QMessageBox>(iconFor(buttons), shownTitle, prompt,
                                        question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    if (question)
        box->setDefaultButton(QMessageBox::Yes);
    const int answer = box->exec();
    // A message counts as OK however it was closed.
    if (!question)
        return MessageBox::Ok;
    return answer == QMessageBox::Yes ? MessageBox::Yes : MessageBox::No;
}

}

QString MessageBox::applicationTitle()
{
    return QStringLiteral("Quellory");
}

int MessageBox::show(QWidget *parent, const QString &prompt, int buttons, const QString &title)
{
    return showBox(parent, prompt, buttons, title, EscapeMeans::No);
}

int MessageBox::ask(QWidget *parent, const QString &prompt, int buttons, const QString &title)
{
    return showBox(parent, prompt, buttons, title, EscapeMeans::Nothing);
}

void MessageBox::beep()
{
    Recorder &record = recorder();
    if (record.active)
        ++record.beeps;
    else
        QApplication::beep();
}

void MessageBox::startRecording()
{
    // Also drops answers, boxes and beeps left from before.
    recorder() = Recorder{true, {}, {}, 0};
}

void MessageBox::stopRecording()
{
    recorder() = Recorder{};
}

void MessageBox::setNextAnswer(int answer)
{
    recorder().answers.append(answer);
}

void MessageBox::discardAnswers()
{
    recorder().answers.clear();
}

QList<MessageBox::Shown> MessageBox::takeShown()
{
    // Empties the list as it returns it, so the next call gives only boxes shown since.
    return std::exchange(recorder().shown, {});
}

int MessageBox::takeBeeps()
{
    return std::exchange(recorder().beeps, 0);
}
