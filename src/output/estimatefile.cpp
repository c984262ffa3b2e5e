/*
 * Joins the estimate's lines into one block of UTF-8 bytes, so that the file is replaced in a
 * single call.
 */
#include "output/estimatefile.h"

#include "savepath.h"

QString resolveSavePath(const QString& drive, const QString& rest, const QString& home)
{
    return platform::savePath(drive, rest, home);
}

WriteResult writeEstimateFile(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return platform::replaceFile(path, bytes);
}
