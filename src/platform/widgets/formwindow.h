#pragma once

#include <QDialog>

namespace platform {

// A window of the program that takes Enter as a dialog does: Enter presses
// the window's default button, or the button that has the focus. Qt's own
// dialog handling leaves the key to whatever control wants it first, so the
// Enter that picks an entry of an open drop-down list only picks it.
// Otherwise it behaves as a plain window: the desktop places it, and Escape
// does what its close box does (nothing, where it has none).
class FormWindow : public QDialog {
    Q_OBJECT

public:
    using QDialog::QDialog;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

} // namespace platform
