#include "windowframe.h"

namespace platform {

// The window manager draws the frames and keeps them on the screen; the
// font configuration chooses the faces, which Qt reports as drawn.
FrameShift frameShiftIntoWorkArea(quintptr)
{
    return {};
}

QString standInFace(const QString&)
{
    return {};
}

} // namespace platform
