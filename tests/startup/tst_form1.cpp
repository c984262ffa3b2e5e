/*
 * Drives the start window from its opening message to the greeting on the main window. Choosing a
 * flag, by option button or by picture, sets the prompt and reveals OK; pressing OK hides the
 * start window and shows the second form with a greeting built from name, language, date and time.
 * Tests on ScriptedDesktop read the messages it recorded and set its clock, while those on
 * platform::Desktop let BoxAnswerer press the buttons of real message boxes. A desktop is built
 * first, then Forms on top of it.
 */
#include "boxes.h"
#include "pricelist/form2.h"
#include "scripteddesktop.h"
#include "startup/form1.h"
#include "startup/forms.h"
#include "visit.h"

#include <QCloseEvent>
#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString startMessage = QStringLiteral("Wybierz jezyk / choose your language / Wahlen Sie Ihre Sprache");
}

class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, even when a check has failed
    // and returned early. The default locale is shared by the whole process, so without the reset
    // one row's locale would leak into the next test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void startShowsTheWindowWithoutOkAndTheMessageOnce()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        forms.start();
        Ui::Form1& c = forms.form1().controls();
        QVERIFY(forms.form1().isVisible());
        QVERIFY(!c.cmdok->isVisible());
        // Comparing the whole list also proves the count: a second message, or a different one,
        // would fail here.
        QCOMPARE(desktop.told, QStringList{startMessage});
        QVERIFY(!forms.form1().language());
        // focusWidget() names the child that gets the focus once the window is active, so the
        // check does not depend on the window really being activated.
        QCOMPARE(forms.form1().focusWidget(), c.txtimie);
        // QFontInfo describes the font actually found on the system, not just the one asked for.
        QVERIFY(QFontInfo(c.txtimie->font()).fixedPitch()); // names line up in the classic monospace
    }

    void startMessageIsARealBox()
    {
        platform::Desktop desktop;
        Forms forms(desktop);
        // The press is queued before start(), because the box comes up during that call and its
        // text is already recorded when the call returns.
        BoxAnswerer answerer({BoxAnswerer::press(QMessageBox::Ok)});
        forms.start();
        QCOMPARE(answerer.texts, QStringList{startMessage});
        QVERIFY(forms.form1().isVisible());
        QVERIFY(!forms.form1().controls().cmdok->isVisible());
    }

    void eachFlagSetsItsPromptAndShowsOk_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("flags"); // clicked in this order
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("chosen"); // the option button that keeps the language
        QTest::newRow("English") << QStringList{u"Option1"_s} << "Just put down Your name:"
                                 << "Option1";
        QTest::newRow("German") << QStringList{u"Option2"_s} << "Geben Sie bitten Ihre Name ein:"
                                << "Option2";
        QTest::newRow("Polish") << QStringList{u"Option3"_s} << "Podaj swoje imię:"
                                << "Option3";
        // The last click wins: after English and German, the Polish prompt and button remain.
        QTest::newRow("change of mind") << QStringList{u"Option1"_s, u"Option2"_s, u"Option3"_s} << "Podaj swoje imię:"
                                        << "Option3";
        // The flag itself is the button: its picture picks its language.
        QTest::newRow("English flag's picture") << QStringList{u"Image4"_s} << "Just put down Your name:"
                                                << "Option1";
        QTest::newRow("German flag's picture") << QStringList{u"Image5"_s} << "Geben Sie bitten Ihre Name ein:"
                                               << "Option2";
        QTest::newRow("Polish flag's picture") << QStringList{u"Image6"_s} << "Podaj swoje imię:"
                                               << "Option3";
        // Pictures and buttons share one choice. Polish by picture, English by button, then German
        // by picture ends with Option2 checked, although Option2 itself was never clicked.
        QTest::newRow("change of mind, pictures and buttons")
            << QStringList{u"Image6"_s, u"Option1"_s, u"Image5"_s} << "Geben Sie bitten Ihre Name ein:"
            << "Option2";
        // clang-format on
    }
    void eachFlagSetsItsPromptAndShowsOk()
    {
        QFETCH(QStringList, flags);
        QFETCH(QString, prompt);
        QFETCH(QString, chosen);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        forms.start();
        for (const QString& flag : flags)
            if (auto* control = visit::named<QWidget>(forms.form1(), flag))
                QTest::mouseClick(control, Qt::LeftButton);
        QCOMPARE(forms.form1().controls().Label1->text(), prompt);
        QVERIFY(forms.form1().controls().cmdok->isVisible());
        // Also holds for rows that click only a picture, so a picture has to check its option
        // button too.
        if (auto* option = visit::named<QRadioButton>(forms.form1(), chosen))
            QVERIFY(option->isChecked());
    }

    // The tests find the flags by the names the start window's table gives;
    // the table's language for each is checked by the rows above.
    void flagTableNamesItsButtonsAndPictures()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        for (const Form1::Flag& flag : Form1::flags) {
            // The table holds pointers to members of the controls. The parentheses are needed
            // because -> binds tighter than .*, while flag.button is resolved before .* is
            // applied.
            QCOMPARE((forms.form1().controls().*flag.button)->objectName(), QLatin1String(flag.buttonName));
            QTest::mouseClick(forms.form1().controls().*flag.picture, Qt::LeftButton);
            // The same window serves the whole loop, so each click after the first must also
            // replace the language set before it.
            QCOMPARE(forms.form1().language(), flag.language);
        }
    }

    // The date and the time are joined in the locale's short formats.
    void okGreetsInTheChosenLanguage_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("greeting");
        // A fixed moment makes the greetings predictable. Its one-digit hour and minute show the
        // padding: 9:05 must appear as 09:05.
        const QDateTime morning(QDate(2026, 12, 13), QTime(9, 5));
        const auto row = [&morning](const char* row, const char* flag, const char* locale, const char* name,
                                    const char* greeting) {
            QTest::newRow(row) << flag << locale << morning << name << QString::fromUtf8(greeting);
        };
        row("Polish named", "Option3", "pl_PL", "Jan", "Witaj Jan. Zalogowałeś się 13.12.2026 o godzinie: 09:05");
        row("Polish no name", "Option3", "pl_PL", "", "Witaj Nieznajomy. Zalogowałeś się 13.12.2026 o godzinie: 09:05");
        // Only an empty name gets the substitute word. Blanks count as a name and are kept as
        // typed, so two blanks after "Witaj " give three spaces before the full stop.
        row("Polish blanks", "Option3", "pl_PL", "  ", "Witaj   . Zalogowałeś się 13.12.2026 o godzinie: 09:05");
        row("English named", "Option1", "en_GB", "Ann", "Welcome Ann. You were logged on 13/12/2026 at: 09:05");
        row("English no name", "Option1", "en_GB", "", "Welcome Unknown. You were logged on 13/12/2026 at: 09:05");
        row("English blanks", "Option1", "en_GB", " ", "Welcome  . You were logged on 13/12/2026 at: 09:05");
        // The German sentence differs with and without a name: with one, two spaces precede the
        // date and "am:" precedes the time; without one, it is a single space and "um:". The texts
        // are compared character by character.
        row("German named", "Option2", "de_DE", "Uwe", "Hallo Uwe. Sie haben regiestriert am  13.12.26 am: 09:05");
        row("German no name", "Option2", "de_DE", "", "Hallo Anonim. Sie haben regiestriert am 13.12.26 um: 09:05");
        row("German blanks", "Option2", "de_DE", " ", "Hallo  . Sie haben regiestriert am  13.12.26 am: 09:05");
        // Short formats drop the seconds, and Polish writes the day without a leading zero.
        QTest::newRow("Polish, early in March")
            << "Option3"
            << "pl_PL" << QDateTime(QDate(2026, 3, 7), QTime(14, 5, 59)) << "Jan"
            << QString::fromUtf8("Witaj Jan. Zalogowałeś się 7.03.2026 o godzinie: 14:05");
        // clang-format on
    }
    void okGreetsInTheChosenLanguage()
    {
        QFETCH(QString, flag);
        QFETCH(QString, locale);
        QFETCH(QDateTime, now);
        QFETCH(QString, name);
        QFETCH(QString, greeting);
        // Set before the window is used, since the greeting formats date and time by the default
        // locale; cleanup() puts it back.
        QLocale::setDefault(QLocale(locale));
        ScriptedDesktop desktop;
        // The greeting takes its date and time from the desktop's clock, so the row decides them
        // and not the day the test runs.
        desktop.clock = now;
        Forms forms(desktop);
        forms.start();
        Form1& start = forms.form1();
        auto* button = visit::named<QRadioButton>(start, flag);
        if (!button)
            return;
        // The flag has to come first, because OK stays hidden until a language is chosen.
        QTest::mouseClick(button, Qt::LeftButton);
        start.controls().txtimie->setText(name);
        QTest::mouseClick(start.controls().cmdok, Qt::LeftButton);

        QVERIFY(!start.isVisible());
        QVERIFY(forms.form2().isVisible());
        QCOMPARE(forms.form2().controls().lblwitaj->text(), greeting);
    }

    void boxButtonsSpeakTheChosenLanguage_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QStringList>("buttons");
        // The order matters as well as the words: yes comes before no. The ampersand marks the
        // shortcut letter and is part of the compared text.
        QTest::newRow("Polish") << "Option3" << QStringList{u"&Tak"_s, u"&Nie"_s};
        QTest::newRow("English") << "Option1" << QStringList{u"&Yes"_s, u"&No"_s};
        QTest::newRow("German") << "Option2" << QStringList{u"&Ja"_s, u"&Nein"_s};
        // clang-format on
    }
    void boxButtonsSpeakTheChosenLanguage()
    {
        QFETCH(QString, flag);
        QFETCH(QStringList, buttons);
        platform::Desktop desktop;
        Forms forms(desktop);
        // Presses are used up in order: Ok closes the start message, No answers the question asked
        // further down.
        BoxAnswerer answerer({BoxAnswerer::press(QMessageBox::Ok), BoxAnswerer::press(QMessageBox::No)});
        forms.start();
        auto* button = visit::named<QRadioButton>(forms.form1(), flag);
        if (!button)
            return;
        QTest::mouseClick(button, Qt::LeftButton);
        desktop.ask(QStringLiteral("?"));
        // Index 1 is the second box, the question; index 0 is the start message. If no second box
        // appeared, value() yields an empty list and the comparison fails instead of reading out
        // of range.
        QCOMPARE(answerer.buttonTexts.value(1), buttons);
    }

    void closeRequestIsIgnored()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        forms.start();
        // close() returns false when the window ignores the close event. The visibility check
        // after it confirms that the window was not hidden some other way.
        QVERIFY(!forms.form1().close());
        QVERIFY(forms.form1().isVisible());
    }
};

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
