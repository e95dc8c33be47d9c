/*
 * Checks that numbers are read and printed with a decimal point whatever locale is in force.
 * CheckAtof holds the shared expectations and runs twice, once in the default locale and once
 * under CommaLocale. The strict parsers are tested apart: they accept a text only as a whole,
 * while Atof and Atoi stop at the first character that does not fit.
 */
#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <clocale>
#include <cmath>

namespace {

// Puts a comma-decimal locale in force for one test, when the machine has one (the test script builds
// de_DE.UTF-8 under build/ and points LOCPATH at it).
class CommaLocale {
public:
    CommaLocale()
    {
        // newlocale returns a null locale for a name that is not installed, so the loop settles on
        // the first one available.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
            locale_t loc = newlocale(LC_ALL_MASK, name, locale_t(0));
            if (loc) {
                loc_ = loc;
                // uselocale changes the calling thread only and returns the locale it had, which
                // the destructor needs.
                previous_ = uselocale(loc_);
                return;
            }
        }
    }
    ~CommaLocale()
    {
        if (loc_) {
            // The old locale must be back in force before the other is freed, as freeing a locale
            // still in use is undefined.
            uselocale(previous_);
            freelocale(loc_);
        }
    }
    bool Active() const { return loc_ != locale_t(0); }

private:
    locale_t loc_ = locale_t(0);
    locale_t previous_ = locale_t(0);
};

struct ParseCase {
    const char* name;
    const char* text;
    double value;
};

// clang-format off
const ParseCase ATOF_CASES[] = {
    {"plain",           "1.5",      1.5},
    {"leading blanks",  "  \t-2.25", -2.25},
    {"trailing text",   "3.75abc",  3.75},
    {"exponent",        "1e3",      1000.0},
    {"comma stops",     "4,5",      4.0},
    {"nothing",         "abc",      0.0},
    {"empty",           "",         0.0},
};
// clang-format on

void CheckAtof()
{
    for (const ParseCase& c : ATOF_CASES) {
        SCOPED_TRACE(c.name);
        // Exact comparison works because these values have exact binary forms.
        EXPECT_EQ(bh::Atof(c.text), c.value);
    }
    EXPECT_EQ(bh::Atoi(" -42x"), -42);
    // A value beyond int is held at the largest int instead of wrapping.
    EXPECT_EQ(bh::Atoi("99999999999"), 2147483647);
    EXPECT_EQ(bh::Atoi(nullptr), 0);
    EXPECT_EQ(bh::Format("%.2f|%g|%5.1f", 1.5, 0.25, -3.0), "1.50|0.25| -3.0");
    char small[6];
    // The full text "12.500000" has 9 characters, and that length is returned although only 5 and
    // the terminator fit.
    EXPECT_EQ(bh::Snprintf(small, sizeof small, "%f", 12.5), 9);
    EXPECT_STREQ(small, "12.50");
}

TEST(NumberTextTest, ParsesAndPrintsLikeTheCLocale)
{
    CheckAtof();
}

TEST(NumberTextTest, CommaDecimalLocaleChangesNothing)
{
    CommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << "no comma-decimal locale on this machine";
    char probe[16];
    // The standard function shows that the comma is really in force; without this probe the test
    // could pass under a point locale and prove nothing.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale in force does not use a comma";
    CheckAtof();
}

TEST(NumberTextTest, StrictParsersTakeOnlyWholeNumbers)
{
    int i = 7;
    EXPECT_TRUE(bh::ParseInt("-12", i));
    EXPECT_EQ(i, -12);
    EXPECT_FALSE(bh::ParseInt("12 ", i));
    EXPECT_FALSE(bh::ParseInt("", i));
    EXPECT_FALSE(bh::ParseInt("99999999999", i));
    // The three refused texts leave the last good value in place.
    EXPECT_EQ(i, -12);
    uint32_t u = 0;
    EXPECT_TRUE(bh::ParseUInt32("4294967295", u));
    EXPECT_EQ(u, 4294967295u);
    // strtoul would accept the minus sign and wrap the value, so an unsigned parser has to refuse
    // it itself.
    EXPECT_FALSE(bh::ParseUInt32("-1", u));
    float f = 0;
    EXPECT_TRUE(bh::ParseFloat("0.1", f));
    EXPECT_EQ(f, 0.1f);
    EXPECT_FALSE(bh::ParseFloat("0,1", f));
    double d = 0;
    EXPECT_TRUE(bh::ParseDouble("-1e-3", d));
    EXPECT_EQ(d, -1e-3);
}

}  // namespace
