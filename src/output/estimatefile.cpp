#include "output/estimatefile.h"

#include <QDir>
#include <QRegularExpression>

QString resolveSavePath(const QString& drive, const QString& rest, const QString& home)
{
#ifdef Q_OS_WIN
    Q_UNUSED(home);
    // "C:" with "kosztorys" would be the drive's current folder, which for the
    // program is its own folder; the clerk means the drive itself, as on Linux.
    static const QRegularExpression driveLetter(QStringLiteral("^[A-Za-z]:$"));
    if (driveLetter.match(drive).hasMatch() && !rest.startsWith(QLatin1Char('\\'))
        && !rest.startsWith(QLatin1Char('/')))
        return drive + QLatin1Char('\\') + rest;
    return drive + rest;
#else
    QString path = drive + rest;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression driveLetter(QStringLiteral("^([A-Za-z]):"));
    if (const auto match = driveLetter.match(path); match.hasMatch()) {
        const QString letter = match.captured(1).toLower();
        const QString root = letter == QLatin1String("c") ? home : QStringLiteral("/mnt/") + letter;
        return root.isEmpty() ? QString() : QDir::cleanPath(root + QLatin1Char('/') + path.mid(2));
    }
    if (!drive.isEmpty() && QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    // Without a home the path would start in the root folder: no file there.
    return home.isEmpty() ? QString() : QDir::cleanPath(home + QLatin1Char('/') + path);
#endif
}

WriteResult writeEstimateFile(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return platform::replaceFile(path, bytes);
}
