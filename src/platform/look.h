#pragma once

class QWidget;

namespace platform {

// Lets the fonts the forms name fall back on installed look-alikes. Must run
// before the first window is built, since fonts are looked up only once.
void useClassicFonts();

// Gives a window the parts of its look that come from the desktop rather than
// from its form: label text in the tooltip-background colour and the classic
// bold label font, and check boxes and buttons on the 3-D highlight colour.
void dressWindow(QWidget* window);

// Removes the close, minimise and maximise buttons, keeping the title bar.
void removeControlBox(QWidget* window);

} // namespace platform
