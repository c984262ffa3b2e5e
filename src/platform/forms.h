#pragma once

#include <memory>

class Form1;
class Form2;
class Form3;
class Form4;

namespace platform {
class Desktop;
}

// The owner of the program's four windows. Each is created the first time it
// is asked for and afterwards only hidden and shown, so its controls keep their
// contents for the whole run. Every window reaches the others through here.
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

    // The save window's close box discards it; the next use creates it afresh.
    void discardForm3();

    platform::Desktop& desktop() { return m_desktop; }

private:
    platform::Desktop& m_desktop;
    std::unique_ptr<Form1> m_form1;
    std::unique_ptr<Form2> m_form2;
    std::unique_ptr<Form3> m_form3;
    std::unique_ptr<Form4> m_form4;
};
