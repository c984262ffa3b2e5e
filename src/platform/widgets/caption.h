#pragma once

#include <QString>

namespace platform {

// A caption as the user reads it: a single '&' only marks the letter of its
// mnemonic and is not shown, and "&&" shows one '&'.
QString captionAsShown(const QString& caption);

} // namespace platform
