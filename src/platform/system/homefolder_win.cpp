#include "homefolder.h"

#include <QDir>

namespace platform {

QString homeFolder()
{
    // The user's profile folder.
    return QDir::homePath();
}

} // namespace platform
