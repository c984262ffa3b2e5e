/*
 * Checks which texts of the main window follow the chosen language. The data function lists a
 * control's caption in Polish, English and German. The test opens a new main window for each row,
 * looks the control up by object name and compares the text as shown. A last test pins two texts
 * that stay the same under German.
 */
#include "caption.h"
#include "scripteddesktop.h"
#include "visit.h"

#include <QAbstractButton>
#include <QMenu>
#include <QTest>

namespace {
// The caption as the user reads it; a control that is not there has none.
QString captionOf(Form2& main, const QString& control)
{
    if (auto* menu = main.findChild<QMenu*>(control))
        return platform::captionAsShown(menu->title());
    if (auto* action = main.findChild<QAction*>(control))
        return platform::captionAsShown(action->text());
    if (auto* button = main.findChild<QAbstractButton*>(control))
        return platform::captionAsShown(button->text());
    // Returned instead of failing on a null pointer: it equals no expected caption, so QCOMPARE
    // fails and prints the missing name.
    return QStringLiteral("<no control named %1>").arg(control);
}
} // namespace

class TestCaptions : public QObject {
    Q_OBJECT

private slots:
    void mainWindowSpeaksTheChosenLanguage_data()
    {
        // clang-format off
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("caption");
        // Turns one line of the table into three rows; "plik" becomes "plik, Polish", "plik,
        // English" and "plik, German". The values must be streamed in the order and with the types
        // of the columns above. fromUtf8 keeps letters such as ń intact.
        const auto row = [](const char* control, const char* pl, const char* en, const char* de) {
            QTest::addRow("%s, Polish", control) << control << visit::polish << QString::fromUtf8(pl);
            QTest::addRow("%s, English", control) << control << visit::english << QString::fromUtf8(en);
            QTest::addRow("%s, German", control) << control << visit::german << QString::fromUtf8(de);
        };
        row("plik", "Plik", "File", "Datei");
        row("zapisz", "Zapisz", "Save", "Speichern");
        row("drukuj", "Drukuj ceny", "Print", "Drucken");
        row("zakoncz", "Zakończ", "Quit", "Ende");
        row("program", "Program", "Programm", "Programm");
        row("wersja", "Wersja", "Version", "Version");
        row("autor", "Autor", "Autor", "Autor");
        row("Command1", "Razem:", "Total", "Zusammen");
        row("rabat", "Rabat", "Benefit", "Rabatt");
        row("auto_", "Lakierowanie całego samochodu", "Painting all the car", "Ganz Auto zu lackieren");
        row("dach", "Dach", "Roof", "Dach");
        row("zderzak", "Zderzak", "Bumper", "Stosstange");
        row("drzwi", "Drzwi", "Door", "Tuere");
        row("szyba", "Wymiana szyby", "Change the window", "Scheibe zu wechseln");
        row("godzina", "1 R/h", "One hour work", "Arbeitsstunde");
        row("prog", "Próg", "Sill", "Schwelle");
        row("bagaznik", "Tylna klapa", "Boot", "Kofferklappe");
        row("blotnikprzod", "Przedni błotnik", "Front wing", "Vonne Kotflugel");
        row("blotniktyl", "Tylny blotnik", "Back wing", "Hinten Kotflugel");
        row("maska", "pokrywa silnika", "Hood", "Motorhaube");
        row("wtrysk", "Wtrysk lakierniczy 10 dcm2", "Painting (injection) 10dm3", "Lakierung 10dm3");
        // clang-format on
    }
    void mainWindowSpeaksTheChosenLanguage()
    {
        QFETCH(QString, control);
        QFETCH(QString, flag);
        QFETCH(QString, caption);
        ScriptedDesktop desktop;
        Forms forms(desktop);
        // The pointer from qPrintable is valid only until this statement ends.
        Form2& main = visit::openMainWindow(forms, qPrintable(flag));
        QCOMPARE(captionOf(main, control), caption);
    }

    void windowCaptionAndFieldsAreLeftAlone()
    {
        // Declared before forms, so it is destroyed after it.
        ScriptedDesktop desktop;
        Forms forms(desktop);
        Form2& main = visit::openMainWindow(forms, visit::german);
        QCOMPARE(main.windowTitle(), QStringLiteral("Form2"));
        QCOMPARE(main.controls().Text12->text(), QStringLiteral("0"));
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
