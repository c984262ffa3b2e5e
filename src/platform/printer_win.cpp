// Printing on Windows, through the Windows print spooler: the page is laid
// out by Qt's print support for Windows on the default printer, and the
// spooler is asked what it makes of the job. The whole conversation runs on
// a thread of its own; the windows keep repainting meanwhile, and a spooler
// that does not answer in time is left to itself.
#include "platform/printer.h"
#include "platform/windowserror.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>
#include <windows.h>
#include <winspool.h>

namespace platform {

namespace {
// How long the spooler may take over a whole print, all questions together.
constexpr int patienceMs = 10'000;
// How long a job the spooler took is followed for a failure the printer
// reports, within that time.
constexpr int followMs = 3'000;

using Outcome = PrintResult::Outcome;

class Printer {
public:
    explicit Printer(const std::wstring& name)
    {
        if (!OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &m_handle, nullptr))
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
    HANDLE get() const { return m_handle; }

    // The printer's status flags (PRINTER_STATUS_*), or none when unknown.
    DWORD status() const
    {
        DWORD needed = 0;
        GetPrinterW(m_handle, 2, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        if (needed == 0 || !GetPrinterW(m_handle, 2, buffer.data(), needed, &needed))
            return 0;
        return reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->Status;
    }

    // The newest of this program's jobs of that title on the printer, if
    // the spooler still holds one.
    std::optional<DWORD> newestJob(const QString& title) const
    {
        DWORD needed = 0;
        DWORD count = 0;
        EnumJobsW(m_handle, 0, 0xFFFFFFFF, 1, nullptr, 0, &needed, &count);
        std::vector<BYTE> buffer(needed);
        if (needed == 0 || !EnumJobsW(m_handle, 0, 0xFFFFFFFF, 1, buffer.data(), needed, &needed, &count))
            return std::nullopt;
        std::optional<DWORD> newest;
        const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
        for (DWORD i = 0; i < count; ++i) {
            if (jobs[i].pDocument && QString::fromWCharArray(jobs[i].pDocument) == title
                && (!newest || jobs[i].JobId > *newest))
                newest = jobs[i].JobId;
        }
        return newest;
    }

    // What the printer says of the job: nothing while all is well or once it
    // is done, else its failure in the printer's words.
    std::optional<QString> jobFailure(DWORD job, bool* gone) const
    {
        DWORD needed = 0;
        GetJobW(m_handle, job, 1, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        if (needed == 0 || !GetJobW(m_handle, job, 1, buffer.data(), needed, &needed)) {
            *gone = true;
            return std::nullopt;
        }
        const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
        *gone = info->Status & (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE);
        constexpr DWORD failures = JOB_STATUS_ERROR | JOB_STATUS_OFFLINE | JOB_STATUS_PAPEROUT | JOB_STATUS_BLOCKED_DEVQ
            | JOB_STATUS_USER_INTERVENTION | JOB_STATUS_DELETING | JOB_STATUS_DELETED;
        if (!(info->Status & failures))
            return std::nullopt;
        return info->pStatus ? QString::fromWCharArray(info->pStatus) : QString();
    }

private:
    HANDLE m_handle = nullptr;
};

// The conversation with the spooler, on its own thread. The page's drawing
// is its own copy: a late spooler never reaches back into the windows.
PrintResult converse(const QString& title, const std::function<void(QPainter&)>& draw, QDeadlineTimer deadline)
{
    DWORD length = 0;
    GetDefaultPrinterW(nullptr, &length);
    if (length == 0)
        return {Outcome::NoPrinter, {}};
    std::wstring name(length, L'\0');
    if (!GetDefaultPrinterW(name.data(), &length))
        return {Outcome::NoPrinter, {}};
    name.resize(length - 1);

    const Printer printer(name);
    if (!printer)
        return {Outcome::NoPrinter, windowsErrorText(GetLastError())};
    const bool paused = printer.status() & PRINTER_STATUS_PAUSED;

    {
        QPrinter page(QPrinter::HighResolution);
        page.setPrinterName(QString::fromStdWString(name));
        page.setDocName(title);
        QPainter painter;
        if (!page.isValid() || !painter.begin(&page))
            return {Outcome::Refused, {}};
        draw(painter);
        if (!painter.end())
            return {Outcome::Refused, {}};
    }

    // A paused printer takes the job and keeps it.
    if (paused)
        return {Outcome::Held, {}};
    // The job is followed a little while, for a printer that reports at
    // once that it failed; once out of the queue it has printed.
    const std::optional<DWORD> job = printer.newestJob(title);
    const QDeadlineTimer follow(std::clamp<qint64>(deadline.remainingTime() - 500, 0, followMs));
    while (job && !follow.hasExpired()) {
        bool gone = false;
        if (const std::optional<QString> failure = printer.jobFailure(*job, &gone))
            return {Outcome::Refused, *failure};
        if (gone)
            break;
        if (printer.status() & PRINTER_STATUS_PAUSED)
            return {Outcome::Held, {}};
        Sleep(100);
    }
    return {Outcome::Printed, {}};
}

// Between the windows' thread and the conversation's: the answer, if any.
struct Answer {
    std::mutex mutex;
    std::condition_variable given;
    std::optional<PrintResult> result;
};
} // namespace

PrintResult printOnDefaultPrinter(const QString& title, const std::function<void(QPainter&)>& draw)
{
    const QDeadlineTimer deadline(patienceMs);
    auto answer = std::make_shared<Answer>();
    std::thread([answer, title, draw, deadline] {
        const PrintResult result = converse(title, draw, deadline);
        const std::lock_guard lock(answer->mutex);
        answer->result = result;
        answer->given.notify_all();
    }).detach();

    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    std::optional<PrintResult> result;
    while (!result) {
        {
            std::unique_lock lock(answer->mutex);
            answer->given.wait_for(lock, std::chrono::milliseconds(50),
                                   [&answer] { return answer->result.has_value(); });
            result = answer->result;
        }
        if (!result && deadline.hasExpired())
            result = PrintResult{Outcome::NotAnswering, {}};
        if (!result)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    QGuiApplication::restoreOverrideCursor();
    return *result;
}

} // namespace platform
