/*
 * Runs command-line programs and reads small files to follow the print queues and the page that
 * comes out of them. Each program goes through command() or succeeds(), which share the
 * environment in commandEnvironment(), so a change to it must come before the calls it is to
 * reach. The output file's path comes from an environment variable, and the proxy's mode file and
 * the printer's port file are looked for beside it. The page readers take the output file as it
 * stands, so the job has to end first, as waitForEmptyQueue() waits for.
 */
#include "spooler.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

QString spoolerOutput()
{
    return qEnvironmentVariable("CENNIK_SPOOLER_OUTPUT");
}

QString spoolerDir()
{
    return QFileInfo(spoolerOutput()).absolutePath();
}

// One object for the whole process, handed out by reference: what a test inserts stays for the
// commands of later tests.
QProcessEnvironment& commandEnvironment()
{
    static QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    return environment;
}

QString command(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(commandEnvironment());
    process.start(program, arguments);
    // The exit code is not looked at here; a program still running after 30 seconds is killed as
    // the QProcess goes out of scope.
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool succeeds(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(commandEnvironment());
    process.start(program, arguments);
    // A crash is ruled out before the exit code is read, as the code means something only after a
    // normal exit.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

pid_t spoolerPid()
{
    QFile file(qEnvironmentVariable("CENNIK_SPOOLER_PID"));
    // 0 when the file cannot be opened or holds no number; kill() would take that 0 for the
    // caller's own process group.
    return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
}

bool restartSpooler(bool killed)
{
    const QString script = qEnvironmentVariable("CENNIK_SPOOLER");
    if (script.isEmpty())
        return false;
    QStringList arguments{u"restart"_s, spoolerDir()};
    if (killed)
        arguments.append(u"killed"_s);
    return succeeds(script, arguments);
}

int jobsWaiting()
{
    // lpstat prints a line for each job, so the line ends are the count.
    return command(QStringLiteral("lpstat"), {u"-o"_s}).count(QLatin1Char('\n'));
}

int jobsEverQueued()
{
    return command(QStringLiteral("lpstat"), {u"-W"_s, u"all"_s, u"-o"_s}).count(QLatin1Char('\n'));
}

bool waitForEmptyQueue(const QString& queue)
{
    // lpstat says nothing on its standard output of a queue it does not have
    // (-a: a printer or a class).
    if (!succeeds(QStringLiteral("lpstat"), {u"-a"_s, queue}))
        return false;
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (command(QStringLiteral("lpstat"), {u"-o"_s, queue}).trimmed().isEmpty())
            return true;
        // The event loop runs during the wait, so the program's windows and timers go on working.
        QTest::qWait(100);
    }
    return false;
}

QString proxyModeFile()
{
    return spoolerDir() + u"/proxy.mode"_s;
}

QByteArray& programServer()
{
    static QByteArray server;
    return server;
}

QByteArray ippPrinterServer()
{
    QFile port(spoolerDir() + u"/ipp.port"_s);
    if (!port.open(QIODevice::ReadOnly))
        return {};
    return "127.0.0.1:" + port.readAll().trimmed();
}

bool setLpoptions(const QString& lines)
{
    // homePath() follows HOME, so under a TemporaryHome the choices land in the test's own folder.
    const QString folder = QDir::homePath() + u"/.cups"_s;
    QDir().mkpath(folder);
    QFile file(folder + u"/lpoptions"_s);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(lines.toUtf8()) == lines.toUtf8().size();
}

QString holdUntilLater()
{
    // CUPS reads a hold time as UTC. At 15:40 UTC, (15 + 12) % 24 is 3, which gives "03:00".
    const int hour = (QDateTime::currentDateTimeUtc().time().hour() + 12) % 24;
    return u"%1:00"_s.arg(hour, 2, 10, QLatin1Char('0'));
}

// Long enough for the private spooler to take a job under the error
// detectors on a busy machine, short enough for the rows that wait it out.
platform::PrintTimes shortTimes()
{
    using namespace std::chrono_literals;
    platform::PrintTimes times;
    times.patience = 5s;
    times.followEvery = 200ms;
    times.questionPatience = 15s;
    times.noProgress = 3s;
    times.strandedAfter = 1s;
    return times;
}

// All such a row waits for is the deadline, which needs no room for a slow
// spooler; long enough for what the row does to the windows meanwhile.
void expectNoAnswer()
{
    platform::PrintTimes times = shortTimes();
    times.patience = std::chrono::milliseconds(2500);
    platform::PrintJob::setTimes(times);
}

void followAFewTimes()
{
    // With shortTimes() in force this is 3 times 200 ms, 600 ms.
    QTest::qWait(int(3 * platform::PrintJob::times().followEvery.count()));
}

bool waitForHandover(const QWidget& main, int ms)
{
    return QTest::qWaitFor([&main] { return main.isEnabled(); }, ms);
}

QString pdfInfo(const QString& field, const QString& file)
{
    const QString info = command(QStringLiteral("pdfinfo"), {file});
    // The multiline option lets ^ and $ match at each line; the name runs to the first colon, and
    // the field asked for must equal it whole, case included.
    static const QRegularExpression line(QStringLiteral(R"(^(\w[\w ]*):\s+(.*)$)"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(info); it.hasNext();) {
        const auto match = it.next();
        if (match.captured(1) == field)
            return match.captured(2).trimmed();
    }
    return {};
}

QString oneBlankPerRun(QString line)
{
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    return line.replace(blanks, QStringLiteral(" "));
}

// Typographic ligatures (the "fi" of "benefit") are read back as letters.
QStringList printedLines()
{
    // The same normalization turns no-break spaces into plain ones, which the trimming below
    // relies on.
    QString text = command(QStringLiteral("pdftotext"), {u"-layout"_s, spoolerOutput(), u"-"_s})
                       .normalized(QString::NormalizationForm_KC);
    // pdftotext ends a page with a form feed; left in, it would keep the last entry from being
    // empty and stop the trimming at the end.
    text.remove(QLatin1Char('\f'));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        // Blanks before the text shrink to one but do not vanish: "   Total   600  " becomes "
        // Total 600".
        line = oneBlankPerRun(line);
    }
    // Only empty lines at the end go; those between lines of text stay and count in a line's
    // index.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QList<Word> printedWords()
{
    const QString html = command(QStringLiteral("pdftotext"), {u"-bbox"_s, spoolerOutput(), u"-"_s});
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        // The captures come as left, top, right, bottom, text, while Word wants text, left, right,
        // top, bottom, hence the order 5, 1, 3, 2, 4.
        words.append({match.captured(5), match.captured(1).toDouble(), match.captured(3).toDouble(),
                      match.captured(2).toDouble(), match.captured(4).toDouble()});
    }
    return words;
}
