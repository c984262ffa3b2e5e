#include "printjob.h"

#include "printchannel.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <system_error>
#include <utility>

namespace platform {

namespace printing {

Channel::Channel(PrintJob* job)
    : m_job(job)
{
}

bool Channel::givenUp() const
{
    const std::lock_guard lock(m_mutex);
    return m_state == State::GivenUp;
}

// The worker must win this before it reports an outcome. If the deadline came first, it gets false
// and the user is not told twice.
bool Channel::claim()
{
    const std::lock_guard lock(m_mutex);
    if (m_state != State::Waiting)
        return false;
    m_state = State::Claimed;
    return true;
}

bool Channel::heard() const
{
    const std::lock_guard lock(m_mutex);
    return m_job != nullptr;
}

void Channel::pause(std::chrono::milliseconds time)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, time, [this] { return m_job == nullptr; });
}

std::optional<QByteArray> Channel::document(const Paper& paper, Clock::time_point until)
{
    // post() locks the same mutex itself, so it is called before the lock is taken here.
    post([paper](PrintJob& job) { job.paperKnown(paper); });
    std::unique_lock lock(m_mutex);
    m_changed.wait_until(lock, until, [this] { return m_document || m_state != State::Waiting; });
    // Giving up wins even over a document that has arrived; after a plain timeout the document is
    // still empty.
    if (m_state != State::Waiting)
        return std::nullopt;
    return m_document;
}

void Channel::submitted(const PrintResult& result)
{
    post([result](PrintJob& job) { job.workerSubmitted(result); });
}

void Channel::failed(const PrintResult& result)
{
    post([result](PrintJob& job) { job.workerFailed(result); });
}

void Channel::done()
{
    post([](PrintJob& job) { job.workerDone(); });
}

bool Channel::giveUp()
{
    const std::lock_guard lock(m_mutex);
    if (m_state == State::Waiting)
        m_state = State::GivenUp;
    m_changed.notify_all();
    // True also when it was given up before; false once the worker has claimed, whose report then
    // ends the submission.
    return m_state == State::GivenUp;
}

void Channel::setDocument(const QByteArray& document)
{
    const std::lock_guard lock(m_mutex);
    m_document = document;
    m_changed.notify_all();
}

void Channel::forget()
{
    const std::lock_guard lock(m_mutex);
    m_job = nullptr;
    // A claimed job stays claimed: the worker still goes on to release it, and only the following
    // stops.
    if (m_state == State::Waiting)
        m_state = State::GivenUp;
    m_changed.notify_all();
}

void Channel::post(std::function<void(PrintJob&)> call)
{
    // Under the lock, so that the job's object cannot begin to go away
    // between the check and the posting; a call posted before it goes is
    // dropped with it.
    const std::lock_guard lock(m_mutex);
    if (PrintJob* job = m_job)
        QMetaObject::invokeMethod(
            job, [job, call = std::move(call)] { call(*job); }, Qt::QueuedConnection);
}

} // namespace printing

namespace {
PrintTimes& currentTimes()
{
    static PrintTimes times;
    return times;
}
} // namespace

const PrintTimes& PrintJob::times()
{
    return currentTimes();
}

void PrintJob::setTimes(const PrintTimes& times)
{
    currentTimes() = times;
}

PrintJob::PrintJob(const QString& title, Draw draw, QObject* parent)
    : QObject(parent)
    , m_title(title)
    , m_draw(std::move(draw))
{
    m_timer.setSingleShot(true);
    // Qt's default coarse timer may be 5% off, half a second in 10 s.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PrintJob::deadlinePassed);
}

PrintJob::~PrintJob()
{
    // No channel exists before start() has made one. The worker shares ownership, so the channel
    // outlives this object.
    if (m_channel)
        m_channel->forget();
}

// The job ends in deleteLater(), so it must be created with new.
void PrintJob::start()
{
    using Outcome = PrintResult::Outcome;
    if (!printing::printingInstalled()) {
        emit submitted({Outcome::NotInstalled, {}});
        deleteLater();
        return;
    }
    m_submitting = true;
    emit handingOver();
    const PrintTimes waits = times();
    // The timeout needs the event loop, so it cannot fire before the channel below is set.
    m_timer.start(waits.patience);
    m_channel = std::make_shared<printing::Channel>(this);
    try {
        printing::startWorker(m_channel, m_title.toStdString(), printing::Clock::now() + waits.patience, waits, m_draw);
    } catch (const std::system_error& error) { // no thread to be had
        m_channel->giveUp();
        finishSubmission({Outcome::NotPrepared, QString::fromLocal8Bit(error.what())});
    }
}

void PrintJob::paperKnown(const printing::Paper& paper)
{
    if (!isSubmitting())
        return;
    // Laid out here, where the fonts live, as PDF, which the print service
    // takes for every kind of printer; kept in memory, so that nothing is
    // left on disk whatever becomes of the program.
    QByteArray document;
    QBuffer buffer(&document);
    if (!buffer.open(QIODevice::WriteOnly)) {
        if (m_channel->giveUp())
            finishSubmission({PrintResult::Outcome::NotPrepared, buffer.errorString()});
        return;
    }
    bool drawn = false;
    {
        QPdfWriter page(&buffer);
        page.setTitle(m_title);
        page.setResolution(1200);
        if (paper.width > 0 && paper.length > 0) {
            // Paper sizes are hundredths of a millimetre: 21000 gives 210 mm. Without a positive
            // size the writer keeps its default page.
            const auto mm = [](int hundredths) { return hundredths / 100.0; };
            page.setPageLayout(QPageLayout(
                QPageSize(QSizeF(mm(paper.width), mm(paper.length)), QPageSize::Millimeter), QPageLayout::Portrait,
                QMarginsF(mm(paper.left), mm(paper.top), mm(paper.right), mm(paper.bottom)), QPageLayout::Millimeter));
        }
        QPainter painter;
        if (painter.begin(&page)) {
            m_draw(painter);
            drawn = painter.end();
        }
    }
    if (!drawn || document.isEmpty()) {
        if (m_channel->giveUp())
            finishSubmission({PrintResult::Outcome::NotPrepared, {}});
        return;
    }
    m_channel->setDocument(document);
}

void PrintJob::workerSubmitted(const PrintResult& result)
{
    if (!isSubmitting())
        return;
    using Outcome = PrintResult::Outcome;
    m_followed = result.outcome == Outcome::Printed || result.outcome == Outcome::Held
        || result.outcome == Outcome::HeldBySetting || result.outcome == Outcome::ClassHeld
        || result.outcome == Outcome::HeldUntilReleased;
    finishSubmission(result);
}

void PrintJob::workerFailed(const PrintResult& result)
{
    // Of another job than this one (an earlier print's): told after this
    // one's own outcome.
    if (isSubmitting()) {
        m_toldAfterSubmission.append(result);
        return;
    }
    emit failed(result);
}

void PrintJob::workerDone()
{
    // The worker has nothing more to tell; while the outcome is being told
    // (a message box's event loop can bring this), the job stays until all
    // of it is told.
    m_workerDone = true;
    if (!isSubmitting() && !m_telling)
        deleteLater();
}

void PrintJob::deadlinePassed()
{
    // When the worker claimed the job just now, its answer is on its way.
    if (m_channel->giveUp())
        finishSubmission({PrintResult::Outcome::NotAnswering, {}});
}

void PrintJob::finishSubmission(const PrintResult& result)
{
    m_timer.stop();
    m_submitting = false;
    const QPointer<PrintJob> self(this);
    // Whoever hears it may show a message box, whose event loop brings what
    // the worker says meanwhile; the job is kept until all of it is told,
    // and nothing of it is touched should the listener delete it.
    m_telling = true;
    emit submitted(result);
    if (!self)
        return;
    const QList<PrintResult> toldAfter = std::exchange(m_toldAfterSubmission, {});
    for (const PrintResult& told : toldAfter) {
        emit failed(told);
        if (!self)
            return;
    }
    m_telling = false;
    // A job that was not taken, or whose worker is done, has nothing more
    // to tell.
    if (!m_followed || m_workerDone)
        deleteLater();
}

} // namespace platform
