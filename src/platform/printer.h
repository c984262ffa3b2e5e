#pragma once

#include <QString>
#include <functional>

class QPainter;

namespace platform {

struct PrintResult {
    enum class Outcome {
        Printed,      // the print service took the job
        Held,         // it took the job, but the printer is paused: the job waits
        NoPrinter,    // there is no default printer, or no print service to ask
        Refused,      // the print service did not take the job
        NotAnswering, // the print service did not answer in time
    };
    Outcome outcome = Outcome::Refused;
    QString reason; // the print service's words, when it gave any
};

// Prints what `draw` paints on one page of the default printer, on that
// printer's default paper, and tells what became of the job. The print
// service is waited for a few seconds at most, all questions together, under
// a busy cursor, and the windows keep repainting meanwhile.
PrintResult printOnDefaultPrinter(const QString& title, const std::function<void(QPainter&)>& draw);

} // namespace platform
