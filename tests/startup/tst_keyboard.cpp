#include "boxes.h"
#include "desktop.h"
#include "discount/form4.h"
#include "home.h"
#include "output/form3.h"
#include "scripteddesktop.h"
#include "visit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {
// Makes the window the one that takes the keys, as the desktop does.
bool activate(QWidget& window)
{
    // Activation is only a request, and the window system answers later, so the wait runs the
    // event loop until it has happened. False means it timed out; callers wrap the result in
    // QVERIFY, because without an active window QApplication::focusWidget() is null and the keys
    // have no target.
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// A key pressed wherever the focus is.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The focus is looked up anew at each call, so a press after a Tab reaches the control the Tab
    // moved to. Call activate() first.
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// The window as the user finds it in English: the start window once a flag
// is chosen, the others on the way through a visit.
QWidget& open(Forms& forms, const QString& window)
{
    // Names are compared one by one, and one that matches none of them, "Form2" included, falls
    // through to the main window. The reference belongs to forms and must not outlive it.
    if (window == QLatin1String("Form1")) {
        forms.start();
        forms.form1().controls().Option1->click();
        return forms.form1();
    }
    // The discount and save windows are reached through the main window, by the same button and
    // menu command a user would take, so they open in the state a visit gives them.
    Form2& main = visit::openMainWindow(forms, visit::english);
    if (window == QLatin1String("Form4")) {
        QTest::mouseClick(main.controls().rabat, Qt::LeftButton);
        return forms.form4();
    }
    if (window == QLatin1String("Form3")) {
        main.controls().zapisz->trigger();
        return forms.form3();
    }
    return main;
}

QString focusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("<none>");
}
} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

    TemporaryHome m_home;

private slots:
    // Runs before each row; when it fails, QTest leaves that row out.
    void init() { QVERIFY(m_home.isValid()); }
    // Runs after each row, a failed one too. The save tests look for files in this folder, so one
    // left by an earlier row could pass or fail a later one wrongly.
    void cleanup() { m_home.clear(); }

    void tabGoesInTheWindowsOrder_data()
    {
        // clang-format off
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order"); // from the control that has the focus first
        // The name field must hold the focus even though open() has just clicked Option1, and each
        // of the three radio buttons is a stop of its own.
        QTest::newRow("start") << "Form1"
                               << QStringList{u"txtimie"_s, u"cmdok"_s, u"Option1"_s, u"Option2"_s, u"Option3"_s};
        QTest::newRow("discount") << "Form4" << QStringList{u"nazwiskoa"_s, u"Command1"_s};
        QTest::newRow("save") << "Form3" << QStringList{u"combo1"_s, u"txtdysk"_s, u"cmdzapisz"_s};
        // Top to bottom: the jobs, their prices, then the total and the discount.
        QTest::newRow("price list") << "Form2"
                                    << QStringList{u"bagaznik"_s, u"dach"_s,     u"maska"_s,    u"zderzak"_s,
                                                   u"blotniktyl"_s, u"blotnikprzod"_s, u"drzwi"_s, u"prog"_s,
                                                   u"auto_"_s,    u"godzina"_s,  u"wtrysk"_s,   u"szyba"_s,
                                                   u"Text1"_s,    u"Text2"_s,    u"Text3"_s,    u"Text4"_s,
                                                   u"Text5"_s,    u"Text6"_s,    u"Text7"_s,    u"Text8"_s,
                                                   u"Text9"_s,    u"Text10"_s,   u"Text11"_s,   u"Command1"_s,
                                                   u"Text12"_s,   u"rabat"_s,    u"bagaznik"_s};
        // clang-format on
    }
    void tabGoesInTheWindowsOrder()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        QWidget& shown = open(forms, window);
        QVERIFY(activate(shown));
        // The first entry is the focus before any key, so the window's initial focus is tested
        // along with the order.
        QStringList seen{focusName()};
        // One Tab fewer than there are names: the price list's 27 names take 26 Tabs, and the last
        // one must lead from rabat round to bagaznik again, which shows that no further stop
        // follows rabat.
        for (int i = 1; i < order.size(); ++i) {
            press(Qt::Key_Tab);
            seen << focusName();
        }
        QCOMPARE(seen, order);
    }

    void spaceWorksTheFocusedControl_data()
    {
        // clang-format off
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("field"); // a field of the main window, or the start window's prompt
        QTest::addColumn<QString>("shows");
        QTest::newRow("English flag") << "Option1" << "Label1" << "Just put down Your name:";
        QTest::newRow("German flag") << "Option2" << "Label1" << "Geben Sie bitten Ihre Name ein:";
        // The roof is the second box in the Tab order, yet its 300 is expected in Text1, so a
        // price field is not tied to the job box of the same position.
        QTest::newRow("roof") << "dach" << "Text1" << "300";
        QTest::newRow("door") << "drzwi" << "Text13" << "200";
        // clang-format on
    }
    void spaceWorksTheFocusedControl()
    {
        QFETCH(QString, control);
        QFETCH(QString, field);
        QFETCH(QString, shows);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        QWidget* window = &forms.form1();
        // The field decides the window: Label1 stands for the start window, any other name for the
        // main one. A new row for another start window field needs this condition widened.
        if (field == QLatin1String("Label1"))
            forms.start();
        else
            window = &visit::openMainWindow(forms);
        QVERIFY(activate(*window));
        auto* focused = visit::named<QWidget>(*window, control);
        QObject* shown = visit::named<QObject>(*window, field);
        // Ends the row before a null pointer is used.
        if (!focused || !shown)
            return;
        // Set only once the window is active, so the focus moves at once and the Space that
        // follows lands on this control.
        focused->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        // Read as a property, so one line serves labels and edit fields alike. An object without a
        // "text" property gives an empty string and fails the comparison.
        QCOMPARE(shown->property("text").toString(), shows);
    }

    void enterOnTheStartWindowTakesTheNameOnceALanguageIsChosen_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag"); // empty: none chosen
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("no language") << "" << false;
        // The language constant is also the object name of its flag button, which is how the test
        // finds the button to click.
        QTest::newRow("English") << visit::english << true;
        // clang-format on
    }
    void enterOnTheStartWindowTakesTheNameOnceALanguageIsChosen()
    {
        QFETCH(QString, flag);
        QFETCH(bool, goesOn);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        forms.start();
        Form1& start = forms.form1();
        if (!flag.isEmpty())
            if (auto* button = visit::named<QRadioButton>(start, flag))
                button->click();
        QVERIFY(activate(start));
        start.controls().txtimie->setFocus();
        QTest::keyClicks(start.controls().txtimie, QStringLiteral("Ann"));
        press(Qt::Key_Return);
        // Exactly one of the two windows may show: with no language chosen the start window stays
        // and the price list must not appear; otherwise they change places.
        QCOMPARE(start.isVisible(), !goesOn);
        QCOMPARE(forms.form2().isVisible(), goesOn);
        if (goesOn)
            QVERIFY(forms.form2().controls().lblwitaj->text().startsWith(QStringLiteral("Welcome Ann.")));
    }

    // The price list has no default button: Enter, like Space, presses only
    // the button that has the focus. An Enter too many after a discount must
    // not quietly total again and undo it.
    void enterOnThePriceListAfterADiscount_data()
    {
        // clang-format off
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("discountWindow");
        // Roof and hood come to 600 and the discount takes off a tenth, 60, leaving 540. A total
        // of 540 therefore means the key left the discount alone, and 600 that the jobs were
        // totalled again.
        QTest::newRow("Return on a job: nothing") << "maska" << int(Qt::Key_Return) << "540" << false;
        QTest::newRow("keypad Enter on a job: nothing") << "maska" << int(Qt::Key_Enter) << "540" << false;
        QTest::newRow("Return on the total field: nothing") << "Text12" << int(Qt::Key_Return) << "540" << false;
        QTest::newRow("Return on the total button: the total") << "Command1" << int(Qt::Key_Return) << "600" << false;
        QTest::newRow("Space on the total button: the total") << "Command1" << int(Qt::Key_Space) << "600" << false;
        QTest::newRow("Return on the discount button: that window") << "rabat" << int(Qt::Key_Return) << "540" << true;
        // clang-format on
    }
    void enterOnThePriceListAfterADiscount()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QString, total);
        QFETCH(bool, discountWindow);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms);
        visit::total(main, {u"dach"_s, u"maska"_s});
        visit::discount(forms, QStringLiteral("Dralewin"));
        // Checked before the key as well: the rows that expect "nothing" prove something only if
        // the discount was in place.
        QCOMPARE(main.controls().Text12->text(), QStringLiteral("540"));
        QVERIFY(activate(main));
        auto* focused = visit::named<QWidget>(main, focus);
        if (!focused)
            return;
        focused->setFocus(Qt::TabFocusReason);
        press(Qt::Key(key));
        QCOMPARE(main.controls().Text12->text(), total);
        // The discount window was already used to get the 540 and has to be closed again by now,
        // so seeing it means that this key opened it.
        QCOMPARE(forms.form4().isVisible(), discountWindow);
    }

    void enterOnTheSaveWindowSaves()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, visit::english);
        main.controls().zapisz->trigger();
        Form3& save = forms.form3();
        QVERIFY(activate(save));
        // The drive box has the focus first and Tab leads to the path field. Typed together they
        // give C:\kosztorys, which must arrive as kosztorys.txt in the home folder.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("C:"));
        press(Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("\\kosztorys"));
        press(Qt::Key_Return);
        QVERIFY(QFile::exists(m_home.filePath(QStringLiteral("kosztorys.txt"))));
        QVERIFY(!save.isVisible());
        QCOMPARE(save.controls().combo1->count(), 16); // a typed drive is not added to the list
    }

    // Escape does what the close box does: nothing where there is none, and
    // in the save window it closes it, giving the price list back.
    void escapeDoesWhatTheCloseBoxDoes_data()
    {
        // clang-format off
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("stays");
        QTest::newRow("start") << "Form1" << true;
        QTest::newRow("discount") << "Form4" << true;
        QTest::newRow("save") << "Form3" << false;
        // clang-format on
    }
    void escapeDoesWhatTheCloseBoxDoes()
    {
        QFETCH(QString, window);
        QFETCH(bool, stays);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        QWidget& shown = open(forms, window);
        QVERIFY(activate(shown));
        press(Qt::Key_Escape);
        QCOMPARE(shown.isVisible(), stays);
        // A closed save window is not enough: the price list has to be back, or the user would be
        // left with no window.
        if (!stays)
            QVERIFY(forms.form2().isVisible());
    }

    // Closed by Escape while quitting, the save window gives the price list
    // back with the keyboard on the control that had it before File, Quit, as
    // prints and message boxes do: a Space on the first job instead would
    // tick it unheard.
    void focusComesBackWhenTheSaveWindowIsClosed_data()
    {
        // clang-format off
        QTest::addColumn<QString>("focus");
        QTest::newRow("a job") << "maska";
        QTest::newRow("the discount button") << "rabat";
        // clang-format on
    }
    void focusComesBackWhenTheSaveWindowIsClosed()
    {
        QFETCH(QString, focus);
        // The questions are the desktop's own boxes, which give the keyboard
        // back as they close, answered as the clerk does.
        platform::Desktop desktop;
        Forms forms(desktop);
        {
            BoxAnswerer start({BoxAnswerer::press(QMessageBox::Ok)});
            visit::openMainWindow(forms, visit::english);
        }
        Form2& main = forms.form2();
        QVERIFY(activate(main));
        auto* focused = visit::named<QWidget>(main, focus);
        if (!focused)
            return;
        focused->setFocus(Qt::TabFocusReason);
        {
            BoxAnswerer answerer({BoxAnswerer::press(QMessageBox::Yes), BoxAnswerer::press(QMessageBox::Yes)});
            main.controls().zakoncz->trigger();
            QVERIFY(answerer.done());
        }
        Form3& save = forms.form3();
        QVERIFY(!main.isVisible());
        QVERIFY(activate(save));
        QCOMPARE(focusName(), QStringLiteral("combo1"));

        press(Qt::Key_Escape);
        QVERIFY(main.isVisible());
        QVERIFY(activate(main)); // as the desktop gives it back
        QTRY_COMPARE(focusName(), focus);
    }

    // The Return that picks an entry of the open drive list only picks it;
    // Enter afterwards saves, and while quitting the program ends only then.
    // The desktop delivers the keys to the open list's own window (X11) or
    // to the save window under it (Wayland).
    void pickingADriveFromTheOpenListOnlyPicksIt_data()
    {
        // clang-format off
        QTest::addColumn<bool>("quitting");
        QTest::addColumn<bool>("keysToTheSaveWindow");
        QTest::newRow("File, Save; X11") << false << false;
        QTest::newRow("File, Quit, Yes, Yes; X11") << true << false;
        QTest::newRow("File, Save; Wayland") << false << true;
        QTest::newRow("File, Quit, Yes, Yes; Wayland") << true << true;
        // clang-format on
    }
    void pickingADriveFromTheOpenListOnlyPicksIt()
    {
        QFETCH(bool, quitting);
        QFETCH(bool, keysToTheSaveWindow);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, visit::english);
        // Set before the command is triggered, since quitting asks its two questions on the way to
        // the save window.
        desktop.answers = {true, true};
        (quitting ? main.controls().zakoncz : main.controls().zapisz)->trigger();
        Form3& save = forms.form3();
        QVERIFY(activate(save));
        // Alt+Down opens the list only if the drive box has the focus, so a wrong start is caught
        // here and not as a missing popup.
        QCOMPARE(focusName(), QStringLiteral("combo1"));

        press(Qt::Key_Down, Qt::AltModifier);
        QWidget* list = QApplication::activePopupWidget();
        QVERIFY(list);
        // Keys sent to a QWindow take Qt's own delivery path, including its redirection to an open
        // popup. Sent to a widget they would skip it, and the two desktops could not be told
        // apart.
        QWindow* keysGoTo = keysToTheSaveWindow ? save.windowHandle() : list->windowHandle();
        auto* view = save.controls().combo1->view();
        // The view's current entry is the highlighted one, not yet the chosen one. The list has 16
        // entries, so 16 steps are enough; the loop may also end without finding C:, which the
        // next check catches.
        for (int i = 0; i < 16 && view->currentIndex().data().toString() != QLatin1String("C:"); ++i)
            QTest::keyClick(keysGoTo, Qt::Key_Down);
        QCOMPARE(view->currentIndex().data().toString(), QStringLiteral("C:"));
        QTest::keyClick(keysGoTo, Qt::Key_Return);

        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(save.controls().combo1->currentText(), QStringLiteral("C:"));
        QVERIFY(save.isVisible());
        QVERIFY(!desktop.ended);
        // Hidden files are asked for by name because QDir::Files alone passes over names that
        // begin with a dot.
        const QStringList saved = QDir(m_home.path()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(saved.isEmpty(), qPrintable(saved.join(u' '))); // not even a hidden ".txt"

        press(Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("\\kosztorys"));
        press(Qt::Key_Return);
        QVERIFY(QFile::exists(m_home.filePath(QStringLiteral("kosztorys.txt"))));
        QVERIFY(!save.isVisible());
        // Only now, after the second Return, may the program have ended, and only on the way out
        // through Quit.
        QCOMPARE(desktop.ended, quitting);
    }

    // Escape in the open drive list closes the list alone; the next Escape
    // closes the window, as its close box does.
    void escapeInTheOpenListOnlyClosesIt_data()
    {
        // clang-format off
        QTest::addColumn<bool>("keysToTheSaveWindow");
        QTest::newRow("X11") << false;
        QTest::newRow("Wayland") << true;
        // clang-format on
    }
    void escapeInTheOpenListOnlyClosesIt()
    {
        QFETCH(bool, keysToTheSaveWindow);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, visit::english);
        desktop.answers = {true, true};
        // Quitting is the stricter way in: the price list is hidden meanwhile, so the checks can
        // tell closing the list from closing the window.
        main.controls().zakoncz->trigger();
        Form3& save = forms.form3();
        QVERIFY(activate(save));

        press(Qt::Key_Down, Qt::AltModifier);
        QWidget* list = QApplication::activePopupWidget();
        QVERIFY(list);
        QTest::keyClick(keysToTheSaveWindow ? save.windowHandle() : list->windowHandle(), Qt::Key_Escape);
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(save.isVisible());
        // Still hidden: had the first Escape reached the save window too, the price list would be
        // back already.
        QVERIFY(!main.isVisible());

        // The list is gone, so on both desktops this key goes to the save window. It calls off the
        // quitting, although both questions were answered with yes.
        QTest::keyClick(save.windowHandle(), Qt::Key_Escape);
        QVERIFY(!forms.form2().isHidden());
        QVERIFY(!desktop.ended);
    }

    // Alt and the marked letter open a menu; the marked letter picks its command.
    void mnemonicsOpenMenusAndPickCommands_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<char>("menuKey");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<char>("commandKey");
        QTest::addColumn<QString>("command");
        // Builds the row's name from its own values, for example "Polish Alt+p z". Menus and
        // commands are given by object name, which stays the same in all three languages; only the
        // letters change.
        const auto row = [](const char* language, const char* flag, char menuKey, const char* menu, char commandKey,
                            const char* command) {
            QTest::addRow("%s Alt+%c %c", language, menuKey, commandKey)
                << flag << menuKey << menu << commandKey << command;
        };
        row("Polish", visit::polish, 'p', "plik", 'z', "zapisz");
        row("Polish", visit::polish, 'p', "plik", 'd', "drukuj");
        row("Polish", visit::polish, 'p', "plik", 'k', "zakoncz");
        row("Polish", visit::polish, 'r', "program", 'w', "wersja");
        row("Polish", visit::polish, 'r', "program", 'a', "autor");
        row("English", visit::english, 'f', "plik", 's', "zapisz");
        row("English", visit::english, 'f', "plik", 'p', "drukuj");
        row("English", visit::english, 'f', "plik", 'q', "zakoncz");
        row("English", visit::english, 'p', "program", 'v', "wersja");
        row("English", visit::english, 'p', "program", 'a', "autor");
        row("German", visit::german, 'd', "plik", 's', "zapisz");
        // The same letter twice is fine: the first D is looked up in the menu bar, the second in
        // the open menu.
        row("German", visit::german, 'd', "plik", 'd', "drukuj");
        row("German", visit::german, 'd', "plik", 'e', "zakoncz");
        row("German", visit::german, 'p', "program", 'v', "wersja");
        row("German", visit::german, 'p', "program", 'a', "autor");
        // clang-format on
    }
    void mnemonicsOpenMenusAndPickCommands()
    {
        QFETCH(QString, flag);
        QFETCH(char, menuKey);
        QFETCH(QString, menu);
        QFETCH(char, commandKey);
        QFETCH(QString, command);
        ScriptedDesktop desktop;
        desktop.answers = {false}; // printing and quitting ask first
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, qPrintable(flag));
        QAction* action = visit::named<QAction>(main, command);
        if (!action)
            return;
        // The spy has to be connected before the keys are sent, or it would miss the signal.
        QSignalSpy picked(action, &QAction::triggered);
        QVERIFY(activate(main));

        QTest::keyClick(&main, menuKey, Qt::AltModifier);
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        QCOMPARE(popup->objectName(), menu);
        // Goes to the popup without Alt, as an open menu takes the bare letter. If two entries
        // shared it, QMenu would only move the highlight and the count below would stay 0.
        QTest::keyClick(popup, commandKey);
        QCOMPARE(picked.count(), 1);
    }

    void mnemonicsDifferWithinTheBarAndEachMenu_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::newRow("Polish") << visit::polish;
        QTest::newRow("English") << visit::english;
        QTest::newRow("German") << visit::german;
        // clang-format on
    }
    void mnemonicsDifferWithinTheBarAndEachMenu()
    {
        QFETCH(QString, flag);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, qPrintable(flag));
        // The first group is the menu bar itself, followed by one group per menu. Each entry of
        // the bar must carry a menu, since its actions are read without a check.
        QList<QList<QAction*>> groups{main.menuBar()->actions()};
        for (QAction* entry : main.menuBar()->actions())
            groups << entry->menu()->actions();
        for (const QList<QAction*>& group : groups) {
            // A fresh set for each group, so a letter may return in another menu but not within
            // one.
            QSet<QKeySequence> keys;
            for (const QAction* action : group) {
                // Gives Alt and the letter after the ampersand in upper case, so "&File" becomes
                // Alt+F, and an empty sequence where none is marked. A separator has no text and
                // would fail the next check.
                const QKeySequence key = QKeySequence::mnemonic(action->text());
                QVERIFY2(!key.isEmpty(), qPrintable(action->text() + u" has no mnemonic"_s));
                QVERIFY2(!keys.contains(key), qPrintable(action->text() + u" shares its mnemonic"_s));
                keys << key;
            }
        }
    }
};

// Supplies a main() that creates the QApplication and runs the class. The moc file has to be
// included after it because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
