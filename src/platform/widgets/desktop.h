#pragma once

#include <QDateTime>
#include <QString>

namespace platform {

// The caption of every message box.
inline constexpr char16_t applicationTitle[] = u"Auto Serwis Dralewin";

// What the program takes from the desktop besides its windows: message boxes,
// the clock and the end of the run. Tests replace it with a scripted one.
class Desktop {
public:
    Desktop() = default;
    virtual ~Desktop() = default;
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // A modal box with the prompt and an OK button.
    virtual void tell(const QString& prompt);
    // A modal box that reports a failure, with an OK button.
    virtual void warn(const QString& prompt);
    // A modal box with Yes and No; true only for Yes (Escape or closing is No).
    virtual bool ask(const QString& prompt);
    virtual QDateTime now() const;
    // Closes every window and stops the program; on Wayland it ends the
    // process at once, with its windows.
    virtual void endProgram();
};

// The date and the time in the locale's short formats.
QString dateText(const QDateTime& moment);
QString timeText(const QDateTime& moment);

} // namespace platform
