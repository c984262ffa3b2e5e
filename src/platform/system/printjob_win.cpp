#include "printchannel.h"
#include "windowserror.h"

#include <QPainter>
#include <QPrinter>
#include <optional>
#include <thread>
#include <vector>
#include <windows.h>
#include <winspool.h>

// The conversation with the Windows print spooler for one job: the default
// printer, the page drawn on it by Qt's print support for Windows (on the
// printer's own default paper) into a job paused until the user has been
// told, then the job followed in the spooler until it has printed. It runs on a thread of its own; the job's object on
// the windows' thread keeps the time, so that a spooler that does not answer cannot hold the user up.
namespace platform::printing {

namespace {

using Outcome = PrintResult::Outcome;

class Printer {
public:
    explicit Printer(std::wstring name)
        : m_name(std::move(name))
    {
        if (!OpenPrinterW(m_name.data(), &m_handle, nullptr))
            m_handle = nullptr;
    }
    ~Printer()
    {
        if (m_handle)
            ClosePrinter(m_handle);
    }
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
    explicit operator bool() const { return m_handle != nullptr; }

    // True when the printer is paused: it takes jobs and keeps them.
    bool paused() const
    {
        const std::vector<BYTE> info = query(
            [this](BYTE* buffer, DWORD size, DWORD* needed) { return GetPrinterW(m_handle, 2, buffer, size, needed); });
        return !info.empty() && (reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->Status & PRINTER_STATUS_PAUSED);
    }

    // This user's newest job of that title that the spooler holds, if any:
    // the spooler gives no job number back through the page's drawing.
    std::optional<DWORD> newestJob(const std::wstring& title) const
    {
        DWORD count = 0;
        const std::vector<BYTE> info = query([this, &count](BYTE* buffer, DWORD size, DWORD* needed) {
            return EnumJobsW(m_handle, 0, 0xFFFFFFFF, 1, buffer, size, needed, &count);
        });
        std::optional<DWORD> newest;
        const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(info.data());
        for (DWORD i = 0; !info.empty() && i < count; ++i) {
            if (jobs[i].pDocument && title == jobs[i].pDocument && (!newest || jobs[i].JobId > *newest))
                newest = jobs[i].JobId;
        }
        return newest;
    }

    struct JobState {
        bool gone = false; // printed, or out of the spooler's hands
        std::optional<PrintResult> failure;
        QString words; // the spooler's on the job
    };
    JobState job(DWORD id) const
    {
        const std::vector<BYTE> info = query([this, id](BYTE* buffer, DWORD size, DWORD* needed) {
            return GetJobW(m_handle, id, 1, buffer, size, needed);
        });
        if (info.empty())
            return {true, {}};
        const auto* job = reinterpret_cast<const JOB_INFO_1W*>(info.data());
        const QString words = job->pStatus ? QString::fromWCharArray(job->pStatus) : QString();
        if (job->Status & (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE))
            return {true, {}};
        if (job->Status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED))
            return {true, PrintResult{Outcome::Cancelled, words}};
        constexpr DWORD stopped = JOB_STATUS_ERROR | JOB_STATUS_OFFLINE | JOB_STATUS_PAPEROUT | JOB_STATUS_BLOCKED_DEVQ
            | JOB_STATUS_USER_INTERVENTION;
        if (job->Status & stopped)
            return {false, PrintResult{Outcome::Stopped, words}};
        return {false, {}, words};
    }

    void cancel(DWORD id) const { SetJobW(m_handle, id, 0, nullptr, JOB_CONTROL_DELETE); }
    // Keeps a job from printing, and lets it print again; false when the
    // spooler did not do it.
    bool pause(DWORD id) const { return SetJobW(m_handle, id, 0, nullptr, JOB_CONTROL_PAUSE); }
    bool resume(DWORD id) const { return SetJobW(m_handle, id, 0, nullptr, JOB_CONTROL_RESUME); }

private:
    // The spooler's two-call pattern: ask the size, then the data.
    template <typename Call> static std::vector<BYTE> query(Call call)
    {
        DWORD needed = 0;
        call(nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        if (needed == 0 || !call(buffer.data(), needed, &needed))
            return {};
        return buffer;
    }

    std::wstring m_name;
    HANDLE m_handle = nullptr;
};

class Conversation {
public:
    Conversation(std::shared_ptr<Channel> channel, const std::string& title, const PrintTimes& times,
                 std::function<void(QPainter&)> draw)
        : m_channel(std::move(channel))
        , m_title(QString::fromStdString(title))
        , m_times(times)
        , m_draw(std::move(draw))
    {
    }

    void run()
    {
        submit();
        m_channel->done();
    }

private:
    void submit()
    {
        DWORD length = 0;
        GetDefaultPrinterW(nullptr, &length);
        std::wstring name(length, L'\0');
        if (length == 0 || !GetDefaultPrinterW(name.data(), &length))
            return tell({Outcome::NoPrinter, {}});
        name.resize(length - 1);
        const Printer printer(name);
        if (!printer)
            return tell({Outcome::NoPrinter, windowsErrorText(GetLastError())});
        const bool paused = printer.paused();
        if (m_channel->givenUp())
            return;

        // The job is paused from its start until the user has been told that
        // it prints, so that one given up on cannot print when the spooler
        // comes back late. A spooler that cannot pause jobs prints as before.
        std::optional<DWORD> job;
        bool held = false;
        {
            QPrinter page(QPrinter::HighResolution);
            page.setPrinterName(QString::fromStdWString(name));
            page.setDocName(m_title);
            if (!page.isValid())
                return tell({Outcome::Refused, windowsErrorText(GetLastError())});
            QPainter painter;
            if (!painter.begin(&page))
                return tell({Outcome::Refused, windowsErrorText(GetLastError())});
            job = printer.newestJob(m_title.toStdWString());
            held = job && printer.pause(*job);
            // Windows' printers have no face of their own that every printer
            // shares: the lines are set in the face the program brings in its
            // folder (fonts\) and registers, at the size a printer's own
            // default face has. A face the system lacks (Arial under Wine)
            // has the printer's driver send a stand-in, which Wine's
            // PostScript driver crashed on.
            painter.setFont(QFont(QStringLiteral("Liberation Sans"), 10));
            m_draw(painter);
            if (!painter.end()) {
                if (job)
                    printer.cancel(*job);
                return tell({Outcome::Refused, {}});
            }
        }

        if (!job)
            job = printer.newestJob(m_title.toStdWString());
        if (!m_channel->claim()) {
            // Too late: the user has read that it was not printed.
            if (job)
                printer.cancel(*job);
            return;
        }
        m_channel->submitted({paused ? Outcome::Held : Outcome::Printed, {}});
        if (held && !printer.resume(*job)) {
            m_channel->failed({Outcome::Refused, windowsErrorText(GetLastError())});
            printer.cancel(*job);
            return;
        }
        if (job)
            follow(printer, *job);
    }

    // Asks after the job until it has left the spooler, or the program has
    // ended; tells the user when it did not print.
    void follow(const Printer& printer, DWORD job)
    {
        const auto taken = Clock::now();
        bool waitingTold = false;
        while (m_channel->heard()) {
            m_channel->pause(m_times.followEvery);
            if (!m_channel->heard())
                return;
            const Printer::JobState state = printer.job(job);
            if (state.failure) {
                m_channel->failed(*state.failure);
                return;
            }
            if (state.gone)
                return;
            // Still in the spooler long after it was taken: told once, with
            // the spooler's words; it prints when the printer is ready.
            if (!waitingTold && Clock::now() - taken >= m_times.noProgress) {
                m_channel->failed({Outcome::Waiting, state.words});
                waitingTold = true;
            }
        }
    }

    // Tells the outcome of a handing over that failed, unless the user has
    // already been told that the print service is not answering.
    void tell(const PrintResult& result)
    {
        if (m_channel->claim())
            m_channel->submitted(result);
    }

    const std::shared_ptr<Channel> m_channel;
    const QString m_title;
    const PrintTimes m_times;
    const std::function<void(QPainter&)> m_draw;
};

} // namespace

bool printingInstalled()
{
    // The spooler is part of Windows.
    return true;
}

void startWorker(std::shared_ptr<Channel> channel, const std::string& title, Clock::time_point /*deadline*/,
                 const PrintTimes& times, const std::function<void(QPainter&)>& draw)
{
    // Detached: a worker still blocked in the spooler when the program ends
    // must not hold it up, and touches nothing of the program's but the
    // channel it shares and its own copy of the page.
    std::thread([channel = std::move(channel), title, times, draw]() mutable {
        Conversation(std::move(channel), title, times, std::move(draw)).run();
    }).detach();
}

} // namespace platform::printing
