#pragma once

namespace platform {

// Where there is no display to show windows on (a Linux session without X11
// or Wayland, and no platform chosen), what to tell the user; else null.
// Windows always has its desktop.
const char* noDisplayAdvice();

} // namespace platform
