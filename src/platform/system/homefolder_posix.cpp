#include "homefolder.h"

#include <QDir>
#include <QFile>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

QString homeFolder()
{
    if (const QByteArray home = qgetenv("HOME"); !home.isEmpty())
        return QDir::cleanPath(QFile::decodeName(home));
    // The user the files are made as, which is whose home it is.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found || !found->pw_dir || found->pw_dir[0] != '/')
        return {};
    const QString home = QDir::cleanPath(QFile::decodeName(found->pw_dir));
    // A system account's "/" is no home to save in.
    return home == QLatin1String("/") ? QString() : home;
}

} // namespace platform
