#include "keycharacter.h"

#include <QKeyEvent>

namespace KeyCharacter {

int codeOf(const QKeyEvent *event)
{
    // Delete edits the field but types no character, as do movement keys.
    if (event->key() == Qt::Key_Delete || event->text().isEmpty())
        return 0;
    // A character beyond the first plane comes as two halves; the handler sees the whole character.
    const QString text = event->text();
    if (text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return int(QChar::surrogateToUcs4(text.at(0), text.at(1)));
    return text.at(0).unicode();
}

void deliver(QKeyEvent *event, const std::function<void(int &)> &keyPress, const std::function<void(QKeyEvent *)> &type)
{
    const int typed = codeOf(event);
    if (typed == 0) {
        type(event);
        return;
    }
    int code = typed;
    keyPress(code);
    if (code == 0) {
        event->accept();
        return;
    }
    if (code == typed) {
        type(event);
        return;
    }
    const char32_t changedCharacter = char32_t(code);
    QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString::fromUcs4(&changedCharacter, 1),
                      event->isAutoRepeat(), ushort(event->count()));
    type(&changed);
}

}
