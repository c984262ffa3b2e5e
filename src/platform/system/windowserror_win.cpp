/*
 * Lets the system allocate the message, copies it trimmed of its line break, then frees the
 * buffer.
 */
#include "windowserror.h"

#include <windows.h>

namespace platform {

QString windowsErrorText(unsigned long error)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, DWORD(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString words =
        length ? QString::fromWCharArray(text, int(length)).trimmed() : QStringLiteral("Windows error %1").arg(error);
    // Still null when no message was found, which LocalFree accepts.
    LocalFree(text);
    return words;
}

} // namespace platform
