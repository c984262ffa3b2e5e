#pragma once

#include <QString>

namespace platform {

// Windows' own words for one of its error codes (GetLastError()), in the
// language Windows speaks; a number where it has none.
QString windowsErrorText(unsigned long error);

} // namespace platform
