#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace platform {

enum class Language { Polish, English, German };

// The chosen language is whichever flag button of the start window is set,
// tested Polish first, then English, then German; none set means none chosen.
std::optional<Language> languageOf(bool polish, bool english, bool german);

// Picks the text of the given language from the three a handler carries.
QString inLanguage(Language language, QStringView polish, QStringView english, QStringView german);

} // namespace platform
