#include "discount/form4.h"
#include "scripteddesktop.h"
#include "visit.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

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

int jobsEverQueued()
{
    return command(QStringLiteral("lpstat"), {"-W", "all", "-o", "estimates"}).count(QLatin1Char('\n'));
}

bool waitForEmptyQueue()
{
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (command(QStringLiteral("lpstat"), {"-o", "estimates"}).trimmed().isEmpty())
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
    QString text = command(QStringLiteral("pdftotext"), {"-layout", spoolerOutput(), "-"})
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
    const QString html = command(QStringLiteral("pdftotext"), {"-bbox", spoolerOutput(), "-"});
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
        if (spoolerOutput().isEmpty() || qEnvironmentVariableIsEmpty("CUPS_SERVER"))
            QFAIL("run me through CTest, which starts the print spooler");
    }

    void cleanup() { QLocale::setDefault(QLocale::c()); }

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
            const QStringList blank4{"", "", "", ""};
            return QStringList{QString::fromUtf8(heading), QString::fromUtf8(author)} + blank4
                + QStringList{QString::fromUtf8(total), QString::fromUtf8(surname)} + blank4
                + QStringList{QString::fromUtf8(date), QString::fromUtf8(time), "", "", "",
                              "Auto Serwis Dralewin",
                              "serwis@example.com, https://www.example.com/, https://www.example.net/dralewin/"};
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
        printEstimate(qPrintable(flag), {"dach", "maska"}, surname, &warned);
        QCOMPARE(warned, QStringList{});
        QVERIFY2(waitForEmptyQueue(), "the print job did not leave the queue");
        QCOMPARE(printedLines(), lines);
    }

    void englishSurnameLineHasTwoBlanksAfterFor()
    {
        QStringList warned;
        printEstimate(visit::english, {"prog"}, QStringLiteral("Tarnek"), &warned);
        QVERIFY(waitForEmptyQueue());
        const QList<Word> words = printedWords();
        const auto at = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text == "price"; });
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

    void noToTheQuestionPrintsNothing()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, visit::german);
        const int before = jobsEverQueued();
        desktop.answers = {false};
        main.controls().drukuj->trigger();
        QCOMPARE(desktop.asked, QStringList{"Wollen Sie wirklich ausdrucken?"});
        QCOMPARE(jobsEverQueued(), before);
        QVERIFY(desktop.warned.isEmpty());
    }
};

QTEST_MAIN(TestPrintout)
#include "tst_printout.moc"
