#pragma once

class QWidget;

namespace platform {

// Shows the window over the one it is opened from, centred on it and on its
// monitor, kept inside that monitor's free area: the clerk looks where they
// just worked, not at another screen. Having a place the program gave it, the
// window is also shown again, after being hidden, where it last was, wherever
// the clerk moved it meanwhile: X11 desktops place anew a window shown again
// without one. Where the desktop places every window itself (Wayland), it
// does so.
void showOver(QWidget* window, const QWidget* from);

} // namespace platform
