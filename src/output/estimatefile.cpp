/*
 * Checks a typed path before ".txt" is added, resolves the full one to a real file name, and
 * writes the estimate's lines there in one replacement.
 */
#include "output/estimatefile.h"

#include "savepath.h"

#include <QRegularExpression>

QString resolveSavePath(const QString& drive, const QString& rest, const QString& home)
{
    return platform::savePath(drive, rest, home);
}

TypedPathProblem checkTypedPath(const QString& drive, const QString& path)
{
    QString typed = drive + path;
    if (const auto character = platform::forbiddenCharacter(typed))
        return {TypedPathProblem::Kind::ForbiddenCharacter, *character};
    static const QRegularExpression driveLetter(QStringLiteral("^[A-Za-z]:"));
    // Left in, the drive letter of "C:" with an empty path field would pass for a name.
    typed.remove(driveLetter);
    const qsizetype separator = qMax(typed.lastIndexOf(QLatin1Char('\\')), typed.lastIndexOf(QLatin1Char('/')));
    // With no separator the index is -1, so empty text is caught too: 0 == -1 + 1.
    if (typed.size() == separator + 1)
        return {TypedPathProblem::Kind::NoName, {}};
    return {};
}

WriteResult writeEstimateFile(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return platform::replaceFile(path, bytes);
}
