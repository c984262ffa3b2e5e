#pragma once

#include "platform/forms.h"
#include "discount/form4.h"
#include "pricelist/form2.h"
#include "startup/form1.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

// Steps of a visit, done as the user does them, for tests of the later windows.
namespace visit {

// The flag buttons of the start window by language.
inline const char* polish = "Option3";
inline const char* english = "Option1";
inline const char* german = "Option2";

// A click on the box itself, as a user ticks it (the caption may be short).
inline void tick(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// The main window as the user reaches it: a flag, then OK.
inline Form2& openMainWindow(Forms& forms, const char* flag = polish)
{
    forms.start();
    QTest::mouseClick(forms.form1().findChild<QRadioButton*>(QLatin1String(flag)), Qt::LeftButton);
    QTest::mouseClick(forms.form1().controls().cmdok, Qt::LeftButton);
    return forms.form2();
}

// Ticks the named items and presses the total button.
inline void total(Form2& main, const QStringList& items)
{
    for (const QString& item : items)
        tick(main.findChild<QCheckBox*>(item));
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

} // namespace visit
