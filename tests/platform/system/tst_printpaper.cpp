// Which paper a print is laid out on, given what a printer offers: the saved
// paper in any spelling and any custom size, else the printer's default,
// with the printer's margins. The printer here is a table.
#include "printpaper.h"

#include <QTest>
#include <cstdlib>
#include <map>

using namespace Qt::StringLiterals;
using namespace platform::printing;

namespace {

// The printer's papers, with the margins it prints within.
const Paper a4{21000, 29700, 400, 500, 400, 500};
// Sizes and margins are in hundredths of a millimetre: 8.5 in is 8.5 * 2540 = 21590, 11 in is
// 27940, and the margins of 635 are a quarter of an inch.
const Paper letter{21590, 27940, 635, 635, 635, 635};
const Paper photo{10000, 14800, 0, 0, 0, 0};

// A printer with a PPD: its names for papers are the PPD's (A4, Letter, and a
// Photo of its own); it takes custom sizes from 3x5 in to 8.5x14 in, printed
// with margins of 2 mm; its default is A4. A5 and A3 are standard sizes it
// does not list.
class TablePrinter : public PrinterPapers {
public:
    // The lookup is exact about case and says nothing of whether the printer has the paper: A3 is
    // found here, though this printer cannot take it. A spelling such as LETTER is in no table, so
    // paperNamed() has to try other spellings itself.
    std::optional<std::pair<int, int>> standardSize(const std::string& name) override
    {
        // By PWG's name, IPP's older one and the PPD's, each as spelt.
        static const std::map<std::string, std::pair<int, int>> standard{
            {"iso_a4_210x297mm", {21000, 29700}},   {"a4", {21000, 29700}},     {"A4", {21000, 29700}},
            {"na_letter_8.5x11in", {21590, 27940}}, {"letter", {21590, 27940}}, {"Letter", {21590, 27940}},
            {"iso_a5_148x210mm", {14800, 21000}},   {"a5", {14800, 21000}},     {"A5", {14800, 21000}},
            {"iso_a3_297x420mm", {29700, 42000}},   {"a3", {29700, 42000}},     {"A3", {29700, 42000}},
        };
        const auto found = standard.find(name);
        // The found pair is wrapped in an optional because a bare pair and std::nullopt have no
        // common type for the conditional.
        return found == standard.end() ? std::nullopt : std::optional(found->second);
    }
    // Just the three listed papers answer, in exactly this spelling. A5 and A3 give nothing here,
    // so their size has to go through bySize().
    std::optional<Paper> byName(const std::string& name) override
    {
        if (name == "A4")
            return a4;
        if (name == "Letter")
            return letter;
        if (name == "Photo")
            return photo;
        return std::nullopt;
    }
    // The listed paper within a millimetre, a custom size it takes, else the
    // nearest it has, as the print service answers.
    std::optional<Paper> bySize(int width, int length) override
    {
        // The listed papers are tried before the custom range, so 210x297 mm comes back as A4 with
        // its own margins, not with the 200 of a custom size.
        for (const Paper& paper : {a4, letter, photo}) {
            // Both sides must be within 100 units, the limit included. 595x842 points is 20990 x
            // 29704, off by 10 and 4, and so still A4; 4x6 in is 10160 x 15240, off from the photo
            // paper by 160 and 440, and so is a custom size.
            if (std::abs(paper.width - width) <= 100 && std::abs(paper.length - length) <= 100)
                return paper;
        }
        // The bounds are 3 in = 7620, 8.5 in = 21590, 5 in = 12700 and 14 in = 35560, each
        // included. A5, 14800 x 21000, lies inside and gets margins of 200.
        if (width >= 7620 && width <= 21590 && length >= 12700 && length <= 35560)
            return Paper{width, length, 200, 200, 200, 200};
        // A size the printer cannot take still gets an answer: 11x17 in, 27940 x 43180, yields A4.
        // The rows expect none for it, so the caller must compare the size it gets with the one it
        // asked for.
        return a4;
    }
    std::string defaultName() override { return defaultPaper; }
    std::optional<Paper> serviceDefault() override { return serviceChoice; }
    // With no supported names and an empty PPD there are no custom bounds to read, so a custom
    // size on this printer rests on bySize().
    std::vector<std::string> supportedNames() override { return {}; }
    std::string ppd() override { return {}; }

    // The printer's default and the service's choice are different papers, so that a result of A4
    // or Letter shows which of the two was used. thePaperOfAPrint() changes both before it asks.
    std::string defaultPaper = "iso_a4_210x297mm";
    std::optional<Paper> serviceChoice = letter;
};

// A print server's queue with a PPD: it lists A4 and Letter, and gives the
// custom sizes it takes only as bounds, which the print service's lookup by
// size passes over (it answers with the nearest paper it lists).
class PpdQueue : public PrinterPapers {
public:
    // No name resolves on this queue, by standard or by its own list, which leaves the custom
    // sizes to be worked out from the supported names and the PPD.
    std::optional<std::pair<int, int>> standardSize(const std::string&) override { return std::nullopt; }
    std::optional<Paper> byName(const std::string&) override { return std::nullopt; }
    // The answer is A4 whatever is asked. No row expects A4 from this queue, so a result taken
    // from here makes the row fail.
    std::optional<Paper> bySize(int, int) override { return a4; }
    std::string defaultName() override { return "iso_a4_210x297mm"; }
    std::optional<Paper> serviceDefault() override { return a4; }
    std::vector<std::string> supportedNames() override { return names; }
    std::string ppd() override { return text; }

    // The test fills both fields from its row before the queue is asked.
    std::vector<std::string> names;
    std::string text;
};

// Papers are compared as text, so a failed row shows all six numbers at once. The margins stand in
// the order left, bottom, right, top, and the expected strings in the tables must keep it.
QString described(const Paper& paper)
{
    return u"%1x%2 margins %3,%4,%5,%6"_s.arg(paper.width)
        .arg(paper.length)
        .arg(paper.left)
        .arg(paper.bottom)
        .arg(paper.right)
        .arg(paper.top);
}
// An empty result becomes "none", the word the tables use for a refused paper. A plain Paper still
// picks the overload above, being the exact match, so the call inside does not recurse.
QString described(const std::optional<Paper>& paper)
{
    return paper ? described(*paper) : u"none"_s;
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row,
// so every row starts with a printer of its own.
class TestPrintPaper : public QObject {
    Q_OBJECT

private slots:
    void customSizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("length");

        // clang-format off
        QTest::newRow("millimetres")             << u"210x297mm"_s      << true  << 21000 << 29700;
        QTest::newRow("centimetres, capitals")   << u"21X29.7CM"_s      << true  << 21000 << 29700;
        QTest::newRow("metres")                  << u"0.1x0.15m"_s      << true  << 10000 << 15000;
        QTest::newRow("inches")                  << u"8.5x11in"_s       << true  << 21590 << 27940;
        // A foot is 30480 units, so 1.5 ft is 45720.
        QTest::newRow("feet")                    << u"1x1.5ft"_s        << true  << 30480 << 45720;
        QTest::newRow("points")                  << u"72x144pt"_s       << true  << 2540  << 5080;
        // Without a unit the numbers are points, 2540 / 72 units each, rounded to the nearest: 595
        // gives 20990.28, so 20990, and 842 gives 29703.89, so 29704. Cutting off the fraction
        // would give 29703.
        QTest::newRow("points without a unit")   << u"595x842"_s        << true  << 20990 << 29704;
        QTest::newRow("an unknown unit")         << u"210x297furlong"_s << false << 0     << 0;
        QTest::newRow("no width")                << u"x297mm"_s         << false << 0     << 0;
        QTest::newRow("one number")              << u"210mm"_s          << false << 0     << 0;
        QTest::newRow("no length")               << u"210xmm"_s         << false << 0     << 0;
        QTest::newRow("a zero width")            << u"0x297mm"_s        << false << 0     << 0;
        QTest::newRow("a negative length")       << u"210x-297mm"_s     << false << 0     << 0;
        // 2000 m is 200,000,000 units, which an int still holds, so the refusal comes from a limit
        // on the size and not from overflow.
        QTest::newRow("beyond any printer")      << u"2000x1m"_s        << false << 0     << 0;
        // clang-format on
    }
    void customSizes()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, width);
        QFETCH(int, length);

        const std::optional<std::pair<int, int>> size = customSize(text.toStdString());
        QCOMPARE(size.has_value(), valid);
        // Refused rows carry 0 for width and length just to fill the columns; they are not
        // compared.
        if (size) {
            QCOMPARE(size->first, width);
            QCOMPARE(size->second, length);
        }
    }

    void papersByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("paper");

        const QString none = u"none"_s;
        // clang-format off
        QTest::newRow("the PPD's name")                      << u"A4"_s                   << described(a4);
        QTest::newRow("IPP's older name")                    << u"a4"_s                   << described(a4);
        // This printer's byName() does not know the PWG name. The standard size, 21000 x 29700,
        // leads to A4 through bySize(), and the margins come with it.
        QTest::newRow("PWG's name")                          << u"iso_a4_210x297mm"_s     << described(a4);
        QTest::newRow("in capitals")                         << u"LETTER"_s               << described(letter);
        QTest::newRow("in any case")                         << u"lEtTeR"_s               << described(letter);
        // Photo is no standard size here and the printer lists no supported names, so it can be
        // found just by asking byName() with the capital restored.
        QTest::newRow("the printer's own name, any case")    << u"photo"_s                << described(photo);
        QTest::newRow("a standard size it takes as custom")  << u"A5"_s                   << u"14800x21000 margins 200,200,200,200"_s;
        // A3 is 29700 wide, above the 21590 limit. The nearest paper, A4, is offered and must be
        // turned down.
        QTest::newRow("a standard size it cannot take")      << u"a3"_s                   << none;
        QTest::newRow("a name no one knows")                 << u"Tabloid-ish"_s          << none;
        QTest::newRow("nothing")                             << u""_s                     << none;
        QTest::newRow("custom, millimetres")                 << u"Custom.210x297mm"_s     << described(a4);
        QTest::newRow("custom, centimetres")                 << u"custom.21x29.7cm"_s     << described(a4);
        // The prefix ends at the first dot; the later dots belong to the numbers, here 0.21 and
        // 0.297 m.
        QTest::newRow("custom, metres")                      << u"CUSTOM.0.21x0.297m"_s   << described(a4);
        QTest::newRow("custom, inches")                      << u"Custom.8.5x11in"_s      << described(letter);
        // 0.70833 ft comes to 21589.9 and 0.91667 ft to 27940.1, which round to Letter's size.
        QTest::newRow("custom, feet")                        << u"Custom.0.70833x0.91667ft"_s << described(letter);
        QTest::newRow("custom, points")                      << u"Custom.595x842pt"_s     << described(a4);
        QTest::newRow("custom, points without a unit")       << u"Custom.612x792"_s       << described(letter);
        QTest::newRow("custom, one it takes")                << u"Custom.4x6in"_s         << u"10160x15240 margins 200,200,200,200"_s;
        QTest::newRow("custom, one too big for it")          << u"Custom.11x17in"_s       << none;
        QTest::newRow("custom, one too small for it")        << u"Custom.2x3in"_s         << none;
        QTest::newRow("custom, not a size")                  << u"Custom.big"_s           << none;
        // clang-format on
    }
    void papersByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, paper);
        TablePrinter printer;
        QCOMPARE(described(paperNamed(name.toStdString(), printer)), paper);
    }

    void customSizesOnAQueueWithAPpd_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("supported");
        QTest::addColumn<QString>("ppd");
        QTest::addColumn<QString>("paper");

        // The bounds come as names among the supported papers: 1x1 in is 2540 x 2540 and 8.5x14 in
        // is 21590 x 35560.
        const QStringList bounds{u"iso_a4_210x297mm"_s, u"custom_min_1x1in"_s, u"custom_max_8.5x14in"_s};
        // HWMargins gives points in the order left, bottom, right, top: 18 is 635 units and 36 is
        // 1270.
        const QString margins = u"*PPD-Adobe: \"4.3\"\n*CustomPageSize True: \"pop\"\n*HWMargins: 18 36 18 36\n"_s;
        // 14.17 points is 499.9 units, rounded to 500. The tab after the colon checks that white
        // space other than a blank is accepted.
        const QString fractional = u"*HWMargins:\t14.17 14.17 14.17 14.17\n"_s;
        // clang-format off
        QTest::newRow("within its bounds, with its margins")    << u"Custom.100x150mm"_s << bounds << margins << u"10000x15000 margins 635,1270,635,1270"_s;
        QTest::newRow("inches")                                 << u"Custom.4x6in"_s     << bounds << margins << u"10160x15240 margins 635,1270,635,1270"_s;
        QTest::newRow("points")                                 << u"Custom.283x425"_s   << bounds << margins << u"9984x14993 margins 635,1270,635,1270"_s;
        // A size equal to the upper bound is still taken.
        QTest::newRow("its greatest size")                      << u"Custom.8.5x14in"_s  << bounds << margins << u"21590x35560 margins 635,1270,635,1270"_s;
        QTest::newRow("margins not in whole points")            << u"Custom.4x6in"_s     << bounds << fractional << u"10160x15240 margins 500,500,500,500"_s;
        QTest::newRow("a PPD without margins")                  << u"Custom.4x6in"_s     << bounds << u"*PPD-Adobe: \"4.3\"\n"_s << u"10160x15240 margins 0,0,0,0"_s;
        QTest::newRow("no PPD")                                 << u"Custom.4x6in"_s     << bounds << u""_s     << u"10160x15240 margins 0,0,0,0"_s;
        // One readable number is not enough: all four margins fall back to 0, and the paper itself
        // is still accepted.
        QTest::newRow("margins it cannot read")                 << u"Custom.4x6in"_s     << bounds << u"*HWMargins: 18 wide\n"_s << u"10160x15240 margins 0,0,0,0"_s;
        QTest::newRow("longer than it takes")                   << u"Custom.8.5x15in"_s  << bounds << margins << u"none"_s;
        QTest::newRow("smaller than it takes")                  << u"Custom.10x10mm"_s   << bounds << margins << u"none"_s;
        QTest::newRow("no bounds: it takes no custom size")     << u"Custom.4x6in"_s     << QStringList{u"iso_a4_210x297mm"_s} << margins << u"none"_s;
        // Both bounds are needed; with one missing the size is refused, although bySize() would
        // offer A4.
        QTest::newRow("a lower bound only")                     << u"Custom.4x6in"_s     << QStringList{u"custom_min_1x1in"_s} << margins << u"none"_s;
        // clang-format on
    }
    void customSizesOnAQueueWithAPpd()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, supported);
        QFETCH(QString, ppd);
        QFETCH(QString, paper);

        PpdQueue queue;
        for (const QString& supportedName : supported)
            queue.names.push_back(supportedName.toStdString());
        queue.text = ppd.toStdString();
        QCOMPARE(described(paperNamed(name.toStdString(), queue)), paper);
    }

    // The saved media first (its first entry that names a size), then the
    // saved PageSize, then the printer's default, then the print service's
    // own choice.
    void thePaperOfAPrint_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("pageSize");
        QTest::addColumn<QString>("printerDefault");
        QTest::addColumn<bool>("serviceChooses");
        QTest::addColumn<QString>("paper");

        const QString a4Name = u"iso_a4_210x297mm"_s;
        // clang-format off
        QTest::newRow("the saved media")                        << u"Letter"_s             << u""_s       << a4Name  << true  << described(letter);
        // The entries are split at the commas, and tray-2 is passed over because it names no size.
        QTest::newRow("media with its source and type")         << u"tray-2,letter,plain"_s << u""_s      << a4Name  << true  << described(letter);
        QTest::newRow("media before PageSize")                  << u"Letter"_s             << u"A4"_s     << a4Name  << true  << described(letter);
        QTest::newRow("PageSize when media names no size")      << u"tray-2"_s             << u"Letter"_s << a4Name  << true  << described(letter);
        // The service's choice is Letter in these rows, so A4 shows that the printer's default
        // comes before it.
        QTest::newRow("a custom size it cannot take: its default") << u"Custom.11x17in"_s  << u""_s       << a4Name  << true  << described(a4);
        QTest::newRow("a size it cannot take: its default")       << u"A3"_s                 << u""_s       << a4Name  << true  << described(a4);
        QTest::newRow("nothing saved: its default")             << u""_s                   << u""_s       << a4Name  << true  << described(a4);
        QTest::newRow("its default by its PPD name")            << u""_s                   << u""_s       << u"Letter"_s << true << described(letter);
        // A3 is a known size but not one this printer takes, so a default that cannot be used is
        // skipped like a missing one.
        QTest::newRow("no default it has: the service's")       << u""_s                   << u""_s       << u"a3"_s << true  << described(letter);
        QTest::newRow("no default said: the service's")         << u""_s                   << u""_s       << u""_s   << true  << described(letter);
        // choosePaper() ends in a default-made Paper here, where paperNamed() would give none.
        QTest::newRow("nothing at all")                         << u""_s                   << u""_s       << u""_s   << false << described(Paper{});
        // clang-format on
    }
    void thePaperOfAPrint()
    {
        QFETCH(QString, media);
        QFETCH(QString, pageSize);
        QFETCH(QString, printerDefault);
        QFETCH(bool, serviceChooses);
        QFETCH(QString, paper);

        TablePrinter printer;
        printer.defaultPaper = printerDefault.toStdString();
        // The table printer starts with Letter as the service's choice; emptying it leaves the
        // last step without an answer.
        if (!serviceChooses)
            printer.serviceChoice.reset();
        QCOMPARE(described(choosePaper(media.toStdString(), pageSize.toStdString(), printer)), paper);
    }
};

// The guiless main runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPrintPaper)
#include "tst_printpaper.moc"
