#include "discount/form4.h"
#include "output/form3.h"
#include "platform/caption.h"
#include "platform/picture.h"
#include "scripteddesktop.h"
#include "visit.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// What a screen reader reads for the control.
QString nameOf(QObject* control)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// All four windows, reached as the user reaches them in the language of the flag.
struct AllWindows {
    ScriptedDesktop desktop;
    Forms forms{desktop};

    explicit AllWindows(const char* flag)
    {
        Form2& main = visit::openMainWindow(forms, flag);
        QTest::mouseClick(main.controls().rabat, Qt::LeftButton);
        main.controls().zapisz->trigger();
    }

    QWidget* window(const QString& name) { return visit::window(forms, name); }
};

// The controls that show no text of their own, and what they are called.
struct Named {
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
    if (auto* label = qobject_cast<QLabel*>(object))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return platform::captionAsShown(button->text());
    if (auto* action = qobject_cast<QAction*>(object))
        return platform::captionAsShown(action->text());
    return {};
}

void collectControls(QAccessibleInterface* face, QList<QAccessibleInterface*>& found)
{
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* child = face->child(i);
        if (!child)
            continue;
        if (isControl(child->role()))
            found << child;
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
    void controlsWithoutTextAreNamedInTheLanguage()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, flag);
        QFETCH(QString, name);
        AllWindows all(qPrintable(flag));
        QWidget* widget = visit::named<QWidget>(*all.window(window), control);
        if (!widget)
            return;
        QCOMPARE(nameOf(widget), name);
    }

    void startWindowFollowsEachFlagClicked()
    {
        ScriptedDesktop desktop;
        Forms forms(desktop);
        forms.start();
        Form1& start = forms.form1();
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
    void everyControlIsNamed()
    {
        QFETCH(QString, flag);
        AllWindows all(qPrintable(flag));
        for (const char* window : {"Form1", "Form2", "Form3", "Form4"}) {
            QList<QAccessibleInterface*> controls;
            collectControls(QAccessible::queryAccessibleInterface(all.window(QLatin1String(window))), controls);
            QVERIFY(controls.size() >= 3);
            for (QAccessibleInterface* control : controls) {
                const QString what =
                    QStringLiteral("%1 %2").arg(QLatin1String(window), control->object()->objectName());
                const QString name = control->text(QAccessible::Name);
                QVERIFY2(!name.isEmpty(), qPrintable(what + u" has no name"_s));
                const QString text = ownText(control->object());
                if (!text.isEmpty())
                    QVERIFY2(name == text,
                             qPrintable(what + u" is called \""_s + name + u"\" over its text \""_s + text + u'"'));
            }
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
        QCOMPARE(face->text(QAccessible::Description), QString());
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
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));

        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(box->isChecked());
        QVERIFY(face->state().checked);
        QCOMPARE(field->text(), price);
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!face->state().checked);
        QCOMPARE(field->text(), QStringLiteral("0"));
    }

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
        QCOMPARE(face->role(), QAccessible::RadioButton);
        face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(face->state().checked);
        QVERIFY(start.language());
        QCOMPARE(start.controls().Label1->text(), prompt);
        QVERIFY(start.controls().cmdok->isVisible());
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
