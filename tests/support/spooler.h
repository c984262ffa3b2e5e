#pragma once

#include "printjob.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <sys/types.h>

class QWidget;

// The printing tests' side of the private print spooler (tests/output/spooler),
// which CTest starts for them: its folder, the test's own commands to it, the
// page it wrote, and the waits of printing shortened for the tests. The
// program reaches the spooler through a proxy that can slow or stall the
// conversation (tests/output/stallproxy); the test's own commands reach it
// directly.

// The PDF file the spooler's queues write, and its folder.
QString spoolerOutput();
QString spoolerDir();

// The environment of the test's own commands: the spooler's socket.
QProcessEnvironment& commandEnvironment();

// A command's standard output; empty when it did not finish.
QString command(const QString& program, const QStringList& arguments);
// Whether a command ran and ended with 0.
[[nodiscard]] bool succeeds(const QString& program, const QStringList& arguments);

pid_t spoolerPid();

// Ends the spooler, gracefully (its state written out first) or killed
// outright (SIGKILL, as a power cut), and starts it again on the same spool,
// configuration and socket; true once it answers again.
[[nodiscard]] bool restartSpooler(bool killed);

// Jobs not ended, on every queue: a job may go to a class, or to the queue
// lpoptions names.
int jobsWaiting();
// Every job the spooler has, ended or not.
int jobsEverQueued();

// Waits until the queue, which must exist, has no job left.
[[nodiscard]] bool waitForEmptyQueue(const QString& queue = QStringLiteral("estimates"));

// The mode file of the proxy in front of the spooler (see stallproxy).
QString proxyModeFile();

// The print server the program asks, as the test sets it up: the proxy.
QByteArray& programServer();

// The driverless printer beside the spooler (tests/output/ippprinter), used
// as the print server itself: its address.
QByteArray ippPrinterServer();

// The user's saved printer choices, as lpoptions writes them.
[[nodiscard]] bool setLpoptions(const QString& lines);

// A hold saved for the printer until a set time: twelve hours from now,
// so that it never falls while the test runs.
QString holdUntilLater();

// Printing's waits, shortened so that a row about a deadline takes seconds.
platform::PrintTimes shortTimes();

// For a row whose print service never takes the job: the deadline shortened
// further.
void expectNoAnswer();

// Lets the print worker ask after a taken job a few times, in the tests'
// shortened follow interval: enough for anything it would tell to arrive.
void followAFewTimes();

// Waits until the print job has been handed over: the windows come back.
[[nodiscard]] bool waitForHandover(const QWidget& main, int ms = 20000);

// pdfinfo's account of a printed file (by default the spooler's): a field,
// as its page size in points or its pages.
QString pdfInfo(const QString& field, const QString& file = spoolerOutput());

// pdftotext rebuilds a line's blanks from the glyphs' places and shows a run
// of blanks as one; the number of blanks is checked from the places instead.
QString oneBlankPerRun(QString line);

// The page's text, one entry a line, without the blanks that pad each line.
QStringList printedLines();

struct Word {
    QString text;
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
};

// The printed words with their places on the page.
QList<Word> printedWords();
