#include "foundation/LZSSClass.h"

#include <gtest/gtest.h>

#include "foundation/support/LzssTestEncoder.h"

#include <random>
#include <string>
#include <vector>

namespace {

// Decodes into a buffer of capacity bytes; "<damaged>" when the decoder refuses.
std::string Decode(const std::string& packed, int capacity = 1 << 16)
{
    std::vector<uint8_t> out(size_t(capacity) + 1, 0xAB);
    LZSSClass lzss;
    int n = lzss.Decode(out.data(), capacity, reinterpret_cast<const uint8_t*>(packed.data()), int(packed.size()));
    EXPECT_EQ(out[size_t(capacity)], 0xAB) << "wrote past the destination";
    if (n < 0) return "<damaged>";
    return std::string(reinterpret_cast<const char*>(out.data()), size_t(n));
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s.push_back(char(v));
    return s;
}

}  // namespace

TEST(LZSSClassTest, DecodesHandBuiltStreams)
{
    struct Case {
        const char* name;
        std::string packed;
        std::string expected;
    };
    const Case CASES[] = {
        {"a flag of eight literals", Bytes({0xFF}) + "abcdefgh", "abcdefgh"},
        {"a reference into the initial spaces", Bytes({0x00, 0x00, 0x00}), "   "},
        {"longest reference: 18 bytes", Bytes({0x00, 0x10, 0x0F}), std::string(18, ' ')},
        // "ab" lands at 4078 and 4079; the reference 4078 (0xEE, 0xF0) of length 5 copies its own output.
        {"a reference overlapping its output", Bytes({0x03}) + "ab" + Bytes({0xEE, 0xF2}), "abababa"},
        {"literal after a reference: flag bits lowest first", Bytes({0x02, 0x00, 0x00}) + "Z", "   Z"},
        {"a reference cut off by the end ends the output", Bytes({0x01}) + "q" + Bytes({0x05}), "q"},
        {"an empty input gives nothing", "", ""},
        {"a flag byte alone gives nothing", Bytes({0xFF}), ""},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.packed), c.expected);
    }
}

TEST(LZSSClassTest, TheWindowWrapsAroundAtItsEnd)
{
    // Eighteen literals fill window positions 4078 ... 4095, "xyzuvw" wraps to positions 0 ... 5; then a
    // reference to position 4094 (0xFE, 0xF0) of length 5 reads 4094, 4095, 0, 1, 2.
    std::string literals18 = "ABCDEFGHIJKLMNOPQR";
    std::string packed = Bytes({0xFF}) + "ABCDEFGH" + Bytes({0xFF}) + "IJKLMNOP" + Bytes({0xFF}) + "QRxyzuvw" +
                         Bytes({0x00, 0xFE, 0xF2});
    EXPECT_EQ(Decode(packed), literals18 + "xyzuvw" + "QRxyz");
}

TEST(LZSSClassTest, EveryCallStartsFromAWindowOfSpaces)
{
    // 4,104 literal 'x' fill the whole window (the write position wraps from 4095 to 0 and on past 4078).
    std::string fill;
    for (int i = 0; i < 4104 / 8; ++i) fill += Bytes({0xFF}) + std::string(8, 'x');
    // Then a reference to position 0 of length 3: spaces in a fresh window, 'x' in the one just filled.
    const std::string reference = Bytes({0x00, 0x00, 0x00});
    LZSSClass lzss;
    std::vector<uint8_t> out(8192);
    ASSERT_EQ(lzss.Decode(out.data(), int(out.size()), reinterpret_cast<const uint8_t*>(fill.data()), int(fill.size())),
              4104);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), 4), "xxxx");
    const std::string both = fill + reference;
    ASSERT_EQ(lzss.Decode(out.data(), int(out.size()), reinterpret_cast<const uint8_t*>(both.data()), int(both.size())),
              4107);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()) + 4104, 3), "xxx") << "within one call";
    ASSERT_EQ(lzss.Decode(out.data(), int(out.size()), reinterpret_cast<const uint8_t*>(reference.data()), 3), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), 3), "   ") << "the next call starts afresh";
}

TEST(LZSSClassTest, AReferenceToTheUnwrittenTailReadsTheSameInEveryCall)
{
    // Positions 4078 ... 4095 are written by a block's first 18 bytes; a damaged block may read them before.
    // Whatever an earlier call left there, such a read must give what a fresh decoder gives (spaces).
    std::string fill;
    for (int i = 0; i < 4104 / 8; ++i) fill += Bytes({0xFF}) + std::string(8, 'x');
    const std::string tail_read = Bytes({0x00, 0xFA, 0xF2});  // position 4090, length 5
    LZSSClass used;
    std::vector<uint8_t> out(8192);
    ASSERT_EQ(used.Decode(out.data(), int(out.size()), reinterpret_cast<const uint8_t*>(fill.data()), int(fill.size())),
              4104);
    ASSERT_EQ(used.Decode(out.data(), int(out.size()), reinterpret_cast<const uint8_t*>(tail_read.data()), 3), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), 5), "     ");
    EXPECT_EQ(Decode(tail_read), "     ");
}

TEST(LZSSClassTest, NeverWritesPastTheDestination)
{
    std::string eight = Bytes({0xFF}) + "abcdefgh";
    EXPECT_EQ(Decode(eight, 8), "abcdefgh");
    EXPECT_EQ(Decode(eight, 7), "<damaged>");
    EXPECT_EQ(Decode(Bytes({0x00, 0x00, 0x0F}), 17), "<damaged>");  // 18 bytes asked, 17 room
    EXPECT_EQ(Decode(Bytes({0x00, 0x00, 0x0F}), 18), std::string(18, ' '));
}

TEST(LZSSClassTest, RoundTripsThePlainReferenceEncoder)
{
    std::mt19937 random(4357);
    std::string mixed;
    for (int i = 0; i < 20000; ++i) {
        if (random() % 4 == 0)
            mixed += std::string(random() % 30, char('a' + random() % 3));
        else
            mixed.push_back(char(random() % 256));
    }
    const std::string INPUTS[] = {"", "a", std::string(5000, ' '), "abcabcabcabcabcabcabcabc", mixed.substr(0, 16384)};
    for (const std::string& input : INPUTS) {
        SCOPED_TRACE(input.size());
        std::string packed = bh_test::LzssEncode(input);
        EXPECT_EQ(Decode(packed), input);
    }
    EXPECT_LT(bh_test::LzssEncode(std::string(5000, ' ')).size(), 5000u / 18 * 2 + 5000u / 18 / 8 + 8);
}
