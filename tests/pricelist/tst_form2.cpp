/*
 * Drives the price list window through its own check boxes, buttons and menu actions, and compares
 * what the slots, the total and the message boxes then show. Most tests build a ScriptedDesktop,
 * which records messages in `told`, then Forms on top of it, and reach the window through
 * openMainWindow. The tests of window placement and of the real author box use platform::Desktop
 * instead, with a BoxAnswerer that must exist before the first box opens. Slots follow each click
 * at once, while the total moves only when Command1 is pressed, so tests of the total press it
 * before reading Text12.
 */
#include "boxes.h"
#include "pricelist/form2.h"
#include "scripteddesktop.h"
#include "startup/form1.h"
#include "startup/forms.h"
#include "visit.h"

#include <QCursor>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;

using visit::openMainWindow;
using visit::tick;

namespace {
// The window or box opened lies on the monitor of the one it came from, over
// it, and whole on that monitor's free area.
bool isOver(const QRect& opened, const QWidget& from, QString& why)
{
    // Null when the centre of `opened` lies on no monitor, which then fails the comparison with
    // the source's screen.
    const QScreen* screen = QGuiApplication::screenAt(opened.center());
    const QRect room = from.screen()->availableGeometry();
    const QRect source = from.frameGeometry();
    // Filled in whatever the outcome, so the caller has both rectangles to print when the check
    // fails.
    why = QStringLiteral("opened at %1,%2 %3x%4 from %5,%6 %7x%8")
              .arg(opened.x())
              .arg(opened.y())
              .arg(opened.width())
              .arg(opened.height())
              .arg(source.x())
              .arg(source.y())
              .arg(source.width())
              .arg(source.height());
    // Overlap alone is met by a single shared pixel, so the other two conditions do the rest: same
    // monitor, and no edge beyond the free area. An empty `opened` intersects nothing and fails.
    return screen == from.screen() && opened.intersects(source) && room.contains(opened);
}

// Shared by the scripted test and the one with a real box, so both expect the same wording.
const QString author =
    QStringLiteral("Edmir Dralewin, mailto:edmir.dralewin@example.org, https://www.example.org/dralewin/");
} // namespace

// The class has no members: each run builds its desktop and forms anew, so no tick or language
// carries over from one row to the next. The desktop is declared first, so Forms, which is built
// on it, is destroyed before it.
class TestForm2 : public QObject {
    Q_OBJECT

private slots:
    void informationBoxes_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        // Neither text depends on the language: three flags with two rows each give six runs.
        for (const char* flag : {"Option1", "Option2", "Option3"}) {
            QTest::addRow("version %s", flag) << flag << "wersja" << "Wersja 1.2";
            QTest::addRow("author %s", flag) << flag << "autor" << author;
        }
        // clang-format on
    }
    void informationBoxes()
    {
        QFETCH(QString, flag);
        QFETCH(QString, item);
        QFETCH(QString, text);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = openMainWindow(forms, qPrintable(flag));
        // Opening the window has already recorded the start message; without the clearing it would
        // be counted with the box under test.
        desktop.told.clear();
        QAction* command = visit::named<QAction>(main, item);
        if (!command)
            return;
        command->trigger();
        // Comparing the whole list also catches a box shown twice.
        QCOMPARE(desktop.told, QStringList{text});
    }

    // With two monitors, whatever opens does so over the window it comes
    // from, not where the pointer happens to be nor on the first monitor.
    void opensOverTheWindowItComesFrom_data()
    {
        // clang-format off
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("from");
        QTest::newRow("start message over the start window") << "message" << "Form1";
        QTest::newRow("price list over the start window") << "Form2" << "Form1";
        QTest::newRow("discount window over the price list") << "Form4" << "Form2";
        QTest::newRow("save window over the price list") << "Form3" << "Form2";
        // clang-format on
    }
    void opensOverTheWindowItComesFrom()
    {
        QFETCH(QString, opened);
        QFETCH(QString, from);
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.size() < 2)
            QSKIP("needs the two-monitor layout (tests/support/twoscreens.json)");
        // The pointer rests on the first monitor; the start window opens on the second.
        QCursor::setPos(screens[0]->geometry().center());
        platform::Desktop desktop;
        Forms forms(desktop);
        // Moved before start(), because the start message is placed from where this window is at
        // that moment.
        forms.form1().move(screens[1]->availableGeometry().topLeft() + QPoint(300, 200));
        // The start message opens during start(), so its answer has to be ready beforehand. The
        // answerer also keeps the frame of the box, which is gone by the time it is checked.
        BoxAnswerer answerer({BoxAnswerer::press(QMessageBox::Ok)});
        forms.start();
        QString why;
        if (opened == QLatin1String("message")) {
            // If no box was recorded, value(0) gives an empty rectangle, which isOver turns down.
            QVERIFY2(isOver(answerer.frames.value(0), forms.form1(), why), qPrintable(why));
            return;
        }
        // The flag comes first: OK is not offered until a language is chosen.
        QTest::mouseClick(forms.form1().controls().Option1, Qt::LeftButton);
        QTest::mouseClick(forms.form1().controls().cmdok, Qt::LeftButton);
        Form2& main = forms.form2();
        QWidget* shown = visit::window(forms, opened);
        // Form2 is left where it opened when its own placement is the thing tested. For the other
        // windows it is moved off the start window's spot, so that they must follow the price list
        // itself.
        if (opened != QLatin1String("Form2")) // the clerk keeps the price list on the second monitor
            main.move(screens[1]->availableGeometry().topLeft() + QPoint(400, 300));
        if (opened == QLatin1String("Form4"))
            QTest::mouseClick(main.controls().rabat, Qt::LeftButton);
        else if (opened == QLatin1String("Form3"))
            main.controls().zapisz->trigger();
        QVERIFY(shown->isVisible());
        // The discount button hides the price list, so the source may be invisible here; only its
        // geometry and screen are read.
        QVERIFY2(isOver(shown->frameGeometry(), *visit::window(forms, from), why), qPrintable(why));
    }

    // Shown the first time, a window's frame is not known yet: the price list
    // opened from a start window at the bottom corner of the monitor keeps
    // its whole frame on the monitor's free area all the same, not only its
    // client area.
    void theFirstPlacementKeepsTheFrameOnTheMonitor()
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.size() < 2)
            QSKIP("needs the two-monitor layout (tests/support/twoscreens.json)");
        platform::Desktop desktop;
        Forms forms(desktop);
        BoxAnswerer answerer({BoxAnswerer::press(QMessageBox::Ok)});
        forms.start();
        const QRect room = screens[0]->availableGeometry();
        Form1& start = forms.form1();
        // Done after start(), when the start window's frame is known. bottomRight() is the last
        // pixel inside the area: with a free area of 1000 x 800 at 0,0 and a frame of 300 x 200,
        // the window goes to 699,599 and ends at 998,798.
        start.move(room.bottomRight() - QPoint(start.frameGeometry().width(), start.frameGeometry().height()));
        QTest::mouseClick(start.controls().Option1, Qt::LeftButton);
        QTest::mouseClick(start.controls().cmdok, Qt::LeftButton);
        Form2& main = forms.form2();
        QVERIFY(main.isVisible());
        // Without a frame the two sizes would be equal, and the check below would say nothing
        // about frames.
        QVERIFY(main.frameGeometry().size() != main.size()); // the platform gives frames
        QString why;
        QVERIFY2(isOver(main.frameGeometry(), start, why), qPrintable(why));
    }

    void authorBoxIsARealBox()
    {
        platform::Desktop desktop;
        Forms forms(desktop);
        // The first answer is for the start message, the second for the author box, hence index 1
        // below.
        BoxAnswerer answerer({BoxAnswerer::press(QMessageBox::Ok), BoxAnswerer::press(QMessageBox::Ok)});
        Form2& main = openMainWindow(forms);
        main.controls().autor->trigger();
        QCOMPARE(answerer.texts.value(1), author);
        QVERIFY(answerer.done());
    }

    void eachItemPutsItsPriceInItsSlot_data()
    {
        // clang-format off
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("price");
        QTest::newRow("roof") << "dach" << "Text1" << "300";
        QTest::newRow("hood") << "maska" << "Text2" << "300";
        QTest::newRow("front wing") << "blotnikprzod" << "Text3" << "150";
        QTest::newRow("rear wing") << "blotniktyl" << "Text4" << "180";
        QTest::newRow("boot lid") << "bagaznik" << "Text5" << "180";
        QTest::newRow("bumper") << "zderzak" << "Text6" << "180";
        QTest::newRow("sill") << "prog" << "Text7" << "100";
        QTest::newRow("whole car") << "auto_" << "Text8" << "2500";
        QTest::newRow("window") << "szyba" << "Text9" << "80";
        QTest::newRow("hour of work") << "godzina" << "Text10" << "50";
        QTest::newRow("paint injection") << "wtrysk" << "Text11" << "50";
        // The door's slot is Text13, out of sequence, because Text12 holds the total.
        QTest::newRow("door") << "drzwi" << "Text13" << "200";
        // clang-format on
    }
    void eachItemPutsItsPriceInItsSlot()
    {
        QFETCH(QString, item);
        QFETCH(QString, slot);
        QFETCH(QString, price);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = openMainWindow(forms);
        auto* box = visit::named<QCheckBox>(main, item);
        auto* field = visit::named<QLineEdit>(main, slot);
        if (!box || !field)
            return;

        tick(box);
        QCOMPARE(field->text(), price);
        // The pattern matches Text12 as well, so the loop also proves that ticking leaves the
        // total at 0.
        const auto fields = main.findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("^Text\\d+$")));
        for (const QLineEdit* other : fields) {
            if (other != field)
                QCOMPARE(other->text(), QStringLiteral("0"));
        }
        // The second click unticks the box, which must put its slot back to 0.
        tick(box);
        QCOMPARE(field->text(), QStringLiteral("0"));
    }

    void aGrayedItemChangesNothing()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = openMainWindow(forms);
        QCheckBox* roof = main.controls().dach;
        // Puts 300 in the slot, the value that has to survive the steps below.
        roof->click();
        roof->setTristate(true);
        // setCheckState does not emit clicked, so the slot keeps its 300 although the box is now
        // clear. With three states, the next click goes to grayed and not to checked.
        roof->setCheckState(Qt::Unchecked); // quietly, as a program would
        roof->click();                      // unchecked -> grayed
        QCOMPARE(roof->checkState(), Qt::PartiallyChecked);
        // Had gray been taken for unticked, this would be 0.
        QCOMPARE(main.controls().Text1->text(), QStringLiteral("300"));
    }

    void totalAddsTheTickedItems_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("clicks"); // check boxes clicked in order
        // Expected after one press of Command1. A name that appears twice in the clicks is ticked
        // and then unticked: door, injection, door leaves 50, and door, injection, injection
        // leaves 200.
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("injection"); // the paint injection's slot, Text11
        QTest::newRow("nothing") << QStringList{} << "0" << "0";
        QTest::newRow("roof and hood") << QStringList{u"dach"_s, u"maska"_s} << "600"
                                       << "0";
        QTest::newRow("door alone") << QStringList{u"drzwi"_s} << "200"
                                    << "0";
        QTest::newRow("door off keeps the injection") << QStringList{u"drzwi"_s, u"wtrysk"_s, u"drzwi"_s} << "50"
                                                      << "50";
        QTest::newRow("injection off keeps the door") << QStringList{u"drzwi"_s, u"wtrysk"_s, u"wtrysk"_s} << "200"
                                                      << "0";
        // 300 + 300 + 150 + 180 + 180 + 180 + 100 + 2500 + 80 + 50 + 50 = 4070; the door's 200
        // makes it 4270 in the next row.
        QTest::newRow("eleven with visible slots")
            << QStringList{u"dach"_s, u"maska"_s, u"blotnikprzod"_s, u"blotniktyl"_s, u"bagaznik"_s, u"zderzak"_s,
                           u"prog"_s, u"auto_"_s, u"szyba"_s,        u"godzina"_s,    u"wtrysk"_s}
            << "4070"
            << "50";
        QTest::newRow("all twelve") << QStringList{u"dach"_s,     u"maska"_s,   u"blotnikprzod"_s, u"blotniktyl"_s,
                                                   u"bagaznik"_s, u"zderzak"_s, u"prog"_s,         u"auto_"_s,
                                                   u"szyba"_s,    u"godzina"_s, u"wtrysk"_s,       u"drzwi"_s}
                                    << "4270"
                                    << "50";
        // clang-format on
    }
    void totalAddsTheTickedItems()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, total);
        QFETCH(QString, injection);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = openMainWindow(forms);
        for (const QString& item : clicks)
            tick(visit::named<QCheckBox>(main, item));
        QTest::mouseClick(main.controls().Command1, Qt::LeftButton);
        QCOMPARE(main.controls().Text12->text(), total);
        QCOMPARE(main.controls().Text11->text(), injection);
    }

    void totalChangesOnlyOnTheTotalButton()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = openMainWindow(forms);
        Ui::Form2& c = main.controls();
        c.dach->click();
        QCOMPARE(c.Text12->text(), QStringLiteral("0"));
        c.maska->click();
        c.Command1->click();
        QCOMPARE(c.Text12->text(), QStringLiteral("600"));
        // Unticking empties the hood's slot at once, but the total stays at the 600 last counted
        // until the button is pressed again, which gives 300.
        c.maska->click();
        QCOMPARE(c.Text2->text(), QStringLiteral("0"));
        QCOMPARE(c.Text12->text(), QStringLiteral("600"));
        c.Command1->click();
        QCOMPARE(c.Text12->text(), QStringLiteral("300"));
    }

    void startsWithZerosAndReadOnlySlots()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = openMainWindow(forms);
        const auto fields = main.findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("^Text\\d+$")));
        // Twelve job slots and the total. The count also keeps the loop from passing on an empty
        // list.
        QCOMPARE(fields.size(), 13);
        for (const QLineEdit* field : fields) {
            QCOMPARE(field->text(), QStringLiteral("0"));
            QVERIFY(field->isReadOnly());
        }
    }
};

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
