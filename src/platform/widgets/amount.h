#pragma once

#include <QString>
#include <QStringView>

namespace platform {

// Money is kept as the text of read-only fields. These two turn such text into
// a number and back with the current locale's rules, so that a written amount
// always reads back to the same number.
QString amountText(double value);
double amountValue(QStringView text);

} // namespace platform
