#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where the window opens: centred on the screen that holds the pointer, and wholly inside its free area.
namespace WindowPlacement {

// The top-left corner of a frame of this size centred in the area, moved in where it would stick out (and to
// the area's top-left corner where it is larger than the area).
QPoint centredIn(const QRect &available, const QSize &frame);

// Moves the window there, on the pointer's screen, or on the window's own when no screen holds the pointer.
void placeOnPointersScreen(QWidget *window);

}
