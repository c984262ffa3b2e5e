#include "platform/printer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <cups/cups.h>
#include <memory>
#include <optional>

// Qt's printer support neither says when the print service refuses a job nor
// gives up on one that has stopped answering, so the program talks to the
// print service (CUPS) itself, and uses Qt only to lay out the page as PDF.
namespace platform {

namespace {
// How long the print service may take over a whole print, all questions
// together; the user hears of it well before a quarter of a minute.
constexpr int patienceMs = 10'000;
// How often, while the print service is silent, the windows are repainted
// and the time checked.
constexpr double pollSeconds = 0.1;

class Conversation {
public:
    Conversation()
    {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    }
    ~Conversation()
    {
        if (m_http)
            httpClose(m_http);
        QGuiApplication::restoreOverrideCursor();
    }
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    // The print service's connection, or null when there is none to reach.
    http_t* connect()
    {
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              int(m_deadline.remainingTime()), nullptr);
        if (m_http)
            httpSetTimeout(m_http, pollSeconds, &Conversation::stillWaiting, this);
        else if (m_deadline.hasExpired())
            m_timedOut = true;
        return m_http;
    }

    bool timedOut() const { return m_timedOut; }

private:
    // Called each time the print service has been silent for a poll: keep
    // painting, and give up once the time is spent.
    static int stillWaiting(http_t*, void* self)
    {
        auto* conversation = static_cast<Conversation*>(self);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!conversation->m_deadline.hasExpired())
            return 1;
        conversation->m_timedOut = true;
        return 0;
    }

    QDeadlineTimer m_deadline{patienceMs};
    http_t* m_http = nullptr;
    bool m_timedOut = false;
};

struct DestFree {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using Dest = std::unique_ptr<cups_dest_t, DestFree>;

QString spoolerWords()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// The paper the printer takes by default, with its margins.
std::optional<QPageLayout> defaultPaper(http_t* http, cups_dest_t* dest)
{
    cups_dinfo_t* info = cupsCopyDestInfo(http, dest);
    if (!info)
        return std::nullopt;
    cups_size_t size;
    const bool found = cupsGetDestMediaDefault(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
    cupsFreeDestInfo(info);
    if (!found || size.width <= 0 || size.length <= 0)
        return std::nullopt;
    // CUPS measures in hundredths of a millimetre.
    const auto mm = [](int hundredths) { return hundredths / 100.0; };
    return QPageLayout(QPageSize(QSizeF(mm(size.width), mm(size.length)), QPageSize::Millimeter),
                       QPageLayout::Portrait, QMarginsF(mm(size.left), mm(size.top), mm(size.right), mm(size.bottom)),
                       QPageLayout::Millimeter);
}

bool isPaused(cups_dest_t* dest)
{
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    return state && QByteArrayView(state) == QByteArrayView(QByteArray::number(IPP_PSTATE_STOPPED));
}
} // namespace

PrintResult printOnDefaultPrinter(const QString& title, const std::function<void(QPainter&)>& draw)
{
    using Outcome = PrintResult::Outcome;
    Conversation conversation;
    const auto silent = [&conversation](Outcome otherwise, const QString& reason = {}) {
        return conversation.timedOut() ? PrintResult{Outcome::NotAnswering, {}} : PrintResult{otherwise, reason};
    };

    http_t* http = conversation.connect();
    if (!http)
        return silent(Outcome::NoPrinter);
    const Dest dest(cupsGetNamedDest(http, nullptr, nullptr));
    if (!dest)
        return silent(Outcome::NoPrinter);
    const std::optional<QPageLayout> paper = defaultPaper(http, dest.get());
    if (conversation.timedOut())
        return {Outcome::NotAnswering, {}};

    // The page is laid out as a PDF document, which the print service takes
    // from every kind of printer.
    QTemporaryFile document(QDir::temp().filePath(QStringLiteral("cennik-XXXXXX.pdf")));
    if (!document.open())
        return {Outcome::Refused, document.errorString()};
    document.close();
    {
        // Not Qt's printer: it asks the print service for the default
        // printer again, and waits for its answer without end.
        QPdfWriter page(document.fileName());
        page.setTitle(title);
        page.setResolution(1200);
        if (paper)
            page.setPageLayout(*paper);
        QPainter painter;
        if (!painter.begin(&page))
            return {Outcome::Refused, {}};
        draw(painter);
        if (!painter.end())
            return {Outcome::Refused, {}};
    }

    const int job = cupsPrintFile2(http, dest->name, QFile::encodeName(document.fileName()).constData(),
                                   title.toUtf8().constData(), 0, nullptr);
    if (job == 0)
        return silent(Outcome::Refused, spoolerWords());

    // A paused or disabled printer takes the job and keeps it.
    const Dest now(cupsGetNamedDest(http, dest->name, dest->instance));
    if (now && isPaused(now.get())) {
        const char* message = cupsGetOption("printer-state-message", now->num_options, now->options);
        return {Outcome::Held, message ? QString::fromUtf8(message) : QString()};
    }
    return {Outcome::Printed, {}};
}

} // namespace platform
