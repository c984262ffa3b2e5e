#pragma once

namespace platform {

// Teaches the accessibility layer three things about the program's controls,
// for screen readers and anything else that works a window through it:
// - a picture is a graphic, not an empty pane;
// - the toggle action of a check box or an option button clicks it, as the
//   mouse and the Space key do. Qt's own action only flips the state, and the
//   windows act on clicks, so a ticked job would show no price and a chosen
//   flag would not set the language;
// - a text field is read whole: Qt's own interface has it read one character
//   short.
// Must run before the first window is built: an interface, once made, is kept.
void useAccessibleControls();

} // namespace platform
