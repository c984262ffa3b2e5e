#pragma once

#include "formwindow.h"
#include "language.h"
#include "ui_form3.h"

class Forms;

// The save window: a drive from the list and the rest of the path; its button
// writes the estimate summary as a short text file.
class Form3 : public platform::FormWindow, private Ui::Form3 {
    Q_OBJECT

public:
    // Why the window was opened: to save, or to save and then end the program.
    enum class Purpose { Save, SaveAndQuit };

    explicit Form3(Forms& forms);

    Ui::Form3& controls() { return *this; }

    void openFor(platform::Language language, Purpose purpose);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdzapisz_Click();

    // The drive list and the path field have no label to read out.
    void nameFields(platform::Language language);

    Forms& m_forms;
    Purpose m_purpose = Purpose::Save;
    // The Return, Enter or Escape that has just closed the open drive list,
    // until it is let go.
    int m_listKey = 0;
};
