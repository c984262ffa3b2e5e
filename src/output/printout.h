#pragma once

#include "platform/language.h"
#include "platform/printjob.h"

#include <QString>
#include <QStringList>

// A job that prints the lines one under the other, in the printer's default
// font, on one page of the default printer; the caller connects to it, then
// starts it.
platform::PrintJob* printLines(const QStringList& lines, QObject* parent);

// What the user is told when the estimate did not simply go to the printer.
QString notPrintedMessage(platform::Language language, const platform::PrintResult& result);
