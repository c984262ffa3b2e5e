#pragma once

#include "output/estimate.h"

#include <QByteArray>
#include <QStringList>

// The saved estimate's words as the program makes them (estimateFileLines),
// for tests that look for them in a saved file: only the save window's own
// table spells them out.

// The lines as the file has them: UTF-8, each ended by CR LF.
inline QByteArray crlf(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// The whole file for that total and surname.
inline QByteArray savedEstimate(platform::Language language, const QString& total, const QString& surname)
{
    return crlf(estimateFileLines(language, total, surname));
}

// The file's first line, the shop's heading.
inline QByteArray savedHeading(platform::Language language)
{
    return crlf({estimateFileLines(language, {}, {}).constFirst()});
}

// The file's line with the total.
inline QByteArray savedTotal(platform::Language language, const QString& total)
{
    constexpr int totalLine = 5;
    return crlf({estimateFileLines(language, total, {}).at(totalLine)});
}

// The file's last line, with the surname.
inline QByteArray savedSurname(platform::Language language, const QString& surname)
{
    return crlf({estimateFileLines(language, {}, surname).constLast()});
}
