#pragma once

#include "desktop.h"

// A desktop for the screenshot tool and the benchmarks: nothing is told or
// asked (every question is answered No), the clock stands still, and the end
// of the program is left to them.
class QuietDesktop : public platform::Desktop {
public:
    void tell(const QString&) override { }
    void warn(const QString&) override { }
    bool ask(const QString&) override { return false; }
    QDateTime now() const override { return {QDate(2026, 12, 13), QTime(9, 5)}; }
    void endProgram() override { }
};
