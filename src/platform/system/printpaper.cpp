#include "printpaper.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace platform::printing {

namespace {

std::string lowered(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The spellings lp finds a paper by: as saved, then as PPDs (A5, Letter), in
// capitals, and as PWG and IPP names are (a5, letter).
std::vector<std::string> spellings(const std::string& name)
{
    std::string capitalised = lowered(name);
    capitalised[0] = char(std::toupper(static_cast<unsigned char>(capitalised[0])));
    std::string capitals = name;
    for (char& c : capitals)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    std::vector<std::string> all;
    for (const std::string& spelling : {name, capitalised, capitals, lowered(name)}) {
        if (std::find(all.begin(), all.end(), spelling) == all.end())
            all.push_back(spelling);
    }
    return all;
}

// Within a millimetre each way: the print service may give a size in another
// unit's rounding, or the nearest size the printer has.
bool sameSize(const Paper& paper, int width, int length)
{
    return std::abs(paper.width - width) <= 100 && std::abs(paper.length - length) <= 100;
}

// The printer's paper of that size, when it can take it (one it lists, or
// within the custom sizes it takes). The print service's lookup passes over
// the custom sizes a queue with a PPD gives only as bounds; lp prints them,
// with the margins the PPD gives custom sizes.
std::optional<Paper> paperSized(int width, int length, PrinterPapers& printer)
{
    const std::optional<Paper> paper = printer.bySize(width, length);
    if (paper && sameSize(*paper, width, length))
        return paper;
    if (!withinCustomBounds(width, length, printer.supportedNames()))
        return std::nullopt;
    const std::array<int, 4> margins = customMargins(printer.ppd());
    return Paper{width, length, margins[0], margins[1], margins[2], margins[3]};
}

} // namespace

// The print service's own default falls back on the locale's paper, not the
// printer's: asked last.
Paper choosePaper(const std::string& savedMedia, const std::string& savedPageSize, PrinterPapers& printer)
{
    for (const std::string& saved : {savedMedia, savedPageSize}) {
        // media may list the paper with its source and type: the first entry
        // that names a size.
        for (std::size_t at = 0; at < saved.size();) {
            const std::size_t end = std::min(saved.find(',', at), saved.size());
            if (const std::optional<Paper> found = paperNamed(saved.substr(at, end - at), printer))
                return *found;
            at = end + 1;
        }
    }
    if (const std::optional<Paper> found = paperNamed(printer.defaultName(), printer))
        return *found;
    return printer.serviceDefault().value_or(Paper{});
}

// A size the printer cannot take is none, and then, as with lp, the printer's
// default paper is used.
std::optional<Paper> paperNamed(const std::string& name, PrinterPapers& printer)
{
    if (name.empty())
        return std::nullopt;
    if (name.size() > 7 && lowered(name.substr(0, 7)) == "custom.") {
        const std::optional<std::pair<int, int>> size = customSize(name.substr(7));
        return size ? paperSized(size->first, size->second, printer) : std::nullopt;
    }
    for (const std::string& spelling : spellings(name)) {
        const std::optional<std::pair<int, int>> standard = printer.standardSize(spelling);
        const std::optional<Paper> own = printer.byName(spelling);
        if (own && (!standard || sameSize(*own, standard->first, standard->second)))
            return own;
        if (standard)
            return paperSized(standard->first, standard->second, printer);
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> customSize(const std::string& text)
{
    double width = 0;
    double length = 0;
    const char* const end = text.data() + text.size();
    const auto [afterWidth, widthError] = std::from_chars(text.data(), end, width);
    if (widthError != std::errc() || afterWidth == end || (*afterWidth != 'x' && *afterWidth != 'X'))
        return std::nullopt;
    const auto [afterLength, lengthError] = std::from_chars(afterWidth + 1, end, length);
    if (lengthError != std::errc() || width <= 0 || length <= 0)
        return std::nullopt;
    const std::string unit = lowered(std::string(afterLength, end));
    double hundredths = 0;
    if (unit.empty() || unit == "pt")
        hundredths = 2540.0 / 72;
    else if (unit == "mm")
        hundredths = 100;
    else if (unit == "cm")
        hundredths = 1000;
    else if (unit == "m")
        hundredths = 100000;
    else if (unit == "in")
        hundredths = 2540;
    else if (unit == "ft")
        hundredths = 30480;
    else
        return std::nullopt;
    if (width * hundredths > 1e8 || length * hundredths > 1e8)
        return std::nullopt;
    return std::pair{int(std::lround(width * hundredths)), int(std::lround(length * hundredths))};
}

bool withinCustomBounds(int width, int length, const std::vector<std::string>& supportedNames)
{
    std::optional<std::pair<int, int>> least;
    std::optional<std::pair<int, int>> most;
    for (const std::string& name : supportedNames) {
        // PWG's self-describing names: custom_min_3x5in, custom_max_215.9x355.6mm.
        for (auto [prefix, bound] :
             {std::pair{std::string_view("custom_min_"), &least}, std::pair{std::string_view("custom_max_"), &most}}) {
            if (name.starts_with(prefix))
                *bound = customSize(name.substr(prefix.size()));
        }
    }
    return least && most && width >= least->first - 100 && length >= least->second - 100 && width <= most->first + 100
        && length <= most->second + 100;
}

std::array<int, 4> customMargins(std::string_view ppd)
{
    constexpr std::string_view keyword = "*HWMargins:";
    for (std::size_t at = 0; at < ppd.size();) {
        const std::size_t end = std::min(ppd.find('\n', at), ppd.size());
        std::string_view line = ppd.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with(keyword))
            continue;
        line.remove_prefix(keyword.size());
        std::array<int, 4> hundredths{};
        for (int& margin : hundredths) {
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            double points = 0;
            const auto [after, error] = std::from_chars(line.data(), line.data() + line.size(), points);
            if (error != std::errc() || points < 0)
                return {};
            margin = int(std::lround(points * 2540.0 / 72));
            line.remove_prefix(std::size_t(after - line.data()));
        }
        return hundredths;
    }
    return {};
}

} // namespace platform::printing
