#pragma once

// The copies of a file's old content that a save keeps while it writes the
// file where it lies, hidden names ending in "~" (".cennik-…~"), and that a
// save cut short leaves, beside the file or in the user's kept folder.
#include <QDir>
#include <QString>
#include <QStringList>

// Those in the folder, by their paths.
inline QStringList keptCopiesIn(const QString& folder)
{
    QStringList copies = QDir(folder).entryList({QStringLiteral(".cennik-*~")}, QDir::Files | QDir::Hidden);
    for (QString& copy : copies)
        copy.prepend(folder + u'/');
    return copies;
}
