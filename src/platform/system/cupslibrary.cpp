#include "cupslibrary.h"

#include <QLibrary>
#include <type_traits>

namespace platform::printing {

const Cups* loadCups()
{
    QLibrary library(QStringLiteral("cups"), 2);
    if (!library.load())
        return nullptr;
    Cups cups;
    bool complete = true;
    const auto resolve = [&library, &complete](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        complete = complete && function != nullptr;
    };
#define CENNIK_CUPS_RESOLVE(name) resolve(cups.name, #name);
    CENNIK_CUPS_FUNCTIONS(CENNIK_CUPS_RESOLVE)
#undef CENNIK_CUPS_RESOLVE
    if (!complete) {
        // Tried again, from the start, at the next print.
        library.unload();
        return nullptr;
    }
    // Kept loaded for the rest of the run (a QLibrary left alone never
    // unloads), and the table with it.
    static const Cups kept = cups;
    return &kept;
}

} // namespace platform::printing
