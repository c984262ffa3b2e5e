/*
 * Loads Qt's own translation for a locale and remembers which of the three languages resulted. The
 * enum overload only picks a locale and hands it to the locale overload, which does the work;
 * toolkitLanguage reads the remembered result.
 */
#include "toolkitlanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace platform {

namespace {
Language spoken = Language::English;
}

void useToolkitLanguage(const QLocale& locale)
{
    static std::unique_ptr<QTranslator> current;
    // The old translator is taken out of the application before it is destroyed. As this comes
    // before the new load, a failed load leaves none installed and the remembered language at
    // English.
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    spoken = Language::English;
    auto translator = std::make_unique<QTranslator>();
    // Without a translation for the language the toolkit speaks English.
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        // Static ownership keeps the translator alive after this call, since installing it does
        // not hand it over.
        current = std::move(translator);
        if (locale.language() == QLocale::Polish)
            spoken = Language::Polish;
        else if (locale.language() == QLocale::German)
            spoken = Language::German;
    }
}

Language toolkitLanguage()
{
    return spoken;
}

void useToolkitLanguage(Language language)
{
    switch (language) {
    case Language::Polish:
        useToolkitLanguage(QLocale(QLocale::Polish, QLocale::Poland));
        break;
    case Language::English:
        useToolkitLanguage(QLocale(QLocale::English, QLocale::UnitedKingdom));
        break;
    case Language::German:
        useToolkitLanguage(QLocale(QLocale::German, QLocale::Germany));
        break;
    }
}

} // namespace platform
