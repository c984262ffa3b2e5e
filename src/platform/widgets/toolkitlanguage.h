#pragma once

#include "language.h"

#include <QLocale>

namespace platform {

// Makes the toolkit's own words, such as the Yes and No of message boxes,
// speak the given language, from Qt's installed translations. Until the user
// picks a language they follow the system's.
void useToolkitLanguage(const QLocale& locale);
void useToolkitLanguage(Language language);

// The language the toolkit's words speak now: English where Qt has no
// translation for the language asked (or the system speaks none of the three).
Language toolkitLanguage();

} // namespace platform
