#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

// A home folder of the test's own, where saves to drive C: land: HOME points
// at it from the moment it exists. clear() empties it for the next test.
class TemporaryHome {
public:
    TemporaryHome() { qputenv("HOME", QFile::encodeName(m_dir.path())); }

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    void clear() const
    {
        QDir(path()).removeRecursively();
        QDir().mkpath(path());
    }

private:
    QTemporaryDir m_dir;
};
