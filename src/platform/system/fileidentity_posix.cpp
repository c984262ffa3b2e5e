#include "fileidentity_posix.h"

#include <QByteArray>
#include <QFile>
#include <acl/libacl.h>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <sys/acl.h>
#include <sys/xattr.h>
#include <type_traits>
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

// An access list, freed when done with.
struct FreeAccessList {
    void operator()(acl_t list) const { acl_free(list); }
};
using AccessList = std::unique_ptr<std::remove_pointer_t<acl_t>, FreeAccessList>;

// Takes execute away from an entry's rights.
void withoutExecute(acl_entry_t entry)
{
    acl_permset_t rights = nullptr;
    if (acl_get_permset(entry, &rights) == 0)
        acl_delete_perm(rights, ACL_EXECUTE);
}

// The access list a file made with the usual rights (0666) gets in a folder
// with a default list, as the system gives it: the defaults, less execute
// for the owner, the group class (the mask where there is one, else the
// owning group) and the others.
void makeAccessList(acl_t defaults)
{
    bool hasMask = false;
    acl_entry_t entry = nullptr;
    acl_tag_t tag = ACL_UNDEFINED_TAG;
    for (int got = acl_get_entry(defaults, ACL_FIRST_ENTRY, &entry); got == 1;
         got = acl_get_entry(defaults, ACL_NEXT_ENTRY, &entry))
        hasMask = hasMask || (acl_get_tag_type(entry, &tag) == 0 && tag == ACL_MASK);
    for (int got = acl_get_entry(defaults, ACL_FIRST_ENTRY, &entry); got == 1;
         got = acl_get_entry(defaults, ACL_NEXT_ENTRY, &entry)) {
        if (acl_get_tag_type(entry, &tag) == 0
            && (tag == ACL_USER_OBJ || tag == ACL_OTHER || tag == (hasMask ? ACL_MASK : ACL_GROUP_OBJ)))
            withoutExecute(entry);
    }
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
    // By its name in /proc: the folder may be held by a mere handle (O_PATH).
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(folder);
    const AccessList defaults(acl_get_file(self.constData(), ACL_TYPE_DEFAULT));
    if (!defaults) {
        // A file system without access lists: the usual rights.
        if (errno == EOPNOTSUPP)
            ::fchmod(file, 0666 & ~currentUmask());
        return;
    }
    // A folder without a default list gives an empty one.
    if (acl_entries(defaults.get()) <= 0) {
        ::fchmod(file, 0666 & ~currentUmask());
        return;
    }
    makeAccessList(defaults.get());
    acl_set_fd(file, defaults.get());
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
