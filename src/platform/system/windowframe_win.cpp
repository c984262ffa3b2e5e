#include "windowframe.h"

#include <QSettings>
#include <dwmapi.h>
#include <windows.h>

namespace platform {

namespace {

// The frame as drawn: the desktop compositor's bounds leave out the
// invisible borders Windows 10 and 11 add for resizing, which the window's
// own rectangle includes; without the compositor (or where it does not say:
// Wine) the window's rectangle is the frame.
bool drawnFrame(HWND window, RECT& frame)
{
    if (SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof(frame)))
        && frame.right > frame.left && frame.bottom > frame.top)
        return true;
    return GetWindowRect(window, &frame);
}

// The shift that brings [low, high) within [roomLow, roomHigh): the far edge
// first, the near one winning for a frame wider than the room.
LONG within(LONG low, LONG high, LONG roomLow, LONG roomHigh)
{
    LONG shift = high > roomHigh ? roomHigh - high : 0;
    if (low + shift < roomLow)
        shift = roomLow - low;
    return shift;
}

} // namespace

FrameShift frameShiftIntoWorkArea(quintptr nativeWindow)
{
    const auto window = reinterpret_cast<HWND>(nativeWindow);
    RECT frame;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!drawnFrame(window, frame) || !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return {};
    const RECT& room = monitor.rcWork;
    return {int(within(frame.left, frame.right, room.left, room.right)),
            int(within(frame.top, frame.bottom, room.top, room.bottom))};
}

QString standInFace(const QString& family)
{
    const QSettings standIns(
        QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes"),
        QSettings::NativeFormat);
    return standIns.value(family).toString().section(QLatin1Char(','), 0, 0);
}

} // namespace platform
