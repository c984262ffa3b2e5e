/*
 * Tests the discount window through the user's path: a surname is entered and confirmed, then the
 * total, its colour, the messages and the visible window are checked. Most tests use a Visit,
 * whose scripted desktop gives prepared answers and records what was told and asked; the last one
 * lets real message boxes appear. Functions ending in _data supply the rows for the test of the
 * same name, which Qt Test runs once for each row.
 */
#include "boxes.h"
#include "discount/form4.h"
#include "scripteddesktop.h"
#include "visit.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QColor red(255, 0, 0);

using visit::Visit;
} // namespace

// Each test builds its windows anew, so no total, colour or typed surname carries over from one
// test or row to the next.
class TestForm4 : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test and each row. The default locale belongs to the whole process, so one
    // set by a row would otherwise reach the tests that follow.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void surnamesAreComparedExactly_data()
    {
        // clang-format off
        QTest::addColumn<QString>("surname");
        QTest::addColumn<bool>("listed");
        for (const char* listed : {"Dralewin", "Kwastor", "Tarnek", "Fenkel", "Bardomiński", "Dorańczyk", "Szałwik",
                                   "Hollweder"})
            QTest::newRow(listed) << QString::fromUtf8(listed) << true;
        // The rows from here on differ from a listed surname in a single respect, or are empty,
        // and none may be accepted: case, blanks and accents all count.
        QTest::newRow("small first letter") << "dralewin" << false;
        QTest::newRow("trailing blank") << "Dralewin " << false;
        QTest::newRow("leading blank") << " Dralewin" << false;
        QTest::newRow("accent left out") << "Bardominski" << false;
        QTest::newRow("empty") << "" << false;
        // clang-format on
    }
    void surnamesAreComparedExactly()
    {
        QFETCH(QString, surname);
        QFETCH(bool, listed);
        Visit visit;
        // A prepared No for the retry question, which only an unlisted surname raises. For a
        // listed one it stays unused, hence the expected count of 0 questions below.
        visit.desktop.answers = {false};
        visit.discount(surname);
        // Ten percent off 600 is 540; a surname that is not listed leaves 600. The colour must
        // agree with this, as red marks a discounted total.
        QCOMPARE(visit.total(), listed ? QStringLiteral("540") : QStringLiteral("600"));
        QCOMPARE(visit.totalColour() == red, listed);
        QVERIFY(visit.main.isVisible());
        QVERIFY(!visit.forms.form4().isVisible());
        QCOMPARE(visit.desktop.asked.size(), listed ? 0 : 1);
    }

    void everyConfirmationTakesTenPercentMore_data()
    {
        // clang-format off
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("totals");
        // Each total is 90 percent of the one before: 600 gives 540, then 486, 437.4 and 393.66.
        // The last two have decimals, so they show the separator of the locale.
        QTest::newRow("Polish") << "pl_PL" << QStringList{u"540"_s, u"486"_s, u"437,4"_s, u"393,66"_s};
        QTest::newRow("English") << "en_GB" << QStringList{u"540"_s, u"486"_s, u"437.4"_s, u"393.66"_s};
        // Arabic and Persian write the decimal separator U+066B, with the digits 0-9.
        const QString arabicPoint = QString::fromUtf16(u"\u066B");
        QTest::newRow("Arabic") << "ar_EG"
                                << QStringList{u"540"_s, u"486"_s, u"437"_s + arabicPoint + u"4"_s,
                                               u"393"_s + arabicPoint + u"66"_s};
        QTest::newRow("Persian") << "fa_IR"
                                 << QStringList{u"540"_s, u"486"_s, u"437"_s + arabicPoint + u"4"_s,
                                                u"393"_s + arabicPoint + u"66"_s};
        // clang-format on
    }
    void everyConfirmationTakesTenPercentMore()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, totals);
        // The locale is set before the windows are built, because a widget takes up the default
        // locale when it is created.
        QLocale::setDefault(QLocale(locale));
        Visit visit;
        QStringList seen;
        // The same visit is used for all rounds, so each discount starts from the total that the
        // previous one left.
        for (int i = 0; i < totals.size(); ++i) {
            visit.discount(QStringLiteral("Kwastor"));
            seen << visit.total();
        }
        QCOMPARE(seen, totals);
    }

    void aZeroTotalStaysZeroButTurnsRed()
    {
        Visit visit(visit::polish, {});
        // Ten percent off 0 is still 0, so the colour alone can show that the discount was given.
        // It is checked beforehand to prove that it really changes.
        QCOMPARE(visit.totalColour() == red, false);
        visit.discount(QStringLiteral("Tarnek"));
        QCOMPARE(visit.total(), QStringLiteral("0"));
        QCOMPARE(visit.totalColour(), red);
    }

    void totalButtonAfterADiscountGivesThePlainSumInRed()
    {
        Visit visit;
        visit.discount(QStringLiteral("Fenkel"));
        QCOMPARE(visit.total(), QStringLiteral("540"));
        // Form2::Command1_Click adds the slots afresh, which brings 540 back to 600, and sets only
        // the text, so the red of the discount remains.
        QTest::mouseClick(visit.main.controls().Command1, Qt::LeftButton);
        QCOMPARE(visit.total(), QStringLiteral("600"));
        QCOMPARE(visit.totalColour(), red);
    }

    void foundMessageNamesTheSurname_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("message");
        QTest::newRow("Polish") << visit::polish
                                << "Cena po odjeciu rabatu dla nazwiska Szałwik została podana w polu razem...";
        QTest::newRow("English") << visit::english << "Price with the benefit for Szałwik is given in the field total...";
        QTest::newRow("German") << visit::german
                                << "Preis mit Rabatt fur Szałwik in Zusammen FELD eingetragen worden...";
        // clang-format on
    }
    void foundMessageNamesTheSurname()
    {
        QFETCH(QString, flag);
        QFETCH(QString, message);
        // The row names the flag as a QString, which is turned into a C string here; that pointer
        // is valid only until this statement ends.
        Visit visit(qPrintable(flag));
        visit.discount(QStringLiteral("Szałwik"));
        // Comparing the whole list also proves that nothing else was told.
        QCOMPARE(visit.desktop.told, QStringList{message});
    }

    void missingSurnameOffersARetry_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("note");
        QTest::newRow("Polish") << visit::polish << "Twojego nazwisko nie ma w naszej bazie danych..."
                                << "Czy chcesz wpisać ponownie?" << "Ponów próbe...";
        QTest::newRow("English") << visit::english << "There isn't Your name in our database..."
                                 << "Would you like to try again?" << "Just try again...";
        QTest::newRow("German") << visit::german << "Es gibt nicht Ihre Nachname in unsere Datenbank..."
                                << "Wollen Sie nochmal versuchen?" << "Versuchen Sie noch einmal...";
        // clang-format on
    }
    void missingSurnameOffersARetry()
    {
        QFETCH(QString, flag);
        QFETCH(QString, missing);
        QFETCH(QString, question);
        QFETCH(QString, note);

        // Yes: the window stays open with the surname as typed.
        Visit again(qPrintable(flag));
        again.desktop.answers = {true};
        again.discount(QStringLiteral("Nowak"));
        // Messages and questions are recorded in separate lists, so the note that follows a Yes
        // stands right behind the first message here, although the question came between them.
        QCOMPARE(again.desktop.told, (QStringList{missing, note}));
        QCOMPARE(again.desktop.asked, QStringList{question});
        QVERIFY(again.forms.form4().isVisible());
        QVERIFY(!again.main.isVisible());
        QCOMPARE(again.forms.form4().controls().nazwiskoa->text(), QStringLiteral("Nowak"));

        // No: back to the price list with the total unchanged.
        Visit giveUp(qPrintable(flag));
        giveUp.desktop.answers = {false};
        giveUp.discount(QStringLiteral("Nowak"));
        // After a No the note about trying again must not appear, so the first message stands
        // alone.
        QCOMPARE(giveUp.desktop.told, QStringList{missing});
        QVERIFY(!giveUp.forms.form4().isVisible());
        QVERIFY(giveUp.main.isVisible());
        QCOMPARE(giveUp.total(), QStringLiteral("600"));
        QCOMPARE(giveUp.totalColour() == red, false);
    }

    void promptAndHintFollowTheLanguage_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("hint");
        // Form2::rabat_Click sets no texts for Polish, so this row checks the ones the window is
        // designed with.
        QTest::newRow("Polish") << visit::polish << "Podaj swoje nazwisko:"
                                << "Nazwisko proszę zacząc dużą literą i używać polskich znaków!";
        QTest::newRow("English") << visit::english << "Put dowm Your surname:"
                                 << "Just begin with capital letter and use polish signs if needed.";
        QTest::newRow("German") << visit::german << "Schreiben Sie bitte Ihre Nachname ein:"
                                << "Beginnen Sie mit grosse Buchstaben und nutzen polnische Zeichen wenn noetig.";
        // clang-format on
    }
    void promptAndHintFollowTheLanguage()
    {
        QFETCH(QString, flag);
        QFETCH(QString, prompt);
        QFETCH(QString, hint);
        Visit visit(qPrintable(flag));
        // The button is clicked directly, without visit.discount(), because the window has to be
        // seen before any surname is confirmed.
        QTest::mouseClick(visit.main.controls().rabat, Qt::LeftButton);
        Form4& window = visit.forms.form4();
        QVERIFY(window.isVisible());
        QVERIFY(!visit.main.isVisible());
        QCOMPARE(window.controls().nazwisko->text(), prompt);
        QCOMPARE(window.controls().Label1->text(), hint);
    }

    void enterInTheSurnameFieldConfirms()
    {
        Visit visit;
        QTest::mouseClick(visit.main.controls().rabat, Qt::LeftButton);
        Form4& window = visit.forms.form4();
        window.activateWindow();
        // The window system activates a window in its own time, so the test waits for it before
        // typing.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClicks(window.controls().nazwiskoa, QStringLiteral("Hollweder"));
        // No button is clicked after the typing, so a total of 540 can come only from the Return
        // key.
        QTest::keyClick(window.controls().nazwiskoa, Qt::Key_Return);
        QCOMPARE(visit.total(), QStringLiteral("540"));
    }

    void closeRequestIsIgnored()
    {
        Visit visit;
        QTest::mouseClick(visit.main.controls().rabat, Qt::LeftButton);
        // close() returns false when the window refuses the close event.
        QVERIFY(!visit.forms.form4().close());
        QVERIFY(visit.forms.form4().isVisible());
    }

    void realBoxesOnTheMissingPath()
    {
        platform::Desktop desktop;
        Forms forms(desktop);
        // The answers are prepared before any box opens, since a modal box holds up the code that
        // opened it until a button is pressed. The first Ok is for a box that comes before the
        // discount, the second for the missing surname, and No is for the retry question.
        BoxAnswerer answerer({BoxAnswerer::press(QMessageBox::Ok), BoxAnswerer::press(QMessageBox::Ok),
                              BoxAnswerer::press(QMessageBox::No)});
        Form2& main = visit::openMainWindow(forms, visit::english);
        QTest::mouseClick(main.controls().rabat, Qt::LeftButton);
        forms.form4().controls().nazwiskoa->setText(QStringLiteral("Smith"));
        QTest::mouseClick(forms.form4().controls().Command1, Qt::LeftButton);
        // mid(1) leaves out the text of that first box.
        QCOMPARE(answerer.texts.mid(1),
                 (QStringList{u"There isn't Your name in our database..."_s, u"Would you like to try again?"_s}));
        QVERIFY(answerer.done());
        QVERIFY(main.isVisible());
    }
};

// Supplies main() with an application object for the widgets. The include below it brings in the
// moc output, needed because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestForm4)
#include "tst_form4.moc"
