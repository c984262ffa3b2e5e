#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

struct ReplaceResult {
    enum class Outcome {
        Written,
        NotAFile,     // the name is a folder, a device, a pipe, or a link to one: left as it was
        LinkRefused,  // another user's link in a shared folder (such as /tmp): not followed
        DanglingLink, // a link to nothing: no file is made where it points
        Failed,
    };
    Outcome outcome = Outcome::Failed;
    QString reason; // the system's words when it failed
};

// Gives the file at path the new content as an editor that can be trusted
// does. Until the new content is complete on disk an existing file keeps its
// old content, and a reader sees the old or the new, never a mix. A replaced
// file stays the same file: its owner, group, rights, access lists, extended
// attributes and other names are kept; where the system could not keep them,
// or the folder may not be changed, the file is written where it lies, the new
// content first and the old length cut after it. A link is followed as the
// system's own protection for shared folders would follow it, whatever that
// protection's setting. The new content is readable by no one the final file
// would not let read it, and is then synced with the folder it is in. A save
// that is cut short leaves no temporary file, but for the instant between
// naming it and putting it in place: a later save in that folder removes it.
ReplaceResult replaceFile(const QString& path, const QByteArray& bytes);

} // namespace platform
