#pragma once

#include <QString>

namespace platform {

// The user's home folder: HOME when it is set and not empty, otherwise the
// one the system's user list gives. Empty when neither knows one, never the
// root folder in its place.
QString homeFolder();

} // namespace platform
