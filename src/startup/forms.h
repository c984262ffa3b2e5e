#pragma once

#include "language.h"

#include <QPointer>
#include <memory>
#include <optional>

class Form1;
class Form2;
class Form3;
class Form4;

namespace platform {
class Desktop;
}

// The owner of the program's four windows. Each is created the first time it
// is asked for and afterwards only hidden and shown, so its controls keep their
// contents for the whole run; the save window alone is discarded by its close
// box. Every window reaches the others through here.
class Forms {
public:
    explicit Forms(platform::Desktop& desktop);
    ~Forms();
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;

    // Opens the start window, as the program does when it starts.
    void start();

    Form1& form1();
    Form2& form2();
    Form3& form3();
    Form4& form4();

    // The language the user chose by the start window's flags, as they are
    // set at this moment; none before a flag was picked.
    std::optional<platform::Language> language();

    platform::Desktop& desktop() { return m_desktop; }

private:
    platform::Desktop& m_desktop;
    std::unique_ptr<Form1> m_form1;
    std::unique_ptr<Form2> m_form2;
    QPointer<Form3> m_form3; // deletes itself when closed
    std::unique_ptr<Form4> m_form4;
};
