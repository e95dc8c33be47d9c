/*
 * Checks that numbers are laid out with the lowest byte first, whatever the order of the machine.
 * Plain read and write functions are compared with hand-written bytes, then ByteCursor is driven
 * up to and past the end of its buffer. Finally ByteWriter output is fed back through the cursor,
 * so both must agree on field sizes and order.
 */
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

TEST(ByteOrderTest, ReadsAndWritesLittleEndianFields)
{
    const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(bh::ReadU16LE(bytes), 0x5678u);
    EXPECT_EQ(bh::ReadU32LE(bytes), 0x12345678u);
    // The last four bytes form 0x3F800000, the IEEE single for 1.0.
    EXPECT_EQ(bh::ReadF32LE(bytes + 4), 1.0f);
    const uint8_t minus_two[] = {0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(bh::ReadI32LE(minus_two), -2);

    uint8_t out[4];
    bh::WriteU32LE(out, 0xA1B2C3D4u);
    const uint8_t expect[] = {0xD4, 0xC3, 0xB2, 0xA1};
    EXPECT_EQ(std::memcmp(out, expect, 4), 0);
    bh::WriteF32LE(out, -0.5f);
    const uint8_t half[] = {0x00, 0x00, 0x00, 0xBF};
    EXPECT_EQ(std::memcmp(out, half, 4), 0);
}

TEST(ByteOrderTest, CursorRefusesReadsPastTheEndAndKeepsItsPlace)
{
    const uint8_t bytes[] = {1, 0, 0, 0, 2, 0};
    bh::ByteCursor cursor(bytes, sizeof bytes);
    uint32_t value = 99;
    ASSERT_TRUE(cursor.ReadU32(value));
    EXPECT_EQ(value, 1u);
    EXPECT_FALSE(cursor.ReadU32(value));  // two bytes left
    // A refused read leaves the output variable as well as the position alone.
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(cursor.Position(), 4u);
    uint16_t half = 0;
    EXPECT_TRUE(cursor.ReadU16(half));
    EXPECT_EQ(half, 2u);
    EXPECT_EQ(cursor.Remaining(), 0u);
    EXPECT_FALSE(cursor.Skip(1));
    // The buffer has six bytes: position 6, just past the last one, is valid, and 7 is not.
    EXPECT_FALSE(cursor.Seek(7));
    EXPECT_TRUE(cursor.Seek(6));
    EXPECT_TRUE(cursor.ReadBytes(nullptr, 0));
    // At position 6, adding this count would wrap round to 5, which looks like a valid position;
    // comparing it with the remaining bytes avoids that.
    EXPECT_FALSE(cursor.Skip(size_t(-1)));  // a huge count must not wrap
}

TEST(ByteOrderTest, WriterRoundTripsThroughTheCursor)
{
    bh::ByteWriter writer;
    writer.WriteU8(7);
    writer.WriteU16(0xBEEF);
    writer.WriteI32(-123456);
    writer.WriteF32(3.25f);
    // The fields are packed without padding: 1 + 2 + 4 + 4 = 11.
    ASSERT_EQ(writer.Size(), 11u);
    bh::ByteCursor cursor(writer.Bytes().data(), writer.Size());
    uint8_t a = 0;
    uint16_t b = 0;
    int32_t c = 0;
    float d = 0;
    ASSERT_TRUE(cursor.ReadU8(a) && cursor.ReadU16(b) && cursor.ReadI32(c) && cursor.ReadF32(d));
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 0xBEEF);
    EXPECT_EQ(c, -123456);
    EXPECT_EQ(d, 3.25f);
}

}  // namespace
