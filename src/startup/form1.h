#pragma once

#include "platform/formwindow.h"
#include "platform/language.h"
#include "ui_form1.h"

#include <optional>

class Forms;

// The start window: the language is chosen by its flag buttons, which keep
// the choice for the whole run, and a first name may be typed for the greeting.
class Form1 : public platform::FormWindow, private Ui::Form1 {
    Q_OBJECT

public:
    explicit Form1(Forms& forms);

    Ui::Form1& controls() { return *this; }

    // The language the user chose, or none before a flag was picked.
    std::optional<platform::Language> language() const;

    void Form_Load();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Option1_Click();
    void Option2_Click();
    void Option3_Click();
    void Image4_Click();
    void Image5_Click();
    void Image6_Click();
    void cmdok_Click();

    // The pictures are read out in the language the window speaks.
    void namePictures(platform::Language language);

    Forms& m_forms;
};
