#pragma once

#include "language.h"

#include <QDateTime>
#include <QStringList>

// The estimate summary: the shop's heading, the total and the customer's
// surname. The file and the printout tell it in slightly different words.

// The seven lines of the saved file.
QStringList estimateFileLines(platform::Language language, const QString& total, const QString& surname);

// The nineteen lines of the printed page, with the date, the time and the
// shop's name and contact line at the foot.
QStringList estimatePrintout(platform::Language language, const QString& total, const QString& surname,
                             const QDateTime& now);
