#include "placement.h"

#include "windowframe.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Where the system cannot tell Qt the borders of a scaled window's frame
// (Wine: its borders grow with the scale, the ones Qt is told do not), Qt
// places the window by narrower ones, and its frame reaches past the edge of
// the work area by the difference: the window is moved in by what the frame
// as the system draws it reaches past. Moved through Qt, which keeps the
// window where it last put it, by the same distance in its own units.
void keepFrameOnWorkArea(QWidget* window)
{
    const FrameShift shift = frameShiftIntoWorkArea(quintptr(window->winId()));
    if (shift.dx == 0 && shift.dy == 0)
        return;
    const qreal ratio = window->devicePixelRatioF();
    const auto units = [ratio](int pixels) {
        return pixels > 0 ? int(std::ceil(pixels / ratio)) : -int(std::ceil(-pixels / ratio));
    };
    window->move(window->pos() + QPoint(units(shift.dx), units(shift.dy)));
}
} // namespace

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
    keepFrameOnWorkArea(window);
}

} // namespace platform
