#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

// Turns the path typed in the save window (drive, rest, ".txt") into a real
// file name. On systems without drive letters "C:" is the home folder, any
// other drive X: is /mnt/x, both slashes separate folders, and a path with
// no drive is taken from the home folder.
QString resolveSavePath(const QString& typed, const QString& home = QDir::homePath());

struct WriteResult {
    bool written = false;
    QString reason; // the system's words when not written
};

// Writes the lines, each ended by CR LF, in UTF-8. Until the whole file is on
// disk an existing file of that name is left as it was.
WriteResult writeEstimateFile(const QString& path, const QStringList& lines);
