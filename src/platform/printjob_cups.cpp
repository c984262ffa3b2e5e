#include "platform/printchannel.h"

#include <QLibrary>
#include <ctime>
#include <cups/cups.h>
#include <optional>
#include <thread>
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
// for a command a clerk uses now and then.
struct Cups {
    decltype(&::httpConnect2) httpConnect2 = nullptr;
    decltype(&::httpSetTimeout) httpSetTimeout = nullptr;
    decltype(&::httpClose) httpClose = nullptr;
    decltype(&::cupsServer) cupsServer = nullptr;
    decltype(&::ippPort) ippPort = nullptr;
    decltype(&::cupsEncryption) cupsEncryption = nullptr;
    decltype(&::cupsUser) cupsUser = nullptr;
    decltype(&::cupsSetPasswordCB2) cupsSetPasswordCB2 = nullptr;
    decltype(&::cupsGetNamedDest) cupsGetNamedDest = nullptr;
    decltype(&::cupsFreeDests) cupsFreeDests = nullptr;
    decltype(&::cupsGetOption) cupsGetOption = nullptr;
    decltype(&::cupsCopyDestInfo) cupsCopyDestInfo = nullptr;
    decltype(&::cupsGetDestMediaByName) cupsGetDestMediaByName = nullptr;
    decltype(&::cupsFreeDestInfo) cupsFreeDestInfo = nullptr;
    decltype(&::cupsCreateDestJob) cupsCreateDestJob = nullptr;
    decltype(&::cupsStartDestDocument) cupsStartDestDocument = nullptr;
    decltype(&::cupsWriteRequestData) cupsWriteRequestData = nullptr;
    decltype(&::cupsFinishDestDocument) cupsFinishDestDocument = nullptr;
    decltype(&::cupsCancelDestJob) cupsCancelDestJob = nullptr;
    decltype(&::cupsLastError) cupsLastError = nullptr;
    decltype(&::cupsLastErrorString) cupsLastErrorString = nullptr;
    decltype(&::cupsDoRequest) cupsDoRequest = nullptr;
    decltype(&::ippNewRequest) ippNewRequest = nullptr;
    decltype(&::ippAddString) ippAddString = nullptr;
    decltype(&::ippAddStrings) ippAddStrings = nullptr;
    decltype(&::ippAddInteger) ippAddInteger = nullptr;
    decltype(&::ippAddBoolean) ippAddBoolean = nullptr;
    decltype(&::ippFindAttribute) ippFindAttribute = nullptr;
    decltype(&::ippFindNextAttribute) ippFindNextAttribute = nullptr;
    decltype(&::ippFirstAttribute) ippFirstAttribute = nullptr;
    decltype(&::ippNextAttribute) ippNextAttribute = nullptr;
    decltype(&::ippGetName) ippGetName = nullptr;
    decltype(&::ippGetInteger) ippGetInteger = nullptr;
    decltype(&::ippGetString) ippGetString = nullptr;
    decltype(&::ippGetCount) ippGetCount = nullptr;
    decltype(&::ippDelete) ippDelete = nullptr;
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
    resolve(cups.httpConnect2, "httpConnect2");
    resolve(cups.httpSetTimeout, "httpSetTimeout");
    resolve(cups.httpClose, "httpClose");
    resolve(cups.cupsServer, "cupsServer");
    resolve(cups.ippPort, "ippPort");
    resolve(cups.cupsEncryption, "cupsEncryption");
    resolve(cups.cupsUser, "cupsUser");
    resolve(cups.cupsSetPasswordCB2, "cupsSetPasswordCB2");
    resolve(cups.cupsGetNamedDest, "cupsGetNamedDest");
    resolve(cups.cupsFreeDests, "cupsFreeDests");
    resolve(cups.cupsGetOption, "cupsGetOption");
    resolve(cups.cupsCopyDestInfo, "cupsCopyDestInfo");
    resolve(cups.cupsGetDestMediaByName, "cupsGetDestMediaByName");
    resolve(cups.cupsFreeDestInfo, "cupsFreeDestInfo");
    resolve(cups.cupsCreateDestJob, "cupsCreateDestJob");
    resolve(cups.cupsStartDestDocument, "cupsStartDestDocument");
    resolve(cups.cupsWriteRequestData, "cupsWriteRequestData");
    resolve(cups.cupsFinishDestDocument, "cupsFinishDestDocument");
    resolve(cups.cupsCancelDestJob, "cupsCancelDestJob");
    resolve(cups.cupsLastError, "cupsLastError");
    resolve(cups.cupsLastErrorString, "cupsLastErrorString");
    resolve(cups.cupsDoRequest, "cupsDoRequest");
    resolve(cups.ippNewRequest, "ippNewRequest");
    resolve(cups.ippAddString, "ippAddString");
    resolve(cups.ippAddStrings, "ippAddStrings");
    resolve(cups.ippAddInteger, "ippAddInteger");
    resolve(cups.ippAddBoolean, "ippAddBoolean");
    resolve(cups.ippFindAttribute, "ippFindAttribute");
    resolve(cups.ippFindNextAttribute, "ippFindNextAttribute");
    resolve(cups.ippFirstAttribute, "ippFirstAttribute");
    resolve(cups.ippNextAttribute, "ippNextAttribute");
    resolve(cups.ippGetName, "ippGetName");
    resolve(cups.ippGetInteger, "ippGetInteger");
    resolve(cups.ippGetString, "ippGetString");
    resolve(cups.ippGetCount, "ippGetCount");
    resolve(cups.ippDelete, "ippDelete");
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
using namespace std::chrono_literals;

// How often a job the print service took is asked after.
constexpr auto followEvery = 2s;
// How long one question may go unanswered while a job is followed, and how
// long cancelling a job may take.
constexpr auto questionPatience = 30s;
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

private:
    const Cups& m_cups;
    ipp_t* m_ipp;
};

class Conversation {
public:
    Conversation(const Cups& cups, std::shared_ptr<Channel> channel, std::string title, Clock::time_point deadline)
        : m_cups(cups)
        , m_channel(std::move(channel))
        , m_title(std::move(title))
        , m_deadline(deadline)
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

    void run()
    {
        // The library would otherwise ask for a password on the terminal.
        m_cups.cupsSetPasswordCB2(&Conversation::noPassword, this);
        const int job = submit();
        if (job > 0)
            follow(job);
        m_channel->done();
    }

private:
    // Hands the job over; the job's number once the print service has taken
    // it and the user has been told so, 0 otherwise.
    int submit()
    {
        m_waitUntil = m_deadline;
        m_stage = Stage::Submitting;
        if (!connect())
            return tell({Outcome::NoPrinter, {}});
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
        m_info = m_cups.cupsCopyDestInfo(m_http, m_dest);
        if (!m_info)
            return tell(failure(Outcome::Refused, true));

        const std::optional<QByteArray> document = m_channel->document(defaultPaper(), m_deadline);
        if (!document)
            return 0;

        const std::time_t asked = std::time(nullptr);
        int job = 0;
        const ipp_status_t created = m_cups.cupsCreateDestJob(m_http, m_dest, m_info, &job, m_title.c_str(),
                                                              m_dest->num_options, m_dest->options);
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
            const PrintResult refused = failure(Outcome::Refused, true);
            cancel(job);
            return tell(refused);
        }
        if (!m_channel->claim()) {
            // Too late: the user has read that it was not printed.
            cancel(job);
            return 0;
        }
        m_channel->submitted(printerState());
        return job;
    }

    bool send(int job, const QByteArray& document)
    {
        if (m_cups.cupsStartDestDocument(m_http, m_dest, m_info, job, m_title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1)
            != HTTP_STATUS_CONTINUE)
            return false;
        constexpr qsizetype chunk = 16 * 1024;
        for (qsizetype at = 0; at < document.size(); at += chunk) {
            if (m_channel->givenUp())
                return false;
            if (m_cups.cupsWriteRequestData(m_http, document.constData() + at,
                                            size_t(std::min(chunk, document.size() - at)))
                != HTTP_STATUS_CONTINUE)
                return false;
        }
        return m_cups.cupsFinishDestDocument(m_http, m_dest, m_info) <= IPP_STATUS_OK_CONFLICTING;
    }

    // Taken; held when the printer is paused or disabled.
    PrintResult printerState()
    {
        const Ipp answer(m_cups, ask(IPP_OP_GET_PRINTER_ATTRIBUTES, 0, {"printer-state", "printer-state-message"}));
        if (answer && answer.integer("printer-state", IPP_TAG_ENUM) == IPP_PSTATE_STOPPED)
            return {Outcome::Held, QString::fromStdString(answer.text("printer-state-message", IPP_TAG_TEXT))};
        return {Outcome::Printed, {}};
    }

    // Asks after the job until it has ended on the printer, or the program
    // has ended; tells the user when it did not complete.
    void follow(int job)
    {
        m_stage = Stage::Following;
        while (m_channel->heard()) {
            m_channel->pause(followEvery);
            if (!m_channel->heard())
                return;
            m_waitUntil = Clock::now() + questionPatience;
            const Ipp answer(
                m_cups,
                ask(IPP_OP_GET_JOB_ATTRIBUTES, job, {"job-state", "job-state-reasons", "job-printer-state-message"}));
            if (!answer)
                continue; // the print service may come back; the job is still its
            const auto state = ipp_jstate_t(answer.integer("job-state", IPP_TAG_ENUM));
            if (state == IPP_JSTATE_COMPLETED)
                return;
            if (state == IPP_JSTATE_STOPPED || state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) {
                m_channel->failed({state == IPP_JSTATE_STOPPED ? Outcome::Stopped : Outcome::Cancelled,
                                   QString::fromStdString(reason(answer))});
                return;
            }
        }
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
            ipp_attribute_t* reasons = m_cups.ippFindAttribute(job.get(), "job-state-reasons", IPP_TAG_KEYWORD);
            for (int i = 0; reasons && i < m_cups.ippGetCount(reasons); ++i) {
                const std::string_view keyword = m_cups.ippGetString(reasons, i, nullptr);
                // Those that say nothing beyond the state itself.
                if (keyword == "none" || keyword == "job-printing" || keyword == "job-stopped")
                    continue;
                words += (words.empty() ? "" : ", ") + std::string(keyword);
            }
        }
        return words;
    }

    // A question about the destination, or one of its jobs, on the
    // conversation's connection.
    ipp_t* ask(ipp_op_t operation, int job, std::initializer_list<const char*> attributes)
    {
        if (!m_http && !connect())
            return nullptr;
        ipp_t* request = m_cups.ippNewRequest(operation);
        addTarget(request, job);
        const std::vector<const char*> names(attributes);
        m_cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(names.size()),
                             nullptr, names.data());
        ipp_t* answer = m_cups.cupsDoRequest(m_http, request, "/");
        if (answer && m_cups.cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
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

    void addTarget(ipp_t* request, int job)
    {
        const char* uri = m_cups.cupsGetOption("printer-uri-supported", m_dest->num_options, m_dest->options);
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
        m_waitUntil = Clock::now() + questionPatience;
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
        m_waitUntil = Clock::now() + questionPatience;
        const Ipp answer(m_cups, [this] {
            if (!connect())
                return static_cast<ipp_t*>(nullptr);
            ipp_t* request = m_cups.ippNewRequest(IPP_OP_GET_JOBS);
            addTarget(request, 0);
            m_cups.ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
            m_cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
            const char* names[] = {"job-id", "job-name", "time-at-creation"};
            m_cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                                 names);
            return m_cups.cupsDoRequest(m_http, request, "/");
        }());
        if (!answer)
            return;
        // The jobs come one after another, each starting with its job-id.
        std::vector<int> ours;
        int job = 0;
        std::string name;
        int created = 0;
        const auto take = [&] {
            if (job > 0 && name == m_title && created >= asked - 1)
                ours.push_back(job);
            job = 0;
            name.clear();
            created = 0;
        };
        for (ipp_attribute_t* attribute = m_cups.ippFirstAttribute(answer.get()); attribute;
             attribute = m_cups.ippNextAttribute(answer.get())) {
            const char* attributeName = m_cups.ippGetName(attribute);
            if (!attributeName) {
                take();
                continue;
            }
            const std::string_view what(attributeName);
            if (what == "job-id")
                job = m_cups.ippGetInteger(attribute, 0);
            else if (what == "job-name") {
                const char* value = m_cups.ippGetString(attribute, 0, nullptr);
                name = value ? value : "";
            } else if (what == "time-at-creation")
                created = m_cups.ippGetInteger(attribute, 0);
        }
        take();
        for (int found : ours)
            m_cups.cupsCancelDestJob(m_http, m_dest, found);
    }

    // The paper the page is laid out on: the one saved for the printer
    // (lpoptions' media), else the printer's default (media-default). The
    // library's own default falls back on the locale's paper, not the
    // printer's.
    Paper defaultPaper()
    {
        std::string media;
        if (const char* saved = m_cups.cupsGetOption("media", m_dest->num_options, m_dest->options))
            media = saved;
        if (media.empty()) {
            const Ipp answer(m_cups, ask(IPP_OP_GET_PRINTER_ATTRIBUTES, 0, {"media-default"}));
            if (answer)
                media = answer.text("media-default", IPP_TAG_ZERO);
        }
        cups_size_t size{};
        if (media.empty()
            || !m_cups.cupsGetDestMediaByName(m_http, m_dest, m_info, media.c_str(), CUPS_MEDIA_FLAGS_DEFAULT, &size))
            return {};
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
    Clock::time_point m_waitUntil;
    enum class Stage { Submitting, Cancelling, Following };
    Stage m_stage = Stage::Submitting;
    bool m_passwordAsked = false;
    http_t* m_http = nullptr;
    cups_dest_t* m_dest = nullptr;
    cups_dinfo_t* m_info = nullptr;
};

} // namespace

bool printingInstalled()
{
    if (!cupsLoaded)
        cupsLoaded = loadCups();
    return cupsLoaded != nullptr;
}

void startWorker(std::shared_ptr<Channel> channel, const std::string& title, Clock::time_point deadline,
                 const std::function<void(QPainter&)>& /*draw: the page goes as PDF, asked for on the channel*/)
{
    // Detached: a worker still blocked in the library when the program ends
    // must not hold it up, and touches nothing of the program's but the
    // channel it shares.
    std::thread([cups = cupsLoaded, channel = std::move(channel), title, deadline]() mutable {
        Conversation(*cups, std::move(channel), std::move(title), deadline).run();
    }).detach();
}

} // namespace platform::printing
