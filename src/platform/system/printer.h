#pragma once

#include <QString>
#include <chrono>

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
        HeldBySetting, // it took the job, which waits for the time saved for the printer (job-hold-until)
        Waiting,     // a job it took has not printed: the printer is not printing it (off, unreachable, jammed, out of
                     // paper), or the print service holds it back
        Unreachable, // the print server cannot be reached: nothing answers at its address
        ClassHeld,   // it took the job for a class of printers, all of which are paused: the job waits
        HeldUntilReleased, // it took the job, which waits for someone to release it (job-hold-until=indefinite)
        Lost, // a job it took is gone from a print service that keeps its ended jobs: it may not have printed
        EarlierNotPrinted, // an earlier job, left held by a run of the program that ended, has been cancelled
    };
    Outcome outcome = Outcome::Refused;
    QString reason; // the print service's or the printer's words, when it gave any
};

// How long printing waits for what: one set for the whole program, which the
// tests shorten so that a row about a deadline does not wait out the real one.
struct PrintTimes {
    // How long the print service may take to take the job, whatever it does:
    // after that the user hears that it is not answering.
    std::chrono::milliseconds patience{10'000};
    // How often a job the print service took is asked after.
    std::chrono::milliseconds followEvery{2'000};
    // How long one question may go unanswered while a job is followed, and
    // how long releasing or cancelling a job may take.
    std::chrono::milliseconds questionPatience{30'000};
    // How long a job the print service took may stay unprinted, with the
    // printer showing no progress and no error, before the user hears that it
    // has not printed yet (a printer's error, or a job the print service
    // holds back, is told at once).
    std::chrono::milliseconds noProgress{30'000};
    // How old a job of the program's that its own hold still keeps must be
    // before a later print takes it for one whose run ended before letting
    // it go, and cancels it: longer than any print takes to let its job go.
    std::chrono::milliseconds strandedAfter{120'000};
};

} // namespace platform
