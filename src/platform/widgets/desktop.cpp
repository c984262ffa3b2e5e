#include "desktop.h"

#include "language.h"
#include "toolkitlanguage.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

namespace {
// The window a box opens over: the active one; a window shown a moment ago
// is not active yet (the desktop activates it a little later), so without one
// the program's only shown window. Without any, Qt puts the box where the
// pointer is.
QWidget* boxOwner()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    QWidget* shown = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (!window->isVisible() || (type != Qt::Window && type != Qt::Dialog))
            continue;
        if (shown)
            return nullptr; // no telling which
        shown = window;
    }
    return shown;
}

int showBox(QMessageBox::Icon icon, const QString& prompt, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, QString::fromUtf16(applicationTitle), prompt, buttons, boxOwner());
    // Prompts carry what the user typed and what the system said: never markup.
    box.setTextFormat(Qt::PlainText);
    // A reader would find the box's picture as an unnamed image: it is named
    // by what it means, in the language of the box's buttons.
    if (auto* picture = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
        picture && icon != QMessageBox::NoIcon) {
        const Language language = toolkitLanguage();
        picture->setAccessibleName(icon == QMessageBox::Question
                                       ? inLanguage(language, u"Pytanie", u"Question", u"Frage")
                                       : inLanguage(language, u"Ostrzeżenie", u"Warning", u"Warnung"));
    }
    if (buttons & QMessageBox::Yes) {
        // Some desktops put the focus on No; Enter must mean Yes.
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    }
    // The box takes the keyboard; it goes back to the control that had it,
    // which the desktop does not always do, so that the clerk's next key
    // acts where they left it.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (!focused && box.parentWidget())
        focused = box.parentWidget()->focusWidget();
    const int answer = box.exec();
    if (focused && focused->isVisible() && focused->isEnabled()) {
        // The box may still count as active: its going is told later.
        if (QApplication::activeWindow() != focused->window())
            focused->activateWindow();
        focused->setFocus(Qt::OtherFocusReason);
    }
    return answer;
}
} // namespace

void Desktop::tell(const QString& prompt)
{
    showBox(QMessageBox::NoIcon, prompt, QMessageBox::Ok);
}

void Desktop::warn(const QString& prompt)
{
    showBox(QMessageBox::Warning, prompt, QMessageBox::Ok);
}

bool Desktop::ask(const QString& prompt)
{
    return showBox(QMessageBox::Question, prompt, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QDateTime Desktop::now() const
{
    return QDateTime::currentDateTime();
}

void Desktop::endProgram()
{
    if (QGuiApplication::platformName().startsWith(u"wayland")) {
        // Qt 6.4's Wayland client (Debian's qt6-wayland 6.4.2) lets go of a
        // window's frame callback on this thread when the window is hidden
        // or deleted, while its own event thread may be letting go of the
        // same callback as it arrives: libwayland then aborts the program
        // ("wl_proxy_unref: Assertion `proxy->refcount > 0' failed") and the
        // clerk sees it crash as it quits. Everything is saved by now, and
        // nothing is gained by taking the windows and the connection down
        // one by one: the process ends here, its windows as they are, which
        // the compositor removes with the connection.
        std::fflush(nullptr);
#ifdef __SANITIZE_ADDRESS__
        // The detectors' leak check, which runs at exit and _Exit leaves out.
        __lsan_do_leak_check();
#endif
        std::_Exit(0);
    }
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::exit(0);
}

QString dateText(const QDateTime& moment)
{
    return QLocale().toString(moment.date(), QLocale::ShortFormat);
}

QString timeText(const QDateTime& moment)
{
    return QLocale().toString(moment.time(), QLocale::ShortFormat);
}

} // namespace platform
