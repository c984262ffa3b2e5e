#pragma once

#include <QString>

namespace platform {

// What became of a print job, as the user is told it.
struct PrintResult {
    enum class Outcome {
        Printed,       // the print service took the job; it is followed to its end
        Held,          // it took the job, but the printer is paused: the job waits
        NoPrinter,     // there is no default printer, or no print service to ask
        Refused,       // the print service did not take the job
        NotAnswering,  // the print service did not take it in time; nothing of it prints
        NotInstalled,  // the print service's library is missing or incomplete
        NeedsPassword, // the print service asks for a password, which the program does not give
        NotPrepared,   // the page could not be made here, before the printer was involved
        Stopped,       // a job it took waits on a printer that has stopped
        Cancelled,     // a job it took was aborted or cancelled
    };
    Outcome outcome = Outcome::Refused;
    QString reason; // the print service's or the printer's words, when it gave any
};

} // namespace platform
