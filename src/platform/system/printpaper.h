#pragma once

#include "printchannel.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The paper a page is laid out on: the one saved for the printer, in any
// spelling `lp` takes, else the printer's default, with the printer's own
// margins for it. The rules are here; the conversation (printjob_cups.cpp)
// answers the questions they ask of the printer.
namespace platform::printing {

// The paper a printer offers, as the print service tells it. Sizes are in
// hundredths of a millimetre.
class PrinterPapers {
public:
    PrinterPapers() = default;
    PrinterPapers(const PrinterPapers&) = delete;
    PrinterPapers& operator=(const PrinterPapers&) = delete;
    virtual ~PrinterPapers() = default;
    // A standard paper's size by its PWG name, IPP's older name or its PPD
    // name, exactly as spelt; nullopt for a name none of them knows.
    virtual std::optional<std::pair<int, int>> standardSize(const std::string& name) = 0;
    // The printer's paper of that name, exactly as spelt.
    virtual std::optional<Paper> byName(const std::string& name) = 0;
    // The printer's paper nearest that size.
    virtual std::optional<Paper> bySize(int width, int length) = 0;
    // The name of the printer's default paper (media-default); empty when it
    // did not say.
    virtual std::string defaultName() = 0;
    // The print service's own choice, asked last.
    virtual std::optional<Paper> serviceDefault() = 0;
    // The printer's media-supported names; asked only for a size it does not
    // list, where a queue with a PPD gives the custom sizes it takes as
    // bounds (custom_min_…, custom_max_…).
    virtual std::vector<std::string> supportedNames() = 0;
    // The queue's PPD as text, for the margins it gives custom sizes; empty
    // when it has none.
    virtual std::string ppd() = 0;
};

// The paper for a print, from the saved media and PageSize options (empty
// when not saved); a Paper of no size when nothing gives one.
Paper choosePaper(const std::string& savedMedia, const std::string& savedPageSize, PrinterPapers& printer);

// A paper by its PWG name, IPP's older name, its PPD name or a PPD's
// Custom.WxH, in any case, with the printer's margins for that size; nullopt
// for a name no one knows or a size the printer cannot take.
std::optional<Paper> paperNamed(const std::string& name, PrinterPapers& printer);

// A custom size's "WxH" and its unit (mm, cm, m, in, ft, pt; points without
// one, as in a PPD), in hundredths of a millimetre.
std::optional<std::pair<int, int>> customSize(const std::string& text);

// Whether a size is within the custom sizes a printer's media-supported names
// give as bounds (within a millimetre, as a size is matched); false when they
// give none.
bool withinCustomBounds(int width, int length, const std::vector<std::string>& supportedNames);

// A PPD's margins for custom sizes (its *HWMargins: left, bottom, right, top
// in points), in hundredths of a millimetre; none when it gives none.
std::array<int, 4> customMargins(std::string_view ppd);

} // namespace platform::printing
