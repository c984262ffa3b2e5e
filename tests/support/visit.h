#pragma once

#include "discount/form4.h"
#include "output/form3.h"
#include "pricelist/form2.h"
#include "scripteddesktop.h"
#include "startup/form1.h"
#include "startup/forms.h"

#include <QCheckBox>
#include <QColor>
#include <QPalette>
#include <QRadioButton>
#include <QTest>

// Steps of a visit, done as the user does them, for tests of the later windows.
namespace visit {

// The window's control of that kind and name. When there is none the test
// fails, naming it, and the caller is given null to return on.
template <typename T> T* named(const QObject& window, const QString& name)
{
    T* found = window.findChild<T*>(name);
    if (!found) {
        const QString what = QStringLiteral("%1 has no %2 named \"%3\"")
                                 .arg(window.objectName(), QLatin1String(T::staticMetaObject.className()), name);
        QTest::qFail(qPrintable(what), __FILE__, __LINE__);
    }
    return found;
}

// The window of that name, Form1 to Form4, as the owner has it.
inline QWidget* window(Forms& forms, const QString& name)
{
    QWidget* const windows[] = {&forms.form1(), &forms.form2(), &forms.form3(), &forms.form4()};
    for (QWidget* window : windows) {
        if (window->objectName() == name)
            return window;
    }
    return nullptr;
}

// The flag buttons of the start window by language, from its own table.
inline const char* polish = Form1::flag(platform::Language::Polish).buttonName;
inline const char* english = Form1::flag(platform::Language::English).buttonName;
inline const char* german = Form1::flag(platform::Language::German).buttonName;

// A click on the box itself, as a user ticks it (the caption may be short).
inline void tick(QCheckBox* box)
{
    if (box)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// The main window as the user reaches it: a flag, then OK.
inline Form2& openMainWindow(Forms& forms, const char* flag = polish)
{
    forms.start();
    if (auto* button = named<QRadioButton>(forms.form1(), QLatin1String(flag)))
        QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(forms.form1().controls().cmdok, Qt::LeftButton);
    return forms.form2();
}

// Ticks the named items and presses the total button.
inline void total(Form2& main, const QStringList& items)
{
    for (const QString& item : items)
        tick(named<QCheckBox>(main, item));
    QTest::mouseClick(main.controls().Command1, Qt::LeftButton);
}

// Opens the discount window from the main window, types the surname and
// presses OK.
inline void discount(Forms& forms, const QString& surname)
{
    QTest::mouseClick(forms.form2().controls().rabat, Qt::LeftButton);
    forms.form4().controls().nazwiskoa->setText(surname);
    QTest::mouseClick(forms.form4().controls().Command1, Qt::LeftButton);
}

// A visit up to the main window in the language of the flag, with the named
// jobs totalled (Roof and Hood: 600) and the start message put behind.
struct Visit {
    ScriptedDesktop desktop;
    Forms forms{desktop};
    Form2& main;

    explicit Visit(const char* flag = polish,
                   const QStringList& items = {QStringLiteral("dach"), QStringLiteral("maska")})
        : main(openMainWindow(forms, flag))
    {
        visit::total(main, items);
        desktop.told.clear();
    }

    // Opens the discount window, types the surname and presses OK.
    void discount(const QString& surname) { visit::discount(forms, surname); }

    // The total as the main window shows it, and its colour.
    QString total() const { return main.controls().Text12->text(); }
    QColor totalColour() const { return main.controls().Text12->palette().color(QPalette::Text); }

    // File, Save; then the drive and the path as typed, and the save button.
    void saveAs(const QString& drive, const QString& rest)
    {
        main.controls().zapisz->trigger();
        fillAndSave(drive, rest);
    }

    void fillAndSave(const QString& drive, const QString& rest)
    {
        Ui::Form3& c = forms.form3().controls();
        c.combo1->setEditText(drive);
        c.txtdysk->setText(rest);
        QTest::mouseClick(c.cmdzapisz, Qt::LeftButton);
    }

    // File, Print, Yes; true once the windows are back.
    bool print(int ms = 20000)
    {
        desktop.answers = {true};
        main.controls().drukuj->trigger();
        return QTest::qWaitFor([this] { return main.isEnabled(); }, ms);
    }
};

// All four windows open, reached as the user reaches them: the main window in
// the language of the flag, with the named jobs totalled when there are any,
// then the discount window and the save window.
struct AllWindows {
    ScriptedDesktop desktop;
    Forms forms{desktop};
    Form2& main;

    explicit AllWindows(const char* flag, const QStringList& items = {})
        : main(openMainWindow(forms, flag))
    {
        if (!items.isEmpty())
            visit::total(main, items);
        QTest::mouseClick(main.controls().rabat, Qt::LeftButton);
        main.controls().zapisz->trigger();
    }

    QWidget* window(const QString& name) { return visit::window(forms, name); }
};

} // namespace visit
