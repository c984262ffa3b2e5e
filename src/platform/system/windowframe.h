#pragma once

#include <QString>
#include <QtGlobal>

// What the system itself draws of a window: its frame, and the face it draws
// in place of one it does not have.
namespace platform {

// How far a shown window's frame, as the system draws it, reaches past the
// work area of its screen, in the system's pixels: moving the window by
// (dx, dy) brings it in. Nothing where the system does not draw the frame
// itself (a window manager frames the window and keeps it on the screen).
struct FrameShift {
    int dx = 0;
    int dy = 0;
};
FrameShift frameShiftIntoWorkArea(quintptr nativeWindow);

// The face the system names to be drawn for `family` (Windows' stand-in
// faces: MS Shell Dlg for Tahoma); empty where it names none.
QString standInFace(const QString& family);

} // namespace platform
