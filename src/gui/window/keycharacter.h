#pragma once

#include <functional>

class QKeyEvent;

// What a key press types, as the detail fields' key-press handlers see it.
namespace KeyCharacter {

// The character a key press types, as its Unicode code point, or 0 for keys that type nothing (Home, the
// arrows, Delete).
int codeOf(const QKeyEvent *event);

// Hands the character to the key-press handler, then types what the handler left: nothing when it cleared the
// code, another character when it changed it. Keys that type no character go straight to the field.
void deliver(QKeyEvent *event, const std::function<void(int &)> &keyPress, const std::function<void(QKeyEvent *)> &type);

}
