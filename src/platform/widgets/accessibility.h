#pragma once

#include <QWidget>

namespace platform {

// Teaches the accessibility layer four things about the program's controls,
// for screen readers and anything else that works a window through it:
// - a picture is a graphic, not an empty pane;
// - the toggle action of a check box or an option button clicks it, as the
//   mouse and the Space key do. Qt's own action only flips the state, and the
//   windows act on clicks, so a ticked job would show no price and a chosen
//   flag would not set the language;
// - a text field is read whole: Qt's own interface has it read one character
//   short;
// - a drop-down list keeps its name whatever it holds.
// Must run before the first window is built: an interface, once made, is kept.
void useAccessibleControls();

// Says a short text to a screen reader as it happens, where nothing the
// keyboard is on shows it: a reader says a notification as it appears. (A
// changed name or description is what a reader would say of the control with
// the keyboard, but Qt 6.4 tells the change without the words, and Orca says
// nothing.) It draws nothing and takes neither the mouse nor the keyboard.
class Announcer : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget* parent);

    void announce(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace platform
