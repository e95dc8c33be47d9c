/*
 * Folds ASCII capitals to lower case byte by byte and orders the results as unsigned values. The
 * pointer compares stop at a terminating zero, while the view compares go by length and treat a
 * zero byte as ordinary data. StrIStr crosses between the two: it searches views, then turns the
 * position found back into a pointer.
 */
#include "platform/CaseCompare.h"

namespace bh {

int StrNICmp(const char* a, const char* b, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        unsigned char ca = static_cast<unsigned char>(AsciiToLower(a[i]));
        unsigned char cb = static_cast<unsigned char>(AsciiToLower(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
        // Both bytes are equal here, so one zero means both strings have ended.
        if (ca == 0) return 0;
    }
    return 0;
}

int StrICmp(const char* a, const char* b)
{
    // The largest size_t sets no practical limit, so the terminator ends the comparison.
    return StrNICmp(a, b, size_t(-1));
}

int CompareIgnoreCase(std::string_view a, std::string_view b)
{
    size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        unsigned char ca = static_cast<unsigned char>(AsciiToLower(a[i]));
        unsigned char cb = static_cast<unsigned char>(AsciiToLower(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareIgnoreCase(a, b) == 0;
}

size_t FindIgnoreCase(std::string_view haystack, std::string_view needle)
{
    if (needle.size() > haystack.size()) return std::string_view::npos;
    // The last start tried still leaves room for the whole needle: 5 characters searched for 2
    // gives starts 0 to 3.
    for (size_t at = 0; at + needle.size() <= haystack.size(); ++at) {
        if (EqualsIgnoreCase(haystack.substr(at, needle.size()), needle)) return at;
    }
    return std::string_view::npos;
}

const char* StrIStr(const char* haystack, const char* needle)
{
    if (!haystack || !needle) return nullptr;
    std::string_view hay(haystack);
    size_t at = FindIgnoreCase(hay, needle);
    return at == std::string_view::npos ? nullptr : haystack + at;
}

void AsciiLowerInPlace(char* text)
{
    for (; text && *text; ++text) *text = AsciiToLower(*text);
}

}  // namespace bh
