/*
 * Prints lines of text on one page and keeps the user interface still while the page is handed to
 * the print service. The job's handing-over signal disables windows and menu commands and installs
 * an application-wide event filter. Its submitted signal undoes that, tells the listeners, and
 * then closes the windows whose close request was put off. The flag m_holding pairs each hold with
 * one release, and the destructor releases if the job never got that far. A separate function
 * turns a print result into a sentence in the user's language.
 */
#include "output/printout.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>
#include <utility>

using platform::inLanguage;
using platform::PrintResult;

PrintOut* printLines(const QStringList& lines, QObject* parent)
{
    // The lines go with the job by value: it lays the page out later, once
    // the printer's paper is known.
    const auto draw = [lines](QPainter& painter) {
        // Measured for the device being painted on, so that the spacing fits the printer's
        // resolution and not the screen's.
        const QFontMetricsF metrics(painter.font(), painter.device());
        // drawText takes the baseline, not the top edge, so the first line starts one ascent down
        // or its letters would be cut off. With an ascent of 10 and a line spacing of 14 the
        // baselines are 10, 24 and 38.
        qreal baseline = metrics.ascent();
        for (const QString& line : lines) {
            if (!line.isEmpty())
                painter.drawText(QPointF(0, baseline), line);
            // An empty line draws nothing but still takes its height. Nothing here wraps or starts
            // a new page, so the lines have to fit on one.
            baseline += metrics.lineSpacing();
        }
    };
    // The object returned deletes itself after its job has gone, so a pointer kept longer than
    // that should be a QPointer.
    return new PrintOut(new platform::PrintJob(QStringLiteral("Auto Serwis Dralewin"), draw), parent);
}

PrintOut::PrintOut(platform::PrintJob* job, QObject* parent)
    : QObject(parent)
    , m_job(job)
{
    // From here the job belongs to this object and is deleted with it, unless it goes first.
    job->setParent(this);
    connect(job, &platform::PrintJob::handingOver, this, &PrintOut::holdWindows);
    // Goes through a method of its own because the windows must be given back before anyone is
    // told; a failure is passed on as it is.
    connect(job, &platform::PrintJob::submitted, this, &PrintOut::jobSubmitted);
    connect(job, &platform::PrintJob::failed, this, &PrintOut::failed);
    // The job deletes itself once it has nothing more to tell.
    connect(job, &QObject::destroyed, this, [this] {
        // Keeps the destructor from using a job that no longer exists.
        m_job = nullptr;
        // The job is still inside its own destructor here and still a child of this object, so
        // deleting at once would delete it a second time.
        deleteLater();
    });
}

PrintOut::~PrintOut()
{
    // The QObject base deletes the child job only after this body has run. Cutting the connections
    // now keeps the job's last signals from reaching an object that is already half gone.
    if (m_job)
        disconnect(m_job, nullptr, this, nullptr);
    // The disabled windows, the cursor and the filter outlive this object, so they would stay that
    // way if it went while holding.
    if (m_holding)
        releaseWindows();
}

void PrintOut::start()
{
    // Call this while the job still exists: m_job is null afterwards.
    m_job->start();
}

void PrintOut::jobSubmitted(const PrintResult& result)
{
    // Moved into a local list, so that the loop below uses no member after the signal, whatever a
    // listener does to this object.
    const QList<QPointer<QWidget>> closeRequests = std::exchange(m_closeRequests, {});
    // Comes before the signal and the closing: while the filter is installed, it would also put
    // off closing a message box a listener opens, and would catch the close() calls below again.
    if (m_holding)
        releaseWindows();
    emit submitted(result);
    for (const QPointer<QWidget>& window : closeRequests) {
        // A listener may have deleted the window meanwhile; the QPointer is then null.
        if (window)
            window->close();
    }
}

void PrintOut::holdWindows()
{
    m_holding = true;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Only what is enabled now is noted, so a window that was already disabled stays so after
        // the release.
        if (window->isEnabled()) {
            window->setEnabled(false);
            m_disabledWindows.append(window);
        }
        // Menu commands are actions, which a screen reader or a shortcut
        // can trigger in a disabled window.
        for (QAction* action : window->findChildren<QAction*>()) {
            // The search goes through all descendants, so an action in a child window can turn up
            // twice. The second time it is already disabled and is not noted again.
            if (action->isEnabled()) {
                action->setEnabled(false);
                m_disabledActions.append(action);
            }
        }
    }
    // Override cursors are stacked: this one needs exactly one restore, made in releaseWindows().
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    // Disabling a window does not stop its close box, so close events are caught for the whole
    // application.
    qApp->installEventFilter(this);
}

void PrintOut::releaseWindows()
{
    m_holding = false;
    qApp->removeEventFilter(this);
    QGuiApplication::restoreOverrideCursor();
    // Both lists are emptied before their loops run, so the next hold starts with none left over.
    // Anything deleted during the hold is skipped.
    for (const QPointer<QAction>& action : std::exchange(m_disabledActions, {})) {
        if (action)
            action->setEnabled(true);
    }
    for (const QPointer<QWidget>& window : std::exchange(m_disabledWindows, {})) {
        if (window)
            window->setEnabled(true);
    }
}

bool PrintOut::eventFilter(QObject* watched, QEvent* event)
{
    // A window's close box while the page is handed over: taken afterwards.
    if (event->type() == QEvent::Close && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        auto* window = static_cast<QWidget*>(watched);
        // Several clicks on the close box count as one request.
        if (!m_closeRequests.contains(window))
            m_closeRequests.append(window);
        // Without this the event would still count as accepted and the window would be hidden,
        // although its own closeEvent() never ran.
        event->ignore();
        return true;
    }
    return false;
}

QString notPrintedMessage(platform::Language language, const PrintResult& result)
{
    QString message;
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when an outcome is added. Without a case the user would see the reason alone, or nothing.
    switch (result.outcome) {
    // Adds no sentence: with no reason given, the text returned is empty.
    case PrintResult::Outcome::Printed:
        break;
    case PrintResult::Outcome::Held:
        message = inLanguage(language, u"Kosztorys czeka w kolejce: drukarka jest wstrzymana.",
                             u"The estimate is waiting: the printer is paused.",
                             u"Der Kostenvoranschlag wartet: der Drucker ist angehalten.");
        break;
    case PrintResult::Outcome::NoPrinter:
        message = inLanguage(language, u"Kosztorys nie został wydrukowany: nie ma drukarki domyślnej.",
                             u"The estimate was not printed: there is no default printer.",
                             u"Der Kostenvoranschlag wurde nicht gedruckt: es gibt keinen Standarddrucker.");
        break;
    case PrintResult::Outcome::Refused:
        message = inLanguage(language, u"Kosztorys nie został wydrukowany: drukarka zgłosiła błąd.",
                             u"The estimate was not printed: the printer reported an error.",
                             u"Der Kostenvoranschlag wurde nicht gedruckt: der Drucker meldete einen Fehler.");
        break;
    case PrintResult::Outcome::NotAnswering:
        message = inLanguage(language, u"Kosztorys nie został wydrukowany: usługa drukowania nie odpowiada.",
                             u"The estimate was not printed: the print service is not answering.",
                             u"Der Kostenvoranschlag wurde nicht gedruckt: der Druckdienst antwortet nicht.");
        break;
    case PrintResult::Outcome::NotInstalled:
        message = inLanguage(
            language, u"Kosztorys nie został wydrukowany: obsługa drukowania nie jest zainstalowana (pakiet libcups2).",
            u"The estimate was not printed: printing support is not installed (the libcups2 package).",
            u"Der Kostenvoranschlag wurde nicht gedruckt: die Druckunterstützung ist nicht installiert (Paket "
            u"libcups2).");
        break;
    case PrintResult::Outcome::NeedsPassword:
        message = inLanguage(language, u"Kosztorys nie został wydrukowany: usługa drukowania wymaga hasła.",
                             u"The estimate was not printed: the print service asks for a password.",
                             u"Der Kostenvoranschlag wurde nicht gedruckt: der Druckdienst verlangt ein Passwort.");
        break;
    case PrintResult::Outcome::NotPrepared:
        message = inLanguage(language, u"Kosztorys nie został wydrukowany: nie udało się przygotować dokumentu.",
                             u"The estimate was not printed: the document could not be prepared.",
                             u"Der Kostenvoranschlag wurde nicht gedruckt: das Dokument konnte nicht erstellt werden.");
        break;
    case PrintResult::Outcome::Stopped:
        message = inLanguage(language, u"Kosztorys nie został wydrukowany: drukarka się zatrzymała.",
                             u"The estimate has not been printed: the printer has stopped.",
                             u"Der Kostenvoranschlag wurde nicht gedruckt: der Drucker wurde angehalten.");
        break;
    case PrintResult::Outcome::HeldBySetting:
        message = inLanguage(
            language, u"Kosztorys czeka w kolejce: ustawienia drukarki wstrzymują zadania do określonej pory.",
            u"The estimate is waiting in the queue: the printer's settings hold jobs until a set time.",
            u"Der Kostenvoranschlag wartet in der Warteschlange: die Druckereinstellungen halten Aufträge bis zu einer "
            u"festgelegten Zeit an.");
        break;
    // The job is still in the queue, so the text says it will print later; otherwise the user
    // might print it twice.
    case PrintResult::Outcome::Waiting:
        message =
            inLanguage(language,
                       u"Kosztorys nie został jeszcze wydrukowany: drukarka nie drukuje. Czeka w kolejce i "
                       u"zostanie wydrukowany, gdy drukarka będzie gotowa.",
                       u"The estimate has not been printed yet: the printer is not printing. It is waiting in the "
                       u"queue and will print when the printer is ready.",
                       u"Der Kostenvoranschlag wurde noch nicht gedruckt: der Drucker druckt nicht. Er wartet in "
                       u"der Warteschlange und wird gedruckt, sobald der Drucker bereit ist.");
        break;
    case PrintResult::Outcome::Unreachable:
        message = inLanguage(language, u"Kosztorys nie został wydrukowany: nie można połączyć się z serwerem wydruku.",
                             u"The estimate was not printed: the print server cannot be reached.",
                             u"Der Kostenvoranschlag wurde nicht gedruckt: der Druckserver ist nicht erreichbar.");
        break;
    case PrintResult::Outcome::ClassHeld:
        message = inLanguage(language, u"Kosztorys czeka w kolejce: wszystkie drukarki grupy drukarek są wstrzymane.",
                             u"The estimate is waiting: all printers of the printer class are paused.",
                             u"Der Kostenvoranschlag wartet: alle Drucker der Druckerklasse sind angehalten.");
        break;
    case PrintResult::Outcome::HeldUntilReleased:
        message = inLanguage(
            language, u"Kosztorys czeka w kolejce: ustawienia drukarki wstrzymują zadania, dopóki ktoś ich nie zwolni.",
            u"The estimate is waiting in the queue: the printer's settings hold jobs until someone releases them.",
            u"Der Kostenvoranschlag wartet in der Warteschlange: die Druckereinstellungen halten Aufträge an, bis "
            u"jemand sie freigibt.");
        break;
    // What became of the job is unknown, so the text says only that it may not have been printed.
    case PrintResult::Outcome::Lost:
        message = inLanguage(language, u"Kosztorys mógł nie zostać wydrukowany: usługa drukowania zgubiła zadanie.",
                             u"The estimate may not have been printed: the print service lost the print job.",
                             u"Der Kostenvoranschlag wurde möglicherweise nicht gedruckt: der Druckdienst hat den "
                             u"Druckauftrag verloren.");
        break;
    // Concerns a job left by a previous run, not the estimate just sent, and the wording has to
    // keep the two apart.
    case PrintResult::Outcome::EarlierNotPrinted:
        message = inLanguage(
            language,
            u"Wcześniejszy kosztorys nie został wydrukowany: program zakończył się, zanim przekazał go drukarce. "
            u"Zadanie zostało anulowane.",
            u"An earlier estimate was not printed: the program ended before it let it go to the printer. The job "
            u"has been cancelled.",
            u"Ein früherer Kostenvoranschlag wurde nicht gedruckt: das Programm wurde beendet, bevor es ihn an den "
            u"Drucker freigab. Der Auftrag wurde abgebrochen.");
        break;
    case PrintResult::Outcome::Cancelled:
        message = inLanguage(language, u"Kosztorys nie został wydrukowany: zadanie drukowania zostało przerwane.",
                             u"The estimate was not printed: the print job was cancelled.",
                             u"Der Kostenvoranschlag wurde nicht gedruckt: der Druckauftrag wurde abgebrochen.");
        break;
    }
    // The print service's or the printer's own words, when it gave any.
    if (!result.reason.isEmpty())
        message += QLatin1Char('\n') + result.reason;
    // The reason stands on a line of its own and is not translated. In English, Refused with the
    // reason "Paper jam" gives "The estimate was not printed: the printer reported an error." and
    // "Paper jam" below it.
    return message;
}
