/*
 * Checks the message boxes of platform::Desktop and the choice of a language from three flags. A
 * box holds up the call that shows it, so the answer is arranged beforehand: a BoxAnswerer, or a
 * timer in one test, acts while tell(), ask() or warn() is still running. The answerer also
 * records the texts, titles, buttons and pictures it met, which are compared once the call has
 * returned.
 */
#include "boxes.h"
#include "desktop.h"
#include "language.h"
#include "toolkitlanguage.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

using platform::Language;

class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void tellShowsOneOkBoxWithTheShopsTitle()
    {
        platform::Desktop desktop;
        // Must exist before tell(), which returns only when the box has been answered.
        BoxAnswerer answerer({BoxAnswerer::press(QMessageBox::Ok)});
        desktop.tell(QStringLiteral("Wersja 1.2"));
        QCOMPARE(answerer.texts, QStringList{u"Wersja 1.2"_s});
        QCOMPARE(answerer.titles, QStringList{u"Auto Serwis Dralewin"_s});
        // value(0) gives an empty set if no box was recorded, so the comparison fails instead of
        // reading past the end of the list.
        QCOMPARE(answerer.buttons.value(0), QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    void askAnswers_data()
    {
        // clang-format off
        QTest::addColumn<BoxAnswerer::Answer>("answer");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes button") << BoxAnswerer::press(QMessageBox::Yes) << true;
        QTest::newRow("No button") << BoxAnswerer::press(QMessageBox::No) << false;
        // The two key rows fix the defaults: Enter takes Yes and Escape takes No, without a button
        // being named.
        QTest::newRow("Enter means Yes") << BoxAnswerer::key(Qt::Key_Return) << true;
        QTest::newRow("Escape means No") << BoxAnswerer::key(Qt::Key_Escape) << false;
        // clang-format on
    }
    void askAnswers()
    {
        QFETCH(BoxAnswerer::Answer, answer);
        QFETCH(bool, yes);
        platform::Desktop desktop;
        BoxAnswerer answerer({answer});
        QCOMPARE(desktop.ask(QStringLiteral("Are you sure?")), yes);
        QCOMPARE(answerer.titles, QStringList{u"Auto Serwis Dralewin"_s});
        QCOMPARE(answerer.buttons.value(0), QMessageBox::Yes | QMessageBox::No);
    }

    // A reader finds the box's picture named, in the language of its buttons.
    void boxPictureIsNamed_data()
    {
        // clang-format off
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("question"); // else a failure
        QTest::addColumn<QStringList>("pictures");
        QTest::newRow("Polish question") << int(Language::Polish) << true << QStringList{u"Pytanie"_s};
        QTest::newRow("English question") << int(Language::English) << true << QStringList{u"Question"_s};
        QTest::newRow("German question") << int(Language::German) << true << QStringList{u"Frage"_s};
        QTest::newRow("Polish failure") << int(Language::Polish) << false << QStringList{u"Ostrzeżenie"_s};
        QTest::newRow("German failure") << int(Language::German) << false << QStringList{u"Warnung"_s};
        // clang-format on
    }
    void boxPictureIsNamed()
    {
        QFETCH(int, language);
        QFETCH(bool, question);
        QFETCH(QStringList, pictures);
        // Set before the box is shown, because the picture's name is expected in this language.
        // The texts passed below stay Polish in every row and play no part in the check.
        platform::useToolkitLanguage(Language(language));
        platform::Desktop desktop;
        // Escape dismisses the question and the failure box alike, so one answer serves both
        // branches.
        BoxAnswerer answerer({BoxAnswerer::key(Qt::Key_Escape)});
        if (question)
            desktop.ask(QStringLiteral("Czy na pewno chcesz wydrukować?"));
        else
            desktop.warn(QStringLiteral("Nie wydrukowano."));
        QCOMPARE(answerer.pictures.value(0), pictures);
    }

    void plainBoxHasNoPicture()
    {
        platform::Desktop desktop;
        BoxAnswerer answerer({BoxAnswerer::press(QMessageBox::Ok)});
        desktop.tell(QStringLiteral("Wersja 1.2"));
        QCOMPARE(answerer.pictures.value(0), QStringList());
    }

    void closingTheQuestionMeansNo()
    {
        platform::Desktop desktop;
        // Started before ask(), whose box keeps events running, so the timer fires while the box
        // is open. It closes the window itself, with no button or key, and does nothing if no box
        // is up.
        QTimer::singleShot(50, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        QCOMPARE(desktop.ask(QStringLiteral("Are you sure?")), false);
    }

    void languageIsTheFirstFlagSetInTheFixedOrder_data()
    {
        // clang-format off
        QTest::addColumn<bool>("polish");
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("german");
        QTest::addColumn<int>("language"); // -1: none
        QTest::newRow("none") << false << false << false << -1;
        QTest::newRow("polish") << true << false << false << int(Language::Polish);
        QTest::newRow("english") << false << true << false << int(Language::English);
        QTest::newRow("german") << false << false << true << int(Language::German);
        // With two flags set the earlier one in the order Polish, English, German wins, so this
        // gives Polish and the next row English.
        QTest::newRow("polish before english") << true << true << false << int(Language::Polish);
        QTest::newRow("english before german") << false << true << true << int(Language::English);
        // clang-format on
    }
    void languageIsTheFirstFlagSetInTheFixedOrder()
    {
        QFETCH(bool, polish);
        QFETCH(bool, english);
        QFETCH(bool, german);
        QFETCH(int, language);
        const auto found = platform::languageOf(polish, english, german);
        // The result may hold no language. It is folded into an int, with -1 for none, so one
        // column covers both cases.
        QCOMPARE(found ? int(*found) : -1, language);
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
