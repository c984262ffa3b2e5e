#include "boxes.h"
#include "caption.h"
#include "discount/form4.h"
#include "output/form3.h"
#include "picture.h"
#include "scripteddesktop.h"
#include "visit.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

using namespace Qt::StringLiterals;

namespace {
// What a screen reader reads for the control.
QString nameOf(QObject* control)
{
    // The interface belongs to Qt's own cache and must not be deleted here. The placeholder
    // returned for a missing one makes a failed comparison say what is wrong instead of crashing.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

using visit::AllWindows;

// The controls that show no text of their own, and what they are called.
struct Named {
    // Window and control are object names, used for lookup. The three names are UTF-8 and go
    // through fromUtf8 in the data slot, as several hold letters outside ASCII.
    const char* window;
    const char* control;
    const char* polish;
    const char* english;
    const char* german;
};
// clang-format off
const Named namedControls[] = {
    {"Form1", "Image1", "Litera A", "Letter A", "Buchstabe A"},
    {"Form1", "Image2", "Litera S", "Letter S", "Buchstabe S"},
    {"Form1", "Image3", "Litera D", "Letter D", "Buchstabe D"},
    {"Form1", "Image4", "Flaga Wielkiej Brytanii", "Flag of the United Kingdom", "Flagge des Vereinigten Königreichs"},
    {"Form1", "Image5", "Flaga Niemiec", "Flag of Germany", "Flagge Deutschlands"},
    {"Form1", "Image6", "Flaga Polski", "Flag of Poland", "Flagge Polens"},
    // Each language in itself, so that a reader finds theirs in any language.
    {"Form1", "Option1", "English", "English", "English"},
    {"Form1", "Option2", "Deutsch", "Deutsch", "Deutsch"},
    {"Form1", "Option3", "Polski", "Polski", "Polski"},
    {"Form1", "txtimie", "Podaj swoje imię:", "Just put down Your name:", "Geben Sie bitten Ihre Name ein:"},
    {"Form2", "Image1", "Litera A", "Letter A", "Buchstabe A"},
    {"Form2", "Image4", "Rysunek samochodu", "Car drawing", "Autozeichnung"},
    {"Form2", "Text1", "Dach", "Roof", "Dach"},
    {"Form2", "Text2", "pokrywa silnika", "Hood", "Motorhaube"},
    {"Form2", "Text3", "Przedni błotnik", "Front wing", "Vonne Kotflugel"},
    {"Form2", "Text4", "Tylny blotnik", "Back wing", "Hinten Kotflugel"},
    {"Form2", "Text5", "Tylna klapa", "Boot", "Kofferklappe"},
    {"Form2", "Text6", "Zderzak", "Bumper", "Stosstange"},
    {"Form2", "Text7", "Próg", "Sill", "Schwelle"},
    {"Form2", "Text8", "Lakierowanie całego samochodu", "Painting all the car", "Ganz Auto zu lackieren"},
    {"Form2", "Text9", "Wymiana szyby", "Change the window", "Scheibe zu wechseln"},
    {"Form2", "Text10", "1 R/h", "One hour work", "Arbeitsstunde"},
    {"Form2", "Text11", "Wtrysk lakierniczy 10 dcm2", "Painting (injection) 10dm3", "Lakierung 10dm3"},
    {"Form2", "Text13", "Drzwi", "Door", "Tuere"},
    {"Form2", "Text12", "Razem", "Total", "Zusammen"},
    {"Form4", "Image3", "Litera D", "Letter D", "Buchstabe D"},
    {"Form4", "nazwiskoa", "Podaj swoje nazwisko:", "Put dowm Your surname:", "Schreiben Sie bitte Ihre Nachname ein:"},
    {"Form3", "combo1", "Dysk", "Drive", "Laufwerk"},
    {"Form3", "txtdysk", "Ścieżka pliku", "File path", "Dateipfad"},
};
// clang-format on

// The roles of what a user reads or works; containers and the drive list's
// drop-down need no name of their own.
bool isControl(QAccessible::Role role)
{
    // collectControls keeps what passes here. A role missing from the list is not checked for a
    // name at all, so a new kind of control must be added to be covered.
    switch (role) {
    case QAccessible::StaticText:
    case QAccessible::Graphic:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PushButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// The text a control shows itself, if any.
QString ownText(QObject* object)
{
    // A label's text is taken as it stands, while button and action texts go through
    // captionAsShown, because the accessible name is compared with what the user reads.
    if (auto* label = qobject_cast<QLabel*>(object))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return platform::captionAsShown(button->text());
    if (auto* action = qobject_cast<QAction*>(object))
        return platform::captionAsShown(action->text());
    // Empty for the rest, such as entry fields: everyControlIsNamed then asks only that there be a
    // name, not which.
    return {};
}

// What the accessibility layer was told, as a screen reader's bridge hears it.
struct Heard {
    QObject* object;
    QAccessible::Event type;
    QString inserted; // the new text of a text update
    QString shown;    // the name of a notification that appears, which a reader says
};
// Global because Qt takes the handler as a plain function pointer, which can carry no state of its
// own.
QList<Heard> heard;

void hear(QAccessibleEvent* event)
{
    QString inserted;
    if (event->type() == QAccessible::TextUpdated)
        inserted = static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted();
    QString shown;
    if (QAccessibleInterface* face = event->accessibleInterface();
        event->type() == QAccessible::ObjectShow && face && face->role() == QAccessible::Notification)
        shown = face->text(QAccessible::Name);
    heard.append({event->object(), event->type(), inserted, shown});
}

// What was told as it happened, in order.
QStringList announced()
{
    QStringList told;
    for (const Heard& each : heard) {
        if (!each.shown.isEmpty())
            told << each.shown;
    }
    return told;
}

// Listens to the accessibility layer, switched on as a running screen reader
// switches it on.
struct Listening {
    // The platform may offer no accessibility layer; the pointer is then null, and both
    // constructor and destructor leave it alone.
    QPlatformAccessibility* layer = QGuiApplicationPrivate::platformIntegration()->accessibility();
    // Members are set before the constructor's body runs, so hear is in place before the layer is
    // switched on. The handler returned is the one replaced, kept to be put back.
    QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(hear);
    Listening()
    {
        // Starts each use with an empty list, so that no event of an earlier test can answer for
        // this one.
        heard.clear();
        if (layer)
            layer->setActive(true);
    }
    // Undoes the constructor in reverse: the layer is switched off while hear is still installed,
    // then the former handler returns, and the list is cleared of pointers to objects that may
    // soon be gone.
    ~Listening()
    {
        if (layer)
            layer->setActive(false);
        QAccessible::installUpdateHandler(before);
        heard.clear();
    }
    // A copy would switch the layer off and put the old handler back when it died, while the first
    // object was still listening.
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;
};

// With inserted left empty, an event of the right type on the object matches whatever its text.
// Given a text such as 540, it has to be exactly that.
bool wasHeard(QObject* object, QAccessible::Event type, const QString& inserted = {})
{
    return std::any_of(heard.cbegin(), heard.cend(), [&](const Heard& each) {
        return each.object == object && each.type == type && (inserted.isEmpty() || each.inserted == inserted);
    });
}

// Walks the tree below face depth first and appends to found in that order. The starting interface
// itself is not tested, so a window is not counted among its own controls.
void collectControls(QAccessibleInterface* face, QList<QAccessibleInterface*>& found)
{
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* child = face->child(i);
        // A child can be null even below childCount, and must be skipped before its role is read.
        if (!child)
            continue;
        if (isControl(child->role()))
            found << child;
        // Goes on below containers and controls alike, since a control may have others inside it.
        collectControls(child, found);
    }
}
} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void controlsWithoutTextAreNamedInTheLanguage_data()
    {
        // clang-format off
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("name");
        // One entry gives three rows, so a control added to the table is covered in all the
        // languages at once.
        for (const Named& named : namedControls) {
            QTest::addRow("%s %s, Polish", named.window, named.control)
                << named.window << named.control << visit::polish << QString::fromUtf8(named.polish);
            QTest::addRow("%s %s, English", named.window, named.control)
                << named.window << named.control << visit::english << QString::fromUtf8(named.english);
            QTest::addRow("%s %s, German", named.window, named.control)
                << named.window << named.control << visit::german << QString::fromUtf8(named.german);
        }
        // clang-format on
    }
    // Opens all the windows in the row's language and compares one control's accessible name with
    // the table.
    void controlsWithoutTextAreNamedInTheLanguage()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, flag);
        QFETCH(QString, name);
        AllWindows all(qPrintable(flag));
        // The control is looked up inside its own window, because names such as Image1 occur in
        // more than one.
        QWidget* widget = visit::named<QWidget>(*all.window(window), control);
        if (!widget)
            return;
        QCOMPARE(nameOf(widget), name);
    }

    // Changes the language twice, to German and then to English, so the second change has to
    // replace names already set and not just fill empty ones.
    void startWindowFollowsEachFlagClicked()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        forms.start();
        Form1& start = forms.form1();
        // Asks the controls afresh at every call, so the three comparisons see the names of that
        // moment. Three pictures and the entry field stand for the rest.
        const auto names = [&start] {
            QStringList all;
            for (const char* control : {"Image1", "Image4", "Image6", "txtimie"})
                all << nameOf(visit::named<QWidget>(start, QLatin1String(control)));
            return all;
        };
        // Before a flag is chosen it speaks Polish, the language it was designed in.
        QCOMPARE(names(),
                 (QStringList{u"Litera A"_s, u"Flaga Wielkiej Brytanii"_s, u"Flaga Polski"_s, u"Podaj swoje imię:"_s}));
        QTest::mouseClick(start.controls().Option2, Qt::LeftButton);
        QCOMPARE(names(),
                 (QStringList{u"Buchstabe A"_s, u"Flagge des Vereinigten Königreichs"_s, u"Flagge Polens"_s,
                              u"Geben Sie bitten Ihre Name ein:"_s}));
        QTest::mouseClick(start.controls().Option1, Qt::LeftButton);
        QCOMPARE(names(),
                 (QStringList{u"Letter A"_s, u"Flag of the United Kingdom"_s, u"Flag of Poland"_s,
                              u"Just put down Your name:"_s}));
    }

    // A caption is the name, as the user reads it; a control without one has a
    // name, and a picture is a graphic.
    void everyControlIsNamed_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::newRow("Polish") << visit::polish;
        QTest::newRow("English") << visit::english;
        QTest::newRow("German") << visit::german;
        // clang-format on
    }
    // Collects the controls from the accessible tree and not from a list, so that one added later
    // without a name is found too.
    void everyControlIsNamed()
    {
        QFETCH(QString, flag);
        AllWindows all(qPrintable(flag));
        for (const char* window : {"Form1", "Form2", "Form3", "Form4"}) {
            // A new list for each window, so the count below concerns that window alone.
            QList<QAccessibleInterface*> controls;
            collectControls(QAccessible::queryAccessibleInterface(all.window(QLatin1String(window))), controls);
            // A tree that came back empty, or nearly so, would otherwise pass without a single
            // control checked.
            QVERIFY(controls.size() >= 3);
            for (QAccessibleInterface* control : controls) {
                const QString what =
                    QStringLiteral("%1 %2").arg(QLatin1String(window), control->object()->objectName());
                const QString name = control->text(QAccessible::Name);
                QVERIFY2(!name.isEmpty(), qPrintable(what + u" has no name"_s));
                // Where the control shows a text, the name must be that very text: a different one
                // would have the reader say something the user cannot see.
                const QString text = ownText(control->object());
                if (!text.isEmpty())
                    QVERIFY2(name == text,
                             qPrintable(what + u" is called \""_s + name + u"\" over its text \""_s + text + u'"'));
            }
            // Pictures are looked up by class here, since the loop above checks names and would
            // accept a wrong role from its list.
            for (platform::Picture* picture : all.window(QLatin1String(window))->findChildren<platform::Picture*>())
                QCOMPARE(QAccessible::queryAccessibleInterface(picture)->role(), QAccessible::Graphic);
        }
    }

    // A caption its box cuts off shows in full as a tooltip to the mouse; a
    // reader reads it once, as the name.
    void cutCaptionIsReadOnce_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Polish boot") << visit::polish << "bagaznik" << "Tylna klapa";
        QTest::newRow("Polish hood") << visit::polish << "maska" << "pokrywa silnika";
        QTest::newRow("Polish whole car") << visit::polish << "auto_" << "Lakierowanie całego samochodu";
        QTest::newRow("German boot") << visit::german << "bagaznik" << "Kofferklappe";
        // clang-format on
    }
    // Checks the same caption in three places: in the tooltip, as the accessible name, and not in
    // the description.
    void cutCaptionIsReadOnce()
    {
        QFETCH(QString, flag);
        QFETCH(QString, item);
        QFETCH(QString, caption);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, qPrintable(flag));
        auto* box = visit::named<QCheckBox>(main, item);
        if (!box)
            return;
        QCOMPARE(box->toolTip(), caption);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
        QCOMPARE(face->text(QAccessible::Name), caption);
        // Qt offers a widget's tooltip as its description when no other is set, which would make
        // the reader say the caption twice.
        QCOMPARE(face->text(QAccessible::Description), QString());
    }

    // A window is announced by what it is, in the language; its caption stays
    // the design's. The start window, before a language is chosen, uses words
    // all three share.
    void windowsAreNamedForWhatTheyAre_data()
    {
        // clang-format off
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("name");
        // Form1 has the same name in all three columns, as the existing comment above explains;
        // the others differ by language.
        struct Row { const char* window; const char* polish; const char* english; const char* german; };
        const Row rows[] = {
            {"Form1", "Start – Auto Serwis Dralewin", "Start – Auto Serwis Dralewin", "Start – Auto Serwis Dralewin"},
            {"Form2", "Cennik", "Price list", "Preisliste"},
            {"Form3", "Zapisywanie kosztorysu", "Saving the estimate", "Kostenvoranschlag speichern"},
            {"Form4", "Rabat", "Discount", "Rabatt"},
        };
        for (const Row& row : rows) {
            QTest::addRow("%s, Polish", row.window) << row.window << visit::polish << QString::fromUtf8(row.polish);
            QTest::addRow("%s, English", row.window) << row.window << visit::english << QString::fromUtf8(row.english);
            QTest::addRow("%s, German", row.window) << row.window << visit::german << QString::fromUtf8(row.german);
        }
        // clang-format on
    }
    void windowsAreNamedForWhatTheyAre()
    {
        QFETCH(QString, window);
        QFETCH(QString, flag);
        QFETCH(QString, name);
        AllWindows all(qPrintable(flag));
        QWidget* shown = all.window(window);
        QCOMPARE(nameOf(shown), name);
        // The title stays the object name, such as Form2, while the accessible name says Price
        // list. Setting the one must not change the other.
        QCOMPARE(shown->windowTitle(), window);
    }

    // Only start() is called and no flag clicked, so this is the name before any language is set.
    void startWindowIsNamedBeforeAnyLanguage()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        forms.start();
        QCOMPARE(nameOf(&forms.form1()), u"Start – Auto Serwis Dralewin"_s);
        QCOMPARE(forms.form1().windowTitle(), u"Form1"_s);
    }

    // The red of a discounted total has words for a screen reader, and the
    // new total is sent to it as the field's text changes.
    void discountedTotalIsDescribedAndAnnounced_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("announced"); // with the price list as it comes back
        QTest::newRow("Polish") << visit::polish << "Razem z rabatem" << "Razem z rabatem: 540";
        QTest::newRow("English") << visit::english << "Total with the discount" << "Total with the discount: 540";
        QTest::newRow("German") << visit::german << "Zusammen mit Rabatt" << "Zusammen mit Rabatt: 540";
        // clang-format on
    }
    void discountedTotalIsDescribedAndAnnounced()
    {
        QFETCH(QString, flag);
        QFETCH(QString, description);
        QFETCH(QString, announced);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, qPrintable(flag));
        visit::total(main, {u"dach"_s, u"maska"_s});
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&main);
        QLineEdit* total = main.controls().Text12;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(total);
        QCOMPARE(face->text(QAccessible::Description), QString());

        const Listening listening;
        visit::discount(forms, u"Dralewin"_s);
        QCOMPARE(total->text(), u"540"_s);
        QCOMPARE(face->text(QAccessible::Description), description);
        QVERIFY(wasHeard(total, QAccessible::DescriptionChanged));
        QVERIFY(wasHeard(total, QAccessible::TextUpdated, u"540"_s));
        // A screen reader leaves a change in a field the keyboard is not on
        // unsaid, but reads the window's description as it comes back.
        QCOMPARE(window->text(QAccessible::Description), announced);
        // Recounted, the total stays red, as designed, but it is the plain sum
        // again: no longer described as discounted.
        const QColor red = total->palette().color(QPalette::Text);
        QTest::mouseClick(main.controls().Command1, Qt::LeftButton);
        QCOMPARE(total->text(), u"600"_s);
        QCOMPARE(total->palette().color(QPalette::Text), red);
        QCOMPARE(face->text(QAccessible::Description), QString());
    }

    // Pressing Total tells the total, once, each time, in the language: the
    // field is not where the keyboard is. The button goes on saying what the
    // field shows.
    void totalIsToldWhenPressed_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("discounted"); // what the button says after the discount
        QTest::newRow("Polish") << visit::polish << "Razem: 600" << "Razem: 540";
        QTest::newRow("English") << visit::english << "Total: 600" << "Total: 540";
        QTest::newRow("German") << visit::german << "Zusammen: 600" << "Zusammen: 540";
        // clang-format on
    }
    void totalIsToldWhenPressed()
    {
        QFETCH(QString, flag);
        QFETCH(QString, told);
        QFETCH(QString, discounted);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, qPrintable(flag));
        QPushButton* button = main.controls().Command1;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        visit::tick(visit::named<QCheckBox>(main, u"dach"_s));
        visit::tick(visit::named<QCheckBox>(main, u"maska"_s));
        const Listening listening;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(announced(), QStringList{told});
        QCOMPARE(face->text(QAccessible::Description), told);
        heard.clear();
        QTest::mouseClick(button, Qt::LeftButton); // the same total, told again
        QCOMPARE(announced(), QStringList{told});

        heard.clear();
        visit::discount(forms, u"Dralewin"_s); // away and back: nothing told again
        QCOMPARE(announced(), QStringList{});
        QCOMPARE(face->text(QAccessible::Description), discounted);
    }

    // Ticking or unticking a job tells what its slot, far from the box, then
    // shows, once, in the language; the box goes on saying it.
    void jobSaysItsPriceWhenTicked_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("ticked");
        QTest::addColumn<QString>("unticked");
        QTest::newRow("Polish roof") << visit::polish << "dach" << "Cena: 300" << "Cena: 0";
        QTest::newRow("English whole car") << visit::english << "auto_" << "Price: 2500" << "Price: 0";
        QTest::newRow("German door") << visit::german << "drzwi" << "Preis: 200" << "Preis: 0";
        // clang-format on
    }
    void jobSaysItsPriceWhenTicked()
    {
        QFETCH(QString, flag);
        QFETCH(QString, item);
        QFETCH(QString, ticked);
        QFETCH(QString, unticked);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, qPrintable(flag));
        auto* box = visit::named<QCheckBox>(main, item);
        if (!box)
            return;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
        const Listening listening;
        visit::tick(box);
        QCOMPARE(announced(), QStringList{ticked});
        QCOMPARE(face->text(QAccessible::Description), ticked);
        heard.clear();
        face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction()); // as a reader unticks it
        QCOMPARE(announced(), QStringList{unticked});
        QCOMPARE(face->text(QAccessible::Description), unticked);
    }

    // The greeting is read with the price list the first time it opens, and
    // not again each time the clerk comes back to it; the label shows it all along.
    void greetingIsReadWhenThePriceListOpens_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("greeting");
        // The first placeholder takes the date and the second the time.
        QTest::newRow("English, named") << visit::english << "Ann" << "Welcome Ann. You were logged on %1 at: %2";
        QTest::newRow("Polish, no name") << visit::polish << "" << "Witaj Nieznajomy. Zalogowałeś się %1 o godzinie: %2";
        // clang-format on
    }
    // Opens the price list and finds the greeting as the window's description, goes to the
    // discount window and back, and finds the description empty though the label still shows the
    // greeting.
    void greetingIsReadWhenThePriceListOpens()
    {
        QFETCH(QString, flag);
        QFETCH(QString, name);
        QFETCH(QString, greeting);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        forms.start();
        // The name goes in before the price list opens, as the greeting is made up from it. An
        // empty one gives the greeting to a stranger.
        forms.form1().controls().txtimie->setText(name);
        Form2& main = visit::openMainWindow(forms, qPrintable(flag));
        // Date and time come from the desktop's clock and not from the computer's, so the expected
        // text matches however long the test takes.
        greeting = greeting.arg(platform::dateText(desktop.clock), platform::timeText(desktop.clock));
        QCOMPARE(main.controls().lblwitaj->text(), greeting);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&main);
        QCOMPARE(face->text(QAccessible::Description), greeting);

        QTest::mouseClick(main.controls().rabat, Qt::LeftButton); // away to the discount window and back
        // Shows that the price list really went away; without that the check after it comes back
        // would prove nothing.
        QVERIFY(!main.isVisible());
        // The no is queued before the click, since the question is asked and answered within it.
        desktop.answers = {false};
        QTest::mouseClick(forms.form4().controls().Command1, Qt::LeftButton);
        QVERIFY(main.isVisible());
        // Empty now: a greeting left here would be read at each return to the window.
        QCOMPARE(face->text(QAccessible::Description), QString());
        QCOMPARE(main.controls().lblwitaj->text(), greeting);
    }

    // After each message box the keyboard is where it was before it.
    void focusComesBackAfterEachMessageBox_data()
    {
        // clang-format off
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control"); // with the focus before
        QTest::addColumn<QString>("command");
        // The answers are part of the row because the number of boxes differs: one for most
        // commands, three for the unlisted surname.
        QTest::addColumn<QList<BoxAnswerer::Answer>>("answers");
        using A = BoxAnswerer;
        QTest::newRow("version") << "Form2" << "Command1" << "wersja" << QList{A::press(QMessageBox::Ok)};
        QTest::newRow("author") << "Form2" << "drzwi" << "autor" << QList{A::press(QMessageBox::Ok)};
        QTest::newRow("no to printing") << "Form2" << "rabat" << "drukuj" << QList{A::press(QMessageBox::No)};
        QTest::newRow("no to quitting") << "Form2" << "Command1" << "zakoncz" << QList{A::press(QMessageBox::No)};
        // The row queues Ok, Yes and Ok, and all three must be used before the focus is checked.
        QTest::newRow("unlisted surname, try again") << "Form4" << "nazwiskoa" << "Command1"
            << QList{A::press(QMessageBox::Ok), A::press(QMessageBox::Yes), A::press(QMessageBox::Ok)};
        QTest::newRow("not saved") << "Form3" << "txtdysk" << "cmdzapisz" << QList{A::press(QMessageBox::Ok)};
        // clang-format on
    }
    // Opens the row's window, puts the focus on a control, runs a command that raises boxes, and
    // expects the focus back on that control once they are answered.
    void focusComesBackAfterEachMessageBox()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, command);
        QFETCH(QList<BoxAnswerer::Answer>, answers);
        // The focus moves only when a real box opens, so the scripted desktop would prove nothing
        // here.
        platform::Desktop desktop;
        Forms forms(desktop);
        {
            // The inner block ends this answerer before the one under test is made, so the start
            // message does not use up or mix with the row's answers.
            BoxAnswerer start({BoxAnswerer::press(QMessageBox::Ok)});
            visit::openMainWindow(forms, visit::english);
        }
        if (window == u"Form4"_s)
            QTest::mouseClick(forms.form2().controls().rabat, Qt::LeftButton);
        // For this window the save form is filled in beforehand, so that the command itself does
        // nothing but fail and tell.
        if (window == u"Form3"_s) {
            forms.form2().controls().zapisz->trigger();
            // A drive with nothing behind it here: the save fails and is told.
            forms.form3().controls().combo1->setCurrentText(u"Q:"_s);
            forms.form3().controls().txtdysk->setText(u"\\kosztorys"_s);
        }
        QWidget* shown = visit::window(forms, window);
        shown->activateWindow();
        // focusWidget() answers for the active window, and activation arrives through the event
        // loop, so the test has to wait for it before setting the focus.
        QVERIFY(QTest::qWaitForWindowActive(shown));
        auto* focused = visit::named<QWidget>(*shown, control);
        if (!focused)
            return;
        focused->setFocus(Qt::TabFocusReason);
        // Makes sure the focus was really taken; a control that refused it would spoil the
        // comparison at the end.
        QCOMPARE(QApplication::focusWidget(), focused);

        BoxAnswerer answerer(answers);
        // A command may be a menu action or a button. click() leaves the focus where it is,
        // whereas a mouse click could move it to the button and hide what is tested.
        if (auto* action = shown->findChild<QAction*>(command))
            action->trigger();
        else
            visit::named<QAbstractButton>(*shown, command)->click();
        // All the row's boxes must have come up, or the focus may simply never have left.
        QVERIFY(answerer.done());
        QVERIFY(shown->isVisible());
        // The focus returns with the window's activation, a little after the box closes, so the
        // comparison is repeated until it holds or time runs out.
        QTRY_COMPARE(QApplication::focusWidget(), focused);
    }

    // A screen reader reads a field's line up to the end of its run of text
    // attributes: the run is the whole text, or the amount is heard short.
    void fieldsAreReadWhole_data()
    {
        // clang-format off
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("total") << "Form2" << "Text12" << "600";
        QTest::newRow("a price") << "Form2" << "Text1" << "300";
        QTest::newRow("an unticked job") << "Form2" << "Text3" << "0";
        QTest::newRow("surname") << "Form4" << "nazwiskoa" << "Nowak";
        QTest::newRow("path") << "Form3" << "txtdysk" << "\\kosztorys";
        QTest::newRow("drive") << "Form3" << "combo1" << "C:";
        // clang-format on
    }
    void fieldsAreReadWhole()
    {
        QFETCH(QString, window);
        QFETCH(QString, field);
        QFETCH(QString, text);
        visit::Visit visit(visit::english);
        visit.main.controls().Text3->setText(u"0"_s);
        visit.main.controls().zapisz->trigger();
        QWidget* shown = visit::window(visit.forms, window);
        QLineEdit* edit = nullptr;
        if (auto* list = shown->findChild<QComboBox*>(field)) {
            list->setEditText(text);
            edit = list->lineEdit();
        } else if ((edit = visit::named<QLineEdit>(*shown, field)) && edit->text() != text) {
            edit->setText(text);
        }
        if (!edit)
            return;
        QCOMPARE(edit->text(), text);
        QAccessibleTextInterface* face = QAccessible::queryAccessibleInterface(edit)->textInterface();
        QVERIFY(face);
        QCOMPARE(face->characterCount(), text.size());
        QCOMPARE(face->text(0, face->characterCount()), text);
        for (int offset = 0; offset < text.size(); ++offset) {
            int start = -1;
            int end = -1;
            face->attributes(offset, &start, &end);
            QCOMPARE(start, 0);
            QCOMPARE(end, text.size());
        }
        // Selected whole, as Tab leaves it, it is read whole too.
        edit->selectAll();
        int start = -1;
        int end = -1;
        face->selection(0, &start, &end);
        QCOMPARE(face->text(start, end), text);
    }

    // The drive list is named for what it is for, whatever drive it holds;
    // the drive is its value.
    void driveListKeepsItsName_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("drive");
        QTest::addColumn<bool>("typed"); // or picked from the list
        QTest::addColumn<QString>("name");
        QTest::newRow("Polish, C: picked") << visit::polish << "C:" << false << "Dysk";
        QTest::newRow("English, X: typed") << visit::english << "X:" << true << "Drive";
        QTest::newRow("German, Q: picked") << visit::german << "Q:" << false << "Laufwerk";
        // clang-format on
    }
    void driveListKeepsItsName()
    {
        QFETCH(QString, flag);
        QFETCH(QString, drive);
        QFETCH(bool, typed);
        QFETCH(QString, name);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, qPrintable(flag));
        main.controls().zapisz->trigger();
        QComboBox* list = forms.form3().controls().combo1;
        if (typed)
            list->setEditText(drive);
        else
            list->setCurrentIndex(list->findText(drive));
        QCOMPARE(list->currentText(), drive);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(face->role(), QAccessible::ComboBox);
        QCOMPARE(face->text(QAccessible::Name), name);
        QCOMPARE(face->text(QAccessible::Value), drive);
        // Its drop-down list and its field, where the drive is typed.
        QCOMPARE(face->childCount(), 2);
        QCOMPARE(face->child(0)->object(), static_cast<QObject*>(list->view()));
        QCOMPARE(face->child(1)->object(), static_cast<QObject*>(list->lineEdit()));
        QCOMPARE(face->child(1)->text(QAccessible::Name), name);
    }

    // Before a flag is chosen there is no OK: Return or Enter, wherever the
    // keyboard is, says what to do, in the three languages at once.
    void returnBeforeAFlagSaysWhatToDo_data()
    {
        // clang-format off
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::newRow("Return in the name field") << "txtimie" << int(Qt::Key_Return);
        QTest::newRow("Enter on a flag not chosen") << "Option2" << int(Qt::Key_Enter);
        // clang-format on
    }
    void returnBeforeAFlagSaysWhatToDo()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        forms.start();
        Form1& start = forms.form1();
        auto* focused = visit::named<QWidget>(start, focus);
        if (!focused)
            return;
        const Listening listening;
        QTest::keyClick(focused, Qt::Key(key));
        QCOMPARE(announced(), QStringList{u"Wybierz jezyk / choose your language / Wahlen Sie Ihre Sprache"_s});
        QVERIFY(start.isVisible());
        QVERIFY(!start.language());
        QVERIFY(!forms.form2().isVisible());
        QCOMPARE(desktop.told.size(), 1); // the start message, shown once, at the start
    }

    // A screen reader's toggle must do what a click does: the windows act on clicks.
    void toggleActionOnAJobPutsItsPrice_data()
    {
        // clang-format off
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("price");
        QTest::newRow("roof") << "dach" << "Text1" << "300";
        QTest::newRow("door") << "drzwi" << "Text13" << "200";
        // clang-format on
    }
    // Toggles a check box through its accessible action, there and back, and expects the price to
    // come and go as with clicks. A plain toggle() changes the state without emitting clicked, so
    // the tick alone would not show that the price follows.
    void toggleActionOnAJobPutsItsPrice()
    {
        QFETCH(QString, item);
        QFETCH(QString, slot);
        QFETCH(QString, price);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms);
        auto* box = visit::named<QCheckBox>(main, item);
        auto* field = visit::named<QLineEdit>(main, slot);
        if (!box || !field)
            return;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
        QAccessibleActionInterface* actions = face->actionInterface();
        // A control without actions gives null here, so this is checked before the list of actions
        // is read.
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));

        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(box->isChecked());
        // The widget and its interface are both asked, as the reader sees only the latter.
        QVERIFY(face->state().checked);
        QCOMPARE(field->text(), price);
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!face->state().checked);
        // The second toggle must clear the slot as well as the tick.
        QCOMPARE(field->text(), QStringLiteral("0"));
    }

    // The prompt beside the name field stands for the language chosen, as it differs in all three.
    void toggleActionOnAFlagChoosesTheLanguage_data()
    {
        // clang-format off
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("English") << visit::english << "Just put down Your name:";
        QTest::newRow("German") << visit::german << "Geben Sie bitten Ihre Name ein:";
        QTest::newRow("Polish") << visit::polish << "Podaj swoje imię:";
        // clang-format on
    }
    // Chooses a language by the accessible action alone and checks what a click on the flag would
    // bring: the language set, the prompt translated and the button to go on shown.
    void toggleActionOnAFlagChoosesTheLanguage()
    {
        QFETCH(QString, flag);
        QFETCH(QString, prompt);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        forms.start();
        Form1& start = forms.form1();
        auto* button = visit::named<QRadioButton>(start, flag);
        if (!button)
            return;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        // The flag's button must be known as a radio button, so the reader can tell that it is one
        // choice among several.
        QCOMPARE(face->role(), QAccessible::RadioButton);
        face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(face->state().checked);
        // Empty until a flag is chosen, so this fails if the button was marked but the window did
        // not act on it.
        QVERIFY(start.language());
        QCOMPARE(start.controls().Label1->text(), prompt);
        QVERIFY(start.controls().cmdok->isVisible());
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
