#pragma once

#include "formwindow.h"
#include "language.h"
#include "ui_form1.h"

#include <optional>

class Forms;

namespace platform {
class Announcer;
}

// The start window: the language is chosen by its flag buttons, which keep
// the choice for the whole run, and a first name may be typed for the greeting.
class Form1 : public platform::FormWindow, private Ui::Form1 {
    Q_OBJECT

public:
    // Each language's flag: the option button that holds the choice, the
    // picture that picks it too, and the button's name, by which the tests
    // find it.
    struct Flag {
        platform::Language language;
        platform::OptionButton* Ui::Form1::*button;
        platform::Picture* Ui::Form1::*picture;
        const char* buttonName;
    };
    static const Flag flags[3];
    static const Flag& flag(platform::Language language);

    explicit Form1(Forms& forms);

    Ui::Form1& controls() { return *this; }

    // The language the user chose, or none before a flag was picked.
    std::optional<platform::Language> language() const;

    void Form_Load();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Return or Enter before a flag is chosen, with no OK to press, says what
    // to do.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Option1_Click();
    void Option2_Click();
    void Option3_Click();
    void Image4_Click();
    void Image5_Click();
    void Image6_Click();
    // A click on a flag's picture is a click on its option button.
    void clickFlagOf(const platform::Picture* picture);
    void cmdok_Click();

    // The pictures are read out in the language the window speaks.
    void namePictures(platform::Language language);

    Forms& m_forms;
    platform::Announcer* m_announcer;
};
