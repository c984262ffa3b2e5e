/*
 * Drives the program's windows by keyboard alone and checks what the user would then see: where
 * the focus is, which window shows, what a field holds, whether a file was written. Each test body
 * builds its own ScriptedDesktop and Forms, so windows start afresh for a row, while the temporary
 * home directory is shared by all of them. The order matters: open the window, make it active, set
 * the focus if the row asks for one, then send keys. The last test presses nothing and compares
 * the menus' marked letters directly.
 */
#include "discount/form4.h"
#include "output/form3.h"
#include "scripteddesktop.h"
#include "visit.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Makes the window the one that takes the keys, as the desktop does.
bool activate(QWidget& window)
{
    // Asking for activation is not enough, as the window system grants it later. The wait lets
    // that happen, and its result goes into a QVERIFY so that a row stops here rather than sending
    // keys to a window without focus.
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// A key pressed wherever the focus is.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The focus is looked up anew at each call, so a press after Tab reaches the control Tab moved
    // to. QApplication knows a focus widget only while one of its windows is active, hence
    // activate() first.
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// The window as the user finds it in English: the start window once a flag
// is chosen, the others on the way through a visit.
QWidget& open(Forms& forms, const QString& window)
{
    if (window == QLatin1String("Form1")) {
        forms.start();
        forms.form1().controls().Option1->click();
        return forms.form1();
    }
    // The other windows are reached from the main one, so the visit is taken that far before the
    // name is looked at again.
    Form2& main = visit::openMainWindow(forms, visit::english);
    if (window == QLatin1String("Form4")) {
        QTest::mouseClick(main.controls().rabat, Qt::LeftButton);
        return forms.form4();
    }
    if (window == QLatin1String("Form3")) {
        main.controls().zapisz->trigger();
        return forms.form3();
    }
    // "Form2" ends here, and so would any name not matched above.
    return main;
}

// Gives the object name, which is what the rows list. With no focus it gives a readable marker, so
// a comparison fails with text instead of following a null pointer.
QString focusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("<none>");
}
} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    // Qt Test runs this before each row, so HOME is already set when the row builds its Forms. The
    // save test relies on that to find its file in m_home.
    void init()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toLocal8Bit());
    }

    void tabGoesInTheWindowsOrder_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order"); // from the control that has the focus first
        // This is the order with a flag already chosen, because open() clicks Option1 before it
        // returns the start window.
        QTest::newRow("start") << "Form1" << QStringList{"txtimie", "cmdok", "Option1", "Option2", "Option3"};
        QTest::newRow("discount") << "Form4" << QStringList{"nazwiskoa", "Command1"};
        QTest::newRow("save") << "Form3" << QStringList{"combo1", "txtdysk", "cmdzapisz"};
        QTest::newRow("price list")
            << "Form2"
            << QStringList{"bagaznik", "dach", "maska", "zderzak", "blotniktyl", "blotnikprzod", "drzwi", "prog",
                           "auto_", "godzina", "wtrysk", "szyba", "Command1", "Text12", "rabat", "Text1"};
    }
    void tabGoesInTheWindowsOrder()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        QWidget& shown = open(forms, window);
        QVERIFY(activate(shown));
        // The first name is taken before any Tab, so the list also checks where the focus starts.
        // The loop therefore begins at 1: the five names of the start window take four presses.
        QStringList seen{focusName()};
        for (int i = 1; i < order.size(); ++i) {
            press(Qt::Key_Tab);
            seen << focusName();
        }
        QCOMPARE(seen, order);
    }

    void spaceWorksTheFocusedControl_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("field"); // a field of the main window, or the start window's prompt
        QTest::addColumn<QString>("shows");
        QTest::newRow("English flag") << "Option1" << "Label1" << "Just put down Your name:";
        QTest::newRow("German flag") << "Option2" << "Label1" << "Geben Sie bitten Ihre Name ein:";
        // Text1 and Text13 are fields of the main window, so these two rows check that ticking a
        // job with Space puts its price in the field.
        QTest::newRow("roof") << "dach" << "Text1" << "300";
        QTest::newRow("door") << "drzwi" << "Text13" << "200";
    }
    void spaceWorksTheFocusedControl()
    {
        QFETCH(QString, control);
        QFETCH(QString, field);
        QFETCH(QString, shows);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        // The field's name decides the window: Label1 means the start window, and anything else
        // replaces this pointer with the main window.
        QWidget* window = &forms.form1();
        if (field == QLatin1String("Label1"))
            forms.start();
        else
            window = &visit::openMainWindow(forms);
        // Activation comes before setFocus. In an inactive window the focus would only be
        // remembered, and press() would not find it.
        QVERIFY(activate(*window));
        window->findChild<QWidget*>(control)->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        // Found as a plain QObject and read through its "text" property, so one check serves a
        // label and an edit field alike.
        QObject* shown = window->findChild<QObject*>(field);
        QCOMPARE(shown->property("text").toString(), shows);
    }

    void enterOnTheStartWindowTakesTheNameOnceALanguageIsChosen_data()
    {
        QTest::addColumn<QString>("flag"); // empty: none chosen
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("no language") << "" << false;
        QTest::newRow("English") << visit::english << true;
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
            start.findChild<QRadioButton*>(flag)->click();
        QVERIFY(activate(start));
        // Clicking a flag may leave the focus elsewhere, so it is put on the name field
        // explicitly. Return then goes to that field and not to a button.
        start.controls().txtimie->setFocus();
        QTest::keyClicks(start.controls().txtimie, QStringLiteral("Ann"));
        press(Qt::Key_Return);
        // One flag drives both checks: the start window must go exactly when the main window
        // comes. Without a language, the first stays and the second remains hidden.
        QCOMPARE(start.isVisible(), !goesOn);
        QCOMPARE(forms.form2().isVisible(), goesOn);
        // The greeting proves that the typed name and the English choice both arrived. Only its
        // beginning is compared, so the rest of the text is free to change.
        if (goesOn)
            QVERIFY(forms.form2().controls().lblwitaj->text().startsWith(QStringLiteral("Welcome Ann.")));
    }

    void enterOnThePriceList_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("discountWindow");
        QTest::newRow("on a job: the total") << "maska" << "600" << false;
        QTest::newRow("on the total field: the total") << "Text12" << "600" << false;
        // The total stays at 0 although two jobs are ticked: Enter presses the focused button here
        // and does not add up. The rows above get 600 from the same two ticks.
        QTest::newRow("on the discount button: that button") << "rabat" << "0" << true;
    }
    void enterOnThePriceList()
    {
        QFETCH(QString, focus);
        QFETCH(QString, total);
        QFETCH(bool, discountWindow);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms);
        visit::tick(main.controls().dach);
        visit::tick(main.controls().maska);
        QVERIFY(activate(main));
        main.findChild<QWidget*>(focus)->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        QCOMPARE(main.controls().Text12->text(), total);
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
        // The focus starts on combo1, as the tab order test expects, so the drive is typed there
        // and Tab leads on to txtdysk for the rest of the path.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("C:"));
        press(Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("\\kosztorys"));
        press(Qt::Key_Return);
        // "C:" and "\kosztorys" together must end up as kosztorys.txt in the directory HOME names.
        // Enter was pressed in the path field, so this also shows that saving needs no focus on
        // the button.
        QVERIFY(QFile::exists(m_home.filePath(QStringLiteral("kosztorys.txt"))));
        QVERIFY(!save.isVisible());
    }

    // Alt and the marked letter open a menu; the marked letter picks its command.
    void mnemonicsOpenMenusAndPickCommands_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<char>("menuKey");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<char>("commandKey");
        QTest::addColumn<QString>("command");
        // Builds the row's name from its values, such as "Polish Alt+p z", which keeps names
        // distinct. The values are streamed in the order the columns were added, so the two must
        // change together.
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
        // The same letter can open different menus: Alt+p is "program" in English and German but
        // "plik" in Polish. The menu's object name, which does not depend on the language, tells
        // them apart.
        row("English", visit::english, 'p', "program", 'v', "wersja");
        row("English", visit::english, 'p', "program", 'a', "autor");
        row("German", visit::german, 'd', "plik", 's', "zapisz");
        row("German", visit::german, 'd', "plik", 'd', "drukuj");
        row("German", visit::german, 'd', "plik", 'e', "zakoncz");
        row("German", visit::german, 'p', "program", 'v', "wersja");
        row("German", visit::german, 'p', "program", 'a', "autor");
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
        // Watches the action itself, so the test proves that the command was picked, whatever it
        // does next. The spy must exist before the keys are sent.
        QSignalSpy picked(main.findChild<QAction*>(command), &QAction::triggered);
        QVERIFY(activate(main));

        QTest::keyClick(&main, menuKey, Qt::AltModifier);
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        QCOMPARE(popup->objectName(), menu);
        // The letter goes to the open menu without Alt, as a popup takes plain letters. The count
        // of 1 below rules out both a missed key and a double trigger.
        QTest::keyClick(popup, commandKey);
        QCOMPARE(picked.count(), 1);
    }

    void mnemonicsDifferWithinTheBarAndEachMenu_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::newRow("Polish") << visit::polish;
        QTest::newRow("English") << visit::english;
        QTest::newRow("German") << visit::german;
    }
    void mnemonicsDifferWithinTheBarAndEachMenu()
    {
        QFETCH(QString, flag);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, qPrintable(flag));
        // The first group is the bar's own entries. The loop adds one group for each entry's menu,
        // so an entry without a menu would break it.
        QList<QList<QAction*>> groups{main.menuBar()->actions()};
        for (QAction* entry : main.menuBar()->actions())
            groups << entry->menu()->actions();
        for (const QList<QAction*>& group : groups) {
            // A new set for each group, because a letter need only be unique among entries offered
            // together. In English, p opens "program" on the bar and also picks "drukuj" inside
            // "plik".
            QSet<QKeySequence> keys;
            for (const QAction* action : group) {
                // Gives Alt plus the marked letter regardless of its case, or an empty sequence
                // when the text has no mark, which the next check catches.
                const QKeySequence key = QKeySequence::mnemonic(action->text());
                QVERIFY2(!key.isEmpty(), qPrintable(action->text() + " has no mnemonic"));
                QVERIFY2(!keys.contains(key), qPrintable(action->text() + " shares its mnemonic"));
                keys << key;
            }
        }
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
