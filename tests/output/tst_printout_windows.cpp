// Printing on Windows through the Windows spooler, as the clerk does it: File,
// Print, Yes. Here it runs under Wine, whose spooler hands the job to the
// private print spooler (CUPS) that the test command starts, reached through
// the proxy that can stall the conversation (stallproxy); a check on the
// build host then reads the page back (see windows/tests.cmake).
#include "printjob.h"
#include "proxymode.h"
#include "visit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

using visit::Visit;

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
    // Only the stalled spooler's row is run through the proxy (CENNIK_PROXY_MODE).
    void cleanup()
    {
        if (const QString modeFile = qEnvironmentVariable("CENNIK_PROXY_MODE"); !modeFile.isEmpty())
            setProxyMode(modeFile, u"pass"_s);
    }

    // The page itself is read back by printed_page_readback.
    void printsOnTheDefaultPrinter()
    {
        Visit visit(visit::english);
        QVERIFY(visit.print());
        QCOMPARE(visit.desktop.asked, QStringList{u"Do you really want to print it out?"_s});
        QCOMPARE(visit.desktop.warned, QStringList{});
    }

    // A spooler that takes the page but never finishes taking it: the clerk
    // hears so by the deadline, and the windows repaint all the while.
    void notAnsweringIsToldByTheDeadline()
    {
        Visit visit(visit::english);
        setProxyMode(qEnvironmentVariable("CENNIK_PROXY_MODE"), u"freeze-upload 2000"_s);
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
        Visit visit(visit::english);
        QVERIFY(visit.print());
        QCOMPARE(visit.desktop.warned, QStringList{u"The estimate was not printed: there is no default printer."_s});
        QVERIFY(visit.main.isVisible());
    }
};

QTEST_MAIN(TestPrintoutWindows)
#include "tst_printout_windows.moc"
