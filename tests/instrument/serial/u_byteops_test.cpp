/*
 * Hand-picked values check each byte helper, then a loop over all 256 bytes checks that the lookup
 * tables agree with them.
 */
#include "instrument/serial/u_byteops.h"

#include <gtest/gtest.h>

TEST(ByteOps, NibbleSumAndBitHelpers)
{
    EXPECT_EQ(nibble_sum(0xFF), 30);
    EXPECT_EQ(nibble_sum(0x23), 5);
    EXPECT_EQ(nibble_sum(100), 10);
    EXPECT_EQ(reverse_bits(0x01), 0x80);
    EXPECT_EQ(reverse_bits(0xB4), 0x2D);
    EXPECT_EQ(swap_nibbles(0xA5), 0x5A);
    EXPECT_EQ(invert_bits(0x0F), 0xF0);
    std::uint8_t bits[8];
    byte_to_bits(0x93, bits);
    // Lowest bit first: 0x93 is 1001 0011 in binary, so the array begins 1, 1, 0, 0.
    const std::uint8_t want[8] = {1, 1, 0, 0, 1, 0, 0, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bits[i], want[i]) << i;
    EXPECT_EQ(bits_to_byte(bits), 0x93);
    const auto& t = build_byte_tables();
    for (int i = 0; i < 256; ++i) {
        const auto b = static_cast<std::uint8_t>(i);
        ASSERT_EQ(reverse_bits(t.reversed[i]), b);
        ASSERT_EQ(t.swapped[i], swap_nibbles(b));
        ASSERT_EQ(t.inverted[i], static_cast<std::uint8_t>(~b));
    }
}
