#include "printstates.h"

#include <algorithm>

namespace platform::printing {

using Outcome = PrintResult::Outcome;

// Switched off, unplugged, unreachable over the network, or out of something.
// (A network printer that refuses connections is told by its queue's message
// alone.) Any reason of error severity blocks; one of warning or report
// severity blocks as its plain keyword does.
bool blocksPrinting(std::string_view reason)
{
    for (const std::string_view severity : {"-error", "-warning", "-report"}) {
        if (reason.size() > severity.size() && reason.substr(reason.size() - severity.size()) == severity) {
            if (severity == "-error")
                return true;
            reason.remove_suffix(severity.size());
            break;
        }
    }
    for (const std::string_view blocking :
         {"offline", "connecting-to-device", "timed-out", "shutdown", "media-empty", "media-needed", "media-jam",
          "door-open", "cover-open", "interlock-open", "toner-empty", "marker-supply-empty", "output-area-full"}) {
        if (reason == blocking)
            return true;
    }
    return false;
}

bool wantsPassword(bool passwordAsked, int lastError)
{
    return passwordAsked || lastError == ipp::authenticationCanceled || lastError == ipp::notAuthorized
        || lastError == ipp::notAuthenticated;
}

std::string endedReason(const JobFacts& job, const std::function<std::string()>& printerMessage)
{
    std::string words = job.message;
    if (words.empty())
        words = printerMessage();
    if (words.empty()) {
        for (const std::string& keyword : job.reasons) {
            // Those that say nothing beyond the state itself.
            if (keyword == "none" || keyword == "job-printing" || keyword == "job-stopped")
                continue;
            words += (words.empty() ? "" : ", ") + keyword;
        }
    }
    return words;
}

// Told at once: the print service holds the job back (a device that failed,
// under any error policy), the printer stopped under it, or the printer
// reports an error. Told once the job has long been taken: the printer says
// what keeps it (switched off, unreachable, out of paper), the job waited
// with nothing else on the printer, or the printer has long said nothing new
// of the job it has. A printer the user was told is paused is known to be
// so. The words: the printer's message on the job, or its own, or else the
// reasons.
std::optional<std::string> notPrinting(const JobFacts& job, const PrinterFacts& printer, Wait wait,
                                       const std::function<std::string()>& printerMessage)
{
    std::string keywords;
    bool error = false;
    for (const std::string& keyword : printer.reasons) {
        if (blocksPrinting(keyword))
            keywords += (keywords.empty() ? "" : ", ") + keyword;
        error = error || keyword.ends_with("-error");
    }
    const bool pending = job.state == JobState::Pending;
    const bool atOnce =
        job.state == JobState::Held || error || (pending && printer.state == PrinterState::Stopped && !wait.toldHeld);
    const bool stuck = (pending && printer.state == PrinterState::Idle && !wait.toldHeld)
        || (job.state == JobState::Processing && wait.longSilent);
    if (!atOnce && !(wait.longTaken && (!keywords.empty() || stuck)))
        return std::nullopt;
    std::string words = job.message;
    if (words.empty())
        words = printer.message;
    if (words.empty())
        words = keywords;
    if (words.empty())
        words = endedReason(job, printerMessage);
    return words;
}

void Progress::heard(const JobFacts& job, Clock::time_point now)
{
    if (job.message != m_words || job.sheets != m_sheets) {
        m_words = job.message;
        m_sheets = job.sheets;
        m_since = now;
    }
}

bool Progress::longSilent(Clock::time_point now, Clock::duration patience) const
{
    const int silence = m_words.empty() ? 2 : 1;
    return now - m_since >= silence * patience;
}

// Held when the printer is paused or disabled, or when it is a class whose
// printers all are; the class's words are the first its printers give.
PrintResult takenState(const std::optional<PrinterFacts>& printer,
                       const std::function<std::optional<PrinterFacts>(const std::string&)>& member)
{
    if (!printer)
        return {Outcome::Printed, {}};
    if (printer->state == PrinterState::Stopped)
        return {Outcome::Held, QString::fromStdString(printer->message)};
    std::string words;
    for (const std::string& uri : printer->members) {
        const std::optional<PrinterFacts> one = member(uri);
        if (!one || one->state != PrinterState::Stopped)
            return {Outcome::Printed, {}};
        if (words.empty())
            words = one->message;
    }
    if (!printer->members.empty())
        return {Outcome::ClassHeld, QString::fromStdString(words)};
    return {Outcome::Printed, {}};
}

// It lists an indefinite hold and Release-Job. CUPS' queues can; a driverless
// printer used directly often cannot. Without an answer the hold is asked for
// all the same: a printer that sets it aside says so when the job is made,
// and a refused release of a job no longer held is no failure.
bool holdsJobs(const std::optional<PrinterFacts>& printer)
{
    if (!printer)
        return true;
    return std::find(printer->holds.begin(), printer->holds.end(), "indefinite") != printer->holds.end()
        && std::find(printer->operations.begin(), printer->operations.end(), ipp::releaseJob)
        != printer->operations.end();
}

bool mayBeHeld(const std::optional<JobFacts>& job)
{
    return !job || job->state == JobState::Held;
}

bool holdsBySetting(const std::optional<std::string>& savedHold)
{
    return savedHold && *savedHold != "no-hold";
}

// The setting is named, so that the user knows what to change.
PrintResult heldBySetting(const std::string& savedHold)
{
    return {savedHold == "indefinite" ? Outcome::HeldUntilReleased : Outcome::HeldBySetting,
            QStringLiteral("job-hold-until=%1").arg(QString::fromStdString(savedHold))};
}

Created createAnswer(int job, int status, bool answerLost, bool givenUp)
{
    if (job <= 0 || !saysYes(status)) {
        if (job > 0)
            return Created::RefusedNumbered;
        return givenUp || answerLost ? Created::PerhapsMade : Created::Refused;
    }
    return status == ipp::okIgnoredOrSubstituted ? Created::TakenWithChanges : Created::Taken;
}

JobNews jobNews(const std::optional<JobFacts>& job, bool releaseUnsure)
{
    if (!job)
        return JobNews::Unanswered;
    if (job->status == ipp::notFound)
        return JobNews::Gone;
    if (!saysYes(job->status))
        return JobNews::Unanswered;
    switch (job->state) {
    case JobState::Completed:
        return JobNews::Completed;
    case JobState::Stopped:
        return JobNews::Stopped;
    case JobState::Cancelled:
    case JobState::Aborted:
        return JobNews::Cancelled;
    case JobState::Held:
        return releaseUnsure ? JobNews::ReleaseLost : JobNews::Going;
    case JobState::Pending:
    case JobState::Processing:
        break;
    }
    return JobNews::Going;
}

bool listsEndedJob(const std::optional<JobFacts>& answer)
{
    return answer && saysYes(answer->status) && answer->id > 0;
}

// Known by the title, the user (the question asks for the user's own) and
// the program's hold, and by their age, so that another run of the program
// printing just now keeps its job.
bool isStranded(const JobFacts& job, std::string_view title, std::time_t before)
{
    return job.name == title && job.state == JobState::Held && job.hold == "indefinite" && job.created <= before;
}

// The print service's clock counts whole seconds: a second's leeway.
bool mayBeUnnumbered(const JobFacts& job, std::string_view title, std::time_t asked)
{
    return job.name == title && job.created >= asked - 1;
}

} // namespace platform::printing
