/*
 * Copies and converts C strings and shortens backslash paths. The wide conversions take their
 * character count from ConvertedCount and then write that many characters plus a terminator, while
 * the narrow ones share NarrowCopy, which follows strncpy's rule instead. CutPath builds its whole
 * result aside before writing, so destination may be the source buffer itself.
 */
#include "foundation/CommonUtility.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// How many characters a conversion copies before its terminator: the source's own length, but no more
// than length - 1 (the last place belongs to the terminator). -1 when nothing may be written.
template <class Char>
int ConvertedCount(const Char* source, int length)
{
    int source_length = 0;
    while (source[source_length]) ++source_length;
    if (length == -1) return source_length;
    if (length <= 0) return -1;
    // With length 4, "abcdef" gives 3 and "ab" gives 2; length 1 gives 0, so only the terminator
    // is written.
    return source_length < length - 1 ? source_length : length - 1;
}

// With a positive length strncpy fills the whole field: "ab" with length 5 writes two characters
// and three zeros, so destination needs room for all length characters.
void NarrowCopy(char* destination, const char* source, int length)
{
    if (!destination || !source || length < -1) return;
    if (length == -1)
        std::strcpy(destination, source);
    else
        std::strncpy(destination, source, size_t(length));
}

}  // namespace

char* CopyString(const char* text)
{
    if (!text) return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}

char* StrDup(const char* text)
{
    return CopyString(text);
}

void ConvertAnsiStringToWide(wchar_t* destination, const char* source, int length)
{
    if (!destination || !source) return;
    const int n = ConvertedCount(source, length);
    if (n < 0) return;
    // Through unsigned char, because plain char may be signed: byte 0xE9 would otherwise widen to
    // a negative value instead of 0xE9.
    for (int i = 0; i < n; ++i) destination[i] = wchar_t(static_cast<unsigned char>(source[i]));
    destination[n] = L'\0';
}

void ConvertGenericStringToWide(wchar_t* destination, const char* source, int length)
{
    ConvertAnsiStringToWide(destination, source, length);
}

void ConvertWideStringToAnsi(char* destination, const wchar_t* source, int length)
{
    if (!destination || !source) return;
    const int n = ConvertedCount(source, length);
    if (n < 0) return;
    for (int i = 0; i < n; ++i) {
        // Where wchar_t is signed, a negative value becomes a huge one here and ends up as '?'.
        const auto code = static_cast<unsigned long>(source[i]);
        destination[i] = code <= 0xFF ? char(code) : '?';
    }
    destination[n] = '\0';
}

void ConvertGenericStringToAnsi(char* destination, const char* source, int length)
{
    NarrowCopy(destination, source, length);
}

void ConvertAnsiStringToGeneric(char* destination, const char* source, int length)
{
    NarrowCopy(destination, source, length);
}

bool CutPath(char* destination, const char* source)
{
    if (!destination || !source) return false;
    std::vector<std::string_view> kept;  // components that a backslash followed
    std::string_view rest(source);
    bool changed = false;
    for (size_t slash = rest.find('\\'); slash != std::string_view::npos; slash = rest.find('\\')) {
        const std::string_view part = rest.substr(0, slash);
        rest.remove_prefix(slash + 1);
        // For "a\b\..\c" the ".." removes "b" and the result is "a\c". In "..\..\x" nothing can be
        // climbed, so both ".." stay.
        const bool climbs = part == ".." && !kept.empty() && kept.back() != ".." && !kept.back().empty();
        if (part == ".") {
            changed = true;
        } else if (climbs) {
            kept.pop_back();
            changed = true;
        } else {
            kept.push_back(part);
        }
    }
    std::string result;
    for (std::string_view part : kept) (result += part) += '\\';
    // The last component has no backslash after it and is never resolved: "a\.." stays as it is.
    if (rest != ".") result += rest;
    std::memcpy(destination, result.c_str(), result.size() + 1);
    return changed;
}
