#pragma once

// The path walk of the file replacement: a path followed one name at a time,
// each link met and the file found checked against the protections the
// system gives shared folders such as /tmp, whatever their setting. Internal
// to src/platform/system.
#include "fileio_posix.h"
#include "filereplace.h"

#include <QByteArray>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform::replacing {

// The system's protection for shared folders (fs.protected_symlinks): in a
// sticky folder that anyone may write, such as /tmp, a link is followed only
// when it belongs to the user or to the folder's owner. Anyone could have
// planted it there to send the user's file elsewhere.
bool mayFollow(const struct stat& folder, const struct stat& link, uid_t user);

// The same protection for files (fs.protected_regular at its stricter
// setting): in a sticky folder that others or the group may write, an
// existing file is written only when it belongs to the user or to the
// folder's owner. Anyone who may write there could have made it under the
// name the user saves to, to read what is saved. The system checks only
// opens that may create the file; an open of an existing one escapes it.
bool mayWriteInto(const struct stat& folder, const struct stat& file, uid_t user);

// Where a path leads: the folder it ends in, opened, and the last name there.
struct Place {
    ReplaceResult::Outcome outcome = ReplaceResult::Outcome::Written; // Written: found
    int error = 0;
    Fd folder; // readable where the user may read it, else only a handle
    bool folderReadable = false;
    QByteArray name;
    bool exists = false;
    struct stat file { }; // what the name is, when it exists
};

// Walks the path one name at a time, never letting the system follow a link
// on its own, so that each link met is first checked by mayFollow(), and the
// file found by mayWriteInto(), for the user the program runs as.
Place lookUp(const QByteArray& path);

} // namespace platform::replacing
