// Printing on Windows through the Windows spooler, as the clerk does it: File,
// Print, Yes. Here it runs under Wine, whose spooler hands the job to the
// private print spooler (CUPS) that the test command starts, reached through
// the proxy that can stall the conversation (stallproxy); a check on the
// build host then reads the page back (see windows/tests.cmake).
#include "printjob.h"
#include "scripteddesktop.h"
#include "visit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
struct Visit {
    ScriptedDesktop desktop;
    Forms forms{desktop};
    Form2& main;

    Visit()
        : main(visit::openMainWindow(forms, visit::english))
    {
        visit::total(main, {u"dach"_s, u"maska"_s});
        desktop.told.clear();
    }

    // File, Print, Yes; true once the windows are back.
    bool print(int ms = 20000)
    {
        desktop.answers = {true};
        main.controls().drukuj->trigger();
        return QTest::qWaitFor([this] { return main.isEnabled(); }, ms);
    }
};

// How the proxy treats the connections opened from now on (see stallproxy).
void setProxyMode(const QString& mode)
{
    QFile file(qEnvironmentVariable("CENNIK_PROXY_MODE"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(mode.toUtf8() + '\n');
    file.close();
    QTest::qWait(300); // the proxy looks every 100 ms
}
} // namespace

class TestPrintoutWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The deadline's row takes seconds, not the real patience.
        platform::PrintTimes times;
        times.patience = std::chrono::seconds(5);
        platform::PrintJob::setTimes(times);
    }
    void cleanup() { setProxyMode(u"pass"_s); }

    // The page itself is read back by printed_page_readback.
    void printsOnTheDefaultPrinter()
    {
        Visit visit;
        QVERIFY(visit.print());
        QCOMPARE(visit.desktop.asked, QStringList{u"Do you really want to print it out?"_s});
        QCOMPARE(visit.desktop.warned, QStringList{});
    }

    // A spooler that takes the page but never finishes taking it: the clerk
    // hears so by the deadline, and the windows repaint all the while.
    void notAnsweringIsToldByTheDeadline()
    {
        Visit visit;
        setProxyMode(u"freeze-upload 2000"_s);
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(50);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(visit.print(15000));
        qInfo("told after %lld ms, with %d ticks of the windows' thread meanwhile", clock.elapsed(), ticks);
        QCOMPARE(visit.desktop.warned,
                 QStringList{u"The estimate was not printed: the print service is not answering."_s});
        // Asked every 50 ms: at least one in two answered.
        QVERIFY2(ticks >= platform::PrintJob::times().patience.count() / 100, qPrintable(QString::number(ticks)));
    }

    // Run with no print service to ask (CUPS_SERVER pointing nowhere).
    void withoutPrinterTheClerkIsTold()
    {
        Visit visit;
        QVERIFY(visit.print());
        QCOMPARE(visit.desktop.warned, QStringList{u"The estimate was not printed: there is no default printer."_s});
        QVERIFY(visit.main.isVisible());
    }
};

QTEST_MAIN(TestPrintoutWindows)
#include "tst_printout_windows.moc"
