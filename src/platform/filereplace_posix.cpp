#include "platform/filereplace.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

// Linux: O_TMPFILE, renameat2 and fallocate are used where the file system
// has them, with a plainer way where it has not.

namespace platform {
namespace {

using Outcome = ReplaceResult::Outcome;

ReplaceResult failed(int error)
{
    return {Outcome::Failed, qt_error_string(error)};
}

// A file descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    Fd(Fd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

constexpr int maxLinks = 40; // as the system allows in one path

// The system's protection for shared folders (fs.protected_symlinks): in a
// sticky folder that anyone may write, such as /tmp, a link is followed only
// when it belongs to the user or to the folder's owner. Anyone could have
// planted it there to send the user's file elsewhere.
bool mayFollow(const struct stat& folder, const struct stat& link)
{
    if (link.st_uid == geteuid())
        return true;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return true;
    return folder.st_uid == link.st_uid;
}

void pushNames(std::deque<QByteArray>& names, const QByteArray& path)
{
    const QList<QByteArray> parts = path.split('/');
    for (auto part = parts.crbegin(); part != parts.crend(); ++part) {
        if (!part->isEmpty() && *part != ".")
            names.push_front(*part);
    }
}

// Where a path leads: the folder it ends in, opened, and the last name there.
struct Place {
    Outcome outcome = Outcome::Written; // Written: found
    int error = 0;
    Fd folder; // readable where the user may read it, else only a handle
    bool folderReadable = false;
    QByteArray name;
    bool exists = false;
    struct stat file { }; // what the name is, when it exists
};

Place refused(Outcome outcome, int error = 0)
{
    Place place;
    place.outcome = outcome;
    place.error = error;
    return place;
}

Place found(Fd folder, const QByteArray& name, const struct stat* file)
{
    Place place;
    // Read access lets the folder be synced and tidied; a file can be written
    // in it without.
    if (Fd readable(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); readable) {
        folder = std::move(readable);
        place.folderReadable = true;
    }
    place.folder = std::move(folder);
    place.name = name;
    place.exists = file != nullptr;
    if (file)
        place.file = *file;
    return place;
}

// Walks the path one name at a time, never letting the system follow a link
// on its own, so that each link met is first checked by mayFollow().
Place lookUp(const QByteArray& path)
{
    std::deque<QByteArray> names;
    pushNames(names, path);
    Fd folder(::open(path.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return refused(Outcome::Failed, errno);
    if (names.empty())
        return refused(Outcome::NotAFile);
    int links = 0;
    bool lastIsLinked = false; // the last name came from a link
    for (;;) {
        const QByteArray name = names.front();
        names.pop_front();
        const bool last = names.empty();
        struct stat status { };
        if (::fstatat(folder.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            if (error == ENOENT && lastIsLinked)
                return refused(Outcome::DanglingLink);
            if (error != ENOENT || !last)
                return refused(Outcome::Failed, error);
            return found(std::move(folder), name, nullptr);
        }
        if (S_ISLNK(status.st_mode)) {
            struct stat folderStatus { };
            if (::fstat(folder.get(), &folderStatus) != 0)
                return refused(Outcome::Failed, errno);
            if (!mayFollow(folderStatus, status))
                return refused(Outcome::LinkRefused);
            if (++links > maxLinks)
                return refused(Outcome::Failed, ELOOP);
            QByteArray target(qMax<qsizetype>(status.st_size, 64) + 1, Qt::Uninitialized);
            ssize_t size = 0;
            while ((size = ::readlinkat(folder.get(), name.constData(), target.data(), target.size())) == target.size())
                target.resize(target.size() * 2);
            if (size <= 0)
                return refused(Outcome::Failed, size == 0 ? ENOENT : errno);
            target.truncate(size);
            lastIsLinked = lastIsLinked || last;
            pushNames(names, target);
            if (target.startsWith('/')) {
                folder = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!folder)
                    return refused(Outcome::Failed, errno);
            }
            if (names.empty()) // the link leads to "/"
                return refused(Outcome::NotAFile);
            continue;
        }
        if (last)
            return found(std::move(folder), name, &status);
        if (!S_ISDIR(status.st_mode))
            return refused(Outcome::Failed, ENOTDIR);
        folder = Fd(::openat(folder.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder)
            return refused(Outcome::Failed, errno);
    }
}

int writeAll(int fd, const char* data, qsizetype size)
{
    for (qsizetype done = 0; done < size;) {
        const ssize_t written = ::pwrite(fd, data + done, size_t(size - done), off_t(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        done += written;
    }
    return 0;
}

int writeAndSync(int fd, const QByteArray& bytes)
{
    if (const int error = writeAll(fd, bytes.constData(), bytes.size()))
        return error;
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Temporary names carry the process, so that a later save can tell the
// leftovers of a program that died from a save still under way.
const char temporaryPrefix[] = ".cennik-";

QByteArray temporaryName()
{
    return temporaryPrefix + QByteArray::number(::getpid()) + '-'
        + QByteArray::number(QRandomGenerator::global()->generate(), 16);
}

// Whether a temporary name in the folder is a leftover: one of a process
// that no longer runs, or one of the earlier versions' (".cennik-" and eight
// hex digits, with no process in it) untouched for ten minutes, when saves
// take milliseconds.
bool isLeftover(const QByteArray& name, const struct stat& status)
{
    const QByteArray rest = name.mid(qsizetype(sizeof temporaryPrefix) - 1);
    const QList<QByteArray> parts = rest.split('-');
    if (parts.size() == 1) {
        bool isHex = false;
        rest.toUInt(&isHex, 16);
        return isHex && rest.size() == 8 && status.st_mtime < std::time(nullptr) - 600;
    }
    bool isNumber = false;
    const pid_t owner = parts.size() == 2 ? parts[0].toInt(&isNumber) : 0;
    return isNumber && owner > 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH;
}

// Removes what saves of this user cut short left in the folder.
void removeLeftovers(int folder)
{
    const int copy = ::dup(folder);
    if (copy < 0)
        return;
    DIR* entries = ::fdopendir(copy);
    if (!entries) {
        ::close(copy);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        struct stat status { };
        if (name.startsWith(temporaryPrefix) && ::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && isLeftover(name, status))
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

// The new content is written here first. No one but its maker may open it
// while it is being written (0600); where the file system allows, it has no
// name at all until it is complete, so that nothing is left if the program
// dies; elsewhere it has a short name of its own, removed when the save ends.
struct Temporary {
    Fd fd;
    int folder = -1;
    QByteArray name; // empty while it has none

    ~Temporary()
    {
        if (!name.isEmpty())
            ::unlinkat(folder, name.constData(), 0);
    }

    int make(int inFolder)
    {
        folder = inFolder;
#ifdef O_TMPFILE
        fd = Fd(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (fd)
            return 0;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
#endif
        for (int tries = 0; tries < 100; ++tries) {
            const QByteArray tried = temporaryName();
            fd = Fd(::openat(folder, tried.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (fd) {
                name = tried;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    // Gives a file that has no name yet the name given; EEXIST when taken.
    int link(const QByteArray& as) const
    {
        if (::linkat(fd.get(), "", folder, as.constData(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM)
            return errno;
        // Without the right to link by handle, by its name in /proc.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd.get());
        return ::linkat(AT_FDCWD, self.constData(), folder, as.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    }

    // Puts the complete file under a name nothing has; EEXIST when taken.
    int nameAsNew(const QByteArray& as)
    {
        if (name.isEmpty())
            return link(as);
#ifdef RENAME_NOREPLACE
        if (::renameat2(folder, name.constData(), folder, as.constData(), RENAME_NOREPLACE) == 0) {
            name.clear();
            return 0;
        }
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
#endif
        if (::linkat(folder, name.constData(), folder, as.constData(), 0) != 0)
            return errno;
        ::unlinkat(folder, name.constData(), 0);
        name.clear();
        return 0;
    }

    // Puts the complete file in place of the one under that name, at once.
    int replace(const QByteArray& as)
    {
        for (int tries = 0; name.isEmpty(); ++tries) {
            const QByteArray tried = temporaryName();
            if (const int error = link(tried); error == 0)
                name = tried;
            else if (error != EEXIST || tries == 100)
                return error;
        }
        if (::renameat(folder, name.constData(), folder, as.constData()) != 0)
            return errno;
        name.clear();
        return 0;
    }
};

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

// A new file gets the rights any new file gets in its folder, now that it is
// complete: the folder's default access list where it has one, else 0666
// less the user's umask. Where the folder's list cannot be read the file
// keeps 0600, the safe side.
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

// Gives the complete new file everything of the old one but its content:
// owner, group, rights, and the extended attributes with the access list
// among them. False when some of it cannot be given, as to another user's
// file, or an attribute only the system may set.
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

// What became of one try; Again when something took the name meanwhile.
struct Step {
    enum Kind { Done, InPlace, Again } kind = Done;
    ReplaceResult result;
};

Step done(ReplaceResult result)
{
    return {Step::Done, std::move(result)};
}

Step makeNew(const Place& place, const QByteArray& bytes)
{
    if (place.folderReadable)
        removeLeftovers(place.folder.get());
    Temporary temporary;
    if (const int error = temporary.make(place.folder.get()))
        return done(failed(error));
    if (const int error = writeAndSync(temporary.fd.get(), bytes))
        return done(failed(error));
    giveNewFileItsRights(temporary.fd.get(), place.folder.get());
    if (const int error = temporary.nameAsNew(place.name))
        return error == EEXIST ? Step{Step::Again, {}} : done(failed(error));
    // The folder is synced too, or a power cut could lose the new name.
    if (place.folderReadable && ::fsync(place.folder.get()) != 0)
        return done(failed(errno));
    return done({Outcome::Written, {}});
}

// The usual way: the new content in a file of its own, which then takes the
// old one's place at once. It is the same file to the user only where it
// has the only name (no hard links), gets all the old one had, and the folder
// may be changed and synced.
Step replaceByRename(const Place& place, int old, const struct stat& oldStatus, const QByteArray& bytes)
{
    if (oldStatus.st_nlink != 1 || !place.folderReadable)
        return {Step::InPlace, {}};
    removeLeftovers(place.folder.get());
    Temporary temporary;
    if (const int error = temporary.make(place.folder.get()))
        return error == EACCES || error == EPERM || error == EROFS ? Step{Step::InPlace, {}} : done(failed(error));
    if (const int error = writeAndSync(temporary.fd.get(), bytes))
        return done(failed(error));
    if (!takeOver(temporary.fd.get(), old, oldStatus))
        return {Step::InPlace, {}};
    struct stat now { };
    if (::fstatat(place.folder.get(), place.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0
        || now.st_ino != oldStatus.st_ino || now.st_dev != oldStatus.st_dev)
        return {Step::Again, {}};
    if (const int error = temporary.replace(place.name)) {
        // A sticky folder lets only the file's or the folder's owner replace it.
        return error == EACCES || error == EPERM ? Step{Step::InPlace, {}} : done(failed(error));
    }
    if (::fsync(place.folder.get()) != 0)
        return done(failed(errno));
    return done({Outcome::Written, {}});
}

// The old file itself is written: the new content over the old, on disk,
// before the old length is cut. Room is taken first, so that a full disk
// keeps the old content; if writing fails all the same, the old beginning is
// put back.
ReplaceResult writeInPlace(int file, bool readable, const struct stat& status, const QByteArray& bytes)
{
    const qsizetype oldSize = qsizetype(status.st_size);
    QByteArray before;
    if (readable) {
        before.resize(qMin(oldSize, bytes.size()));
        const ssize_t got = ::pread(file, before.data(), size_t(before.size()), 0);
        before.truncate(qMax<ssize_t>(got, 0));
    }
#ifdef FALLOC_FL_KEEP_SIZE
    if (!bytes.isEmpty() && ::fallocate(file, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 && errno != EOPNOTSUPP
        && errno != ENOSYS)
        return failed(errno);
#endif
    if (const int error = writeAndSync(file, bytes)) {
        writeAll(file, before.constData(), before.size());
        if (bytes.size() > oldSize)
            (void)::ftruncate(file, off_t(oldSize));
        ::fsync(file);
        return failed(error);
    }
    if (oldSize > bytes.size() && (::ftruncate(file, off_t(bytes.size())) != 0 || ::fsync(file) != 0))
        return failed(errno);
    return {Outcome::Written, {}};
}

Step replaceExisting(const Place& place, const QByteArray& bytes)
{
    if (!S_ISREG(place.file.st_mode))
        return done({Outcome::NotAFile, {}});
    // Without following a link or waiting on a pipe put there meanwhile.
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool readable = true;
    Fd file(::openat(place.folder.get(), place.name.constData(), O_RDWR | flags));
    if (!file && errno == EACCES) {
        readable = false;
        file = Fd(::openat(place.folder.get(), place.name.constData(), O_WRONLY | flags));
    }
    if (!file)
        return errno == ELOOP || errno == ENOENT ? Step{Step::Again, {}} : done(failed(errno));
    struct stat status { };
    if (::fstat(file.get(), &status) != 0)
        return done(failed(errno));
    if (status.st_ino != place.file.st_ino || status.st_dev != place.file.st_dev)
        return {Step::Again, {}};
    if (Step step = replaceByRename(place, file.get(), status, bytes); step.kind != Step::InPlace)
        return step;
    return done(writeInPlace(file.get(), readable, status, bytes));
}

} // namespace

ReplaceResult replaceFile(const QString& path, const QByteArray& bytes)
{
    // Something else may take the name between looking and writing: a few
    // more looks, then the user is told.
    for (int tries = 0; tries < 5; ++tries) {
        const Place place = lookUp(QFile::encodeName(path));
        if (place.outcome != Outcome::Written)
            return place.error ? failed(place.error) : ReplaceResult{place.outcome, {}};
        const Step step = place.exists ? replaceExisting(place, bytes) : makeNew(place, bytes);
        if (step.kind == Step::Done)
            return step.result;
    }
    return failed(EAGAIN);
}

} // namespace platform
