#include "discount/form4.h"
#include "scripteddesktop.h"
#include "visit.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <csignal>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// Prints through the program's own Print command on the default printer of a
// private print spooler, whose queue writes each job to a PDF file, and reads
// the page back as text.
namespace {
QString spoolerOutput()
{
    return qEnvironmentVariable("CENNIK_SPOOLER_OUTPUT");
}

QString command(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool succeeds(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

pid_t spoolerPid()
{
    QFile file(qEnvironmentVariable("CENNIK_SPOOLER_PID"));
    return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
}

int jobsWaiting()
{
    return command(QStringLiteral("lpstat"), {u"-o"_s, u"estimates"_s}).count(QLatin1Char('\n'));
}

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

int jobsEverQueued()
{
    return command(QStringLiteral("lpstat"), {u"-W"_s, u"all"_s, u"-o"_s, u"estimates"_s}).count(QLatin1Char('\n'));
}

bool waitForEmptyQueue()
{
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (command(QStringLiteral("lpstat"), {u"-o"_s, u"estimates"_s}).trimmed().isEmpty())
            return true;
        QTest::qWait(100);
    }
    return false;
}

// pdftotext rebuilds a line's blanks from the glyphs' places and shows a run
// of blanks as one; the number of blanks is checked from the places instead.
QString oneBlankPerRun(QString line)
{
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    return line.replace(blanks, QStringLiteral(" "));
}

// The page's text, one entry a line, without the blanks that pad each line.
// Typographic ligatures (the "fi" of "benefit") are read back as letters.
QStringList printedLines()
{
    QString text = command(QStringLiteral("pdftotext"), {u"-layout"_s, spoolerOutput(), u"-"_s})
                       .normalized(QString::NormalizationForm_KC);
    text.remove(QLatin1Char('\f'));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        line = oneBlankPerRun(line);
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

struct Word {
    QString text;
    double left = 0;
    double right = 0;
    double top = 0;
};

// The printed words with their places on the page.
QList<Word> printedWords()
{
    const QString html = command(QStringLiteral("pdftotext"), {u"-bbox"_s, spoolerOutput(), u"-"_s});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"));
    QList<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        words.append({match.captured(4), match.captured(1).toDouble(), match.captured(3).toDouble(),
                      match.captured(2).toDouble()});
    }
    return words;
}

// Prints the estimate through the Print command, as the user does, and
// waits until the spooler has written the page.
void printEstimate(const char* flag, const QStringList& items, const QString& surname, QStringList* warned)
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
    *warned = desktop.warned;
}
} // namespace

class TestPrintout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (spoolerOutput().isEmpty() || qEnvironmentVariableIsEmpty("CUPS_SERVER") || !spoolerPid())
            QFAIL("run me through CTest, which starts the print spooler");
    }

    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        // The queue as the next test expects it, whatever a fault test left.
        kill(spoolerPid(), SIGCONT);
        command(QStringLiteral("cupsaccept"), {u"estimates"_s});
        command(QStringLiteral("cancel"), {u"-a"_s, u"estimates"_s});
        command(QStringLiteral("cupsenable"), {u"estimates"_s});
    }

    void printsTheNineteenLines_data()
    {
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
        printEstimate(qPrintable(flag), {u"dach"_s, u"maska"_s}, surname, &warned);
        QCOMPARE(warned, QStringList{});
        QVERIFY2(waitForEmptyQueue(), "the print job did not leave the queue");
        QCOMPARE(printedLines(), lines);
    }

    void englishSurnameLineHasTwoBlanksAfterFor()
    {
        QStringList warned;
        printEstimate(visit::english, {u"prog"_s}, QStringLiteral("Tarnek"), &warned);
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
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("message"); // the first line of what the user is told
        QTest::addColumn<int>("held");        // jobs left waiting in the queue
        QTest::newRow("refusing, English") << "refusing" << visit::english
                                           << "The estimate was not printed: the printer reported an error." << 0;
        QTest::newRow("paused, Polish") << "paused" << visit::polish
                                        << "Kosztorys czeka w kolejce: drukarka jest wstrzymana." << 1;
        QTest::newRow("paused, German") << "paused" << visit::german
                                        << "Der Kostenvoranschlag wartet: der Drucker ist angehalten." << 1;
        QTest::newRow("not answering, English")
            << "not answering" << visit::english << "The estimate was not printed: the print service is not answering."
            << 0;
    }
    void faultsAreToldAndNothingPassesForPrinted()
    {
        QFETCH(QString, fault);
        QFETCH(QString, flag);
        QFETCH(QString, message);
        QFETCH(int, held);
        QFile::remove(spoolerOutput());
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, qPrintable(flag));
        visit::total(main, {u"dach"_s});
        const int before = jobsEverQueued();

        if (fault == QLatin1String("refusing"))
            QVERIFY(succeeds(QStringLiteral("cupsreject"), {u"estimates"_s}));
        else if (fault == QLatin1String("paused"))
            QVERIFY(succeeds(QStringLiteral("cupsdisable"), {u"estimates"_s}));
        else
            QCOMPARE(kill(spoolerPid(), SIGSTOP), 0);

        // The window is asked to repaint all along; it must, while it waits.
        Repaints repaints(main);
        desktop.answers = {true};
        main.controls().drukuj->trigger();
        kill(spoolerPid(), SIGCONT);

        QCOMPARE(desktop.warned.size(), 1);
        const QStringList told = desktop.warned[0].split(QLatin1Char('\n'));
        QCOMPARE(told[0], message);
        if (fault == QLatin1String("refusing")) // the print service's own words follow
            QVERIFY2(told.value(1).contains(QStringLiteral("not accepting jobs")), qPrintable(desktop.warned[0]));
        if (fault == QLatin1String("not answering")) {
            qInfo("told after %lld ms, with %d repaints meanwhile", repaints.elapsed(), repaints.count());
            QVERIFY2(repaints.count() >= 20, qPrintable(QString::number(repaints.count())));
        }
        QCOMPARE(jobsEverQueued() - before, held);
        QCOMPARE(jobsWaiting(), held);
        QVERIFY(!QFile::exists(spoolerOutput()));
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

QTEST_MAIN(TestPrintout)
#include "tst_printout.moc"
