#include "output/estimatefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#ifdef Q_OS_WIN
#include "platform/filereplace.h"
#else
#include <unistd.h>
#endif

QString resolveSavePath(const QString& drive, const QString& rest, const QString& home)
{
#ifdef Q_OS_WIN
    Q_UNUSED(home);
    return drive + rest;
#else
    QString path = drive + rest;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression driveLetter(QStringLiteral("^([A-Za-z]):"));
    if (const auto match = driveLetter.match(path); match.hasMatch()) {
        const QString letter = match.captured(1).toLower();
        const QString root = letter == QLatin1String("c") ? home : QStringLiteral("/mnt/") + letter;
        return QDir::cleanPath(root + QLatin1Char('/') + path.mid(2));
    }
    if (!drive.isEmpty() && QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    return QDir::cleanPath(home + QLatin1Char('/') + path);
#endif
}

WriteResult writeEstimateFile(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
#ifdef Q_OS_WIN
    // Windows replaces files its own way.
    const platform::ReplaceResult replaced = platform::replaceFile(path, bytes);
    switch (replaced.outcome) {
    case platform::ReplaceResult::Outcome::Written:
        return {WriteResult::Outcome::Written, {}};
    case platform::ReplaceResult::Outcome::NotAFile:
        return {WriteResult::Outcome::NotAFile, {}};
    default:
        return {WriteResult::Outcome::Failed, replaced.reason};
    }
#else

    // A link is written through to the file it names, however many links on.
    QFileInfo target(path);
    for (int links = 0; target.isSymLink(); ++links) {
        if (links == 40)
            return {WriteResult::Outcome::Failed, qt_error_string(ELOOP)};
        target.setFile(target.symLinkTarget());
    }
    // Only a regular file is ever replaced: a folder, a device or a pipe of
    // that name stays as it was.
    if (target.exists() && !target.isFile())
        return {WriteResult::Outcome::NotAFile, {}};

    // The new file is written under a short name of its own in the same
    // folder, so that a name of any legal length can be replaced, and takes
    // the real name only once it is complete.
    QFile temporary;
    for (int tries = 0;; ++tries) {
        temporary.setFileName(target.absoluteDir().filePath(
            QStringLiteral(".cennik-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
        if (temporary.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (tries == 10 || !temporary.exists())
            return {WriteResult::Outcome::Failed, temporary.errorString()};
    }
    const auto fail = [&temporary](const QString& reason) {
        temporary.close();
        temporary.remove();
        return WriteResult{WriteResult::Outcome::Failed, reason};
    };
    // A replaced file keeps who may read it; a new one gets the usual rights.
    if (target.exists() && !temporary.setPermissions(target.permissions()))
        return fail(temporary.errorString());
    // A full disk can show only at flush or sync; check before the old file is replaced.
    if (temporary.write(bytes) != bytes.size() || !temporary.flush())
        return fail(temporary.errorString());
    if (::fsync(temporary.handle()) != 0)
        return fail(qt_error_string(errno));
    temporary.close();
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData())
        != 0) {
        const QString reason = qt_error_string(errno);
        temporary.remove();
        return {WriteResult::Outcome::Failed, reason};
    }
    return {WriteResult::Outcome::Written, {}};
#endif
}
