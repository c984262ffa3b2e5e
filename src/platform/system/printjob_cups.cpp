#include "cupslibrary.h"
#include "printchannel.h"
#include "printpaper.h"
#include "printstates.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <cups/cups.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// The conversation with CUPS for one job, as `lp` has it: the default
// destination with the options saved for it (lpoptions), the job created on
// it, the document sent, then the job followed on the printer. It runs on a
// thread of its own with its own connection; the job's object on the windows'
// thread keeps the time, so that nothing here can hold the user up. Here are
// the connections and the questions; what the answers mean is read in
// printstates.h, the paper chosen in printpaper.h.
namespace platform::printing {

// The numbers printstates.h reads the answers by are the library's.
static_assert(int(JobState::Pending) == IPP_JSTATE_PENDING && int(JobState::Held) == IPP_JSTATE_HELD
              && int(JobState::Processing) == IPP_JSTATE_PROCESSING && int(JobState::Stopped) == IPP_JSTATE_STOPPED
              && int(JobState::Cancelled) == IPP_JSTATE_CANCELED && int(JobState::Aborted) == IPP_JSTATE_ABORTED
              && int(JobState::Completed) == IPP_JSTATE_COMPLETED);
static_assert(int(PrinterState::Idle) == IPP_PSTATE_IDLE && int(PrinterState::Processing) == IPP_PSTATE_PROCESSING
              && int(PrinterState::Stopped) == IPP_PSTATE_STOPPED);
static_assert(ipp::okIgnoredOrSubstituted == IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED
              && ipp::okConflicting == IPP_STATUS_OK_CONFLICTING
              && ipp::notAuthenticated == IPP_STATUS_ERROR_NOT_AUTHENTICATED
              && ipp::notAuthorized == IPP_STATUS_ERROR_NOT_AUTHORIZED && ipp::notFound == IPP_STATUS_ERROR_NOT_FOUND
              && ipp::authenticationCanceled == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED
              && ipp::releaseJob == IPP_OP_RELEASE_JOB);

namespace {

// Set once, on the windows' thread, before the first worker starts; only
// read afterwards.
const Cups* cupsLoaded = nullptr;

using Outcome = PrintResult::Outcome;

// How long the print service may be silent before the worker looks whether
// it is still wanted.
constexpr double lookEverySeconds = 0.25;

// The path part of a printer's address, where its requests go.
std::string resourceOf(std::string_view uri)
{
    const std::size_t scheme = uri.find("://");
    const std::size_t path = scheme == std::string_view::npos ? std::string_view::npos : uri.find('/', scheme + 3);
    return path == std::string_view::npos ? std::string("/") : std::string(uri.substr(path));
}

// What an answer says of a printer, or of a job; what it does not say stays
// empty.
PrinterFacts printerFacts(const Ipp& answer)
{
    return {PrinterState(answer.integer("printer-state", IPP_TAG_ENUM)),
            answer.texts("printer-state-reasons", IPP_TAG_KEYWORD),
            answer.text("printer-state-message", IPP_TAG_TEXT),
            answer.texts("member-uris", IPP_TAG_URI),
            answer.texts("job-hold-until-supported", IPP_TAG_ZERO),
            answer.integers("operations-supported", IPP_TAG_ENUM)};
}
std::optional<PrinterFacts> printerFacts(const Cups& cups, ipp_t* message)
{
    const Ipp answer(cups, message);
    return answer ? std::optional(printerFacts(answer)) : std::nullopt;
}

JobFacts jobFacts(const Cups& cups, const Ipp& answer)
{
    JobFacts job;
    job.status = cups.ippGetStatusCode(answer.get());
    job.id = answer.integer("job-id", IPP_TAG_INTEGER);
    job.state = JobState(answer.integer("job-state", IPP_TAG_ENUM));
    job.reasons = answer.texts("job-state-reasons", IPP_TAG_KEYWORD);
    job.message = answer.text("job-printer-state-message", IPP_TAG_TEXT);
    job.sheets = answer.integer("job-media-sheets-completed", IPP_TAG_INTEGER);
    return job;
}
std::optional<JobFacts> jobFacts(const Cups& cups, ipp_t* message)
{
    const Ipp answer(cups, message);
    return answer ? std::optional(jobFacts(cups, answer)) : std::nullopt;
}

class Conversation : private PrinterPapers {
public:
    Conversation(const Cups& cups, std::shared_ptr<Channel> channel, std::string title, Clock::time_point deadline,
                 const PrintTimes& times)
        : m_cups(cups)
        , m_channel(std::move(channel))
        , m_title(std::move(title))
        , m_deadline(deadline)
        , m_times(times)
    {
    }
    ~Conversation()
    {
        disconnect();
        if (m_info)
            m_cups.cupsFreeDestInfo(m_info);
        if (m_dest)
            m_cups.cupsFreeDests(1, m_dest);
    }
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    // Hands the job over; true when it was taken and is to be followed
    // (followOnce(), then finish()), false when the conversation is over.
    bool run()
    {
        // The library would otherwise ask for a password on the terminal.
        m_cups.cupsSetPasswordCB2(&Conversation::noPassword, this);
        const int job = submit();
        if (job <= 0 || (m_heldByUs && !release(job))) {
            m_channel->done();
            return false;
        }
        m_job = job;
        m_taken = Clock::now();
        m_progress = Progress(m_taken);
        m_nextQuestion = m_taken + m_times.followEvery;
        // No connection is kept between the questions.
        disconnect();
        return true;
    }

    // When the job is next asked after.
    Clock::time_point nextQuestion() const { return m_nextQuestion; }

    // Asks after the job once, on a connection closed again afterwards;
    // false once it has ended on the printer, the print service no longer
    // knows it, or the program has ended. Tells the user when it did not
    // complete, and once when it is not printing (see notPrinting()).
    bool followOnce()
    {
        m_cups.cupsSetPasswordCB2(&Conversation::noPassword, this);
        const bool more = m_channel->heard() && askAfter(m_job);
        disconnect();
        m_nextQuestion = Clock::now() + m_times.followEvery;
        return more;
    }

    // The following is over: there is nothing more to tell.
    void finish() { m_channel->done(); }

private:
    // Hands the job over; the job's number once the print service has taken
    // it and the user has been told so, 0 otherwise. Where the printer can
    // hold jobs, the job is created held and stays held until the user has
    // been told it is printed (then release() lets it go), so that a job
    // given up on can never print, even when the print service comes back
    // too late to hear it cancelled. A printer that cannot (a driverless
    // printer used directly) prints it as soon as it has it.
    int submit()
    {
        m_waitUntil = m_deadline;
        m_stage = Stage::Submitting;
        if (!connect()) {
            // Nothing answers there: the local print service is not running,
            // or a print server named for the program is off or out of reach.
            const std::string_view server = m_cups.cupsServer();
            const bool local = server.empty() || server.front() == '/' || server == "localhost";
            return tell({local ? Outcome::NoPrinter : Outcome::Unreachable, {}});
        }
        // The default destination as `lp` finds it (LPDEST, PRINTER,
        // lpoptions, the server's), with the options saved for it.
        m_dest = m_cups.cupsGetNamedDest(m_http, nullptr, nullptr);
        if (!m_dest) {
            // The library says "no default printer" also when its questions
            // got no answer: asked again, a service that answers says so.
            if (!m_passwordAsked && !serviceAnswers())
                return tell({Outcome::NotAnswering, {}});
            return tell(failure(Outcome::NoPrinter, false));
        }
        if (const char* uri = option("printer-uri-supported"))
            m_resource = resourceOf(uri);
        m_info = m_cups.cupsCopyDestInfo(m_http, m_dest);
        if (!m_info && m_cups.cupsLastError() == IPP_STATUS_ERROR_INTERNAL) {
            // No answer at all: the connection, which the lookup before
            // used, was closed before the question was answered (a server
            // may close a connection it kept open at any moment). The
            // question changes nothing, so it is asked once more, on a
            // connection of its own; still unanswered, the service is not
            // answering: no printer has said anything.
            disconnect();
            if (!connect())
                return tell({Outcome::NotAnswering, {}});
            m_info = m_cups.cupsCopyDestInfo(m_http, m_dest);
            if (!m_info && m_cups.cupsLastError() == IPP_STATUS_ERROR_INTERNAL && !m_passwordAsked)
                return tell({Outcome::NotAnswering, {}});
        }
        if (!m_info)
            return tell(failure(Outcome::Refused, true));

        const char* media = option("media");
        const char* pageSize = option("PageSize");
        const std::optional<QByteArray> document =
            m_channel->document(choosePaper(media ? media : "", pageSize ? pageSize : "", *this), m_deadline);
        if (!document)
            return 0;

        // A hold the user saved for the printer is theirs: kept, and the job
        // is left to it.
        const char* const savedHoldOption = option("job-hold-until");
        const std::optional<std::string> savedHold =
            savedHoldOption ? std::optional<std::string>(savedHoldOption) : std::nullopt;
        m_heldBySetting = holdsBySetting(savedHold);
        m_heldByUs = !m_heldBySetting
            && holdsJobs(printerFacts(
                m_cups, ask(IPP_OP_GET_PRINTER_ATTRIBUTES, 0, {"job-hold-until-supported", "operations-supported"})));
        Options options(m_cups);
        for (int i = 0; i < m_dest->num_options; ++i)
            options.add(m_dest->options[i].name, m_dest->options[i].value);
        if (m_heldByUs)
            options.add("job-hold-until", "indefinite");
        // Told once this print's own outcome has been.
        if (m_heldByUs && cancelStranded())
            m_channel->failed({Outcome::EarlierNotPrinted, {}});

        const std::time_t asked = std::time(nullptr);
        int job = 0;
        const ipp_status_t created =
            m_cups.cupsCreateDestJob(m_http, m_dest, m_info, &job, m_title.c_str(), options.count(), options.get());
        const Created answer = createAnswer(job, created, m_cups.cupsLastError() == IPP_STATUS_ERROR_INTERNAL,
                                            job <= 0 && m_channel->givenUp());
        if (answer == Created::RefusedNumbered || answer == Created::PerhapsMade || answer == Created::Refused) {
            const PrintResult refused = failure(Outcome::Refused, true);
            // When the answer was lost rather than a refusal, the job may
            // exist although its number never came back.
            if (answer == Created::RefusedNumbered)
                cancel(job);
            else if (answer == Created::PerhapsMade)
                cancelUnnumbered(asked);
            return tell(refused);
        }
        if (!send(job, *document)) {
            const PrintResult refused =
                m_answerLost ? PrintResult{Outcome::NotAnswering, {}} : failure(Outcome::Refused, true);
            cancel(job);
            return tell(refused);
        }
        // A printer that set some of the job's attributes aside may have set
        // the hold aside with them: the job's state says.
        if (m_heldByUs && answer == Created::TakenWithChanges)
            m_heldByUs = isHeld(job);
        const PrintResult taken = m_heldBySetting ? heldBySetting(*savedHold) : printerState();
        m_toldHeld = taken.outcome == Outcome::Held || taken.outcome == Outcome::ClassHeld;
        if (!m_channel->claim()) {
            // Too late: the user has read that it was not printed. The job
            // is held: if this cancel is lost too, it waits, and never prints.
            cancel(job);
            return 0;
        }
        m_channel->submitted(taken);
        return job;
    }

    // Sends the document, and waits for the print service's answer to it:
    // an answer that did not arrive whole is no acceptance.
    bool send(int job, const QByteArray& document)
    {
        const http_status_t started =
            m_cups.cupsStartDestDocument(m_http, m_dest, m_info, job, m_title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1);
        if (started != HTTP_STATUS_CONTINUE) {
            m_answerLost = started == HTTP_STATUS_ERROR;
            return false;
        }
        constexpr qsizetype chunk = 16 * 1024;
        for (qsizetype at = 0; at < document.size(); at += chunk) {
            if (m_channel->givenUp())
                return false;
            const http_status_t written = m_cups.cupsWriteRequestData(m_http, document.constData() + at,
                                                                      size_t(std::min(chunk, document.size() - at)));
            if (written != HTTP_STATUS_CONTINUE) {
                m_answerLost = written == HTTP_STATUS_ERROR;
                return false;
            }
        }
        const Ipp answer(m_cups, m_cups.cupsGetResponse(m_http, m_resource.c_str()));
        if (!answer) {
            m_answerLost = true;
            return false;
        }
        return m_cups.ippGetStatusCode(answer.get()) <= IPP_STATUS_OK_CONFLICTING;
    }

    // What the user is told of the job just taken: held when the printer,
    // or every printer of its class, is paused.
    PrintResult printerState()
    {
        return takenState(
            printerFacts(
                m_cups,
                ask(IPP_OP_GET_PRINTER_ATTRIBUTES, 0, {"printer-state", "printer-state-message", "member-uris"})),
            [this](const std::string& member) {
                return printerFacts(m_cups, askAt(member.c_str(), {"printer-state", "printer-state-message"}));
            });
    }

    // Whether the job is held; true when the print service does not say,
    // so that the release is tried.
    bool isHeld(int job) { return mayBeHeld(jobFacts(m_cups, ask(IPP_OP_GET_JOB_ATTRIBUTES, job, {"job-state"}))); }

    // Lets the held job print, the user having been told that it prints;
    // false when the print service refused and the job is still held, and
    // then the user is told that it did not print and the job is cancelled
    // (a job that is no longer held is on its way, and is followed). An
    // answer that was lost leaves the question to the following: a job still
    // held then was not released.
    bool release(int job)
    {
        m_stage = Stage::Releasing;
        m_waitUntil = Clock::now() + m_times.questionPatience;
        const Ipp answer(m_cups, request(IPP_OP_RELEASE_JOB, job, {}));
        if (answer && m_cups.ippGetStatusCode(answer.get()) > IPP_STATUS_OK_CONFLICTING && isHeld(job)) {
            m_channel->failed(failure(Outcome::Refused, true));
            cancel(job);
            return false;
        }
        m_releaseUnsure = !answer;
        if (!answer)
            disconnect(); // the next question goes on a fresh connection
        return true;
    }

    // One question after the job; false when there is nothing more to ask.
    bool askAfter(int job)
    {
        m_stage = Stage::Following;
        m_waitUntil = Clock::now() + m_times.questionPatience;
        const std::optional<JobFacts> answer = jobFacts(
            m_cups,
            request(IPP_OP_GET_JOB_ATTRIBUTES, job,
                    {"job-state", "job-state-reasons", "job-printer-state-message", "job-media-sheets-completed"}));
        switch (jobNews(answer, m_releaseUnsure)) {
        case JobNews::Unanswered:
            return true; // the print service may come back; the job is still its
        case JobNews::Gone:
            // A print service that keeps its ended jobs has lost this one
            // (restarted without it, or purged it) before it was seen to
            // complete; one that keeps none has forgotten it once it ended,
            // and it is out of the program's hands.
            if (keepsHistory())
                m_channel->failed({Outcome::Lost, {}});
            return false;
        case JobNews::Completed:
            return false;
        case JobNews::Stopped:
        case JobNews::Cancelled:
            m_channel->failed({answer->state == JobState::Stopped ? Outcome::Stopped : Outcome::Cancelled,
                               QString::fromStdString(reason(*answer))});
            return false;
        case JobNews::ReleaseLost:
            // The release never arrived: the job has not printed, and now
            // never will.
            cancel(job);
            m_channel->failed({Outcome::NotAnswering, {}});
            return false;
        case JobNews::Going:
            break;
        }
        m_releaseUnsure = false;
        const Clock::time_point now = Clock::now();
        m_progress.heard(*answer, now);
        if (!m_waitingTold && !m_heldBySetting) {
            const std::optional<std::string> why = notPrinting(
                *answer,
                {now - m_taken >= m_times.noProgress, m_progress.longSilent(now, m_times.noProgress), m_toldHeld});
            if (why) {
                m_channel->failed({Outcome::Waiting, QString::fromStdString(*why)});
                m_waitingTold = true;
            }
        }
        return true;
    }

    // Whether a job that has not ended is kept from printing, with the
    // printer's words, the printer asked now.
    std::optional<std::string> notPrinting(const JobFacts& job, Wait wait)
    {
        const std::optional<PrinterFacts> printer = printerFacts(
            m_cups,
            ask(IPP_OP_GET_PRINTER_ATTRIBUTES, 0, {"printer-state", "printer-state-reasons", "printer-state-message"}));
        if (!printer)
            return std::nullopt;
        return printing::notPrinting(job, *printer, wait, [this] { return printerMessage(); });
    }

    // The printer's words on a job that did not complete.
    std::string reason(const JobFacts& job)
    {
        return endedReason(job, [this] { return printerMessage(); });
    }

    // The printer's message now; empty when it did not say.
    std::string printerMessage()
    {
        const Ipp printer(m_cups, ask(IPP_OP_GET_PRINTER_ATTRIBUTES, 0, {"printer-state-message"}));
        return printer ? printer.text("printer-state-message", IPP_TAG_TEXT) : std::string();
    }

    // A request about the destination, or one of its jobs, on the
    // conversation's connection: the whole answer, whatever its status, or
    // null when none arrived.
    ipp_t* request(ipp_op_t operation, int job, std::initializer_list<const char*> attributes)
    {
        if (!m_http && !connect())
            return nullptr;
        ipp_t* request = m_cups.ippNewRequest(operation);
        addTarget(request, job);
        const std::vector<const char*> names(attributes);
        if (!names.empty())
            m_cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(names.size()),
                                 nullptr, names.data());
        return m_cups.cupsDoRequest(m_http, request, "/");
    }

    // Whether the print service keeps the jobs that have ended: it lists
    // one of them, of the printer's or, on a print server, of any of its
    // printers.
    bool keepsHistory()
    {
        const char* uri = option("printer-uri-supported");
        for (const char* target : {uri ? uri : "", "ipp://localhost/"}) {
            if (!m_http && !connect())
                return false;
            ipp_t* request = m_cups.ippNewRequest(IPP_OP_GET_JOBS);
            m_cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, target);
            m_cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                                m_cups.cupsUser());
            m_cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "completed");
            m_cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", 1);
            m_cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-id");
            if (listsEndedJob(jobFacts(m_cups, m_cups.cupsDoRequest(m_http, request, "/"))))
                return true;
        }
        return false;
    }

    // A question about another printer than the destination (a member of
    // its class), by its address; only of use when it says yes.
    ipp_t* askAt(const char* uri, std::initializer_list<const char*> attributes)
    {
        if (!m_http && !connect())
            return nullptr;
        ipp_t* request = m_cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        m_cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        m_cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                            m_cups.cupsUser());
        const std::vector<const char*> names(attributes);
        m_cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(names.size()),
                             nullptr, names.data());
        ipp_t* answer = m_cups.cupsDoRequest(m_http, request, "/");
        if (answer && m_cups.ippGetStatusCode(answer) > IPP_STATUS_OK_CONFLICTING) {
            m_cups.ippDelete(answer);
            return nullptr;
        }
        return answer;
    }

    // A question whose answer is only of use when it says yes.
    ipp_t* ask(ipp_op_t operation, int job, std::initializer_list<const char*> attributes)
    {
        ipp_t* answer = request(operation, job, attributes);
        if (answer && m_cups.ippGetStatusCode(answer) > IPP_STATUS_OK_CONFLICTING) {
            m_cups.ippDelete(answer);
            return nullptr;
        }
        return answer;
    }

    // Whether the print service answers at all, asked for its default
    // printer: an answer that there is none is an answer.
    bool serviceAnswers()
    {
        const Ipp answer(m_cups, m_cups.cupsDoRequest(m_http, m_cups.ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/"));
        return bool(answer);
    }

    const char* option(const char* name) const
    {
        return m_cups.cupsGetOption(name, m_dest->num_options, m_dest->options);
    }

    void addTarget(ipp_t* request, int job)
    {
        const char* uri = option("printer-uri-supported");
        m_cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri ? uri : "");
        if (job > 0)
            m_cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
        m_cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                            m_cups.cupsUser());
    }

    // Cancels a job of ours, on a fresh connection: the old one may be stuck
    // in the middle of a request.
    void cancel(int job)
    {
        disconnect();
        m_stage = Stage::Cancelling;
        m_waitUntil = Clock::now() + m_times.questionPatience;
        if (connect())
            m_cups.cupsCancelDestJob(m_http, m_dest, job);
    }

    // Cancels the job that a Create-Job sent at `asked` may have made when
    // its answer, with the job's number, was lost: the user's own jobs of
    // that title and from then that have not ended.
    void cancelUnnumbered(std::time_t asked)
    {
        disconnect();
        m_stage = Stage::Cancelling;
        m_waitUntil = Clock::now() + m_times.questionPatience;
        for (const JobFacts& job : ourJobs()) {
            if (mayBeUnnumbered(job, m_title, asked))
                m_cups.cupsCancelDestJob(m_http, m_dest, job.id);
        }
    }

    // Cancels the jobs of the program's that its own hold still keeps from
    // printing long after they were made: a print whose program ended (was
    // killed, or lost power) between the document and the release left them
    // on the printer for good. Known by the title, the user and the hold,
    // and by their age, so that another run of the program printing just
    // now keeps its job. True when it cancelled any.
    bool cancelStranded()
    {
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(m_times.strandedAfter).count();
        const std::time_t before = std::time(nullptr) - std::time_t(age);
        bool cancelled = false;
        for (const JobFacts& job : ourJobs()) {
            if (isStranded(job, m_title, before))
                cancelled = m_cups.cupsCancelDestJob(m_http, m_dest, job.id) == IPP_STATUS_OK || cancelled;
        }
        return cancelled;
    }

    // The user's own jobs on the printer that have not ended.
    std::vector<JobFacts> ourJobs()
    {
        const Ipp answer(m_cups, [this] {
            if (!m_http && !connect())
                return static_cast<ipp_t*>(nullptr);
            ipp_t* request = m_cups.ippNewRequest(IPP_OP_GET_JOBS);
            addTarget(request, 0);
            m_cups.ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
            m_cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
            const char* names[] = {"job-id", "job-name", "time-at-creation", "job-state", "job-hold-until"};
            m_cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 5, nullptr,
                                 names);
            return m_cups.cupsDoRequest(m_http, request, "/");
        }());
        std::vector<JobFacts> jobs;
        if (!answer)
            return jobs;
        // The jobs come one after another, each starting with its job-id.
        JobFacts job;
        const auto take = [&] {
            if (job.id > 0)
                jobs.push_back(job);
            job = {};
        };
        for (ipp_attribute_t* attribute = m_cups.ippFirstAttribute(answer.get()); attribute;
             attribute = m_cups.ippNextAttribute(answer.get())) {
            const char* attributeName = m_cups.ippGetName(attribute);
            if (!attributeName) {
                take();
                continue;
            }
            const std::string_view what(attributeName);
            const char* text = m_cups.ippGetString(attribute, 0, nullptr);
            if (what == "job-id")
                job.id = m_cups.ippGetInteger(attribute, 0);
            else if (what == "job-name")
                job.name = text ? text : "";
            else if (what == "time-at-creation")
                job.created = m_cups.ippGetInteger(attribute, 0);
            else if (what == "job-state")
                job.state = JobState(m_cups.ippGetInteger(attribute, 0));
            else if (what == "job-hold-until")
                job.hold = text ? text : "";
        }
        take();
        return jobs;
    }

    // The printer's paper, as choosePaper() asks for it.
    std::optional<std::pair<int, int>> standardSize(const std::string& name) override
    {
        const pwg_media_t* media = m_cups.pwgMediaForPWG(name.c_str());
        if (!media)
            media = m_cups.pwgMediaForLegacy(name.c_str());
        if (!media)
            media = m_cups.pwgMediaForPPD(name.c_str());
        if (!media || media->width <= 0 || media->length <= 0)
            return std::nullopt;
        return std::pair{media->width, media->length};
    }
    std::optional<Paper> byName(const std::string& name) override
    {
        cups_size_t size{};
        if (m_cups.cupsGetDestMediaByName(m_http, m_dest, m_info, name.c_str(), CUPS_MEDIA_FLAGS_DEFAULT, &size))
            return paperOf(size);
        return std::nullopt;
    }
    std::optional<Paper> bySize(int width, int length) override
    {
        cups_size_t size{};
        if (m_cups.cupsGetDestMediaBySize(m_http, m_dest, m_info, width, length, CUPS_MEDIA_FLAGS_DEFAULT, &size))
            return paperOf(size);
        return std::nullopt;
    }
    std::string defaultName() override
    {
        const Ipp answer(m_cups, ask(IPP_OP_GET_PRINTER_ATTRIBUTES, 0, {"media-default"}));
        return answer ? answer.text("media-default", IPP_TAG_ZERO) : std::string();
    }
    // The library's own default falls back on the locale's paper.
    std::optional<Paper> serviceDefault() override
    {
        cups_size_t size{};
        if (m_cups.cupsGetDestMediaDefault(m_http, m_dest, m_info, CUPS_MEDIA_FLAGS_DEFAULT, &size))
            return paperOf(size);
        return std::nullopt;
    }

    std::vector<std::string> supportedNames() override
    {
        const Ipp answer(m_cups, ask(IPP_OP_GET_PRINTER_ATTRIBUTES, 0, {"media-supported"}));
        return answer ? answer.texts("media-supported", IPP_TAG_ZERO) : std::vector<std::string>();
    }
    // A queue's PPD is a file the print service gives at /printers/NAME.ppd;
    // a driverless printer has none.
    std::string ppd() override
    {
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
        if (!file || !m_dest->name)
            return {};
        const std::string resource = std::string("/printers/") + m_dest->name + ".ppd";
        if (m_cups.cupsGetFd(m_http, resource.c_str(), fileno(file.get())) != HTTP_STATUS_OK)
            return {};
        std::rewind(file.get());
        std::string text;
        char block[4096];
        for (std::size_t read; (read = std::fread(block, 1, sizeof block, file.get())) > 0;)
            text.append(block, read);
        return text;
    }

    static Paper paperOf(const cups_size_t& size)
    {
        return {size.width, size.length, size.left, size.bottom, size.right, size.top};
    }

    // What a failed request means for the user: a password asked for, or
    // `otherwise`, with the print service's words when `withWords`.
    PrintResult failure(Outcome otherwise, bool withWords) const
    {
        if (wantsPassword(m_passwordAsked, m_cups.cupsLastError()))
            return {Outcome::NeedsPassword, {}};
        return {otherwise, withWords ? QString::fromUtf8(m_cups.cupsLastErrorString()) : QString()};
    }

    // Tells the outcome of a handing over that failed, unless the user has
    // already been told that the print service is not answering.
    int tell(const PrintResult& result)
    {
        if (m_channel->claim())
            m_channel->submitted(result);
        return 0;
    }

    bool connect()
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_waitUntil - Clock::now()).count();
        if (left <= 0)
            return false;
        m_http = m_cups.httpConnect2(m_cups.cupsServer(), m_cups.ippPort(), nullptr, AF_UNSPEC, m_cups.cupsEncryption(),
                                     1, int(left), nullptr);
        if (m_http)
            m_cups.httpSetTimeout(m_http, lookEverySeconds, &Conversation::keepWaiting, this);
        return m_http != nullptr;
    }

    void disconnect()
    {
        if (m_http)
            m_cups.httpClose(m_http);
        m_http = nullptr;
    }

    // Called by the library each time the print service has been silent for
    // a while: go on waiting, or give the request up.
    static int keepWaiting(http_t*, void* self)
    {
        const auto* conversation = static_cast<const Conversation*>(self);
        const Channel& channel = *conversation->m_channel;
        switch (conversation->m_stage) {
        case Stage::Submitting: // until the user is told it is not answering
            if (channel.givenUp())
                return 0;
            break;
        case Stage::Following: // while there is someone to tell
            if (!channel.heard())
                return 0;
            break;
        case Stage::Releasing:  // the user has been told it prints
        case Stage::Cancelling: // whoever waits: nothing of the job may print
            break;
        }
        return Clock::now() < conversation->m_waitUntil ? 1 : 0;
    }

    static const char* noPassword(const char*, http_t*, const char*, const char*, void* self)
    {
        static_cast<Conversation*>(self)->m_passwordAsked = true;
        return nullptr;
    }

    const Cups& m_cups;
    const std::shared_ptr<Channel> m_channel;
    const std::string m_title;
    const Clock::time_point m_deadline;
    const PrintTimes m_times;
    Clock::time_point m_waitUntil;
    enum class Stage { Submitting, Releasing, Cancelling, Following };
    Stage m_stage = Stage::Submitting;
    bool m_passwordAsked = false;
    bool m_answerLost = false;    // a request of the handing over got no whole answer
    bool m_heldBySetting = false; // the user's saved job-hold-until holds the job, not the program
    bool m_heldByUs = false;      // the program's hold keeps the job until it is released
    bool m_toldHeld = false;      // the user was told the job waits on a paused printer
    // The following of a taken job.
    int m_job = 0;
    Clock::time_point m_taken;
    Clock::time_point m_nextQuestion;
    Progress m_progress{Clock::time_point()};
    bool m_waitingTold = false;
    bool m_releaseUnsure = false; // the release got no answer: the following finds out
    std::string m_resource = "/";
    http_t* m_http = nullptr;
    cups_dest_t* m_dest = nullptr;
    cups_dinfo_t* m_info = nullptr;
};

// Follows every taken job on one thread, a question at a time, each on a
// connection closed again after it: however many jobs wait on a paused
// printer or a saved hold all day, the program holds one thread and at most
// one connection for them, and the print server's client slots stay free
// for everyone else. The thread is the worker of the first job to be
// followed, which goes on following until no job is left.
class Follower {
public:
    // Takes the job to be followed; true when the calling worker is to
    // follow, as none does.
    static bool add(std::unique_ptr<Conversation> conversation)
    {
        Follower& follower = instance();
        const std::lock_guard lock(follower.m_mutex);
        follower.m_jobs.push_back(std::move(conversation));
        follower.m_changed.notify_all();
        return !std::exchange(follower.m_running, true);
    }

    // Asks after each job when it is due, until there is none.
    static void follow()
    {
        Follower& follower = instance();
        std::unique_lock lock(follower.m_mutex);
        for (;;) {
            if (follower.m_jobs.empty()) {
                follower.m_running = false;
                return;
            }
            const auto due =
                std::min_element(follower.m_jobs.begin(), follower.m_jobs.end(),
                                 [](const auto& a, const auto& b) { return a->nextQuestion() < b->nextQuestion(); });
            const Clock::time_point when = (*due)->nextQuestion();
            if (Clock::now() < when) {
                follower.m_changed.wait_until(lock, when);
                continue;
            }
            // Out of the list while it is asked after, so that new jobs
            // can come meanwhile.
            std::unique_ptr<Conversation> conversation = std::move(*due);
            follower.m_jobs.erase(due);
            lock.unlock();
            if (conversation->followOnce()) {
                lock.lock();
                follower.m_jobs.push_back(std::move(conversation));
                continue;
            }
            conversation->finish();
            conversation.reset();
            lock.lock();
        }
    }

private:
    // Never destroyed: it may still be following when the program ends.
    static Follower& instance()
    {
        static Follower* const follower = new Follower;
        return *follower;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<Conversation>> m_jobs;
    bool m_running = false;
};

} // namespace

bool printingInstalled()
{
    if (!cupsLoaded)
        cupsLoaded = loadCups();
    return cupsLoaded != nullptr;
}

void startWorker(std::shared_ptr<Channel> channel, const std::string& title, Clock::time_point deadline,
                 const PrintTimes& times,
                 const std::function<void(QPainter&)>& /*draw: the page goes as PDF, asked for on the channel*/)
{
    // Detached: a worker still blocked in the library when the program ends
    // must not hold it up, and touches nothing of the program's but the
    // channel it shares.
    std::thread([cups = cupsLoaded, channel = std::move(channel), title, deadline, times]() mutable {
        auto conversation =
            std::make_unique<Conversation>(*cups, std::move(channel), std::move(title), deadline, times);
        if (conversation->run() && Follower::add(std::move(conversation)))
            Follower::follow();
    }).detach();
}

} // namespace platform::printing
