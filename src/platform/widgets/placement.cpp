#include "placement.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#ifdef Q_OS_WIN
#include <cmath>
#include <windows.h>
#endif

namespace platform {

#ifdef Q_OS_WIN
namespace {
// Where the system cannot tell Qt the borders of a scaled window's frame
// (Wine: its borders grow with the scale, the ones Qt is told do not), Qt
// places the window by narrower ones, and its frame reaches past the edge of
// the work area by the difference. The system's own rectangle of the window
// is the frame as drawn: the window is moved in by what it reaches past.
// (Where a window manager frames the windows, the system does not know the
// frame either; there the manager keeps it on the screen.)
void keepFrameOnWorkArea(QWidget* window)
{
    const auto handle = reinterpret_cast<HWND>(window->winId());
    RECT frame;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetWindowRect(handle, &frame)
        || !GetMonitorInfoW(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT& room = monitor.rcWork;
    const auto within = [](LONG low, LONG high, LONG roomLow, LONG roomHigh) {
        LONG shift = high > roomHigh ? roomHigh - high : 0;
        if (low + shift < roomLow)
            shift = roomLow - low;
        return shift;
    };
    const LONG dx = within(frame.left, frame.right, room.left, room.right);
    const LONG dy = within(frame.top, frame.bottom, room.top, room.bottom);
    // Moved through Qt, which keeps the window where it last put it, by the
    // same distance in its own units.
    if (dx != 0 || dy != 0) {
        const qreal ratio = window->devicePixelRatioF();
        const auto units = [ratio](LONG pixels) {
            return pixels > 0 ? int(std::ceil(pixels / ratio)) : -int(std::ceil(-pixels / ratio));
        };
        window->move(window->pos() + QPoint(units(dx), units(dy)));
    }
}
} // namespace
#endif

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
#ifdef Q_OS_WIN
    keepFrameOnWorkArea(window);
#endif
}

} // namespace platform
