#pragma once

#include <QRadioButton>

namespace platform {

// An option button that stays in the Tab order whichever option is chosen.
// Qt takes the unchosen buttons of a set out of the Tab order whenever one
// gets the focus, leaving them to the arrow keys, which choose as they move;
// a window whose Tab order goes past every option needs them all there.
class OptionButton : public QRadioButton {
    Q_OBJECT

public:
    using QRadioButton::QRadioButton;

protected:
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace platform
