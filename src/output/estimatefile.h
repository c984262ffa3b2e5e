#pragma once

#include "filereplace.h"
#include "homefolder.h"

#include <QString>
#include <QStringList>

// Turns what the save window holds, the drive and the rest of the path with
// ".txt" behind it, into a real file name (platform::savePath(), which
// differs between systems). Where the system has drive letters
// it is their plain join, a drive letter alone standing for the drive's root
// folder ("C:" and "kosztorys" is C:\kosztorys). Elsewhere both slashes
// separate folders, "C:" is the home folder, any other drive X: is /mnt/x, a
// path with no drive starts in the home folder, and a drive text that is no
// drive letter is taken as typed.
// Empty when the path starts in the home folder and there is none.
QString resolveSavePath(const QString& drive, const QString& rest, const QString& home = platform::homeFolder());

// What keeps a path, as the save window holds it (drive and path field, before
// ".txt"), from naming a file: a character no file name may hold
// (platform::forbiddenCharacter()), or no name at all, the path field empty or
// ending in a separator, so that ".txt" alone would be the name.
struct TypedPathProblem {
    enum class Kind { None, ForbiddenCharacter, NoName };
    Kind kind = Kind::None;
    QChar character{}; // the forbidden one
};
TypedPathProblem checkTypedPath(const QString& drive, const QString& path);

using WriteResult = platform::ReplaceResult;

// Writes the lines, each ended by CR LF, in UTF-8, replacing the file as
// platform::replaceFile() does: never torn, the same file afterwards.
WriteResult writeEstimateFile(const QString& path, const QStringList& lines);
