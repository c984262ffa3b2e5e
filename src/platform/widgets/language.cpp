/*
 * Turns three flag states into at most one language, and picks that language's text from three,
 * returned as a string of its own.
 */
#include "language.h"

namespace platform {

std::optional<Language> languageOf(bool polish, bool english, bool german)
{
    if (polish)
        return Language::Polish;
    if (english)
        return Language::English;
    if (german)
        return Language::German;
    return std::nullopt;
}

QString inLanguage(Language language, QStringView polish, QStringView english, QStringView german)
{
    switch (language) {
    case Language::Polish:
        return polish.toString();
    case Language::English:
        return english.toString();
    case Language::German:
        return german.toString();
    }
    // Reached only by a value outside the enum, since each case above returns.
    return polish.toString();
}

} // namespace platform
