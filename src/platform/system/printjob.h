#pragma once

#include "printer.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QPainter;

namespace platform {

namespace printing {
class Channel;
struct Paper;
} // namespace printing

// One page on its way to the default printer. The conversation with the
// print service runs on a thread of its own, so the windows keep repainting;
// what the windows do meanwhile is theirs to decide. The job tells by signals
// when the handing over begins and what became of it, then deletes itself.
class PrintJob : public QObject {
    Q_OBJECT

public:
    // Paints the page; the painter's device has the printer's default paper.
    using Draw = std::function<void(QPainter&)>;

    // The waits of every job started from now on (the tests shorten them).
    static const PrintTimes& times();
    static void setTimes(const PrintTimes& times);

    PrintJob(const QString& title, Draw draw, QObject* parent = nullptr);
    ~PrintJob() override;

    // Starts handing the page over and returns at once. `submitted` follows,
    // within the patience; when the job was taken it is followed on the
    // printer, and `failed` comes if it does not complete there.
    void start();

    // True from start() until `submitted`.
    bool isSubmitting() const { return m_submitting; }

signals:
    // The page is being handed over: `submitted` follows, from start() itself
    // when no thread could be had.
    void handingOver();
    // What became of the handing over: taken (Printed, Held by a paused
    // printer, ClassHeld by a class of paused printers, or HeldBySetting and
    // HeldUntilReleased for the hold saved for the printer), or not, and why.
    void submitted(const platform::PrintResult& result);
    // A job the print service took has not printed: it was stopped, aborted
    // or cancelled on the printer, or it is not printing (Waiting, told once;
    // it may still print: a printer in error, one that cannot be reached, a
    // job the print service holds back), with the printer's reason. Also an
    // earlier print's job, left held by a run that ended, was cancelled
    // (EarlierNotPrinted, told after `submitted`).
    void failed(const platform::PrintResult& result);

private:
    friend class printing::Channel;

    // From the thread that talks to the print service.
    void paperKnown(const printing::Paper& paper);
    void workerSubmitted(const PrintResult& result);
    void workerFailed(const PrintResult& result);
    void workerDone();

    void deadlinePassed();
    // Ends the handing over and tells its outcome.
    void finishSubmission(const PrintResult& result);

    QString m_title;
    Draw m_draw;
    QTimer m_timer;
    bool m_submitting = false;
    std::shared_ptr<printing::Channel> m_channel;
    bool m_followed = false;                  // the job was taken and is being followed
    bool m_telling = false;                   // its outcome is being told: not deleted meanwhile
    bool m_workerDone = false;                // the worker has nothing more to tell
    QList<PrintResult> m_toldAfterSubmission; // what the worker told while the page was handed over
};

} // namespace platform
