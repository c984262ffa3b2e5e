#pragma once

#include <QIcon>

class QWidget;

namespace platform {

// Makes the program look as its forms were designed, on any desktop. Must
// run once the application exists and before the first window is built,
// since fonts are looked up and styles taken only once:
// - the fonts the forms name fall back on installed look-alikes, the classic
//   form font on a narrow face, so that the captions fit their controls (on
//   Windows, which lacks that face, the one shipped in the program's folder);
// - check boxes and option buttons take the classic form's metrics in any
//   style (see FormStyle), also in a style the application is given later;
// - the controls' painted pictures stay out of Qt's picture cache. The
//   windows' own colours give every window that is built anew, and the total
//   each time it turns red, pictures under new names, and Qt (6.4) keeps the
//   name of every picture it ever cached: a program that reopens its save
//   window all day would grow without end. Painting afresh costs next to
//   nothing.
void useFormLook();

// Gives a window the parts of its look that come from the desktop rather
// than from its form, as they are on a standard light desktop whatever the
// desktop's own scheme, since the windows' ground is a fixed red: label text
// in the tooltip-background colour and the classic bold label font, check
// boxes and buttons on the 3-D highlight colour with black text, fields
// white with black text, all drawn in a style that paints those colours and
// square check boxes, whatever the desktop's style draws. Message boxes and
// menus keep following the desktop. A window too large for the available
// area of its screen is laid out smaller (see FormFit).
void dressWindow(QWidget* window);

// Gives each check box of the window whose caption is cut off by its box the
// full caption as a tooltip; the others none. Run again when captions change.
void explainCutCaptions(QWidget* window);

// The program's icon for its windows: the desktop's, where it is installed,
// or the one built in.
QIcon programIcon();

// Removes the close, minimise and maximise buttons, keeping the title bar.
void removeControlBox(QWidget* window);

} // namespace platform
