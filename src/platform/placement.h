#pragma once

class QWidget;

namespace platform {

// Shows the window over the one it is opened from, centred on it and on its
// monitor, kept inside that monitor's free area: the clerk looks where they
// just worked, not at another screen. Where the desktop places every window
// itself (Wayland), it does so.
void showOver(QWidget* window, const QWidget* from);

} // namespace platform
