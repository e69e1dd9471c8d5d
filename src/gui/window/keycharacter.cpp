#include "keycharacter.h"

#include <QKeyEvent>

namespace KeyCharacter {

int codeOf(const QKeyEvent *event)
{
    // Delete edits the field but types no character, as do movement keys.
    if (event->key() == Qt::Key_Delete || event->text().isEmpty())
        return 0;
    return event->text().at(0).unicode();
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
    QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(QChar(char16_t(code))),
                      event->isAutoRepeat(), ushort(event->count()));
    type(&changed);
}

}
