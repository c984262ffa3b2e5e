#pragma once

#include <cups/cups.h>
#include <string>
#include <vector>

// The print service's client library and the library's own objects, freed by
// it again.
namespace platform::printing {

// The print service's client library, loaded at the first print rather than
// at start: it brings some twenty libraries of its own (encryption,
// Kerberos, service discovery), which would slow every start of the program
// for a command a clerk uses now and then. Each function the program calls is
// named once, here: the table's members and the names looked up both come
// from this list.
// clang-format off
#define CENNIK_CUPS_FUNCTIONS(X)                                                                                    \
    X(httpConnect2) X(httpSetTimeout) X(httpClose) X(cupsServer) X(ippPort) X(cupsEncryption) X(cupsUser)           \
    X(cupsSetPasswordCB2) X(cupsGetNamedDest) X(cupsFreeDests) X(cupsGetOption) X(cupsAddOption) X(cupsFreeOptions) \
    X(cupsCopyDestInfo) X(cupsGetDestMediaByName) X(cupsGetDestMediaBySize) X(cupsGetDestMediaDefault)              \
    X(cupsFreeDestInfo) X(cupsCreateDestJob) X(cupsStartDestDocument) X(cupsWriteRequestData) X(cupsGetResponse)   \
    X(cupsCancelDestJob) X(cupsLastError) X(cupsLastErrorString) X(cupsDoRequest) X(ippNewRequest) X(ippAddString) \
    X(ippAddStrings) X(ippAddInteger) X(ippAddBoolean) X(ippFindAttribute) X(ippFirstAttribute) X(ippNextAttribute) \
    X(ippGetName) X(ippGetInteger) X(ippGetString) X(ippGetCount) X(ippGetStatusCode) X(ippDelete)                 \
    X(pwgMediaForPWG) X(pwgMediaForLegacy) X(pwgMediaForPPD) X(cupsGetFd)
// clang-format on

struct Cups {
#define CENNIK_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
    CENNIK_CUPS_FUNCTIONS(CENNIK_CUPS_MEMBER)
#undef CENNIK_CUPS_MEMBER
};

// The library with every function of the table, or null, with nothing kept,
// when it is missing or lacks one.
const Cups* loadCups();

// One of the library's IPP messages, freed by it again.
class Ipp {
public:
    Ipp(const Cups& cups, ipp_t* ipp)
        : m_cups(cups)
        , m_ipp(ipp)
    {
    }
    ~Ipp()
    {
        if (m_ipp)
            m_cups.ippDelete(m_ipp);
    }
    Ipp(const Ipp&) = delete;
    Ipp& operator=(const Ipp&) = delete;
    ipp_t* get() const { return m_ipp; }
    explicit operator bool() const { return m_ipp != nullptr; }

    int integer(const char* name, ipp_tag_t tag) const
    {
        ipp_attribute_t* attribute = m_cups.ippFindAttribute(m_ipp, name, tag);
        return attribute ? m_cups.ippGetInteger(attribute, 0) : 0;
    }
    std::string text(const char* name, ipp_tag_t tag) const
    {
        ipp_attribute_t* attribute = m_cups.ippFindAttribute(m_ipp, name, tag);
        const char* value = attribute ? m_cups.ippGetString(attribute, 0, nullptr) : nullptr;
        return value ? value : "";
    }
    std::vector<int> integers(const char* name, ipp_tag_t tag) const
    {
        std::vector<int> values;
        ipp_attribute_t* attribute = m_cups.ippFindAttribute(m_ipp, name, tag);
        for (int i = 0; attribute && i < m_cups.ippGetCount(attribute); ++i)
            values.push_back(m_cups.ippGetInteger(attribute, i));
        return values;
    }
    std::vector<std::string> texts(const char* name, ipp_tag_t tag) const
    {
        std::vector<std::string> values;
        ipp_attribute_t* attribute = m_cups.ippFindAttribute(m_ipp, name, tag);
        for (int i = 0; attribute && i < m_cups.ippGetCount(attribute); ++i) {
            if (const char* value = m_cups.ippGetString(attribute, i, nullptr))
                values.emplace_back(value);
        }
        return values;
    }

private:
    const Cups& m_cups;
    ipp_t* m_ipp;
};

// The options a job is created with, freed by the library again.
class Options {
public:
    explicit Options(const Cups& cups)
        : m_cups(cups)
    {
    }
    ~Options() { m_cups.cupsFreeOptions(m_count, m_options); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
    void add(const char* name, const char* value) { m_count = m_cups.cupsAddOption(name, value, m_count, &m_options); }
    int count() const { return m_count; }
    cups_option_t* get() const { return m_options; }

private:
    const Cups& m_cups;
    int m_count = 0;
    cups_option_t* m_options = nullptr;
};

} // namespace platform::printing
