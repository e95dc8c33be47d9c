#pragma once
// Owned copies of C strings, narrow/wide conversions and a path normaliser. Texts are 8-bit Latin-1 (the
// original's ANSI code page), so the wide conversions map byte values 0..255 to the same code points.

#include <cstddef>

// A new[] copy of text with its terminator, or null for null. The caller frees it with delete[].
char* CopyString(const char* text);
// The same as CopyString; the entity record reader uses this name.
char* StrDup(const char* text);

// Latin-1 to wide: converts characters of source up to its terminator but at most length - 1 of them and
// terminates the result, so at most length wide characters are written. length -1 means the source's
// length plus one. Null pointers or a length of 0 (or below -1) write nothing.
void ConvertAnsiStringToWide(wchar_t* destination, const char* source, int length);
void ConvertGenericStringToWide(wchar_t* destination, const char* source, int length);
// Wide to Latin-1 with the same length rule; a character beyond Latin-1 becomes '?'.
void ConvertWideStringToAnsi(char* destination, const wchar_t* source, int length);
// Plain narrow copies: like strncpy with length characters (not terminated when the source is longer),
// or the whole string with its terminator when length is -1. Null pointers or a length below -1 do nothing.
void ConvertGenericStringToAnsi(char* destination, const char* source, int length);
void ConvertAnsiStringToGeneric(char* destination, const char* source, int length);

// Copies a backslash-separated path into destination (room for strlen(source) + 1 is enough: the result
// is never longer), dropping each "." component that a backslash follows and resolving each ".." that a
// backslash follows against the component before it; a ".." stays when what stands before it is nothing,
// another "..", or an empty component (a leading or doubled backslash). A final "." component is dropped too. True when
// a "." or ".." component followed by a backslash was removed or resolved (dropping the final "." does not count).
bool CutPath(char* destination, const char* source);
