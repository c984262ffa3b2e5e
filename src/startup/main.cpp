#include "platform/desktop.h"
#include "platform/toolkitlanguage.h"
#include "startup/forms.h"
#include "startup/version.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    // Without a display Qt would abort with a long message; say it plainly.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("cennik is a desktop program and needs a display: start it in a desktop session, "
                   "or under a virtual one with: xvfb-run -a cennik\n",
                   stderr);
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cennik"));
    QApplication::setApplicationVersion(QStringLiteral(CENNIK_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.dralewin.cennik"));
    platform::useToolkitLanguage(QLocale::system());
    // Hiding windows is part of the work; only the Quit command ends the run.
    QApplication::setQuitOnLastWindowClosed(false);

    platform::Desktop desktop;
    Forms forms(desktop);
    forms.start();
    return QApplication::exec();
}
