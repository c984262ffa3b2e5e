#pragma once

#include <QString>
#include <optional>

namespace platform {

// Turns a drive and the rest of a path, as the save window holds them, into a
// real file name. Where the system has drive letters it is their plain join,
// a drive letter alone standing for the drive's root folder ("C:" and
// "kosztorys" is C:\kosztorys). Elsewhere both slashes separate folders, "C:"
// is the home folder given, any other drive X: is /mnt/x, a path with no
// drive starts in the home folder, and a drive text that is no drive letter
// is taken as typed. Empty when the path starts in the home folder and there
// is none.
QString savePath(const QString& drive, const QString& rest, const QString& home);

// The first character of a typed path that no file name may hold: NUL
// everywhere (the system would end the name there and save to another file),
// and where there are drive letters also the control characters and
// < > " | ? * and a colon but the drive's. None when there is no such one.
std::optional<QChar> forbiddenCharacter(const QString& path);

} // namespace platform
