#pragma once

#include "platform/language.h"

#include <QString>
#include <QStringList>

struct PrintResult {
    enum class Outcome { Printed, NoPrinter, Failed };
    Outcome outcome = Outcome::Failed;
    QString reason; // the printer system's words, when it gave any
};

// Prints the lines one under the other, in the printer's default font, on one
// page of the default printer and sends the job.
PrintResult printOnDefaultPrinter(const QStringList& lines);

// What the user is told when the estimate did not reach the printer.
QString notPrintedMessage(platform::Language language, const PrintResult& result);
