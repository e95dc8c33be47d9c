#pragma once
// Locale-free number parsing and printing. The editor runs with the user's locale (Qt sets it); a
// comma decimal point must never change what a definition file, material script, template or log means.
// Everything here behaves as the C library does in the "C" locale, whatever the process locale is.

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace bh {

// C's atoi/atol in the "C" locale: leading white space, optional sign, decimal digits; 0 when there are
// none; a value past the range of int saturates instead of being undefined.
int Atoi(const char* text);
// C's atof/strtod in the "C" locale (decimal and exponent forms, "inf", "nan"); 0.0 when nothing parses.
double Atof(const char* text);
// strtod in the "C" locale; *end (when given) points after the parsed text, or at text when none.
double StrToD(const char* text, char** end);
// strtol in the "C" locale with a base; saturates like strtol and writes *end the same way.
long StrToL(const char* text, char** end, int base);
unsigned long StrToUL(const char* text, char** end, int base);

// Strict forms: the whole text (no white space) must be one number; false and out unchanged otherwise.
bool ParseInt(std::string_view text, int& out);
bool ParseUInt32(std::string_view text, uint32_t& out);
bool ParseFloat(std::string_view text, float& out);
bool ParseDouble(std::string_view text, double& out);

// snprintf and vsnprintf with the "C" locale's decimal point: same return value as the C functions.
int Snprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int Vsnprintf(char* buffer, size_t size, const char* format, va_list args);
// The formatted text as a string, of any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list args);

}  // namespace bh
