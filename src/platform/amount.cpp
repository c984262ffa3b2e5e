#include "platform/amount.h"

#include <QLocale>

namespace platform {

namespace {
QLocale amountLocale()
{
    // The default locale, so that tests can set it; grouping off, since
    // "4070" must not become "4 070" or "4,070" in a price field.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}
} // namespace

QString amountText(double value)
{
    // 15 significant digits hide the noise of binary fractions
    // (486 - 48.6 is 437.40000000000003), and 'g' drops trailing zeros.
    if (value == 0.0)
        value = 0.0; // never show "-0"
    return amountLocale().toString(value, 'g', 15);
}

double amountValue(QStringView text)
{
    return amountLocale().toDouble(text);
}

} // namespace platform
