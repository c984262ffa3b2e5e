#include "fileidentity_posix.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <map>
#include <optional>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform::replacing {
namespace {

mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            bool ok = false;
            if (line.startsWith("Umask:"))
                if (const uint mask = line.mid(6).trimmed().toUInt(&ok, 8); ok)
                    return mode_t(mask);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// An extended attribute of a file by its descriptor, which may be a mere
// handle (O_PATH); nullopt when it has none, or the error.
std::optional<QByteArray> attribute(int fd, const char* name, int& error)
{
    error = 0;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (;;) {
        ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0 && errno == EBADF)
            size = ::getxattr(self.constData(), name, nullptr, 0);
        if (size < 0) {
            if (errno != ENODATA && errno != EOPNOTSUPP)
                error = errno;
            return std::nullopt;
        }
        QByteArray value(size, Qt::Uninitialized);
        ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
        if (got < 0 && errno == EBADF)
            got = ::getxattr(self.constData(), name, value.data(), value.size());
        if (got >= 0) {
            value.truncate(got);
            return value;
        }
        if (errno != ERANGE) {
            error = errno;
            return std::nullopt;
        }
    }
}

// The access list a file made with the usual rights (0666) gets in a folder
// with a default list: the defaults, less execute for the owner, the group
// class and the others. Stored as the system stores lists in attributes.
QByteArray accessListFrom(QByteArray defaults)
{
    constexpr quint16 userObject = 0x01, groupObject = 0x04, mask = 0x10, other = 0x20;
    constexpr int header = 4, entry = 8;
    bool hasMask = false;
    for (int at = header; at + entry <= defaults.size(); at += entry)
        hasMask = hasMask || qFromLittleEndian<quint16>(defaults.constData() + at) == mask;
    for (int at = header; at + entry <= defaults.size(); at += entry) {
        const quint16 tag = qFromLittleEndian<quint16>(defaults.constData() + at);
        if (tag == userObject || tag == other || tag == (hasMask ? mask : groupObject)) {
            const quint16 rights = qFromLittleEndian<quint16>(defaults.constData() + at + 2);
            qToLittleEndian<quint16>(rights & 06, defaults.data() + at + 2);
        }
    }
    return defaults;
}

using Attributes = std::map<QByteArray, QByteArray>;

std::optional<Attributes> attributesOf(int fd)
{
    QByteArray names;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == EOPNOTSUPP ? std::optional(Attributes{}) : std::nullopt;
        names.resize(size);
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.truncate(got);
            break;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
    Attributes attributes;
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        int error = 0;
        const auto value = attribute(fd, name.constData(), error);
        if (error)
            return std::nullopt;
        if (value)
            attributes[name] = *value;
    }
    return attributes;
}

} // namespace

void giveNewFileItsRights(int file, int folder)
{
    int error = 0;
    if (const auto defaults = attribute(folder, "system.posix_acl_default", error)) {
        const QByteArray list = accessListFrom(*defaults);
        ::fsetxattr(file, "system.posix_acl_access", list.constData(), size_t(list.size()), 0);
    } else if (error == 0) {
        ::fchmod(file, 0666 & ~currentUmask());
    }
}

bool takeOver(int file, int old, const struct stat& oldStatus)
{
    const auto wanted = attributesOf(old);
    auto present = attributesOf(file);
    if (!wanted || !present)
        return false;
    if (::fchown(file, oldStatus.st_uid, oldStatus.st_gid) != 0)
        return false;
    for (const auto& [name, value] : *present) {
        if (!wanted->count(name) && ::fremovexattr(file, name.constData()) != 0)
            return false;
    }
    for (const auto& [name, value] : *wanted) {
        const auto has = present->find(name);
        if ((has == present->end() || has->second != value)
            && ::fsetxattr(file, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return false;
    }
    if (::fchmod(file, oldStatus.st_mode & 07777) != 0)
        return false;
    struct stat status { };
    present = attributesOf(file);
    return ::fstat(file, &status) == 0 && status.st_uid == oldStatus.st_uid && status.st_gid == oldStatus.st_gid
        && status.st_mode == oldStatus.st_mode && present && *present == *wanted;
}

} // namespace platform::replacing
