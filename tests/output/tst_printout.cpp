#include "discount/form4.h"
#include "printjob.h"
#include "proxymode.h"
#include "scripteddesktop.h"
#include "spooler.h"
#include "visit.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <filesystem>

using namespace Qt::StringLiterals;

// Prints through the program's own Print command on the default printer of a
// private print spooler, whose queues write each job to a PDF file, and reads
// the page back as text (tests/support/spooler.h).
namespace {
// Counts the window's repaints while it is asked for one every 50 ms.
class Repaints : public QObject {
public:
    explicit Repaints(QWidget& window)
        : m_window(window)
    {
        window.installEventFilter(this);
        connect(&m_ask, &QTimer::timeout, &window, qOverload<>(&QWidget::update));
        m_ask.start(50);
        m_clock.start();
    }
    int count() const { return m_count; }
    qint64 elapsed() const { return m_clock.elapsed(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }

private:
    QWidget& m_window;
    QTimer m_ask;
    QElapsedTimer m_clock;
    int m_count = 0;
};

// What a row does to the print service before the print.
enum class Fault {
    None,
    Refusing,       // the default queue refuses jobs
    Paused,         // it is paused
    Password,       // the default queue asks for a password
    HoldAtATime,    // a hold until a set time saved for the printer
    HoldUntilFreed, // a hold saved for the printer with no end
    QueueHolds,     // the queue's own default holds its jobs, as an administrator set it
    NotAnswering,   // the spooler is stopped (SIGSTOP)
    ServerOff,      // the print server is switched off: nothing listens at its address
    ClassPaused,    // the default is a class whose printers are both paused
};

// What is tried while the job is handed over.
enum class Attempt {
    ScreenReaderBenefit, // a screen reader presses Benefit
    ScreenReaderPrint,   // it picks File, Print
    Keys,                // Alt+F, P on the keyboard
    CloseBox,            // the main window's close box
};

// What the driverless printer (tests/output/ippprinter) does with a hold.
enum class IppMode {
    NoHolds,     // says it holds no jobs
    ClaimsHolds, // lists job-hold-until, then ignores it
};

// The printer's mode file, as ippprinter reads it.
QString ippModeName(IppMode mode)
{
    switch (mode) {
    case IppMode::NoHolds:
        return u"noholds"_s;
    case IppMode::ClaimsHolds:
        return u"claims-holds"_s;
    }
    return {};
}

// The hold a row saves, as job-hold-until takes it.
QString savedHold(Fault fault)
{
    return fault == Fault::HoldAtATime                                 ? holdUntilLater()
        : fault == Fault::HoldUntilFreed || fault == Fault::QueueHolds ? u"indefinite"_s
                                                                       : QString();
}

// Sets the fault up; false when that failed, and the row with it.
[[nodiscard]] bool setUpFault(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return true;
    case Fault::Refusing:
        return succeeds(QStringLiteral("cupsreject"), {u"estimates"_s});
    case Fault::Paused:
        return succeeds(QStringLiteral("cupsdisable"), {u"estimates"_s});
    case Fault::Password: // never asked on the terminal
        return setLpoptions(u"Default locked\n"_s);
    case Fault::HoldAtATime: // the user's own, kept: the job waits for it
    case Fault::HoldUntilFreed:
        return setLpoptions(u"Dest estimates job-hold-until=%1\n"_s.arg(savedHold(fault)));
    case Fault::QueueHolds:
        return succeeds(QStringLiteral("lpadmin"),
                        {u"-p"_s, u"estimates"_s, u"-o"_s, u"job-hold-until-default=%1"_s.arg(savedHold(fault))});
    case Fault::NotAnswering:
        expectNoAnswer();
        return kill(spoolerPid(), SIGSTOP) == 0;
    case Fault::ServerOff: // port 1 of the machine itself
        qputenv("CUPS_SERVER", "127.0.0.1:1");
        return true;
    case Fault::ClassPaused:
        return succeeds(QStringLiteral("cupsdisable"), {u"pairone"_s, u"pairtwo"_s})
            && setLpoptions(u"Default pair\n"_s);
    }
    return false;
}

// The roof quoted in English, with nothing printed yet.
struct RoofQuote {
    ScriptedDesktop desktop;
    Forms forms{desktop};
    Form2& main;

    RoofQuote()
        : main(visit::openMainWindow(forms, visit::english))
    {
        QFile::remove(spoolerOutput());
        visit::total(main, {u"dach"_s});
    }

    // File, Print, Yes.
    void print()
    {
        desktop.answers = {true};
        main.controls().drukuj->trigger();
    }
};

// A screen reader's press on a control or a menu item; false when it has
// no such action.
[[nodiscard]] bool pressAccessibly(QObject* control)
{
    QAccessibleInterface* face = control ? QAccessible::queryAccessibleInterface(control) : nullptr;
    if (!face || !face->actionInterface())
        return false;
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

QObject* menuItem(Form2& main, const QString& action)
{
    auto* menu = main.findChild<QMenu*>(u"plik"_s);
    QAccessibleInterface* face = menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
    for (int i = 0; face && i < face->childCount(); ++i) {
        QAccessibleInterface* item = face->child(i);
        if (item && item->object() && item->object()->objectName() == action)
            return item->object();
    }
    return nullptr;
}

// Prints the estimate through the Print command, as the user does, and
// waits until it has been handed over; false when it was not.
[[nodiscard]] bool printEstimate(const char* flag, const QStringList& items, const QString& surname,
                                 QStringList* warned)
{
    QFile::remove(spoolerOutput());
    ScriptedDesktop desktop;
    Forms forms(desktop);
    Form2& main = visit::openMainWindow(forms, flag);
    visit::total(main, items);
    if (!surname.isEmpty())
        visit::discount(forms, surname);
    desktop.answers = {true};
    main.controls().drukuj->trigger();
    if (!waitForHandover(main))
        return false;
    *warned = desktop.warned;
    return true;
}
} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Attempt)
Q_DECLARE_METATYPE(IppMode)

class TestPrintout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (spoolerOutput().isEmpty() || qEnvironmentVariableIsEmpty("CUPS_SERVER") || !spoolerPid())
            QFAIL("run me through CTest, which starts the print spooler");
        // The program goes through the proxy, set before any print starts;
        // the test's own commands keep the spooler's socket.
        commandEnvironment().insert(u"CUPS_SERVER"_s, qEnvironmentVariable("CUPS_SERVER"));
        QFile port(spoolerDir() + u"/proxy.port"_s);
        QVERIFY(port.open(QIODevice::ReadOnly));
        programServer() = "127.0.0.1:" + port.readAll().trimmed();
        qputenv("CUPS_SERVER", programServer());
        setProxyMode(proxyModeFile(), u"pass"_s);
        platform::PrintJob::setTimes(shortTimes());
    }

    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        // The queues as the next test expects them, whatever a fault test left.
        kill(spoolerPid(), SIGCONT);
        setProxyMode(proxyModeFile(), u"pass"_s);
        qputenv("CUPS_SERVER", programServer());
        qunsetenv("PRINTER");
        QFile::remove(QDir::homePath() + u"/.cups/lpoptions"_s);
        const QStringList queues{u"estimates"_s, u"a4"_s,          u"broken"_s,     u"locked"_s, u"offline"_s,
                                 u"jammed"_s,    u"jammedretry"_s, u"jammedstop"_s, u"slow"_s,   u"pair"_s,
                                 u"pairone"_s,   u"pairtwo"_s,     u"custom"_s};
        command(QStringLiteral("cupsaccept"), queues);
        command(QStringLiteral("cancel"), {u"-a"_s}); // on every queue
        command(QStringLiteral("cupsenable"), queues);
        // The jamming printer as the spooler made it, whatever a test mended.
        command(QStringLiteral("lpadmin"), {u"-p"_s, u"jammed"_s, u"-v"_s, u"cennikdev:/jam/1"_s});
        command(QStringLiteral("lpadmin"), {u"-p"_s, u"estimates"_s, u"-o"_s, u"job-hold-until-default=no-hold"_s});
        platform::PrintJob::setTimes(shortTimes());
    }

    void printsTheNineteenLines_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("surname"); // empty: the discount window is never opened
        QTest::addColumn<QStringList>("lines");
        // The page: heading and author, four blank lines, total and surname,
        // four blank lines, date and time, three blank lines, then the foot.
        const auto page = [](const char* heading, const char* author, const char* total, const char* surname,
                             const char* date, const char* time) {
            const QStringList blank4{{}, {}, {}, {}};
            return QStringList{QString::fromUtf8(heading), QString::fromUtf8(author)} + blank4
                + QStringList{QString::fromUtf8(total), QString::fromUtf8(surname)} + blank4
                + QStringList{QString::fromUtf8(date), QString::fromUtf8(time), {}, {}, {}, u"Auto Serwis Dralewin"_s,
                              u"serwis@example.com, https://www.example.com/, https://www.example.net/dralewin/"_s};
        };
        QTest::newRow("Polish") << visit::polish << "pl_PL" << "Bardomiński"
                                << page("Elektroniczny cennik Auto Serwis Dralewin", "Autor: Edmir Dralewin",
                                        "Suma za naprawy, które wybrałeś po odjęciu rabatu to 540 złotych.",
                                        "Kwota została obliczona dla nazwiska Bardomiński.",
                                        "Dzisiaj jest: 13.12.2026", "Godzina: 09:05");
        QTest::newRow("English") << visit::english << "en_GB" << "Hollweder"
                                 << page("Electronic Prices of Auto Service Dralewin", "Author: Edmir Dralewin",
                                         "Altogehter for repairing (total) within the benefit 540 zlotys.",
                                         "The price is for  Hollweder.", "Today is: 13/12/2026", "Hour: 09:05");
        QTest::newRow("German") << visit::german << "de_DE" << "Szałwik"
                                << page("Preisangebot von Auto Service Dralewin", "Autor: Edmir Dralewin",
                                        "Zusammen Kosten mit Rabatt540 zlotys.", "Preise berechnet fur Szałwik.",
                                        "Heute ist: 13.12.26", "Uhr: 09:05");
        QTest::newRow("English, no discount window")
            << visit::english << "en_GB" << ""
            << page("Electronic Prices of Auto Service Dralewin", "Author: Edmir Dralewin",
                    "Altogehter for repairing (total) within the benefit 600 zlotys.", "The price is for  .",
                    "Today is: 13/12/2026", "Hour: 09:05");
        // clang-format on
    }
    void printsTheNineteenLines()
    {
        QFETCH(QString, flag);
        QFETCH(QString, locale);
        QFETCH(QString, surname);
        QFETCH(QStringList, lines);
        QLocale::setDefault(QLocale(locale));
        for (QString& line : lines)
            line = oneBlankPerRun(line);

        QStringList warned;
        QVERIFY2(printEstimate(qPrintable(flag), {u"dach"_s, u"maska"_s}, surname, &warned),
                 "the print job was not handed over");
        QCOMPARE(warned, QStringList{});
        QVERIFY2(waitForEmptyQueue(), "the print job did not leave the queue");
        QCOMPARE(printedLines(), lines);
    }

    void englishSurnameLineHasTwoBlanksAfterFor()
    {
        QStringList warned;
        QVERIFY2(printEstimate(visit::english, {u"prog"_s}, QStringLiteral("Tarnek"), &warned),
                 "the print job was not handed over");
        QVERIFY(waitForEmptyQueue());
        const QList<Word> words = printedWords();
        const auto at = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text == u"price"_s; });
        QVERIFY(at != words.end() && words.end() - at >= 4);
        const Word& is = at[1];
        const Word& forWord = at[2];
        const Word& surname = at[3];
        QCOMPARE(forWord.text, QStringLiteral("for"));
        QCOMPARE(surname.text, QStringLiteral("Tarnek."));
        QCOMPARE(surname.top, forWord.top);
        const double oneBlank = forWord.left - is.right;
        const double gap = surname.left - forWord.right;
        QVERIFY2(gap > 1.7 * oneBlank && gap < 2.3 * oneBlank,
                 qPrintable(QStringLiteral("one blank %1, gap %2").arg(oneBlank).arg(gap)));
    }

    // A queue that refuses jobs, one that holds them and a print service
    // that has stopped answering: each is told, and none passes for printed.
    void faultsAreToldAndNothingPassesForPrinted_data()
    {
        // clang-format off
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("message"); // the first line of what the user is told
        QTest::addColumn<int>("held");        // jobs left waiting in the queue
        QTest::newRow("refusing, English") << Fault::Refusing << visit::english
                                           << "The estimate was not printed: the printer reported an error." << 0;
        QTest::newRow("paused, Polish") << Fault::Paused << visit::polish
                                        << "Kosztorys czeka w kolejce: drukarka jest wstrzymana." << 1;
        QTest::newRow("paused, German") << Fault::Paused << visit::german
                                        << "Der Kostenvoranschlag wartet: der Drucker ist angehalten." << 1;
        QTest::newRow("asks for a password, German")
            << Fault::Password << visit::german
            << "Der Kostenvoranschlag wurde nicht gedruckt: der Druckdienst verlangt ein Passwort." << 0;
        QTest::newRow("a hold until a set time saved for the printer, English")
            << Fault::HoldAtATime << visit::english
            << "The estimate is waiting in the queue: the printer's settings hold jobs until a set time." << 1;
        QTest::newRow("a hold with no end saved for the printer, English")
            << Fault::HoldUntilFreed << visit::english
            << "The estimate is waiting in the queue: the printer's settings hold jobs until someone releases them."
            << 1;
        QTest::newRow("a hold with no end saved for the printer, Polish")
            << Fault::HoldUntilFreed << visit::polish
            << "Kosztorys czeka w kolejce: ustawienia drukarki wstrzymują zadania, dopóki ktoś ich nie zwolni." << 1;
        QTest::newRow("the queue's own default holds its jobs, English")
            << Fault::QueueHolds << visit::english
            << "The estimate is waiting in the queue: the printer's settings hold jobs until someone releases them."
            << 1;
        QTest::newRow("a class whose printers are paused, English")
            << Fault::ClassPaused << visit::english
            << "The estimate is waiting: all printers of the printer class are paused." << 1;
        QTest::newRow("a class whose printers are paused, German")
            << Fault::ClassPaused << visit::german
            << "Der Kostenvoranschlag wartet: alle Drucker der Druckerklasse sind angehalten." << 1;
        QTest::newRow("not answering, English")
            << Fault::NotAnswering << visit::english
            << "The estimate was not printed: the print service is not answering." << 0;
        QTest::newRow("print server switched off, English")
            << Fault::ServerOff << visit::english << "The estimate was not printed: the print server cannot be reached."
            << 0;
        QTest::newRow("print server switched off, Polish")
            << Fault::ServerOff << visit::polish
            << "Kosztorys nie został wydrukowany: nie można połączyć się z serwerem wydruku." << 0;
        // clang-format on
    }
    void faultsAreToldAndNothingPassesForPrinted()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, flag);
        QFETCH(QString, message);
        QFETCH(int, held);
        QFile::remove(spoolerOutput());
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, qPrintable(flag));
        visit::total(main, {u"dach"_s});
        const int before = jobsEverQueued();
        QVERIFY(setUpFault(fault));

        // The window is asked to repaint all along; it must, while it waits.
        Repaints repaints(main);
        desktop.answers = {true};
        main.controls().drukuj->trigger();
        QVERIFY(waitForHandover(main));
        kill(spoolerPid(), SIGCONT);

        QCOMPARE(desktop.warned.size(), 1);
        const QStringList told = desktop.warned[0].split(QLatin1Char('\n'));
        if (told[0] != message) // the whole of it, with the print service's words
            qInfo("told: %s", qPrintable(desktop.warned[0]));
        QCOMPARE(told[0], message);
        if (fault == Fault::Refusing) // the print service's own words follow
            QVERIFY2(told.value(1).contains(QStringLiteral("not accepting jobs")), qPrintable(desktop.warned[0]));
        if (fault == Fault::NotAnswering) {
            qInfo("told after %lld ms, with %d repaints meanwhile", repaints.elapsed(), repaints.count());
            QVERIFY2(repaints.count() >= 20, qPrintable(QString::number(repaints.count())));
        }
        if (!savedHold(fault).isEmpty()) // the setting is named
            QCOMPARE(told.value(1), u"job-hold-until=%1"_s.arg(savedHold(fault)));
        if (held > 0) { // and nothing more is said while the job waits
            followAFewTimes();
            QCOMPARE(desktop.warned.size(), 1);
        }
        QCOMPARE(jobsEverQueued() - before, held);
        QCOMPARE(jobsWaiting(), held);
        QVERIFY(!QFile::exists(spoolerOutput()));
    }

    // Whatever the print service does, the user hears by the deadline that it
    // is not answering, the windows repaint meanwhile, and nothing of the job
    // is left in the queue or comes out of the printer afterwards.
    void notAnsweringIsToldByTheDeadline_data()
    {
        // clang-format off
        QTest::addColumn<QString>("mode"); // the proxy's (see stallproxy)
        QTest::newRow("accepts and never answers") << "silent";
        QTest::newRow("one byte every 50 ms") << "trickle 1 50";
        QTest::newRow("2 KB a second") << "trickle 100 50";
        QTest::newRow("freezes while the printer is looked up") << "freeze 300";
        QTest::newRow("freezes while the page is sent") << "freeze-upload 6000";
        // clang-format on
    }
    void notAnsweringIsToldByTheDeadline()
    {
        QFETCH(QString, mode);
        RoofQuote quote;
        ScriptedDesktop& desktop = quote.desktop;
        Form2& main = quote.main;
        expectNoAnswer();
        setProxyMode(proxyModeFile(), mode);

        Repaints repaints(main);
        quote.print();
        QVERIFY(!main.isEnabled());
        QVERIFY(waitForHandover(main, 15000));
        const qint64 told = repaints.elapsed();
        qInfo("told after %lld ms, with %d repaints meanwhile", told, repaints.count());
        QCOMPARE(desktop.warned, QStringList{u"The estimate was not printed: the print service is not answering."_s});
        const qint64 patience = platform::PrintJob::times().patience.count();
        QVERIFY2(told < patience + 1000, qPrintable(QString::number(told))); // the patience, and a margin
        // Asked every 50 ms: at least one in two answered.
        QVERIFY2(repaints.count() >= patience / 100, qPrintable(QString::number(repaints.count())));

        // The stalled connections closed: a job the print service made is
        // cancelled, and nothing prints.
        setProxyMode(proxyModeFile(), u"pass"_s);
        QVERIFY2(waitForEmptyQueue(), "a job was left in the queue");
        followAFewTimes();
        QVERIFY(!QFile::exists(spoolerOutput()));
        QCOMPARE(desktop.warned.size(), 1);
    }

    // A print service whose connection breaks off has not answered: not
    // while the printer is looked up (it has not said that there is no
    // printer), nor while the page is on its way (it has not taken it), and
    // the job it began is cancelled.
    void aBrokenOffConversationIsNotAnswering_data()
    {
        // clang-format off
        QTest::addColumn<QString>("mode"); // the proxy's (see stallproxy)
        QTest::newRow("closed at once") << "drop 0";
        QTest::newRow("closed amid the lookup") << "drop 300";
        QTest::newRow("closed as the page begins") << "drop-at-document";
        // clang-format on
    }
    void aBrokenOffConversationIsNotAnswering()
    {
        QFETCH(QString, mode);
        RoofQuote quote;
        setProxyMode(proxyModeFile(), mode);

        quote.print();
        QVERIFY(waitForHandover(quote.main, 15000));
        QCOMPARE(quote.desktop.warned,
                 QStringList{u"The estimate was not printed: the print service is not answering."_s});
        setProxyMode(proxyModeFile(), u"pass"_s);
        QVERIFY(waitForEmptyQueue());
        QVERIFY(!QFile::exists(spoolerOutput()));
    }

    // A print service that stops with the page in its hands and goes on
    // after the user has been told that it is not answering: the job it
    // then completes was never let go, so it is cancelled and never prints.
    void aServiceBackTooLatePrintsNothing()
    {
        RoofQuote quote;
        const auto patience = std::chrono::duration_cast<std::chrono::seconds>(platform::PrintJob::times().patience);
        setProxyMode(proxyModeFile(), u"stop-at-document %1"_s.arg(patience.count() + 2));

        quote.print();
        QVERIFY(waitForHandover(quote.main, 15000));
        QCOMPARE(quote.desktop.warned,
                 QStringList{u"The estimate was not printed: the print service is not answering."_s});
        // The spooler answers the test again once it goes on; by then a job
        // that printed would have left its page.
        QVERIFY2(waitForEmptyQueue(), "a job was left in the queue");
        QVERIFY(!QFile::exists(spoolerOutput()));
        QCOMPARE(quote.desktop.warned.size(), 1);
    }

    // The job is let go once the user has been told that it prints; when
    // that release gets no answer, the job is still held: the following finds
    // it so, cancels it and tells the user, and nothing prints.
    void aReleaseThatGetsNoAnswerIsTold()
    {
        RoofQuote quote;
        setProxyMode(proxyModeFile(), u"drop-at-release"_s);
        quote.print();
        QVERIFY(waitForHandover(quote.main));
        QCOMPARE(quote.desktop.warned, QStringList{}); // taken
        const ScriptedDesktop& desktop = quote.desktop;
        QVERIFY(QTest::qWaitFor([&desktop] { return !desktop.warned.isEmpty(); }, 30000));
        QCOMPARE(quote.desktop.warned,
                 QStringList{u"The estimate was not printed: the print service is not answering."_s});
        QVERIFY2(waitForEmptyQueue(), "a job was left in the queue");
        QVERIFY(!QFile::exists(spoolerOutput()));
    }

    // A job ends its following when it completes, and also when the print
    // service keeps no record of it (PreserveJobHistory No, or an
    // administrator who purges jobs; tst_printout_nohistory runs this against
    // such a spooler): the worker's thread and connection go, print after
    // print, and the clerk, told it prints, hears nothing more.
    void aJobEndsItsFollowingEvenWhenForgotten()
    {
        const auto count = [](const char* folder) {
            const std::filesystem::directory_iterator entries(folder);
            return std::distance(std::filesystem::begin(entries), std::filesystem::end(entries));
        };
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, visit::english);
        const auto print = [&desktop, &main] {
            desktop.answers = {true};
            main.controls().drukuj->trigger();
            return waitForHandover(main) && waitForEmptyQueue();
        };
        // What the first print loads for good is counted in.
        QVERIFY(print());
        followAFewTimes();
        const auto threads = count("/proc/self/task");
        const auto files = count("/proc/self/fd");

        for (int i = 0; i < 3; ++i)
            QVERIFY(print());
        QVERIFY2(QTest::qWaitFor([&] { return count("/proc/self/task") <= threads; }, 5000),
                 qPrintable(u"%1 threads, were %2"_s.arg(count("/proc/self/task")).arg(threads)));
        QVERIFY2(QTest::qWaitFor([&] { return count("/proc/self/fd") <= files; }, 5000),
                 qPrintable(u"%1 open files, were %2"_s.arg(count("/proc/self/fd")).arg(files)));
        QCOMPARE(desktop.warned, QStringList{});
    }

    // A job the print service no longer knows before it was seen to
    // complete, where the service keeps its ended jobs, may not have
    // printed, and the clerk hears so. Here the spooler, whose history holds
    // an earlier job and was written out when its service once stopped it,
    // is killed (a power cut) just after taking the job, while the job waits
    // on a paused printer, and comes back on the same spool without it.
    void aJobTheServiceLosesIsTold()
    {
        QVERIFY(succeeds(QStringLiteral("lp"), {u"-d"_s, u"a4"_s, spoolerDir() + u"/ipp.port"_s}));
        QVERIFY(waitForEmptyQueue(u"a4"_s));
        QVERIFY(restartSpooler(false));
        QVERIFY(succeeds(QStringLiteral("cupsdisable"), {u"estimates"_s}));
        RoofQuote quote;
        quote.print();
        QVERIFY(waitForHandover(quote.main));
        QCOMPARE(quote.desktop.warned.size(), 1);
        QVERIFY(quote.desktop.warned[0].startsWith(u"The estimate is waiting: the printer is paused."_s));
        QVERIFY(restartSpooler(true));
        QCOMPARE(jobsWaiting(), 0); // gone with the power
        const ScriptedDesktop& desktop = quote.desktop;
        QVERIFY(QTest::qWaitFor([&desktop] { return desktop.warned.size() > 1; }, 10000));
        QCOMPARE(desktop.warned.value(1),
                 u"The estimate may not have been printed: the print service lost the print job."_s);
        followAFewTimes();
        QCOMPARE(desktop.warned.size(), 2);
        QVERIFY(!QFile::exists(spoolerOutput()));
    }

    // A job the program's hold still keeps, from a run that ended between
    // the document and the release (made here by lp as the program makes
    // it), is cancelled at the next print once it is older than any print
    // takes, and the clerk hears that an earlier estimate was not printed;
    // a younger one (another run printing just now) is left alone.
    void aStrandedEarlierJobIsCancelled_data()
    {
        // clang-format off
        QTest::addColumn<int>("stranded"); // s after which a held job of ours counts as stranded
        QTest::addColumn<int>("waiting");  // jobs left in the queue after it
        // Time is the setting, not a wait: a job counts as stranded at once,
        // or has an hour to go, whatever the machine's pace.
        QTest::newRow("stranded") << 0 << 0;
        QTest::newRow("just made") << 3600 << 1;
        // clang-format on
    }
    void aStrandedEarlierJobIsCancelled()
    {
        QFETCH(int, stranded);
        QFETCH(int, waiting);
        platform::PrintTimes times = shortTimes();
        times.strandedAfter = std::chrono::seconds(stranded);
        platform::PrintJob::setTimes(times);
        QVERIFY(succeeds(QStringLiteral("lp"),
                         {u"-d"_s, u"estimates"_s, u"-t"_s, u"Auto Serwis Dralewin"_s, u"-H"_s, u"indefinite"_s,
                          spoolerDir() + u"/ipp.port"_s}));
        RoofQuote quote;
        quote.print();
        QVERIFY(waitForHandover(quote.main));
        QVERIFY(QTest::qWaitFor([] { return QFile::exists(spoolerOutput()); }, 10000));
        followAFewTimes();
        const QStringList told = waiting ? QStringList{}
                                         : QStringList{u"An earlier estimate was not printed: the program ended before "
                                                       u"it let it go to the printer. The job has been cancelled."_s};
        QCOMPARE(quote.desktop.warned, told);
        QCOMPARE(jobsWaiting(), waiting);
        QCOMPARE(printedLines().value(0), u"Electronic Prices of Auto Service Dralewin"_s);
    }

    // A real message box runs the events while it is open, among them the
    // worker's last words: the job stays until all it has to tell is told,
    // its own outcome first, then what it found of an earlier run.
    void anOutcomeToldInAMessageBoxIsToldWhole()
    {
        struct ModalDesktop : ScriptedDesktop {
            // The first box stays open, running the events as
            // QMessageBox::exec() does, until the next message has come
            // from inside it: a clerk who has not read it yet, however
            // quick or slow the machine.
            void warn(const QString& prompt) override
            {
                ScriptedDesktop::warn(prompt);
                if (warned.size() == 1)
                    QTest::qWaitFor([this] { return warned.size() > 1; }, 10000);
            }
        } desktop;
        QVERIFY(succeeds(QStringLiteral("lp"),
                         {u"-d"_s, u"estimates"_s, u"-t"_s, u"Auto Serwis Dralewin"_s, u"-H"_s, u"indefinite"_s,
                          spoolerDir() + u"/ipp.port"_s}));
        platform::PrintTimes times = shortTimes();
        times.strandedAfter = std::chrono::seconds(0); // the job above counts as stranded at once
        platform::PrintJob::setTimes(times);
        QVERIFY(succeeds(QStringLiteral("cupsreject"), {u"estimates"_s}));
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, visit::english);
        visit::total(main, {u"dach"_s});
        desktop.answers = {true};
        main.controls().drukuj->trigger();
        QVERIFY(waitForHandover(main));
        followAFewTimes();
        QCOMPARE(desktop.warned.size(), 2);
        QCOMPARE(desktop.warned[0].split(QLatin1Char('\n')).value(0),
                 u"The estimate was not printed: the printer reported an error."_s);
        QCOMPARE(desktop.warned[1],
                 u"An earlier estimate was not printed: the program ended before it let it go to "
                 u"the printer. The job has been cancelled."_s);
        QCOMPARE(jobsWaiting(), 0);
    }

    // A day of prints on a paused printer: every job waits, and each is
    // followed, yet on one thread, with no connection kept between the
    // questions; the spooler goes on answering everyone else.
    void aDayOfHeldPrintsKeepsThreadsAndConnectionsFlat()
    {
        const auto count = [](const char* folder) {
            const std::filesystem::directory_iterator entries(folder);
            return std::distance(std::filesystem::begin(entries), std::filesystem::end(entries));
        };
        QVERIFY(succeeds(QStringLiteral("cupsdisable"), {u"estimates"_s}));
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, visit::english);
        const auto print = [&desktop, &main] {
            desktop.answers = {true};
            main.controls().drukuj->trigger();
            return waitForHandover(main);
        };
        // What the first print loads for good, and its follower, are counted in.
        QVERIFY(print());
        followAFewTimes();
        const auto threads = count("/proc/self/task");
        const auto files = count("/proc/self/fd");

        constexpr int prints = 20;
        for (int i = 0; i < prints; ++i)
            QVERIFY(print());
        QCOMPARE(jobsWaiting(), prints + 1);
        QCOMPARE(desktop.warned.size(), prints + 1); // each told it waits
        QVERIFY2(QTest::qWaitFor([&] { return count("/proc/self/task") <= threads; }, 5000),
                 qPrintable(u"%1 threads, were %2"_s.arg(count("/proc/self/task")).arg(threads)));
        // The follower may be amid a question, on a connection of its own.
        QVERIFY2(QTest::qWaitFor([&] { return count("/proc/self/fd") <= files + 1; }, 5000),
                 qPrintable(u"%1 open files, were %2"_s.arg(count("/proc/self/fd")).arg(files)));
        QVERIFY(succeeds(QStringLiteral("lpstat"), {u"-r"_s}));
    }

    // While the job is handed over nothing else can start: not a screen
    // reader's press on a button or a menu item, nor the close box, which is
    // taken once the user has been told.
    void nothingElseStartsWhileHandingOver_data()
    {
        // clang-format off
        QTest::addColumn<Attempt>("how");
        QTest::newRow("screen reader presses Benefit") << Attempt::ScreenReaderBenefit;
        QTest::newRow("screen reader picks Print") << Attempt::ScreenReaderPrint;
        QTest::newRow("keyboard: Alt+F, P") << Attempt::Keys;
        QTest::newRow("close box") << Attempt::CloseBox;
        // clang-format on
    }
    void nothingElseStartsWhileHandingOver()
    {
        QFETCH(Attempt, how);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, visit::english);
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        expectNoAnswer();
        setProxyMode(proxyModeFile(), u"silent"_s);
        desktop.answers = {true, false}; // print; then No to quitting or printing again
        main.controls().drukuj->trigger();
        QTest::qWait(500);
        QVERIFY(!main.isEnabled());
        QAccessible::State state = QAccessible::queryAccessibleInterface(main.controls().rabat)->state();
        QVERIFY(state.disabled);

        switch (how) {
        case Attempt::ScreenReaderBenefit:
            QVERIFY(pressAccessibly(main.controls().rabat));
            break;
        case Attempt::ScreenReaderPrint:
            QVERIFY(pressAccessibly(menuItem(main, u"drukuj"_s)));
            break;
        case Attempt::Keys:
            QTest::keyClick(&main, Qt::Key_F, Qt::AltModifier);
            QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : &main, Qt::Key_P);
            break;
        case Attempt::CloseBox:
            main.close();
            break;
        }
        QTest::qWait(500);
        QVERIFY(!forms.form4().isVisible());
        QCOMPARE(desktop.asked.size(), 1);

        QVERIFY(waitForHandover(main, 15000));
        QCOMPARE(desktop.warned, QStringList{u"The estimate was not printed: the print service is not answering."_s});
        QVERIFY(!forms.form4().isVisible());
        // The close request is taken now: Quit's question, after the message.
        QCOMPARE(desktop.asked.size(), how == Attempt::CloseBox ? 2 : 1);
        QVERIFY(main.isVisible());
        if (how == Attempt::Keys) { // the same keys work once the windows are back
            QVERIFY(QTest::qWaitForWindowActive(&main));
            QTest::keyClick(&main, Qt::Key_F, Qt::AltModifier);
            QVERIFY(QApplication::activePopupWidget());
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_P);
            QCOMPARE(desktop.asked.value(1), u"Do you really want to print it out?"_s);
        }
    }

    // The page is laid out on the printer's default paper, and the options
    // saved for the printer or its instance go with the job, as lp sends them.
    void printsOnTheDestinationsPaperWithItsOptions_data()
    {
        // clang-format off
        QTest::addColumn<QString>("lpoptions");
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("pageSize"); // pdfinfo's
        QTest::addColumn<int>("pages");
        QTest::newRow("Letter queue") << "" << "estimates" << "612 x 792 pts (letter)" << 1;
        QTest::newRow("A4 queue") << "Default a4\n" << "a4" << "595 x 842 pts (A4)" << 1;
        QTest::newRow("two copies") << "Dest estimates copies=2\n" << "estimates" << "612 x 792 pts (letter)" << 2;
        // The paper saved as lp takes it, on a Letter printer.
        QTest::newRow("A5 as a PPD names it") << "Dest estimates media=A5\n" << "estimates" << "420 x 595 pts (A5)" << 1;
        QTest::newRow("A4 as a PPD names it") << "Dest estimates media=A4\n" << "estimates" << "595 x 842 pts (A4)" << 1;
        QTest::newRow("A5 by its PWG name")
            << "Dest estimates media=iso_a5_148x210mm\n" << "estimates" << "420 x 595 pts (A5)" << 1;
        QTest::newRow("A5 as a PPD names it, by PageSize")
            << "Dest estimates PageSize=A5\n" << "estimates" << "420 x 595 pts (A5)" << 1;
        QTest::newRow("instance with two copies")
            << "Dest a4/two copies=2\nDefault a4/two\n" << "a4" << "595 x 842 pts (A4)" << 2;
        // In the case lp takes, and a custom size the printer cannot take,
        // which lp prints on the printer's default paper.
        QTest::newRow("A5 in lower case") << "Dest estimates media=a5\n" << "estimates" << "420 x 595 pts (A5)" << 1;
        QTest::newRow("Letter in lower case, on an A4 printer")
            << "Dest a4 media=letter\nDefault a4\n" << "a4" << "612 x 792 pts (letter)" << 1;
        QTest::newRow("a custom size in mm the printer cannot take")
            << "Dest estimates media=Custom.100x150mm\n" << "estimates" << "612 x 792 pts (letter)" << 1;
        QTest::newRow("a custom size in inches the printer cannot take, on A4")
            << "Dest a4 media=Custom.4x6in\nDefault a4\n" << "a4" << "595 x 842 pts (A4)" << 1;
        QTest::newRow("a custom size in points the printer cannot take")
            << "Dest estimates PageSize=Custom.283x425\n" << "estimates" << "612 x 792 pts (letter)" << 1;
        // clang-format on
    }
    void printsOnTheDestinationsPaperWithItsOptions()
    {
        QFETCH(QString, lpoptions);
        QFETCH(QString, queue);
        QFETCH(QString, pageSize);
        QFETCH(int, pages);
        QVERIFY(setLpoptions(lpoptions));
        QStringList warned;
        QVERIFY2(printEstimate(visit::english, {u"dach"_s}, QString(), &warned), "the print job was not handed over");
        QCOMPARE(warned, QStringList{});
        QVERIFY(waitForEmptyQueue(queue));
        QCOMPARE(pdfInfo(u"Page size"_s), pageSize);
        QCOMPARE(pdfInfo(u"Pages"_s).toInt(), pages);
        // Laid out on that paper, not shrunk onto it: the heading starts at
        // the paper's own margins (a quarter and half an inch on both).
        const QList<Word> words = printedWords();
        QVERIFY(!words.isEmpty());
        const Word& heading = words.first();
        QVERIFY2(qAbs(heading.left - 18) < 0.5 && qAbs(heading.top - 36) < 0.5,
                 qPrintable(QStringLiteral("heading at %1, %2").arg(heading.left).arg(heading.top)));
    }

    // On a printer that takes custom sizes besides its own, the paper saved
    // for it is the paper lp prints on, on the same queue, with the
    // printer's margins: custom sizes in millimetres, inches and points, and
    // one of its own sizes in the case lp takes.
    void printsOnThePaperLpPrintsOnTheSameQueue_data()
    {
        // clang-format off
        QTest::addColumn<QString>("option");   // saved for the queue, as lp -o takes it
        QTest::addColumn<QString>("pageSize"); // pdfinfo's
        QTest::newRow("Custom.100x150mm") << "media=Custom.100x150mm" << "283 x 425 pts";
        QTest::newRow("Custom.4x6in") << "media=Custom.4x6in" << "288 x 432 pts";
        QTest::newRow("in points, by PageSize") << "PageSize=Custom.283x425" << "283 x 425 pts";
        QTest::newRow("a5 in lower case") << "media=a5" << "420 x 595 pts (A5)";
        // clang-format on
    }
    void printsOnThePaperLpPrintsOnTheSameQueue()
    {
        QFETCH(QString, option);
        QFETCH(QString, pageSize);
        QVERIFY(setLpoptions(u"Dest custom %1\nDefault custom\n"_s.arg(option)));
        QStringList warned;
        QVERIFY2(printEstimate(visit::english, {u"dach"_s}, QString(), &warned), "the print job was not handed over");
        QCOMPARE(warned, QStringList{});
        QVERIFY(waitForEmptyQueue(u"custom"_s));
        QCOMPARE(pdfInfo(u"Page size"_s), pageSize);
        const QList<Word> words = printedWords();
        QVERIFY(!words.isEmpty());
        const Word& heading = words.first();
        QVERIFY2(qAbs(heading.left - 18) < 0.5 && qAbs(heading.top - 36) < 0.5,
                 qPrintable(QStringLiteral("heading at %1, %2").arg(heading.left).arg(heading.top)));

        // lp, given the program's page with the same option on the same
        // queue, prints on the same paper.
        const QString page = spoolerDir() + u"/program.pdf"_s;
        QFile::remove(page);
        QVERIFY(QFile::rename(spoolerOutput(), page));
        QVERIFY(succeeds(QStringLiteral("lp"), {u"-d"_s, u"custom"_s, u"-o"_s, option, page}));
        QVERIFY(waitForEmptyQueue(u"custom"_s));
        QVERIFY(QFile::exists(spoolerOutput()));
        QCOMPARE(pdfInfo(u"Page size"_s), pageSize);
    }

    // A job the print service took but that does not print is told while
    // the clerk goes on working: one that stops on the printer (here its
    // device cannot be opened), with the printer's reason; and one for a
    // printer that cannot be reached (a network printer switched off), or
    // one that jams, whatever the queue's error policy makes of it, as not
    // printed yet, with the printer's words, once, the job staying in the
    // queue to print when the printer is back. A printer that reports its
    // progress all the while it takes is not said to be not printing.
    void takenJobThatDoesNotPrintIsTold_data()
    {
        // clang-format off
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("message"); // empty: it prints, and nothing is told
        QTest::addColumn<QString>("words");   // the printer's, told after it; empty: not checked
        const char* notYet = "The estimate has not been printed yet: the printer is not printing. It is waiting in "
                             "the queue and will print when the printer is ready.";
        QTest::newRow("stopped, English") << "broken" << visit::english
                                          << "The estimate has not been printed: the printer has stopped." << "";
        QTest::newRow("stopped, Polish") << "broken" << visit::polish
                                         << "Kosztorys nie został wydrukowany: drukarka się zatrzymała." << "";
        QTest::newRow("cannot be reached, English") << "offline" << visit::english << notYet << "";
        QTest::newRow("cannot be reached, German")
            << "offline" << visit::german
            << "Der Kostenvoranschlag wurde noch nicht gedruckt: der Drucker druckt nicht. Er wartet in der "
               "Warteschlange und wird gedruckt, sobald der Drucker bereit ist." << "";
        // The job held back by the spooler (resources-are-not-ready).
        QTest::newRow("jams, the queue's default error policy") << "jammed" << visit::english << notYet
                                                                << "Printer jammed";
        QTest::newRow("jams, retry-job") << "jammedretry" << visit::english << notYet << "Printer jammed";
        QTest::newRow("jams, Polish")
            << "jammed" << visit::polish
            << "Kosztorys nie został jeszcze wydrukowany: drukarka nie drukuje. Czeka w kolejce i zostanie "
               "wydrukowany, gdy drukarka będzie gotowa." << "Printer jammed";
        // The job pending on a queue its device stopped.
        QTest::newRow("jams and stops the queue") << "jammedstop" << visit::english << notYet << "Printer jammed";
        QTest::newRow("warms up and prints slowly") << "slow" << visit::english << "" << "";
        // clang-format on
    }
    void takenJobThatDoesNotPrintIsTold()
    {
        QFETCH(QString, queue);
        QFETCH(QString, flag);
        QFETCH(QString, message);
        QFETCH(QString, words);
        QFile::remove(spoolerOutput());
        QVERIFY(setLpoptions(u"Default %1\n"_s.arg(queue)));
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, qPrintable(flag));
        desktop.answers = {true};
        main.controls().drukuj->trigger();
        QVERIFY(waitForHandover(main));
        QCOMPARE(desktop.warned, QStringList{}); // taken
        if (message.isEmpty()) {
            QVERIFY2(waitForEmptyQueue(queue), "the print job did not leave the queue");
            QVERIFY(QFile::exists(spoolerOutput()));
            followAFewTimes();
            QCOMPARE(desktop.warned, QStringList{});
            return;
        }
        QVERIFY(QTest::qWaitFor([&desktop] { return !desktop.warned.isEmpty(); }, 30000));
        const QStringList told = desktop.warned[0].split(QLatin1Char('\n'));
        QCOMPARE(told[0], message);
        qInfo("told: %s", qPrintable(desktop.warned[0]));
        if (queue != u"broken"_s) {
            // The printer's own words follow; told once; the job waits.
            QVERIFY2(told.size() == 2 && !told[1].isEmpty(), qPrintable(desktop.warned[0]));
            if (!words.isEmpty())
                QCOMPARE(told[1], words);
            followAFewTimes();
            QCOMPARE(desktop.warned.size(), 1);
            QCOMPARE(command(QStringLiteral("lpstat"), {u"-o"_s, queue}).count(QLatin1Char('\n')), 1);
        }
        // A stop's words: the spooler gives none of its own here (its log
        // says it could not open the output file), so only the message is
        // checked.
    }

    // A job told not printed yet is still followed: when the printer is
    // mended and the job prints, nothing more is said; when it is cancelled
    // instead, that is told.
    void aJobNotPrintedYetIsStillFollowed_data()
    {
        // clang-format off
        QTest::addColumn<bool>("mended");  // else cancelled
        QTest::addColumn<QString>("later"); // the first line told afterwards; empty: nothing
        QTest::newRow("mended, then prints") << true << "";
        QTest::newRow("cancelled") << false << "The estimate was not printed: the print job was cancelled.";
        // clang-format on
    }
    void aJobNotPrintedYetIsStillFollowed()
    {
        QFETCH(bool, mended);
        QFETCH(QString, later);
        QFile::remove(spoolerOutput());
        QVERIFY(setLpoptions(u"Default jammed\n"_s));
        RoofQuote quote;
        const ScriptedDesktop& desktop = quote.desktop;
        quote.print();
        QVERIFY(waitForHandover(quote.main));
        QVERIFY(QTest::qWaitFor([&desktop] { return !desktop.warned.isEmpty(); }, 30000));
        QVERIFY(desktop.warned[0].startsWith(u"The estimate has not been printed yet"_s));
        if (mended) {
            QVERIFY(
                succeeds(QStringLiteral("lpadmin"), {u"-p"_s, u"jammed"_s, u"-v"_s, u"file://"_s + spoolerOutput()}));
            const QString job =
                command(QStringLiteral("lpstat"), {u"-o"_s, u"jammed"_s}).section(QLatin1Char(' '), 0, 0);
            QVERIFY(succeeds(QStringLiteral("lp"), {u"-i"_s, job, u"-H"_s, u"resume"_s}));
            QVERIFY2(waitForEmptyQueue(u"jammed"_s), "the mended printer did not print the job");
            QVERIFY(QFile::exists(spoolerOutput()));
        } else
            QVERIFY(succeeds(QStringLiteral("cancel"), {u"-a"_s, u"jammed"_s}));
        if (!later.isEmpty())
            QVERIFY(QTest::qWaitFor([&desktop] { return desktop.warned.size() > 1; }, 10000));
        followAFewTimes();
        QCOMPARE(desktop.warned.size(), later.isEmpty() ? 1 : 2);
        if (!later.isEmpty())
            QCOMPARE(desktop.warned[1].split(QLatin1Char('\n')).value(0), later);
    }

    // A printer used directly as the print server, as a driverless network
    // printer is, that cannot hold a job: one that says so, and one that
    // claims it can but ignores the hold. The page prints at once, and the
    // clerk, told nothing, is told nothing afterwards either.
    void aPrinterThatHoldsNoJobsPrints_data()
    {
        // clang-format off
        QTest::addColumn<IppMode>("mode");
        QTest::newRow("says it holds no jobs") << IppMode::NoHolds;
        QTest::newRow("ignores the hold it lists") << IppMode::ClaimsHolds;
        // clang-format on
    }
    void aPrinterThatHoldsNoJobsPrints()
    {
        QFETCH(IppMode, mode);
        QFile modeFile(spoolerDir() + u"/ipp.mode"_s);
        QVERIFY(modeFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        modeFile.write(ippModeName(mode).toUtf8());
        modeFile.close();
        const QByteArray printer = ippPrinterServer();
        QVERIFY(!printer.isEmpty());
        qputenv("CUPS_SERVER", printer);
        qputenv("PRINTER", "cennik-ipp");

        RoofQuote quote;
        quote.print();
        QVERIFY(waitForHandover(quote.main));
        QCOMPARE(quote.desktop.warned, QStringList{});
        QVERIFY(QTest::qWaitFor([] { return QFile::exists(spoolerOutput()); }, 10000));
        QCOMPARE(printedLines().value(0), u"Electronic Prices of Auto Service Dralewin"_s);
        followAFewTimes();
        QCOMPARE(quote.desktop.warned, QStringList{});
    }

    // The driverless printer writes the program's own page: a custom size
    // outside those it takes is laid out, as lp prints it, on its default
    // paper, not on the nearest size it has.
    void aCustomSizeTheDriverlessPrinterCannotTakeGetsItsDefault_data()
    {
        // clang-format off
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("pageSize"); // pdfinfo's
        QTest::newRow("larger than it takes") << "Custom.300x400mm" << "612 x 792 pts (letter)";
        QTest::newRow("smaller than it takes") << "Custom.2x2in" << "612 x 792 pts (letter)";
        // clang-format on
    }
    void aCustomSizeTheDriverlessPrinterCannotTakeGetsItsDefault()
    {
        QFETCH(QString, media);
        QFETCH(QString, pageSize);
        const QByteArray printer = ippPrinterServer();
        QVERIFY(!printer.isEmpty());
        qputenv("CUPS_SERVER", printer);
        qputenv("PRINTER", "cennik-ipp");
        QVERIFY(setLpoptions(u"Dest cennik-ipp media=%1\n"_s.arg(media)));

        RoofQuote quote;
        quote.print();
        QVERIFY(waitForHandover(quote.main));
        QCOMPARE(quote.desktop.warned, QStringList{});
        QVERIFY(QTest::qWaitFor([] { return QFile::exists(spoolerOutput()); }, 10000));
        QCOMPARE(pdfInfo(u"Page size"_s), pageSize);
    }

    // The windows come back from a print with the keyboard where the clerk
    // left it, whatever became of the job: never on the first job's box, and
    // never on nothing.
    void focusComesBackWhereItWas_data()
    {
        // clang-format off
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("control");
        QTest::newRow("printed, on the door's box") << Fault::None << "drzwi";
        QTest::newRow("printed, on Total") << Fault::None << "Command1";
        QTest::newRow("refused, on Total") << Fault::Refusing << "Command1";
        QTest::newRow("not answering, on Benefit") << Fault::NotAnswering << "rabat";
        // clang-format on
    }
    void focusComesBackWhereItWas()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, control);
        RoofQuote quote;
        Form2& main = quote.main;
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        auto* focused = visit::named<QWidget>(main, control);
        QVERIFY2(focused, qPrintable(control));
        focused->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), focused);
        if (fault == Fault::NotAnswering) { // the proxy, not the spooler, stalls here
            expectNoAnswer();
            setProxyMode(proxyModeFile(), u"silent"_s);
        } else
            QVERIFY(setUpFault(fault));

        quote.print();
        QVERIFY(waitForHandover(main));
        QCOMPARE(quote.desktop.warned.size(), fault == Fault::None ? 0 : 1);
        QCOMPARE(main.focusWidget(), focused);
        QTRY_COMPARE(QApplication::focusWidget(), focused);
    }

    void noToTheQuestionPrintsNothing()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, visit::german);
        const int before = jobsEverQueued();
        desktop.answers = {false};
        main.controls().drukuj->trigger();
        QCOMPARE(desktop.asked, QStringList{u"Wollen Sie wirklich ausdrucken?"_s});
        QCOMPARE(jobsEverQueued(), before);
        QVERIFY(desktop.warned.isEmpty());
    }
};

// CTest runs the test functions in groups, each against a spooler of its own
// (tests/CMakeLists.txt).
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestPrintout test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_printout.moc"
