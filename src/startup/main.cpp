/*
 * Checks for a display, sets up the Qt application and its language, then opens the start window
 * and runs the event loop.
 */
#include "desktop.h"
#include "displayadvice.h"
#include "startup/forms.h"
#include "startup/version.h"
#include "toolkitlanguage.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    // This comes before QApplication, which would end the process by itself without a usable
    // display.
    if (const char* advice = platform::noDisplayAdvice()) {
        std::fputs(advice, stderr);
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cennik"));
    QApplication::setApplicationVersion(QStringLiteral(CENNIK_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.dralewin.cennik"));
    platform::useToolkitLanguage(QLocale::system());
    // Hiding windows is part of the work; only the Quit command ends the run.
    QApplication::setQuitOnLastWindowClosed(false);

    // Forms keeps a reference to desktop, so desktop is declared first and outlives it.
    platform::Desktop desktop;
    Forms forms(desktop);
    forms.start();
    return QApplication::exec();
}
