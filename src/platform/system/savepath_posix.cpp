/*
 * Joins both texts before looking for a drive letter, so one typed in either is found, then
 * resolves "." and ".." and doubled slashes in the result.
 */
#include "savepath.h"

#include <QDir>
#include <QRegularExpression>

namespace platform {

QString savePath(const QString& drive, const QString& rest, const QString& home)
{
    QString path = drive + rest;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression driveLetter(QStringLiteral("^([A-Za-z]):"));
    if (const auto match = driveLetter.match(path); match.hasMatch()) {
        const QString letter = match.captured(1).toLower();
        // "D:\a\b" becomes "D:/a/b", and mid(2) drops the "D:", which gives /mnt/d/a/b.
        const QString root = letter == QLatin1String("c") ? home : QStringLiteral("/mnt/") + letter;
        return root.isEmpty() ? QString() : QDir::cleanPath(root + QLatin1Char('/') + path.mid(2));
    }
    // Without a drive text even "/x" goes under the home folder.
    if (!drive.isEmpty() && QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    // Without a home the path would start in the root folder: no file there.
    return home.isEmpty() ? QString() : QDir::cleanPath(home + QLatin1Char('/') + path);
}

std::optional<QChar> forbiddenCharacter(const QString& path)
{
    if (path.contains(QChar(u'\0')))
        return QChar(u'\0');
    return std::nullopt;
}

} // namespace platform
