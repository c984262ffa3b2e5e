#pragma once

#include "platform/language.h"
#include "platform/printer.h"

#include <QString>
#include <QStringList>

// Prints the lines one under the other, in the printer's default font, on one
// page of the default printer and sends the job.
platform::PrintResult printLines(const QStringList& lines);

// What the user is told when the estimate did not simply go to the printer.
QString notPrintedMessage(platform::Language language, const platform::PrintResult& result);
