#include "placement.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace platform {

void showOver(QWidget* window, const QWidget* from)
{
    // A window hidden a moment ago still tells where it was.
    if (from && from->windowHandle()) {
        const QRect over = from->frameGeometry();
        const QScreen* screen = from->screen();
        const QRect room = screen ? screen->availableGeometry() : over;
        // The frame is known only once shown; until then the one of the
        // window it comes from, which the same desktop framed, is taken
        // instead, so that the frame, not only the client area, stays on
        // the monitor.
        const QSize margins = from->frameGeometry().size() - from->size();
        const QSize frame = window->frameGeometry().size().expandedTo(window->size() + margins.expandedTo(QSize(0, 0)));
        QRect place(QPoint(), frame);
        place.moveCenter(over.center());
        place.moveLeft(std::max(room.left(), std::min(place.left(), room.right() + 1 - place.width())));
        place.moveTop(std::max(room.top(), std::min(place.top(), room.bottom() + 1 - place.height())));
        window->move(place.topLeft());
    }
    window->show();
}

} // namespace platform
