#include "platform/printer.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLibrary>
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
    decltype(&::cupsGetNamedDest) cupsGetNamedDest = nullptr;
    decltype(&::cupsFreeDests) cupsFreeDests = nullptr;
    decltype(&::cupsGetOption) cupsGetOption = nullptr;
    decltype(&::cupsCopyDestInfo) cupsCopyDestInfo = nullptr;
    decltype(&::cupsGetDestMediaDefault) cupsGetDestMediaDefault = nullptr;
    decltype(&::cupsFreeDestInfo) cupsFreeDestInfo = nullptr;
    decltype(&::cupsPrintFile2) cupsPrintFile2 = nullptr;
    decltype(&::cupsLastErrorString) cupsLastErrorString = nullptr;

    // The library, or null with the loader's words when it cannot be had.
    static const Cups* get(QString* why)
    {
        static QString error;
        static const std::optional<Cups> loaded = []() -> std::optional<Cups> {
            QLibrary library(QStringLiteral("cups"), 2);
            Cups cups;
            const auto resolve = [&library](auto& function, const char* name) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
                return function != nullptr;
            };
            if (resolve(cups.httpConnect2, "httpConnect2") && resolve(cups.httpSetTimeout, "httpSetTimeout")
                && resolve(cups.httpClose, "httpClose") && resolve(cups.cupsServer, "cupsServer")
                && resolve(cups.ippPort, "ippPort") && resolve(cups.cupsEncryption, "cupsEncryption")
                && resolve(cups.cupsGetNamedDest, "cupsGetNamedDest") && resolve(cups.cupsFreeDests, "cupsFreeDests")
                && resolve(cups.cupsGetOption, "cupsGetOption") && resolve(cups.cupsCopyDestInfo, "cupsCopyDestInfo")
                && resolve(cups.cupsGetDestMediaDefault, "cupsGetDestMediaDefault")
                && resolve(cups.cupsFreeDestInfo, "cupsFreeDestInfo") && resolve(cups.cupsPrintFile2, "cupsPrintFile2")
                && resolve(cups.cupsLastErrorString, "cupsLastErrorString"))
                return cups;
            error = library.errorString();
            return std::nullopt;
        }();
        *why = error;
        return loaded ? &*loaded : nullptr;
    }
};

class Conversation {
public:
    explicit Conversation(const Cups& cups)
        : m_cups(cups)
    {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    }
    ~Conversation()
    {
        if (m_http)
            m_cups.httpClose(m_http);
        QGuiApplication::restoreOverrideCursor();
    }
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    // The print service's connection, or null when there is none to reach.
    http_t* connect()
    {
        m_http = m_cups.httpConnect2(m_cups.cupsServer(), m_cups.ippPort(), nullptr, AF_UNSPEC, m_cups.cupsEncryption(),
                                     1, int(m_deadline.remainingTime()), nullptr);
        if (m_http)
            m_cups.httpSetTimeout(m_http, pollSeconds, &Conversation::stillWaiting, this);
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

    const Cups& m_cups;
    QDeadlineTimer m_deadline{patienceMs};
    http_t* m_http = nullptr;
    bool m_timedOut = false;
};

// A destination the library handed out, freed by it again.
class Dest {
public:
    Dest(const Cups& cups, cups_dest_t* dest)
        : m_cups(cups)
        , m_dest(dest)
    {
    }
    ~Dest()
    {
        if (m_dest)
            m_cups.cupsFreeDests(1, m_dest);
    }
    Dest(const Dest&) = delete;
    Dest& operator=(const Dest&) = delete;

    explicit operator bool() const { return m_dest != nullptr; }
    cups_dest_t* operator->() const { return m_dest; }
    cups_dest_t* get() const { return m_dest; }

    const char* option(const char* name) const
    {
        return m_cups.cupsGetOption(name, m_dest->num_options, m_dest->options);
    }

private:
    const Cups& m_cups;
    cups_dest_t* m_dest;
};

// The paper the printer takes by default, with its margins.
std::optional<QPageLayout> defaultPaper(const Cups& cups, http_t* http, cups_dest_t* dest)
{
    cups_dinfo_t* info = cups.cupsCopyDestInfo(http, dest);
    if (!info)
        return std::nullopt;
    cups_size_t size;
    const bool found = cups.cupsGetDestMediaDefault(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
    cups.cupsFreeDestInfo(info);
    if (!found || size.width <= 0 || size.length <= 0)
        return std::nullopt;
    // CUPS measures in hundredths of a millimetre.
    const auto mm = [](int hundredths) { return hundredths / 100.0; };
    return QPageLayout(QPageSize(QSizeF(mm(size.width), mm(size.length)), QPageSize::Millimeter), QPageLayout::Portrait,
                       QMarginsF(mm(size.left), mm(size.top), mm(size.right), mm(size.bottom)),
                       QPageLayout::Millimeter);
}
} // namespace

PrintResult printOnDefaultPrinter(const QString& title, const std::function<void(QPainter&)>& draw)
{
    using Outcome = PrintResult::Outcome;
    QString missing;
    const Cups* library = Cups::get(&missing);
    if (!library)
        return {Outcome::NoPrinter, missing};
    const Cups& cups = *library;
    Conversation conversation(cups);
    const auto silent = [&conversation](Outcome otherwise, const QString& reason = {}) {
        return conversation.timedOut() ? PrintResult{Outcome::NotAnswering, {}} : PrintResult{otherwise, reason};
    };

    http_t* http = conversation.connect();
    if (!http)
        return silent(Outcome::NoPrinter);
    const Dest dest(cups, cups.cupsGetNamedDest(http, nullptr, nullptr));
    if (!dest)
        return silent(Outcome::NoPrinter);
    const std::optional<QPageLayout> paper = defaultPaper(cups, http, dest.get());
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

    const int job = cups.cupsPrintFile2(http, dest->name, QFile::encodeName(document.fileName()).constData(),
                                        title.toUtf8().constData(), 0, nullptr);
    if (job == 0)
        return silent(Outcome::Refused, QString::fromUtf8(cups.cupsLastErrorString()));

    // A paused or disabled printer takes the job and keeps it.
    const Dest now(cups, cups.cupsGetNamedDest(http, dest->name, dest->instance));
    if (now && QByteArrayView(now.option("printer-state")) == QByteArray::number(IPP_PSTATE_STOPPED)) {
        const char* message = now.option("printer-state-message");
        return {Outcome::Held, message ? QString::fromUtf8(message) : QString()};
    }
    return {Outcome::Printed, {}};
}

} // namespace platform
