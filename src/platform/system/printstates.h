#pragma once

#include "printchannel.h"
#include "printer.h"

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the print service's answers mean for the user: the printer's and the
// job's states read from their attributes, apart from the asking. The
// conversation (printjob_cups.cpp) fills the facts from the answers it got;
// nothing here talks to the print service, so each rule can be tried alone.
namespace platform::printing {

// The numbers IPP gives the states and statuses read here.
enum class JobState { Pending = 3, Held = 4, Processing = 5, Stopped = 6, Cancelled = 7, Aborted = 8, Completed = 9 };
enum class PrinterState { Idle = 3, Processing = 4, Stopped = 5 };
namespace ipp {
constexpr int okIgnoredOrSubstituted = 0x0001; // done, with some attributes set aside
constexpr int okConflicting = 0x0002;          // the last status that is a yes
constexpr int notAuthenticated = 0x0402;
constexpr int notAuthorized = 0x0403;
constexpr int notFound = 0x0406;
constexpr int authenticationCanceled = 0x1000; // the library's own: no password was given
constexpr int releaseJob = 0x000D;             // the operation that lets a held job go
} // namespace ipp

// Whether an answer's status says yes.
constexpr bool saysYes(int status)
{
    return status <= ipp::okConflicting;
}

// A printer (or a class of printers) as the print service describes it; what
// was not asked for stays empty.
struct PrinterFacts {
    PrinterState state{};
    std::vector<std::string> reasons; // printer-state-reasons
    std::string message;              // printer-state-message
    std::vector<std::string> members; // member-uris: the printers of a class
    std::vector<std::string> holds;   // job-hold-until-supported
    std::vector<int> operations;      // operations-supported
};

// A job as the print service describes it; what was not asked for stays
// empty.
struct JobFacts {
    int status = 0; // the answer's
    int id = 0;
    std::string name;
    std::time_t created = 0;
    JobState state{};
    std::string hold;                 // job-hold-until
    std::vector<std::string> reasons; // job-state-reasons
    std::string message;              // job-printer-state-message
    int sheets = 0;                   // job-media-sheets-completed
};

// A printer's state reason that keeps its jobs from printing until someone or
// something outside the program acts.
bool blocksPrinting(std::string_view reason);

// What a failed request means: a password is wanted, which the program never
// gives. `passwordAsked` when the library asked for one during it.
bool wantsPassword(bool passwordAsked, int lastError);

// The printer's words on a job that did not complete: its message at the
// time, or the printer's now (asked only then), or else the service's
// keywords for it.
std::string endedReason(const JobFacts& job, const std::function<std::string()>& printerMessage);

// How long a job has gone unprinted, as its following measured it.
struct Wait {
    bool longTaken = false;  // it was taken long ago
    bool longSilent = false; // the printer has long said nothing new of it
    bool toldHeld = false;   // the user was told that it waits on a paused printer
};

// Whether a job that has not ended is kept from printing, with the printer's
// words; nullopt while it is not, or not yet worth telling.
std::optional<std::string> notPrinting(const JobFacts& job, const PrinterFacts& printer, Wait wait,
                                       const std::function<std::string()>& printerMessage);

// What the printer last said of a job, and since when: a printer that warms
// up, then prints page after page, is getting on with it.
class Progress {
public:
    explicit Progress(Clock::time_point taken)
        : m_since(taken)
    {
    }
    void heard(const JobFacts& job, Clock::time_point now);
    // Whether it has said nothing new for `patience`; one that has said
    // nothing at all of the job yet is given as long again.
    bool longSilent(Clock::time_point now, Clock::duration patience) const;

private:
    std::string m_words;
    int m_sheets = 0;
    Clock::time_point m_since;
};

// What the user is told of a job just taken, from its printer's state (no
// answer: it prints). `member` asks after one printer of a class by its
// address, nullopt when it did not say.
PrintResult takenState(const std::optional<PrinterFacts>& printer,
                       const std::function<std::optional<PrinterFacts>(const std::string&)>& member);

// Whether the printer can hold a job and let it go again; without an answer
// it is taken to.
bool holdsJobs(const std::optional<PrinterFacts>& printer);

// Whether the job may still be held: it is, or the print service did not say.
bool mayBeHeld(const std::optional<JobFacts>& job);

// A hold the user saved for the printer (lpoptions' job-hold-until), when it
// holds the job, and what the user is told of a job it holds.
bool holdsBySetting(const std::optional<std::string>& savedHold);
PrintResult heldBySetting(const std::string& savedHold);

// What a Create-Job's answer means.
enum class Created {
    Taken,            // the job exists as asked
    TakenWithChanges, // it exists, with some of its attributes set aside (perhaps its hold)
    RefusedNumbered,  // refused, yet it was given a number: it may exist, and is cancelled
    PerhapsMade,      // no whole answer (or given up on): it may exist without its number
    Refused,          // no job was made
};
Created createAnswer(int job, int status, bool answerLost, bool givenUp);

// What an answer about a job being followed says.
enum class JobNews {
    Unanswered,  // no answer, or no yes: the print service may come back
    Gone,        // the print service no longer knows it
    Completed,   // it printed
    Stopped,     // it waits on a printer that stopped
    Cancelled,   // it was cancelled or aborted
    ReleaseLost, // still held after a release that got no answer: it never printed
    Going,       // it has not ended
};
JobNews jobNews(const std::optional<JobFacts>& job, bool releaseUnsure);

// Whether an answer to "the ended jobs, one of them" lists one: the print
// service keeps its history.
bool listsEndedJob(const std::optional<JobFacts>& answer);

// Whether a job of the user's that has not ended is one of the program's,
// left held by a run that ended before letting it go, made at or before
// `before`.
bool isStranded(const JobFacts& job, std::string_view title, std::time_t before);
// Whether it may be the job a Create-Job sent at `asked` made, whose answer,
// with the number, was lost.
bool mayBeUnnumbered(const JobFacts& job, std::string_view title, std::time_t asked);

} // namespace platform::printing
