#pragma once
// ASCII case-insensitive compare and search. File, directory, chunk, section and material names compare
// this way; bytes from 0x80 up (Latin-1 letters) compare exactly, as the original's "C" locale did.

#include <cstddef>
#include <string_view>

namespace bh {

constexpr char AsciiToLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
constexpr char AsciiToUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
// Character classes of the "C" locale, whatever locale is in force: a Latin-1 byte is never a letter or a blank.
constexpr bool AsciiIsAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool AsciiIsSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// <0, 0, >0 like strcmp after lower-casing ASCII letters; bytes compare as unsigned char.
int StrICmp(const char* a, const char* b);
// The same over at most count characters.
int StrNICmp(const char* a, const char* b, size_t count);
// The same over two views (a shorter prefix orders first).
int CompareIgnoreCase(std::string_view a, std::string_view b);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// First occurrence of needle in haystack ignoring case, or null; an empty needle matches at the start.
const char* StrIStr(const char* haystack, const char* needle);
// Position of needle in haystack ignoring case, or std::string_view::npos.
size_t FindIgnoreCase(std::string_view haystack, std::string_view needle);
// Lower-cases ASCII letters in place.
void AsciiLowerInPlace(char* text);

}  // namespace bh
