// Printing on Windows through the Windows spooler, as the clerk does it: File,
// Print, Yes. Here it runs under Wine, whose spooler hands the job to the
// private print spooler (CUPS) that the test command starts; a check on the
// build host then reads the page back (see windows/tests.cmake).
#include "scripteddesktop.h"
#include "visit.h"

#include <QTest>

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

    void print()
    {
        desktop.answers = {true};
        main.controls().drukuj->trigger();
    }
};
} // namespace

class TestPrintoutWindows : public QObject {
    Q_OBJECT

private slots:
    // The page itself is read back by printed_page_readback.
    void printsOnTheDefaultPrinter()
    {
        Visit visit;
        visit.print();
        QCOMPARE(visit.desktop.asked, QStringList{u"Do you really want to print it out?"_s});
        QCOMPARE(visit.desktop.warned, QStringList{});
    }

    // Run with no print service to ask (CUPS_SERVER pointing nowhere).
    void withoutPrinterTheClerkIsTold()
    {
        Visit visit;
        visit.print();
        QCOMPARE(visit.desktop.warned, QStringList{u"The estimate was not printed: there is no default printer."_s});
        QVERIFY(visit.main.isVisible());
    }
};

QTEST_MAIN(TestPrintoutWindows)
#include "tst_printout_windows.moc"
