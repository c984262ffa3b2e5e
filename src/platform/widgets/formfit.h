#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QScreen;
class QWidget;
class QWindow;

namespace platform {

class FormStyle;

// Keeps a form's window within the available area of its screen (the screen
// less its panels). A form is designed for a screen of its own size at 100 %;
// at a larger scale, or on a smaller screen, the window would reach past the
// screen's edge and the controls there could not be reached with the mouse.
// Such a form is laid out smaller, in one measure: every control's place and
// size, the fonts and the check boxes' boxes (through the form's style), and
// the window with them; the pictures are drawn from their vector sources at
// the size they get, so they stay sharp. A form that fits keeps its design
// exactly. The measure is found anew each time the window is shown, moves to
// another screen or its screen's area changes.
class FormFit : public QObject {
    Q_OBJECT

public:
    // The form's controls are the children of `client` (the window, or a main
    // window's central widget), drawn in `style`. Made before the window is
    // first shown, while the window still has the size of the form's client
    // area (a main window's menu bar comes on top of that later).
    FormFit(QWidget* window, QWidget* client, FormStyle* style);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Control {
        QPointer<QWidget> widget;
        QRect place;
        QFont font;
        bool ownFont;
    };

    void learnDesign();
    void watchScreen();
    void fit();
    void layOut(qreal scale);

    QWidget* m_window;
    QWidget* m_client;
    QPointer<FormStyle> m_style;
    QPointer<QWindow> m_handle;
    QPointer<QScreen> m_screen;
    QList<Control> m_controls;
    QSize m_clientSize; // as designed, by the form
    QSize m_extra;      // what the window adds around the client area: a menu bar
    QFont m_font;       // the window's, which controls without their own inherit
    qreal m_scale = 1;  // the measure the form is laid out in: 1 as designed
    bool m_learnt = false;
};

} // namespace platform
