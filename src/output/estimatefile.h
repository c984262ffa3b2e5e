#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

// Turns what the save window holds, the drive and the rest of the path with
// ".txt" behind it, into a real file name. Where the system has drive letters
// it is their plain join. Elsewhere both slashes separate folders, "C:" is the
// home folder, any other drive X: is /mnt/x, a path with no drive starts in the
// home folder, and a drive text that is no drive letter is taken as typed.
QString resolveSavePath(const QString& drive, const QString& rest, const QString& home = QDir::homePath());

struct WriteResult {
    enum class Outcome {
        Written,
        NotAFile, // the name is a folder, a device, a pipe, or a link to one: left as it was
        Failed,
    };
    Outcome outcome = Outcome::Failed;
    QString reason; // the system's words when it failed
};

// Writes the lines, each ended by CR LF, in UTF-8. Until the whole file is on
// disk an existing file of that name is left as it was; then it is replaced at
// once. A link to a file is written through; only a regular file is replaced.
WriteResult writeEstimateFile(const QString& path, const QStringList& lines);
