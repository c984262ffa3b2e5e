#include "output/estimatefile.h"

#include <QRegularExpression>
#include <QSaveFile>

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

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, file.errorString()};
    // A full disk can show only at flush; check before the old file is replaced.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {false, reason};
    }
    if (!file.commit() || file.error() != QFileDevice::NoError)
        return {false, file.errorString()};
    return {true, {}};
}
