/*
 * Shows a modal box or, while recording, notes the request and answers at once without a window.
 * Both modes share one process-wide Recorder, which starting and stopping replace whole, so
 * answers are queued after startRecording() and results taken before stopRecording().
 */
#include "messagebox.h"

#include <QApplication>
#include <QMessageBox>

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
    // Only these bits pick the icon, so the button bits beside them do not disturb the match.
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

}

QString MessageBox::applicationTitle()
{
    return QStringLiteral("Quellory");
}

int MessageBox::show(QWidget *parent, const QString &prompt, int buttons, const QString &title)
{
    const QString shownTitle = title.isEmpty() ? applicationTitle() : title;
    const bool question = (buttons & 0x7) == YesNo;
    Recorder &record = recorder();
    if (record.active) {
        record.shown.append({prompt, buttons, shownTitle});
        if (!record.answers.isEmpty())
            return record.answers.takeFirst();
        // With no answer queued a question gets No, whereas the real box preselects Yes.
        return question ? No : Ok;
    }

    QMessageBox box(iconFor(buttons), shownTitle, prompt, question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    parent);
    if (question)
        box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    if (!question)
        return Ok;
    // Whatever else closes a question counts as No.
    return answer == QMessageBox::Yes ? Yes : No;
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
    recorder() = Recorder{true, {}, {}, 0};
}

void MessageBox::stopRecording()
{
    recorder() = Recorder{};
}

void MessageBox::setNextAnswer(int answer)
{
    // Answers queue up and are used first in, first out, one per box.
    recorder().answers.append(answer);
}

void MessageBox::discardAnswers()
{
    recorder().answers.clear();
}

QList<MessageBox::Shown> MessageBox::takeShown()
{
    // Hands over the list and leaves it empty, so the next call gives only boxes shown since.
    return std::exchange(recorder().shown, {});
}

int MessageBox::takeBeeps()
{
    return std::exchange(recorder().beeps, 0);
}
