#include "displayadvice.h"

#include <QtGlobal>

namespace platform {

const char* noDisplayAdvice()
{
    // Without a display Qt would abort with a long message; say it plainly.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return "cennik is a desktop program and needs a display: start it in a desktop session, "
               "or under a virtual one with: xvfb-run -a cennik\n";
    return nullptr;
}

} // namespace platform
