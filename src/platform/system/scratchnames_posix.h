#pragma once

// The names the file replacement gives what it makes beside a file: the
// scratch file the new content is written in, and the kept copy of the old
// content while a file is written where it lies. Each carries the process
// that made it, so that a later save can tell what a program that died left
// from a save still under way, and a kept copy carries marks of the file and
// of the new content, so that the next save of that file finds it and knows
// whether it is still needed. Internal to src/platform/system.
#include "fileio_posix.h"
#include "filewalk_posix.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace platform::replacing {

// A scratch file's name: hidden, with the process and a random part.
QByteArray temporaryName();

// A mark of a file's name, the same in every process (FNV-1a), so that the
// next save of a file finds the copy of its old content a killed save left.
QByteArray nameMark(const QByteArray& name);

// A mark of content, so that the next save can tell whether a save killed
// after it kept a copy had written all it meant to.
QByteArray contentMark(const QByteArray& bytes);

// The copy of a file's old content while the file is written where it lies:
// the process, the mark of the file, a random part, the mark of the new
// content, and "~" as editors end theirs.
QByteArray backupName(const QByteArray& mark, const QByteArray& newContent);

// The parts of a copy's name between the prefix and the "~".
QList<QByteArray> copyParts(const QByteArray& name);

// Whether a temporary name in the folder is a leftover: one of a process
// that no longer runs or of this one, or one of the earlier versions' (".cennik-" and eight
// hex digits, with no process in it) untouched for ten minutes, when saves
// take milliseconds. Copies of old content ("~") are never leftovers.
bool isLeftover(const QByteArray& name, const struct stat& status);

// Removes what saves of this user cut short left in the folder, also where a
// leftover name became a second name of a file (a link made, and the program
// killed before the temporary name was removed). The copies of the old
// content of the file being saved (its mark given), left by saves killed
// while writing it in place, are kept: their names are returned.
QList<QByteArray> tidy(int folder, const QByteArray& mark);

// The folder's path, for telling the user where a copy is kept.
QString keptPath(int folder, const QByteArray& name);

// The folder in the user's own account where the old content of a file
// written in place is kept when no copy can be made beside it, as an editor
// keeps its backups in the home folder: $XDG_STATE_HOME/cennik/kept, by
// default ~/.local/state/cennik/kept. Made, for the user alone, when asked
// to; refused where it is not the user's own or others may change it, as a
// copy there is readable by the user alone.
Fd keptFolder(bool make, int& error);

// A file's mark in the kept folder: the mark of its whole path, as copies of
// files of many folders meet there.
QByteArray pathMark(const Place& place);

// The copies of a file's old content that earlier saves of it, killed while
// writing it in place, left beside it or in the kept folder. One the file
// shows was not needed is removed unseen: the save that left it had written
// all it meant to (the file holds that), or nothing yet (the file holds what
// the copy does). The others are told once, when this save is done, and
// renamed so that no later save tells them again.
class EarlierCopies {
public:
    explicit EarlierCopies(const Place& place);

    // Where each is, now told.
    QStringList tell();

private:
    void consider(const Place& place, int folder, const QList<QByteArray>& names);
    bool notNeeded(const Place& place, int folder, const QByteArray& name);

    Fd m_keptFolder;
    std::vector<std::pair<int, QByteArray>> m_copies;
    bool m_readFile = false;
    bool m_fileRead = false;
    QByteArray m_file;
};

} // namespace platform::replacing
