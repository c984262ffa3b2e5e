#include "amount.h"

#include <QLocale>

namespace platform {

namespace {
QLocale amountLocale()
{
    // The default locale, so that tests can set it. Amounts are never
    // grouped, so a separator that could be one ("1,5" under English) is no
    // part of a number.
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    return locale;
}
} // namespace

QString amountText(double value)
{
    // 15 significant digits hide the noise of binary fractions
    // (486 - 48.6 is 437.40000000000003), and 'g' drops trailing zeros.
    if (value == 0.0)
        value = 0.0; // never show "-0"
    // Prices are written in the digits 0-9 in every locale, as the slot
    // fields are; only the decimal separator is the locale's. The locale
    // reads these digits back too.
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), amountLocale().decimalPoint());
    return text;
}

double amountValue(QStringView text)
{
    return amountLocale().toDouble(text);
}

} // namespace platform
