#include "formwindow.h"

#include <QCloseEvent>

namespace platform {

void FormWindow::reject()
{
    // The window's own close handling decides, as for its close box.
    close();
}

void FormWindow::showEvent(QShowEvent* event)
{
    // A dialog would centre itself on the screen; a window is placed by the
    // desktop, like any other new window.
    QWidget::showEvent(event);
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    // A dialog's close would go through reject(), which comes back here.
    QWidget::closeEvent(event);
}

} // namespace platform
