#include "optionbutton.h"

namespace platform {

void OptionButton::focusInEvent(QFocusEvent* event)
{
    // The button's own handler is where the others leave the Tab order; what
    // else a focus change does, the widget's handler does.
    QWidget::focusInEvent(event);
}

} // namespace platform
