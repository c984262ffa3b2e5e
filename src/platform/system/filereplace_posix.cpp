#include "fileidentity_posix.h"
#include "fileio_posix.h"
#include "filereplace.h"
#include "filewalk_posix.h"
#include "scratchnames_posix.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// The entry point and the ways a file is replaced: its new content in a
// file of its own put in its place, written where it lies after its old
// content is kept, or made anew. The path walk, the names of what a save
// makes beside the file, and the file's identity are parts of their own
// (filewalk_posix, scratchnames_posix, fileidentity_posix).
//
// Linux: O_TMPFILE, renameat2, fallocate and syncfs are used where the file
// system has them, with a plainer way where it has not.

namespace platform {
namespace {

using namespace replacing;

using Outcome = ReplaceResult::Outcome;

// The outcome with the system's number and words for why.
ReplaceResult because(Outcome outcome, int error)
{
    ReplaceResult result{outcome, qt_error_string(error)};
    result.error = error;
    return result;
}

ReplaceResult failed(int error)
{
    return because(Outcome::Failed, error);
}

// A failure once the save is under way, in the terms the user can act on:
// what the file system refuses (a stick's FUSE file system has no links and
// no exclusive rename), a folder or a name of the save's own that changed
// under it, a file that kept changing or was held. The system's words stay
// in the reason.
ReplaceResult failedWhileSaving(int error)
{
    switch (error) {
    case EPERM:
    case EOPNOTSUPP:
    case ENOSYS:
    case EINVAL:
        return because(Outcome::NotSupported, error);
    case ENOENT:
    case ENOTDIR:
    case ESTALE:
        return because(Outcome::FolderChanged, error);
    case EAGAIN:
        return because(Outcome::Busy, error);
    default:
        return failed(error);
    }
}

std::atomic<std::chrono::milliseconds::rep> leaseWaitMs{5000};
std::atomic<std::chrono::milliseconds::rep> lockWaitMs{5000};

// A folder that only takes new names (chattr +a): nothing made in it can be
// removed or renamed again.
bool isAppendOnly(const Place& place)
{
    int flags = 0;
    return place.folderReadable && ::ioctl(place.folder.get(), FS_IOC_GETFLAGS, &flags) == 0
        && (flags & FS_APPEND_FL) != 0;
}

// Whether a link or rename failed because the file system has no such thing,
// as FAT and exFAT through FUSE have neither links nor a rename that never
// replaces.
bool hasNoLinks(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// The new content is written here first. No one but its maker may open it
// while it is being written (0600); where the file system allows, it has no
// name at all until it is complete, so that nothing is left if the program
// dies; elsewhere it has a short name of its own, removed when the save ends.
struct Temporary {
    Fd fd;
    int folder = -1;
    QByteArray name; // empty while it has none

    Temporary() = default;
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() { discard(); }

    // Closed before its name goes: a FUSE FAT file system writes an open
    // file's data back on closing, even after its name and room are gone.
    void discard()
    {
        fd = Fd();
        if (!name.isEmpty())
            ::unlinkat(folder, name.constData(), 0);
        name.clear();
    }

    // mayName: false where a name, once made, could never be removed.
    int make(int inFolder, bool mayName = true)
    {
        folder = inFolder;
#ifdef O_TMPFILE
        fd = Fd(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (fd)
            return 0;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
#endif
        if (!mayName)
            return EOPNOTSUPP;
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

    // Puts the complete file under a name nothing has: EEXIST when taken;
    // an error hasNoLinks() knows where the file system can do it neither
    // by an exclusive rename nor by a link.
    int nameAsNew(const QByteArray& as)
    {
        if (name.isEmpty())
            return link(as);
#ifdef RENAME_NOREPLACE
        if (::renameat2(folder, name.constData(), folder, as.constData(), RENAME_NOREPLACE) == 0) {
            name.clear();
            return 0;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
#endif
        if (::linkat(folder, name.constData(), folder, as.constData(), 0) != 0)
            return errno;
        // Killed here, the temporary name is a second name of the file: the
        // next save removes it before it counts the file's names.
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

// A file server (Samba) may hold a lease on the file for its client: an open
// that would break it fails at once, as this one does not wait (O_NONBLOCK),
// while the holder is told to give it up, which takes it moments. The open
// is tried again until the lease is given up or the wait is over.
Fd openWaitingForLease(int folder, const QByteArray& name, int flags, int& error)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(leaseWaitMs.load());
    for (;;) {
        Fd file(::openat(folder, name.constData(), flags));
        error = file ? 0 : errno;
        if (file || (error != EWOULDBLOCK && error != EAGAIN) || std::chrono::steady_clock::now() >= until)
            return file;
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

// Other instances of the program writing the same file where it lies take
// turns, or two counters saving at once would leave a mix of both: a write
// lock on the whole file, held by the open file (an open file description
// lock, which the system lets go when the file is closed, however the
// program ends), waited for up to setLockWait(). 0 once held, or where the
// file system keeps no locks; EAGAIN when the wait is over.
int lockAgainstOtherSavers(int file)
{
    struct flock lock { };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET; // from the start, with no length: the whole file
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitMs.load());
    for (;;) {
        if (::fcntl(file, F_OFD_SETLK, &lock) == 0)
            return 0;
        if (errno != EAGAIN && errno != EACCES)
            return 0;
        if (std::chrono::steady_clock::now() >= until)
            return EAGAIN;
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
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

// The disk failed at or after the new content was to take the name (a stick
// pulled): what the name holds now tells whether it was saved. The new
// content: saved, but not confirmed; anything else, or nothing readable: it
// may not have been.
ReplaceResult toldByReadingBack(const Place& place, const QByteArray& bytes, int error)
{
    const Fd file(::openat(place.folder.get(), place.name.constData(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    QByteArray held;
    if (file && readAll(file.get(), held) == 0 && held == bytes)
        return because(Outcome::NotConfirmed, error);
    return because(Outcome::MaybeNotSaved, error);
}

// The new content is in place. The folder is synced too, or a power cut
// could lose the new name; where the folder cannot be read (a write-only
// drop folder), and so not synced by itself, the whole file system the file
// is on is. A failure now is told as such, not as a save that did not happen.
ReplaceResult confirmed(const Place& place, int file, const QByteArray& bytes)
{
    if ((place.folderReadable ? ::fsync(place.folder.get()) : ::syncfs(file)) != 0)
        return toldByReadingBack(place, bytes, errno);
    return {Outcome::Written, {}, {}};
}

// Whether making a file of that name failed for the name: a FAT, exFAT or
// NTFS disk (as a desktop mounts it, windows_names) takes no name with one of
// the characters Windows forbids, nor one ending in a space or a dot, and
// says so in its own ways: no such file (exFAT), not permitted (FAT), invalid
// (NTFS).
bool isRefusedName(const QByteArray& name, int error)
{
    if (error != ENOENT && error != EPERM && error != EINVAL && error != EILSEQ)
        return false;
    if (name.endsWith(' ') || name.endsWith('.'))
        return true;
    for (const char c : name) {
        if (quint8(c) < 32 || QByteArrayView("<>:\"\\|?*").contains(c))
            return true;
    }
    return false;
}

// Where the file system has neither links nor a rename that never replaces
// (FAT and exFAT through FUSE), or the folder takes no names away and has no
// unnamed files, a new file is made under its own name, exclusively, so that
// nothing another program made meanwhile is replaced. It has no old content
// to lose; a save that fails removes what it made.
Step createExclusively(const Place& place, const QByteArray& bytes)
{
    const int folder = place.folder.get();
    Fd file(::openat(folder, place.name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file && errno == EEXIST)
        return {Step::Again, {}};
    if (!file)
        return done(isRefusedName(place.name, errno) ? because(Outcome::BadName, errno) : failedWhileSaving(errno));
    if (const int error = writeAndSync(file.get(), bytes)) {
        struct stat made { };
        struct stat named { };
        if (::fstat(file.get(), &made) == 0
            && ::fstatat(folder, place.name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && made.st_ino == named.st_ino && made.st_dev == named.st_dev)
            ::unlinkat(folder, place.name.constData(), 0);
        return done(failedWhileSaving(error));
    }
    giveNewFileItsRights(file.get(), folder);
    return done(confirmed(place, file.get(), bytes));
}

Step makeNew(const Place& place, const QByteArray& bytes)
{
    const int folder = place.folder.get();
    const bool appendOnly = isAppendOnly(place);
    Temporary temporary;
    if (const int error = temporary.make(folder, !appendOnly)) {
        if (appendOnly && error == EOPNOTSUPP)
            return createExclusively(place, bytes);
        return done(failedWhileSaving(error));
    }
    if (const int error = writeAndSync(temporary.fd.get(), bytes))
        return done(failedWhileSaving(error));
    giveNewFileItsRights(temporary.fd.get(), folder);
    if (const int error = temporary.nameAsNew(place.name)) {
        if (error == EEXIST)
            return {Step::Again, {}};
        if (error == EIO)
            return done(toldByReadingBack(place, bytes, error));
        if (!hasNoLinks(error))
            return done(failedWhileSaving(error));
        temporary.discard();
        return createExclusively(place, bytes);
    }
    return done(confirmed(place, temporary.fd.get(), bytes));
}

// The usual way: the new content in a file of its own, which then takes the
// old one's place at once. It is the same file to the user only where it
// has the only name (no hard links), gets all the old one had, and the folder
// may be changed and synced, and gives names back (not append-only).
Step replaceByRename(const Place& place, int old, const struct stat& oldStatus, const QByteArray& bytes,
                     bool appendOnly)
{
    if (oldStatus.st_nlink != 1 || !place.folderReadable || appendOnly)
        return {Step::InPlace, {}};
    // A full disk (a stick) has no room for a second file, but the new
    // content may fit where the old is: it is written there as an editor
    // does, its old content kept whole first (elsewhere, if need be).
    const bool fitsInPlace = bytes.size() <= qsizetype(oldStatus.st_size);
    const auto noRoom = [fitsInPlace](int error) { return fitsInPlace && (error == ENOSPC || error == EDQUOT); };
    Temporary temporary;
    if (const int error = temporary.make(place.folder.get()))
        return error == EACCES || error == EPERM || error == EROFS || noRoom(error) ? Step{Step::InPlace, {}}
                                                                                    : done(failedWhileSaving(error));
    if (const int error = writeAndSync(temporary.fd.get(), bytes))
        return noRoom(error) ? Step{Step::InPlace, {}} : done(failedWhileSaving(error));
    if (!takeOver(temporary.fd.get(), old, oldStatus))
        return {Step::InPlace, {}};
    struct stat now { };
    if (::fstatat(place.folder.get(), place.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0
        || now.st_ino != oldStatus.st_ino || now.st_dev != oldStatus.st_dev)
        return {Step::Again, {}};
    if (const int error = temporary.replace(place.name)) {
        if (error == EIO)
            return done(toldByReadingBack(place, bytes, error));
        // A sticky folder lets only the file's or the folder's owner replace it.
        return error == EACCES || error == EPERM ? Step{Step::InPlace, {}} : done(failedWhileSaving(error));
    }
    return done(confirmed(place, temporary.fd.get(), bytes));
}

// The file holds its old content again, on disk.
bool putBack(int file, const QByteArray& old)
{
    return writeAll(file, old.constData(), old.size()) == 0 && ::ftruncate(file, off_t(old.size())) == 0
        && ::fsync(file) == 0;
}

// The old content of a file written where it lies, kept whole while it is
// written, as an editor's write-backup: a hidden name with the process and a
// mark of the file, ending in "~" (backupName()), readable by the user alone,
// who may read the file. Beside the file where the folder takes it (the mark
// of the file's name); elsewhere, as in a folder the user may not change, an
// immutable or full one, or one that takes no names away (append-only),
// where any name would stay for ever, in the user's kept folder (the mark of
// its whole path). It gets its name only once complete and on disk, so that
// a save killed halfway leaves the old content whole there and the next save
// of that file tells where.
class Backup {
public:
    Backup() = default;
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;
    ~Backup() { remove(); }

    // 0 once the copy is named and on disk, else why none could be made.
    int keep(const Place& place, const QByteArray& old, const QByteArray& bytes, bool appendOnly)
    {
        if (!appendOnly
            && keepIn(place.folder.get(), place.folderReadable, backupName(nameMark(place.name), bytes), old) == 0)
            return 0;
        remove();
        int error = 0;
        m_keptFolder = keptFolder(true, error);
        if (!m_keptFolder)
            return error;
        error = keepIn(m_keptFolder.get(), true, backupName(pathMark(place), bytes), old);
        if (error)
            remove();
        return error;
    }

    void remove()
    {
        m_copy.discard(); // closed first, as there
        if (!m_name.isEmpty())
            ::unlinkat(m_folder, m_name.constData(), 0);
        m_name.clear();
    }

    // Leaves the copy where it is; where that is, or empty without one.
    QString leave()
    {
        const QString path = keptPath(m_folder, m_name);
        m_name.clear();
        return path;
    }

private:
    int keepIn(int folder, bool readable, const QByteArray& as, const QByteArray& old)
    {
        m_folder = folder;
        if (const int error = m_copy.make(m_folder))
            return error;
        if (const int error = writeAndSync(m_copy.fd.get(), old))
            return error;
        if (m_copy.name.isEmpty()) {
            if (const int error = m_copy.link(as))
                return error;
        } else if (::renameat(m_folder, m_copy.name.constData(), m_folder, as.constData()) != 0) {
            return errno;
        }
        m_copy.name.clear();
        m_name = as;
        // The copy's name on disk before the file is touched.
        if ((readable ? ::fsync(m_folder) : ::syncfs(m_copy.fd.get())) != 0)
            return errno;
        return 0;
    }

    Temporary m_copy;
    Fd m_keptFolder;
    int m_folder = -1;
    QByteArray m_name;
};

// The old file itself is written: the old content first kept whole (Backup),
// then the new content over the old, on disk, before the old length is cut.
// Without a whole copy it is not written at all: killed halfway, the file
// would hold neither. Room is taken first, so that a full disk keeps the old
// content; if writing fails all the same, the old content is put back, and
// where even that fails the copy stays and the user is told where it is.
ReplaceResult writeInPlace(const Place& place, int file, bool readable, const struct stat& status,
                           const QByteArray& bytes, bool appendOnly)
{
    QByteArray old;
    Backup backup;
    // Read through a handle of its own: a FUSE FAT file system loses what is
    // written through the handle the file was read through, and one opened
    // only for writing cannot be read at all.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file);
    const Fd reader(::open(self.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!reader && !readable)
        return because(Outcome::NoCopy, errno);
    if (const int error = readAll(reader ? reader.get() : file, old))
        return failedWhileSaving(error);
    if (const int error = backup.keep(place, old, bytes, appendOnly))
        return because(Outcome::NoCopy, error);
#ifdef FALLOC_FL_KEEP_SIZE
    if (!bytes.isEmpty() && ::fallocate(file, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 && errno != EOPNOTSUPP
        && errno != ENOSYS)
        return failedWhileSaving(errno);
#endif
    int error = writeAndSync(file, bytes);
    if (error == 0 && qsizetype(status.st_size) > bytes.size()
        && (::ftruncate(file, off_t(bytes.size())) != 0 || ::fsync(file) != 0))
        error = errno;
    if (error != 0) {
        ReplaceResult result = failedWhileSaving(error);
        if (!putBack(file, old))
            result.kept = backup.leave();
        return result;
    }
    return {Outcome::Written, {}, {}};
}

// On a file system that writes an existing file only as a whole (gvfs), as
// an editor writes it there: the old content kept whole first (Backup), then
// the file opened emptied and the new content written and synced. A failure
// leaves the copy, and the user is told where it is.
ReplaceResult writeWhole(const Place& place, int file, const QByteArray& bytes)
{
    QByteArray old;
    if (const int error = readAll(file, old))
        return failedWhileSaving(error);
    Backup backup;
    if (const int error = backup.keep(place, old, bytes, false))
        return because(Outcome::NoCopy, error);
    const Fd writer(::openat(place.folder.get(), place.name.constData(),
                             O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const int error = !writer ? errno : writeAndSync(writer.get(), bytes);
    if (error != 0) {
        ReplaceResult result = failedWhileSaving(error);
        result.kept = backup.leave();
        return result;
    }
    return {Outcome::Written, {}, {}};
}

Step replaceExisting(const Place& place, const QByteArray& bytes)
{
    if (!S_ISREG(place.file.st_mode))
        return done({Outcome::NotAFile, {}, {}});
    const int folder = place.folder.get();
    // Without following a link or waiting on a pipe put there meanwhile.
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool readable = true;
    int error = 0;
    Fd file = openWaitingForLease(folder, place.name, O_RDWR | flags, error);
    // A file the user may not read; or a GNOME share (gvfs), which opens a
    // file for reading or for writing, never both: its old content is then
    // read through a handle of its own.
    if (!file && (error == EACCES || error == EOPNOTSUPP)) {
        readable = error == EOPNOTSUPP;
        file = openWaitingForLease(folder, place.name, O_WRONLY | flags, error);
    }
    // A GNOME share writes an existing file only as a whole (emptied as it
    // is opened, as cp and a shell's ">" open it): the file is opened for
    // reading here, and for writing only once its old content is kept.
    bool writesWhole = false;
    if (!file && error == EOPNOTSUPP) {
        writesWhole = true;
        file = openWaitingForLease(folder, place.name, O_RDONLY | flags, error);
    }
    if (!file)
        return error == ELOOP || error == ENOENT ? Step{Step::Again, {}} : done(failedWhileSaving(error));
    struct stat status { };
    if (::fstat(file.get(), &status) != 0)
        return done(failedWhileSaving(errno));
    if (status.st_ino != place.file.st_ino || status.st_dev != place.file.st_dev)
        return {Step::Again, {}};
    const bool appendOnly = isAppendOnly(place);
    if (Step step = replaceByRename(place, file.get(), status, bytes, appendOnly); step.kind != Step::InPlace)
        return step;
    if (lockAgainstOtherSavers(file.get()) != 0)
        return done(because(Outcome::Busy, EAGAIN));
    // Another saver had the file meanwhile, and may have put another in its
    // place.
    struct stat named { };
    if (::fstatat(folder, place.name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != status.st_ino
        || named.st_dev != status.st_dev || ::fstat(file.get(), &status) != 0)
        return {Step::Again, {}};
    if (writesWhole)
        return done(writeWhole(place, file.get(), bytes));
    return done(writeInPlace(place, file.get(), readable, status, bytes, appendOnly));
}

} // namespace

ReplaceResult replaceFile(const QString& path, const QByteArray& bytes)
{
    // The system would end the name at a NUL and save to another file.
    if (path.contains(QChar(u'\0')))
        return {Outcome::BadName, {}, {}};
    // Something else may take the name between looking and writing: a few
    // more looks, then the user is told.
    for (int tries = 0; tries < 5; ++tries) {
        const Place place = lookUp(QFile::encodeName(path));
        if (place.outcome != Outcome::Written) {
            if (!place.error)
                return {place.outcome, {}, {}};
            // A folder that was there on the first look and is gone now.
            return tries > 0 ? failedWhileSaving(place.error) : failed(place.error);
        }
        // Before the file's names are counted: a leftover may be one of them.
        EarlierCopies earlier(place);
        Step step = place.exists ? replaceExisting(place, bytes) : makeNew(place, bytes);
        if (step.kind == Step::Done) {
            step.result.cutShort = earlier.tell();
            return step.result;
        }
    }
    return because(Outcome::Busy, EAGAIN);
}

void setLeaseWait(std::chrono::milliseconds wait)
{
    leaseWaitMs.store(wait.count());
}

void setLockWait(std::chrono::milliseconds wait)
{
    lockWaitMs.store(wait.count());
}

} // namespace platform
