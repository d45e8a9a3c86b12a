#pragma once
// Bit helpers on single bytes. The stage protocol checks every reply with nibble_sum.
#include <array>
#include <cstdint>

// out[i] := bit i of b (0 or 1).
void byte_to_bits(std::uint8_t b, std::uint8_t out[8]);
// Sum of bits[i] * 2^i.
std::uint8_t bits_to_byte(const std::uint8_t bits[8]);
// Low nibble + high nibble, 0..30.
constexpr std::uint8_t nibble_sum(std::uint8_t b) { return static_cast<std::uint8_t>((b & 0x0F) + (b >> 4)); }
std::uint8_t reverse_bits(std::uint8_t b);
constexpr std::uint8_t swap_nibbles(std::uint8_t b) { return static_cast<std::uint8_t>((b << 4) | (b >> 4)); }
constexpr std::uint8_t invert_bits(std::uint8_t b) { return static_cast<std::uint8_t>(b ^ 0xFF); }

// Tables of the reversed, nibble-swapped and inverted value of every byte.
struct byte_tables {
    std::array<std::uint8_t, 256> reversed;
    std::array<std::uint8_t, 256> swapped;
    std::array<std::uint8_t, 256> inverted;
};
const byte_tables& build_byte_tables();
