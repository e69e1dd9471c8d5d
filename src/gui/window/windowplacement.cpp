#include "windowplacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace WindowPlacement {

QPoint centredIn(const QRect &available, const QSize &frame)
{
    const auto along = [](int start, int room, int size) {
        return std::max(start, std::min(start + (room - size) / 2, start + room - size));
    };
    return {along(available.x(), available.width(), frame.width()), along(available.y(), available.height(), frame.height())};
}

void placeOnPointersScreen(QWidget *window)
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = window->screen();
    // Before the window is shown its frame is not known; the title bar then fits in the margin the centring leaves.
    window->move(centredIn(screen->availableGeometry(), window->frameGeometry().size()));
}

}
