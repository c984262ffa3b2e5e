#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>

namespace platform {

struct ReplaceResult {
    enum class Outcome {
        Written,
        NotAFile,      // the name is a folder, a device, a pipe, or a link to one: left as it was
        LinkRefused,   // another user's link in a shared folder (such as /tmp): not followed
        FileRefused,   // another user's file in a shared folder: not written into
        DanglingLink,  // a link to nothing: no file is made where it points
        NotConfirmed,  // the new content is in place, but the disk did not confirm it keeps it
        MaybeNotSaved, // the disk failed as the new content was put in place, and the file, read
                       // back, does not hold it: it may not have been saved
        NotSupported,  // the file system (a stick's, say) does not allow what the save needs
        FolderChanged, // the folder, or a name the save made in it, changed while saving
        Busy,          // the file kept changing, or another program held it, for too long
        NoCopy,        // it would be written where it lies, but no copy of its old content
                       // could be kept first, beside it or in the user's kept folder: left as it was
        BadName,       // a character of the name that no file name, or not this disk's, may hold
        Failed,
    };
    Outcome outcome = Outcome::Failed;
    QString reason; // the system's words when it failed, in the desktop's language
    // Where the file's old content is kept whole after a failure of this save
    // that could not put it back. Empty when there is no such copy.
    QString kept{};
    // Where earlier saves of this file that were cut short while writing it
    // where it lies left what it held before them: told this once, whatever
    // this save's outcome, and never again; never one whose save had in fact
    // completed, or not yet begun.
    QStringList cutShort{};
    int error = 0; // the system's number for the reason (errno); 0 when there is none
};

// Gives the file at path the new content as an editor that can be trusted
// does. Until the new content is complete on disk an existing file keeps its
// old content. A replaced file stays the same file: its owner, group, rights,
// access lists, extended attributes and other names are kept.
//
// The way is chosen by what the file system answers, never by its name: the
// new content in an unnamed file that is then linked under a hidden name and
// renamed over the old one; a hidden named file renamed over it; for a new
// file, a rename or link that never replaces what another program made
// meanwhile; and where the file system has neither links nor such a rename (a
// FAT or exFAT stick through FUSE), the new file made exclusively under its
// own name, as there is no old content to lose.
//
// Where the file must be written where it lies (it has other names, it is a
// colleague's file in a folder the user may not change, the folder only takes
// new names, the disk has no room for a second file but the new content fits
// in the old one's), the old content is first kept whole in a private copy (a
// hidden name ending in "~", readable by the user alone) beside it, or where
// none can be made there, in the user's kept folder
// ($XDG_STATE_HOME/cennik/kept, as an editor keeps backups in the home
// folder); it is removed once the new content is on disk. Without such a copy
// the file is not written (NoCopy). A write that fails puts the old content
// back; where that fails too, or the program was killed, the copy stays and
// the result (kept of this save, or cutShort of the next one of that file)
// says where. A GNOME share (gvfs), which writes an existing file only as a
// whole, gets it so, after the same copy.
//
// Where the disk fails as the new content takes the name or after, the file
// is read back: NotConfirmed where it holds the new content, else
// MaybeNotSaved.
//
// A link is followed, and an existing file written, as the system's
// protections for shared folders (protected_symlinks, protected_regular at
// its stricter setting) would allow, whatever their setting. The new content
// is readable by no one the final file would not let read it, and is then
// synced with the folder it is in; where the folder cannot be read, the whole
// file system is synced. A save that is cut short leaves no temporary file
// but for the instant between naming it and putting it in place: a later save
// in that folder removes it, also where it became a second name of the file.
// In a folder that only takes new names (append-only) no hidden name is made.
// Saves of the same file written where it lies take turns, across instances
// of the program (a lock on the file, waited for up to setLockWait()).
ReplaceResult replaceFile(const QString& path, const QByteArray& bytes);

// How long an open waits for another program's lease on the file (as a file
// server holds one for its client) to be given up; 5 seconds unless a test
// shortens it.
void setLeaseWait(std::chrono::milliseconds wait);

// How long a save that writes a file where it lies waits for another
// instance of the program writing the same file (Busy after it); 5 seconds
// unless a test shortens it.
void setLockWait(std::chrono::milliseconds wait);

} // namespace platform
