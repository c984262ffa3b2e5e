#pragma once

// What makes a file the file it is, but its content, as the file replacement
// gives it to the new content: owner, group, rights, extended attributes and
// the access list among them; and the rights a new file gets in its folder.
// Internal to src/platform/system.
#include <sys/stat.h>

namespace platform::replacing {

// A new file gets the rights any new file gets in its folder, now that it is
// complete: the folder's default access list where it has one, else 0666
// less the user's umask. Where the folder's list cannot be read the file
// keeps 0600, the safe side.
void giveNewFileItsRights(int file, int folder);

// Gives the complete new file everything of the old one but its content:
// owner, group, rights, and the extended attributes with the access list
// among them. False when some of it cannot be given, as to another user's
// file, or an attribute only the system may set.
bool takeOver(int file, int old, const struct stat& oldStatus);

} // namespace platform::replacing
