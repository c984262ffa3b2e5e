#pragma once

class QWidget;

namespace platform {

// Lets the fonts the forms name fall back on installed look-alikes. Must run
// before the first window is built, since fonts are looked up only once.
void useClassicFonts();

// Keeps the controls' painted pictures out of Qt's picture cache. The
// widgets' own colours give every window that is built anew, and the total
// each time it turns red, pictures under new names; Qt (6.4) keeps the name
// of every picture it ever cached, so a program that reopens its save window
// all day would grow without end. Painting them afresh costs next to nothing.
void paintWithoutPictureCache();

// Gives a window the parts of its look that come from the desktop rather than
// from its form: label text in the tooltip-background colour and the classic
// bold label font, and check boxes and buttons on the 3-D highlight colour.
void dressWindow(QWidget* window);

// Removes the close, minimise and maximise buttons, keeping the title bar.
void removeControlBox(QWidget* window);

} // namespace platform
