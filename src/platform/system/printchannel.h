#pragma once

#include "printer.h"

#include <QByteArray>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// Between a print job's object, on the windows' thread, and the thread that
// talks to the print service for it. Only what is here crosses: the worker
// is handed its data by value and answers by queued calls, so neither side
// ever touches the other's objects. Each side holds the channel; the worker
// may outlive the job's object (blocked in the print service's library when
// the program ends), and then talks to no one.
class QPainter;

namespace platform {
class PrintJob;
}

namespace platform::printing {

using Clock = std::chrono::steady_clock;

// A paper size with its printable margins, in hundredths of a millimetre.
struct Paper {
    int width = 0;
    int length = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int top = 0;
};

class Channel {
public:
    explicit Channel(PrintJob* job);

    // --- the worker's side ---

    // True once the job's side no longer waits for the handing over: the
    // patience ran out, the page could not be made, or the program is ending.
    bool givenUp() const;
    // Marks the handing over as done by the worker; false when the job's
    // side gave up first, and then nothing of the job may print.
    bool claim();
    // True while the job's object is there to hear of the job.
    bool heard() const;
    // Waits up to `time`, or less when the job's object goes away.
    void pause(std::chrono::milliseconds time);

    // Asks the job's side to lay the page out on this paper, and waits for
    // the document until it comes or the job's side gives up.
    std::optional<QByteArray> document(const Paper& paper, Clock::time_point until);

    void submitted(const PrintResult& result);
    void failed(const PrintResult& result);
    void done();

    // --- the job's side ---

    // Gives up waiting; false when the worker has already claimed the
    // handing over, whose answer is then on its way.
    bool giveUp();
    void setDocument(const QByteArray& document);
    // The job's object is going away: nothing is told to it any more.
    void forget();

private:
    void post(std::function<void(PrintJob&)> call);

    enum class State { Waiting, Claimed, GivenUp };
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    PrintJob* m_job;
    State m_state = State::Waiting;
    std::optional<QByteArray> m_document;
};

// What each platform's print path gives; the Linux one talks to CUPS, the
// Windows one to the Windows print spooler.

// Readies the print service's library; false with nothing kept when it is
// missing or incomplete, so the next print tries again.
bool printingInstalled();
// Starts the conversation for one job on a thread of its own, which ends by
// itself; nothing waits for it. `times` are the waits after the handing over.
// `draw` is the page's own copy of its drawing, for a print path that draws on
// the printer itself (Windows); one that sends PDF asks the job's side for the
// document through the channel instead.
void startWorker(std::shared_ptr<Channel> channel, const std::string& title, Clock::time_point deadline,
                 const PrintTimes& times, const std::function<void(QPainter&)>& draw);

} // namespace platform::printing
