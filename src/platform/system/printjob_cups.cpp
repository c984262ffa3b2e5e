#include "printchannel.h"

#include <QLibrary>
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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
// thread keeps the time, so that nothing here can hold the user up.
namespace platform::printing {

namespace {

// The print service's client library, loaded at the first print rather than
// at start: it brings some twenty libraries of its own (encryption,
// Kerberos, service discovery), which would slow every start of the program
// for a command a clerk uses now and then. Each function the program calls is
// named once, here: the table's members and the names looked up both come
// from this list.
// clang-format off
#define CENNIK_CUPS_FUNCTIONS(X)                                                                                    \
    X(httpConnect2) X(httpSetTimeout) X(httpClose) X(cupsServer) X(ippPort) X(cupsEncryption) X(cupsUser)           \
    X(cupsSetPasswordCB2) X(cupsGetNamedDest) X(cupsFreeDests) X(cupsGetOption) X(cupsAddOption) X(cupsFreeOptions) \
    X(cupsCopyDestInfo) X(cupsGetDestMediaByName) X(cupsGetDestMediaBySize) X(cupsGetDestMediaDefault)              \
    X(cupsFreeDestInfo) X(cupsCreateDestJob) X(cupsStartDestDocument) X(cupsWriteRequestData) X(cupsGetResponse)   \
    X(cupsCancelDestJob) X(cupsLastError) X(cupsLastErrorString) X(cupsDoRequest) X(ippNewRequest) X(ippAddString) \
    X(ippAddStrings) X(ippAddInteger) X(ippAddBoolean) X(ippFindAttribute) X(ippFirstAttribute) X(ippNextAttribute) \
    X(ippGetName) X(ippGetInteger) X(ippGetString) X(ippGetCount) X(ippGetStatusCode) X(ippDelete)                 \
    X(pwgMediaForPWG) X(pwgMediaForLegacy) X(pwgMediaForPPD) X(cupsGetFd)
// clang-format on

struct Cups {
#define CENNIK_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
    CENNIK_CUPS_FUNCTIONS(CENNIK_CUPS_MEMBER)
#undef CENNIK_CUPS_MEMBER
};

// Set once, on the windows' thread, before the first worker starts; only
// read afterwards.
const Cups* cupsLoaded = nullptr;

const Cups* loadCups()
{
    QLibrary library(QStringLiteral("cups"), 2);
    if (!library.load())
        return nullptr;
    Cups cups;
    bool complete = true;
    const auto resolve = [&library, &complete](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        complete = complete && function != nullptr;
    };
#define CENNIK_CUPS_RESOLVE(name) resolve(cups.name, #name);
    CENNIK_CUPS_FUNCTIONS(CENNIK_CUPS_RESOLVE)
#undef CENNIK_CUPS_RESOLVE
    if (!complete) {
        // Tried again, from the start, at the next print.
        library.unload();
        return nullptr;
    }
    // Kept loaded for the rest of the run (a QLibrary left alone never
    // unloads), and the table with it.
    static const Cups kept = cups;
    return &kept;
}

using Outcome = PrintResult::Outcome;

// How long the print service may be silent before the worker looks whether
// it is still wanted.
constexpr double lookEverySeconds = 0.25;

// One of the library's IPP messages, freed by it again.
class Ipp {
public:
    Ipp(const Cups& cups, ipp_t* ipp)
        : m_cups(cups)
        , m_ipp(ipp)
    {
    }
    ~Ipp()
    {
        if (m_ipp)
            m_cups.ippDelete(m_ipp);
    }
    Ipp(const Ipp&) = delete;
    Ipp& operator=(const Ipp&) = delete;
    ipp_t* get() const { return m_ipp; }
    explicit operator bool() const { return m_ipp != nullptr; }

    int integer(const char* name, ipp_tag_t tag) const
    {
        ipp_attribute_t* attribute = m_cups.ippFindAttribute(m_ipp, name, tag);
        return attribute ? m_cups.ippGetInteger(attribute, 0) : 0;
    }
    std::string text(const char* name, ipp_tag_t tag) const
    {
        ipp_attribute_t* attribute = m_cups.ippFindAttribute(m_ipp, name, tag);
        const char* value = attribute ? m_cups.ippGetString(attribute, 0, nullptr) : nullptr;
        return value ? value : "";
    }
    std::vector<int> integers(const char* name, ipp_tag_t tag) const
    {
        std::vector<int> values;
        ipp_attribute_t* attribute = m_cups.ippFindAttribute(m_ipp, name, tag);
        for (int i = 0; attribute && i < m_cups.ippGetCount(attribute); ++i)
            values.push_back(m_cups.ippGetInteger(attribute, i));
        return values;
    }
    std::vector<std::string> texts(const char* name, ipp_tag_t tag) const
    {
        std::vector<std::string> values;
        ipp_attribute_t* attribute = m_cups.ippFindAttribute(m_ipp, name, tag);
        for (int i = 0; attribute && i < m_cups.ippGetCount(attribute); ++i) {
            if (const char* value = m_cups.ippGetString(attribute, i, nullptr))
                values.emplace_back(value);
        }
        return values;
    }

private:
    const Cups& m_cups;
    ipp_t* m_ipp;
};

// The options a job is created with, freed by the library again.
class Options {
public:
    explicit Options(const Cups& cups)
        : m_cups(cups)
    {
    }
    ~Options() { m_cups.cupsFreeOptions(m_count, m_options); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
    void add(const char* name, const char* value) { m_count = m_cups.cupsAddOption(name, value, m_count, &m_options); }
    int count() const { return m_count; }
    cups_option_t* get() const { return m_options; }

private:
    const Cups& m_cups;
    int m_count = 0;
    cups_option_t* m_options = nullptr;
};

// The path part of a printer's address, where its requests go.
std::string resourceOf(std::string_view uri)
{
    const std::size_t scheme = uri.find("://");
    const std::size_t path = scheme == std::string_view::npos ? std::string_view::npos : uri.find('/', scheme + 3);
    return path == std::string_view::npos ? std::string("/") : std::string(uri.substr(path));
}

// A printer's state reasons that keep its jobs from printing until someone or
// something outside the program acts: it is switched off, unplugged,
// unreachable over the network, or out of something. (A network printer that
// refuses connections is told by its queue's message alone.)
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

class Conversation {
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
        m_progressed = m_taken;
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

        const std::optional<QByteArray> document = m_channel->document(paper(), m_deadline);
        if (!document)
            return 0;

        // A hold the user saved for the printer is theirs: kept, and the job
        // is left to it.
        const char* savedHold = option("job-hold-until");
        m_heldBySetting = savedHold && std::string_view(savedHold) != "no-hold";
        m_heldByUs = !m_heldBySetting && holdsJobs();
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
        if (job <= 0 || created > IPP_STATUS_OK_CONFLICTING) {
            const PrintResult refused = failure(Outcome::Refused, true);
            // When the answer was lost rather than a refusal, the job may
            // exist although its number never came back.
            if (job > 0)
                cancel(job);
            else if (m_channel->givenUp() || m_cups.cupsLastError() == IPP_STATUS_ERROR_INTERNAL)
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
        if (m_heldByUs && created == IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED)
            m_heldByUs = isHeld(job);
        const bool untilReleased = m_heldBySetting && std::string_view(savedHold) == "indefinite";
        const PrintResult taken = m_heldBySetting
            ? PrintResult{untilReleased ? Outcome::HeldUntilReleased : Outcome::HeldBySetting,
                          QStringLiteral("job-hold-until=%1").arg(QString::fromUtf8(savedHold))}
            : printerState();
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

    // Taken; held when the printer is paused or disabled, or when it is a
    // class whose printers all are.
    PrintResult printerState()
    {
        const Ipp answer(
            m_cups, ask(IPP_OP_GET_PRINTER_ATTRIBUTES, 0, {"printer-state", "printer-state-message", "member-uris"}));
        if (!answer)
            return {Outcome::Printed, {}};
        if (answer.integer("printer-state", IPP_TAG_ENUM) == IPP_PSTATE_STOPPED)
            return {Outcome::Held, QString::fromStdString(answer.text("printer-state-message", IPP_TAG_TEXT))};
        const std::vector<std::string> members = answer.texts("member-uris", IPP_TAG_URI);
        std::string words;
        for (const std::string& member : members) {
            const Ipp printer(m_cups, askAt(member.c_str(), {"printer-state", "printer-state-message"}));
            if (!printer || printer.integer("printer-state", IPP_TAG_ENUM) != IPP_PSTATE_STOPPED)
                return {Outcome::Printed, {}};
            if (words.empty())
                words = printer.text("printer-state-message", IPP_TAG_TEXT);
        }
        if (!members.empty())
            return {Outcome::ClassHeld, QString::fromStdString(words)};
        return {Outcome::Printed, {}};
    }

    // Whether the printer can hold a job and let it go again: it lists an
    // indefinite hold and Release-Job. CUPS' queues can; a driverless
    // printer used directly often cannot. Without an answer the hold is
    // asked for all the same: a printer that sets it aside says so when the
    // job is made, and a refused release of a job no longer held is no
    // failure.
    bool holdsJobs()
    {
        const Ipp answer(m_cups,
                         ask(IPP_OP_GET_PRINTER_ATTRIBUTES, 0, {"job-hold-until-supported", "operations-supported"}));
        if (!answer)
            return true;
        const std::vector<std::string> holds = answer.texts("job-hold-until-supported", IPP_TAG_ZERO);
        const std::vector<int> operations = answer.integers("operations-supported", IPP_TAG_ENUM);
        return std::find(holds.begin(), holds.end(), "indefinite") != holds.end()
            && std::find(operations.begin(), operations.end(), int(IPP_OP_RELEASE_JOB)) != operations.end();
    }

    // Whether the job is held; true when the print service does not say,
    // so that the release is tried.
    bool isHeld(int job)
    {
        const Ipp answer(m_cups, ask(IPP_OP_GET_JOB_ATTRIBUTES, job, {"job-state"}));
        return !answer || answer.integer("job-state", IPP_TAG_ENUM) == IPP_JSTATE_HELD;
    }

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
        const Ipp answer(
            m_cups,
            request(IPP_OP_GET_JOB_ATTRIBUTES, job,
                    {"job-state", "job-state-reasons", "job-printer-state-message", "job-media-sheets-completed"}));
        if (!answer)
            return true; // the print service may come back; the job is still its
        const ipp_status_t status = m_cups.ippGetStatusCode(answer.get());
        if (status == IPP_STATUS_ERROR_NOT_FOUND) {
            // Gone. A print service that keeps its ended jobs has lost
            // this one (restarted without it, or purged it) before it
            // was seen to complete; one that keeps none has forgotten
            // it once it ended, and it is out of the program's hands.
            if (keepsHistory())
                m_channel->failed({Outcome::Lost, {}});
            return false;
        }
        if (status > IPP_STATUS_OK_CONFLICTING)
            return true;
        const auto state = ipp_jstate_t(answer.integer("job-state", IPP_TAG_ENUM));
        if (state == IPP_JSTATE_COMPLETED)
            return false;
        if (state == IPP_JSTATE_STOPPED || state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) {
            m_channel->failed({state == IPP_JSTATE_STOPPED ? Outcome::Stopped : Outcome::Cancelled,
                               QString::fromStdString(reason(answer))});
            return false;
        }
        if (state == IPP_JSTATE_HELD && m_releaseUnsure) {
            // The release never arrived: the job has not printed, and
            // now never will.
            cancel(job);
            m_channel->failed({Outcome::NotAnswering, {}});
            return false;
        }
        m_releaseUnsure = false;
        // What the printer last said of the job, and since when: a printer
        // that warms up, then prints page after page, is getting on with it.
        const Clock::time_point now = Clock::now();
        const std::string words = answer.text("job-printer-state-message", IPP_TAG_TEXT);
        const int sheets = answer.integer("job-media-sheets-completed", IPP_TAG_INTEGER);
        if (words != m_lastWords || sheets != m_lastSheets) {
            m_lastWords = words;
            m_lastSheets = sheets;
            m_progressed = now;
        }
        if (!m_waitingTold && !m_heldBySetting) {
            // A printer that has said nothing at all of the job yet is
            // given as long again to say why.
            const int silence = m_lastWords.empty() ? 2 : 1;
            const std::optional<std::string> why = notPrinting(answer, now - m_taken >= m_times.noProgress,
                                                               now - m_progressed >= silence * m_times.noProgress);
            if (why) {
                m_channel->failed({Outcome::Waiting, QString::fromStdString(*why)});
                m_waitingTold = true;
            }
        }
        return true;
    }

    // Whether a job that has not ended is kept from printing, with the
    // printer's words: its message on the job, or the printer's, or else
    // the reasons. Told at once: the print service holds the job back (a
    // device that failed, under any error policy), the printer stopped
    // under it, or the printer reports an error. Told once the job has long
    // been taken: the printer says what keeps it (switched off, unreachable,
    // out of paper), the job waited with nothing else on the printer, or the
    // printer has long said nothing new of the job it has. A printer the user was told
    // is paused is known to be so.
    std::optional<std::string> notPrinting(const Ipp& job, bool longTaken, bool longSilent)
    {
        const Ipp printer(
            m_cups,
            ask(IPP_OP_GET_PRINTER_ATTRIBUTES, 0, {"printer-state", "printer-state-reasons", "printer-state-message"}));
        if (!printer)
            return std::nullopt;
        std::string keywords;
        bool error = false;
        for (const std::string& keyword : printer.texts("printer-state-reasons", IPP_TAG_KEYWORD)) {
            if (blocksPrinting(keyword))
                keywords += (keywords.empty() ? "" : ", ") + keyword;
            error = error || keyword.ends_with("-error");
        }
        const auto state = ipp_jstate_t(job.integer("job-state", IPP_TAG_ENUM));
        const auto printerState = ipp_pstate_t(printer.integer("printer-state", IPP_TAG_ENUM));
        const bool pending = state == IPP_JSTATE_PENDING;
        const bool atOnce =
            state == IPP_JSTATE_HELD || error || (pending && printerState == IPP_PSTATE_STOPPED && !m_toldHeld);
        const bool stuck = (pending && printerState == IPP_PSTATE_IDLE && !m_toldHeld)
            || (state == IPP_JSTATE_PROCESSING && longSilent);
        if (!atOnce && !(longTaken && (!keywords.empty() || stuck)))
            return std::nullopt;
        std::string words = job.text("job-printer-state-message", IPP_TAG_TEXT);
        if (words.empty())
            words = printer.text("printer-state-message", IPP_TAG_TEXT);
        if (words.empty())
            words = keywords;
        if (words.empty())
            words = reason(job);
        return words;
    }

    // The printer's words on a job that did not complete: its message at the
    // time, or the printer's now, or else the service's keywords for it.
    std::string reason(const Ipp& job)
    {
        std::string words = job.text("job-printer-state-message", IPP_TAG_TEXT);
        if (words.empty()) {
            const Ipp printer(m_cups, ask(IPP_OP_GET_PRINTER_ATTRIBUTES, 0, {"printer-state-message"}));
            if (printer)
                words = printer.text("printer-state-message", IPP_TAG_TEXT);
        }
        if (words.empty()) {
            for (const std::string& keyword : job.texts("job-state-reasons", IPP_TAG_KEYWORD)) {
                // Those that say nothing beyond the state itself.
                if (keyword == "none" || keyword == "job-printing" || keyword == "job-stopped")
                    continue;
                words += (words.empty() ? "" : ", ") + keyword;
            }
        }
        return words;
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
            const Ipp answer(m_cups, m_cups.cupsDoRequest(m_http, request, "/"));
            if (answer && m_cups.ippGetStatusCode(answer.get()) <= IPP_STATUS_OK_CONFLICTING
                && answer.integer("job-id", IPP_TAG_INTEGER) > 0)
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
        for (const OurJob& job : ourJobs()) {
            if (job.name == m_title && job.created >= asked - 1)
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
        for (const OurJob& job : ourJobs()) {
            if (job.name == m_title && job.state == IPP_JSTATE_HELD && job.hold == "indefinite"
                && job.created <= before)
                cancelled = m_cups.cupsCancelDestJob(m_http, m_dest, job.id) == IPP_STATUS_OK || cancelled;
        }
        return cancelled;
    }

    struct OurJob {
        int id = 0;
        std::string name;
        std::time_t created = 0;
        int state = 0;
        std::string hold;
    };

    // The user's own jobs on the printer that have not ended.
    std::vector<OurJob> ourJobs()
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
        std::vector<OurJob> jobs;
        if (!answer)
            return jobs;
        // The jobs come one after another, each starting with its job-id.
        OurJob job;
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
                job.state = m_cups.ippGetInteger(attribute, 0);
            else if (what == "job-hold-until")
                job.hold = text ? text : "";
        }
        take();
        return jobs;
    }

    // The paper the page is laid out on, with the printer's own margins for
    // it: the one saved for the printer (lpoptions' media, or PageSize), in
    // any spelling `lp` takes, else the printer's default (media-default).
    // The library's own default falls back on the locale's paper, not the
    // printer's.
    Paper paper()
    {
        for (const char* name : {"media", "PageSize"}) {
            // media may list the paper with its source and type: the first
            // entry that names a size.
            const std::string saved = option(name) ? option(name) : "";
            for (std::size_t at = 0; at < saved.size();) {
                const std::size_t end = std::min(saved.find(',', at), saved.size());
                if (const std::optional<Paper> found = paperNamed(saved.substr(at, end - at)))
                    return *found;
                at = end + 1;
            }
        }
        const Ipp answer(m_cups, ask(IPP_OP_GET_PRINTER_ATTRIBUTES, 0, {"media-default"}));
        if (answer) {
            if (const std::optional<Paper> found = paperNamed(answer.text("media-default", IPP_TAG_ZERO)))
                return *found;
        }
        cups_size_t size{};
        if (m_cups.cupsGetDestMediaDefault(m_http, m_dest, m_info, CUPS_MEDIA_FLAGS_DEFAULT, &size))
            return paperOf(size);
        return {};
    }

    // A paper by its PWG name, IPP's older name, its PPD name or a PPD's
    // Custom.WxH, in any case, with the printer's margins for that size; a
    // size the printer cannot take is none, and then, as with lp, the
    // printer's default paper is used.
    std::optional<Paper> paperNamed(const std::string& name)
    {
        if (name.empty())
            return std::nullopt;
        if (name.size() > 7 && lowered(name.substr(0, 7)) == "custom.") {
            const std::optional<std::pair<int, int>> size = customSize(name.substr(7));
            return size ? paperSized(size->first, size->second) : std::nullopt;
        }
        for (const std::string& spelling : spellings(name)) {
            const pwg_media_t* media = m_cups.pwgMediaForPWG(spelling.c_str());
            if (!media)
                media = m_cups.pwgMediaForLegacy(spelling.c_str());
            if (!media)
                media = m_cups.pwgMediaForPPD(spelling.c_str());
            if (media && (media->width <= 0 || media->length <= 0))
                media = nullptr;
            cups_size_t size{};
            if (m_cups.cupsGetDestMediaByName(m_http, m_dest, m_info, spelling.c_str(), CUPS_MEDIA_FLAGS_DEFAULT, &size)
                && (!media || sameSize(size, media->width, media->length)))
                return paperOf(size);
            if (media)
                return paperSized(media->width, media->length);
        }
        return std::nullopt;
    }

    // The printer's paper of that size, with its margins, when it can take
    // it (one it lists, or within the custom sizes it takes).
    std::optional<Paper> paperSized(int width, int length)
    {
        cups_size_t size{};
        if (m_cups.cupsGetDestMediaBySize(m_http, m_dest, m_info, width, length, CUPS_MEDIA_FLAGS_DEFAULT, &size)
            && sameSize(size, width, length))
            return paperOf(size);
        return customPaper(width, length);
    }

    // A print server's queue with a PPD gives its custom sizes only as
    // bounds (media-supported's custom_min_ and custom_max_), which the
    // library's lookup passes over; lp prints them, with the margins the PPD
    // gives custom sizes (HWMargins, none without it).
    std::optional<Paper> customPaper(int width, int length)
    {
        const Ipp answer(m_cups, ask(IPP_OP_GET_PRINTER_ATTRIBUTES, 0, {"media-supported"}));
        if (!answer)
            return std::nullopt;
        // The library gives a name it parses in a buffer of its own, which
        // the next name overwrites.
        std::optional<std::pair<int, int>> least;
        std::optional<std::pair<int, int>> most;
        for (const std::string& name : answer.texts("media-supported", IPP_TAG_ZERO)) {
            const bool isLeast = name.starts_with("custom_min_");
            if (!isLeast && !name.starts_with("custom_max_"))
                continue;
            if (const pwg_media_t* media = m_cups.pwgMediaForPWG(name.c_str()))
                (isLeast ? least : most) = std::pair{media->width, media->length};
        }
        // Within a millimetre of the bounds, as a size is matched.
        if (!least || !most || width < least->first - 100 || length < least->second - 100 || width > most->first + 100
            || length > most->second + 100)
            return std::nullopt;
        const std::array<int, 4> margins = customMargins();
        return Paper{width, length, margins[0], margins[1], margins[2], margins[3]};
    }

    // The PPD's margins for custom sizes (left, bottom, right, top), in
    // hundredths of a millimetre; none when it gives none.
    std::array<int, 4> customMargins()
    {
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
        if (!file || !m_dest->name)
            return {};
        const std::string resource = std::string("/printers/") + m_dest->name + ".ppd";
        if (m_cups.cupsGetFd(m_http, resource.c_str(), fileno(file.get())) != HTTP_STATUS_OK)
            return {};
        std::rewind(file.get());
        char line[512];
        while (std::fgets(line, sizeof line, file.get())) {
            std::array<double, 4> points{};
            if (std::sscanf(line, "*HWMargins: %lf %lf %lf %lf", &points[0], &points[1], &points[2], &points[3]) == 4) {
                std::array<int, 4> hundredths{};
                for (std::size_t i = 0; i < 4; ++i)
                    hundredths[i] = int(std::lround(points[i] * 2540.0 / 72));
                return hundredths;
            }
        }
        return {};
    }

    // Within a millimetre each way: the library may give a size in another
    // unit's rounding, or the nearest size the printer has.
    static bool sameSize(const cups_size_t& size, int width, int length)
    {
        return std::abs(size.width - width) <= 100 && std::abs(size.length - length) <= 100;
    }

    // The spellings lp finds a paper by: as saved, then as PPDs (A5,
    // Letter), in capitals, and as PWG and IPP names are (a5, letter).
    static std::vector<std::string> spellings(const std::string& name)
    {
        std::string capitalised = lowered(name);
        capitalised[0] = char(std::toupper(static_cast<unsigned char>(capitalised[0])));
        std::string capitals = name;
        for (char& c : capitals)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        std::vector<std::string> all;
        for (const std::string& spelling : {name, capitalised, capitals, lowered(name)}) {
            if (std::find(all.begin(), all.end(), spelling) == all.end())
                all.push_back(spelling);
        }
        return all;
    }

    static std::string lowered(std::string text)
    {
        for (char& c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    // A custom size's "WxH" and its unit (mm, cm, m, in, ft; points without
    // one, as in a PPD), in hundredths of a millimetre.
    static std::optional<std::pair<int, int>> customSize(const std::string& text)
    {
        double width = 0;
        double length = 0;
        const char* const end = text.data() + text.size();
        const auto [afterWidth, widthError] = std::from_chars(text.data(), end, width);
        if (widthError != std::errc() || afterWidth == end || (*afterWidth != 'x' && *afterWidth != 'X'))
            return std::nullopt;
        const auto [afterLength, lengthError] = std::from_chars(afterWidth + 1, end, length);
        if (lengthError != std::errc() || width <= 0 || length <= 0)
            return std::nullopt;
        const std::string unit = lowered(std::string(afterLength, end));
        double hundredths = 0;
        if (unit.empty() || unit == "pt")
            hundredths = 2540.0 / 72;
        else if (unit == "mm")
            hundredths = 100;
        else if (unit == "cm")
            hundredths = 1000;
        else if (unit == "m")
            hundredths = 100000;
        else if (unit == "in")
            hundredths = 2540;
        else if (unit == "ft")
            hundredths = 30480;
        else
            return std::nullopt;
        if (width * hundredths > 1e8 || length * hundredths > 1e8)
            return std::nullopt;
        return std::pair{int(std::lround(width * hundredths)), int(std::lround(length * hundredths))};
    }

    static Paper paperOf(const cups_size_t& size)
    {
        return {size.width, size.length, size.left, size.bottom, size.right, size.top};
    }

    // What a failed request means for the user: a password asked for, or
    // `otherwise`, with the print service's words when `withWords`.
    PrintResult failure(Outcome otherwise, bool withWords) const
    {
        const ipp_status_t status = m_cups.cupsLastError();
        if (m_passwordAsked || status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED
            || status == IPP_STATUS_ERROR_NOT_AUTHORIZED || status == IPP_STATUS_ERROR_NOT_AUTHENTICATED)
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
    Clock::time_point m_progressed; // when the printer last said something new of it
    std::string m_lastWords;
    int m_lastSheets = 0;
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
