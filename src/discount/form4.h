#pragma once

#include "formwindow.h"
#include "ui_form4.h"

class Forms;

// The discount window: asks for the customer's surname, and a regular
// customer's takes 10 % off the total of the main window.
class Form4 : public platform::FormWindow, private Ui::Form4 {
    Q_OBJECT

public:
    explicit Form4(Forms& forms);

    Ui::Form4& controls() { return *this; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Command1_Click();

    Forms& m_forms;
};
