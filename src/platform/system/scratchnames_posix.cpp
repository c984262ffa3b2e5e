/*
 * Names, finds and clears away what saves leave behind, the names carrying what one run has to
 * tell the next. A copy's name joins its parts with "-" and is later split at the same dashes, so
 * no part may hold one. Building an EarlierCopies runs tidy() over the file's folder and the kept
 * folder, removes the copies the file shows to be needless and holds the others until tell()
 * renames and reports them. It has to be built before the file is written, as it compares the
 * copies with the content then on the disk.
 */
#include "scratchnames_posix.h"

#include "homefolder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform::replacing {
namespace {

// Temporary names carry the process, so that a later save can tell the
// leftovers of a program that died from a save still under way.
const char temporaryPrefix[] = ".cennik-";
// sizeof counts the closing NUL too: 9 less 1 gives the 8 characters of the prefix.
constexpr qsizetype prefixSize = qsizetype(sizeof temporaryPrefix) - 1;

// A copy once told is renamed so: no save tells it again, nor removes it.
const char toldPrefix[] = ".cennik-told-";

// Signal 0 sends nothing and only asks whether the process exists. Just ESRCH proves it gone:
// EPERM comes from a running process of another user. Zero and negative numbers would ask about
// process groups.
bool hasEnded(pid_t process)
{
    return process > 0 && process != ::getpid() && ::kill(process, 0) != 0 && errno == ESRCH;
}

} // namespace

QByteArray temporaryName()
{
    return temporaryPrefix + QByteArray::number(::getpid()) + '-'
        + QByteArray::number(QRandomGenerator::global()->generate(), 16);
}

// The product wraps at 32 bits by design, and the cast to quint8 gives the same mark whether char
// is signed or not.
QByteArray nameMark(const QByteArray& name)
{
    quint32 hash = 2166136261u;
    for (const char c : name) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return QByteArray::number(hash, 16).rightJustified(8, '0');
}

QByteArray contentMark(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16);
}

QByteArray backupName(const QByteArray& mark, const QByteArray& newContent)
{
    return temporaryPrefix + QByteArray::number(::getpid()) + '-' + mark + '-'
        + QByteArray::number(QRandomGenerator::global()->generate(), 16) + '-' + contentMark(newContent) + '~';
}

// The name must begin with the prefix; its last character is dropped unlooked at, so callers check
// for the "~" themselves. ".cennik-12-ab-7-cd~" gives 12, ab, 7 and cd.
QList<QByteArray> copyParts(const QByteArray& name)
{
    return name.mid(prefixSize, name.size() - prefixSize - 1).split('-');
}

bool isLeftover(const QByteArray& name, const struct stat& status)
{
    if (name.endsWith('~'))
        return false;
    const QByteArray rest = name.mid(prefixSize);
    const QList<QByteArray> parts = rest.split('-');
    if (parts.size() == 1) {
        bool isHex = false;
        rest.toUInt(&isHex, 16);
        return isHex && rest.size() == 8 && status.st_mtime < std::time(nullptr) - 600;
    }
    // A scratch name has two parts, as in ".cennik-12-9f". With another count, or a first part
    // that is no number, isNumber stays false and the file is left alone.
    bool isNumber = false;
    const pid_t owner = parts.size() == 2 ? parts[0].toInt(&isNumber) : 0;
    // One with this process's number is one a process of the same number
    // left, or one a save of this process could not remove (the disk failed
    // under it): saves here are one at a time.
    return isNumber && (owner == ::getpid() || hasEnded(owner));
}

QList<QByteArray> tidy(int folder, const QByteArray& mark)
{
    // closedir() also closes the descriptor the listing was opened on, so it gets a duplicate and
    // the caller's folder stays open.
    const int copy = ::dup(folder);
    if (copy < 0)
        return {};
    DIR* entries = ::fdopendir(copy);
    if (!entries) {
        ::close(copy);
        return {};
    }
    QList<QByteArray> kept;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        struct stat status { };
        // The prefix is checked first, as copyParts() and isLeftover() cut it off unlooked at.
        // Links are not followed, so a link with such a name is no regular file and stays.
        if (!name.startsWith(temporaryPrefix) || ::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
            continue;
        const QList<QByteArray> parts = copyParts(name);
        bool isNumber = false;
        // The earlier versions' copies have no mark of the new content.
        const pid_t owner = parts.size() == 3 || parts.size() == 4 ? parts[0].toInt(&isNumber) : 0;
        // A copy with this process's number is one a process of the same
        // number left, or one this process could not remove: saves here are
        // one at a time.
        if (name.endsWith('~') && isNumber && parts[1] == mark && (owner == ::getpid() || hasEnded(owner)))
            kept << name;
        else if (isLeftover(name, status))
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
    return kept;
}

QString keptPath(int folder, const QByteArray& name)
{
    if (name.isEmpty())
        return {};
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(folder);
    QByteArray path(4096, Qt::Uninitialized);
    const ssize_t size = ::readlink(self.constData(), path.data(), size_t(path.size()));
    // readlink() writes no closing NUL: its result is the length, or -1 on failure, taken here as
    // an empty path.
    path.truncate(qMax<ssize_t>(size, 0));
    return QFile::decodeName(path + '/' + name);
}

// Walks down from the root one name at a time, each opened relative to the folder before. When not
// asked to make folders, a missing one ends the walk and its errno is the error given.
Fd keptFolder(bool make, int& error)
{
    QByteArray state = qgetenv("XDG_STATE_HOME");
    if (!state.startsWith('/')) {
        const QString home = homeFolder();
        if (home.isEmpty()) {
            error = ENOENT;
            return Fd();
        }
        state = QFile::encodeName(home) + "/.local/state";
    }
    Fd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    const QList<QByteArray> names = state.split('/') + QList<QByteArray>{"cennik", "kept"};
    for (qsizetype at = 0; folder && at < names.size(); ++at) {
        const QByteArray& name = names[at];
        if (name.isEmpty() || name == ".")
            continue;
        // Links are followed on the way down, since a user's state folder may lie behind one, but
        // not for the last two names.
        const bool ours = at >= names.size() - 2; // the program's own two
        if (make && ::mkdirat(folder.get(), name.constData(), 0700) != 0 && errno != EEXIST) {
            error = errno;
            return Fd();
        }
        folder =
            Fd(::openat(folder.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (ours ? O_NOFOLLOW : 0)));
    }
    struct stat status { };
    if (!folder || ::fstat(folder.get(), &status) != 0) {
        error = errno;
        return Fd();
    }
    // 022 are the write bits of the group and of others: a folder of mode 0755 passes, one of 0775
    // is refused with EACCES.
    if (status.st_uid != ::geteuid() || (status.st_mode & 022) != 0) {
        error = EACCES;
        return Fd();
    }
    return folder;
}

// The folder's path is read back from its open descriptor, so a file reached through a linked
// folder gets the same mark as by its real path.
QByteArray pathMark(const Place& place)
{
    return nameMark(QFile::encodeName(keptPath(place.folder.get(), place.name)));
}

// m_copies holds bare descriptor numbers, so m_keptFolder keeps its folder open as a member, and
// the place's folder must stay open until tell() as well.
EarlierCopies::EarlierCopies(const Place& place)
{
    const int folder = place.folder.get();
    if (place.folderReadable)
        consider(place, folder, tidy(folder, nameMark(place.name)));
    int error = 0;
    m_keptFolder = keptFolder(false, error);
    if (m_keptFolder)
        consider(place, m_keptFolder.get(), tidy(m_keptFolder.get(), pathMark(place)));
}

QStringList EarlierCopies::tell()
{
    QStringList told;
    for (auto& [folder, name] : m_copies) {
        // "told" takes the place of the process number: ".cennik-12-ab-7-cd~" becomes
        // ".cennik-told-ab-7-cd~". As "told" is no number, tidy() no longer returns it, and the
        // "~" keeps it from being removed. If the renaming fails, the copy is told under its old
        // name and a later save finds it again.
        const QByteArray as = toldPrefix + name.mid(name.indexOf('-', prefixSize) + 1);
        if (::renameat(folder, name.constData(), folder, as.constData()) == 0)
            name = as;
        told << keptPath(folder, name);
    }
    m_copies.clear();
    return told;
}

void EarlierCopies::consider(const Place& place, int folder, const QList<QByteArray>& names)
{
    for (const QByteArray& name : names) {
        // With no file in place there is nothing to compare with, and the copy may be all that is
        // left of the content, so it is kept.
        if (place.exists && notNeeded(place, folder, name))
            ::unlinkat(folder, name.constData(), 0);
        else
            m_copies.emplace_back(folder, name);
    }
}

bool EarlierCopies::notNeeded(const Place& place, int folder, const QByteArray& name)
{
    if (!m_readFile) {
        // Set before the attempt, so the file is read at most once for all copies. If the reading
        // fails, m_fileRead stays false and each copy counts as needed.
        m_readFile = true;
        const Fd file(::openat(place.folder.get(), place.name.constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        m_fileRead = file && readAll(file.get(), m_file) == 0;
    }
    if (!m_fileRead)
        return false;
    const QList<QByteArray> parts = copyParts(name);
    if (parts.size() == 4 && parts[3] == contentMark(m_file))
        return true;
    // A copy without the content mark, or whose mark differs, is compared byte by byte; one that
    // cannot be read is kept. O_NONBLOCK keeps the opening from waiting should the name have
    // become a pipe.
    const Fd copy(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    QByteArray old;
    return copy && readAll(copy.get(), old) == 0 && old == m_file;
}

} // namespace platform::replacing
