/*
 * Converts between numbers and text with a point as the decimal sign, whatever locale the program
 * has set. The StrTo functions pass a "C" locale to the library call, and the Parse functions use
 * from_chars, which ignores locales. Printing has no such parameter here, so Vsnprintf switches
 * the thread's locale around the call, and the other formatting functions all go through it.
 */
#include "platform/NumberText.h"

#include <locale.h>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace bh {

namespace {

// One "C" locale for the process, made on first use and never freed (it outlives every caller).
locale_t CLocale()
{
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c_locale;
}

// Switches this thread to the "C" locale for the lifetime of the object.
class ScopedCLocale {
public:
    // uselocale changes the calling thread only and returns the locale it replaced, which the
    // destructor needs to restore it.
    ScopedCLocale() : previous_(uselocale(CLocale())) {}
    ~ScopedCLocale() { uselocale(previous_); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t previous_;
};

}  // namespace

double StrToD(const char* text, char** end)
{
    return strtod_l(text, end, CLocale());
}

long StrToL(const char* text, char** end, int base)
{
    return strtol_l(text, end, base, CLocale());
}

unsigned long StrToUL(const char* text, char** end, int base)
{
    return strtoul_l(text, end, base, CLocale());
}

int Atoi(const char* text)
{
    if (!text) return 0;
    // Text without a leading number gives 0. An out-of-range number is held at the limits of long,
    // then of int, so "3000000000" gives INT_MAX.
    long value = StrToL(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}

double Atof(const char* text)
{
    return text ? StrToD(text, nullptr) : 0.0;
}

bool ParseInt(std::string_view text, int& out)
{
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12x" stops early and fails, as do a leading blank, a
    // plus sign and a value too large for int. On failure out keeps its old value.
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return false;
    out = value;
    return true;
}

bool ParseUInt32(std::string_view text, uint32_t& out)
{
    uint32_t value = 0;
    // For an unsigned type from_chars takes no minus sign, so "-1" fails instead of wrapping
    // round.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return false;
    out = value;
    return true;
}

bool ParseFloat(std::string_view text, float& out)
{
    float value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value outside the range of float, such as "1e40", is refused here and not turned into
    // infinity.
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return false;
    out = value;
    return true;
}

bool ParseDouble(std::string_view text, double& out)
{
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return false;
    out = value;
    return true;
}

int Vsnprintf(char* buffer, size_t size, const char* format, va_list args)
{
    ScopedCLocale c_locale;
    return std::vsnprintf(buffer, size, format, args);
}

int Snprintf(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is the full length without the terminator, even if the buffer was too small, so a
    // value of size or more means the text was cut.
    int written = Vsnprintf(buffer, size, format, args);
    va_end(args);
    return written;
}

std::string VFormat(const char* format, va_list args)
{
    va_list measure;
    // Formatting uses up a va_list, so the measuring pass works on a copy and leaves args for the
    // second pass.
    va_copy(measure, args);
    int length = Vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative length is a formatting error, which callers get as an empty string.
    if (length <= 0) return std::string();
    // Makes room for the terminator that vsnprintf writes: "ab" measures 2 and needs 3 bytes, and
    // the resize below drops the extra one.
    std::string text(size_t(length) + 1, '\0');
    Vsnprintf(text.data(), text.size(), format, args);
    text.resize(size_t(length));
    return text;
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = VFormat(format, args);
    va_end(args);
    return text;
}

}  // namespace bh
