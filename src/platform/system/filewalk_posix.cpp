/*
 * Resolves a path to an open folder and the last name in it, taking one name at a time relative to
 * the folder reached so far. The names still to visit wait in a queue; a link's target is put at
 * its front, so names from links pass through the same loop and checks as typed ones. The walk
 * ends with a refusal, or hands over the open folder itself, so that the caller need not resolve
 * the path again.
 */
#include "filewalk_posix.h"

#include <deque>
#include <fcntl.h>
#include <unistd.h>

namespace platform::replacing {
namespace {

using Outcome = ReplaceResult::Outcome;

constexpr int maxLinks = 40; // as the system allows in one path

// Goes backwards because each name is put in front of the one before: "a/./b" pushes b, then a,
// and leaves a, b ahead of what was waiting. ".." is kept and looked up like any other name, in
// the folder really reached.
void pushNames(std::deque<QByteArray>& names, const QByteArray& path)
{
    const QList<QByteArray> parts = path.split('/');
    for (auto part = parts.crbegin(); part != parts.crend(); ++part) {
        if (!part->isEmpty() && *part != ".")
            names.push_front(*part);
    }
}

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

} // namespace

bool mayFollow(const struct stat& folder, const struct stat& link, uid_t user)
{
    if (link.st_uid == user)
        return true;
    // Both bits must be set: 1777 goes on to the owners, while 0777 and 1775 are let through here.
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return true;
    return folder.st_uid == link.st_uid;
}

bool mayWriteInto(const struct stat& folder, const struct stat& file, uid_t user)
{
    if (!(folder.st_mode & S_ISVTX) || file.st_uid == user || file.st_uid == folder.st_uid)
        return true;
    // Group write counts here, unlike in mayFollow(): for a stranger's file 1755 passes, 1775 and
    // 1777 do not.
    return (folder.st_mode & (S_IWOTH | S_IWGRP)) == 0;
}

Place lookUp(const QByteArray& path)
{
    const uid_t user = ::geteuid();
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
            // Once the last name was a link, any missing name of its target ends here, so no new
            // file is made where the link points.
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
            if (!mayFollow(folderStatus, status, user))
                return refused(Outcome::LinkRefused);
            // Counted over the whole walk, so links that lead to each other end at the 41st.
            if (++links > maxLinks)
                return refused(Outcome::Failed, ELOOP);
            QByteArray target(qMax<qsizetype>(status.st_size, 64) + 1, Qt::Uninitialized);
            ssize_t size = 0;
            // readlinkat() cuts a long target without an error, so a buffer filled to the brim is
            // doubled and read again.
            while ((size = ::readlinkat(folder.get(), name.constData(), target.data(), target.size())) == target.size())
                target.resize(target.size() * 2);
            if (size <= 0)
                return refused(Outcome::Failed, size == 0 ? ENOENT : errno);
            target.truncate(size);
            lastIsLinked = lastIsLinked || last;
            pushNames(names, target);
            // A relative target goes on from the folder holding the link, which is still open.
            if (target.startsWith('/')) {
                folder = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!folder)
                    return refused(Outcome::Failed, errno);
            }
            if (names.empty()) // the link leads to "/"
                return refused(Outcome::NotAFile);
            continue;
        }
        if (last) {
            struct stat folderStatus { };
            if (S_ISREG(status.st_mode) && ::fstat(folder.get(), &folderStatus) == 0
                && !mayWriteInto(folderStatus, status, user))
                return refused(Outcome::FileRefused);
            return found(std::move(folder), name, &status);
        }
        if (!S_ISDIR(status.st_mode))
            return refused(Outcome::Failed, ENOTDIR);
        // Should the folder have been swapped for a link since fstatat(), O_NOFOLLOW makes this
        // fail rather than follow it unchecked.
        folder = Fd(::openat(folder.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder)
            return refused(Outcome::Failed, errno);
    }
}

} // namespace platform::replacing
