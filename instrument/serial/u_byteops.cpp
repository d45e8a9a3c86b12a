#include "instrument/serial/u_byteops.h"

void byte_to_bits(std::uint8_t b, std::uint8_t out[8])
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>((b >> i) & 1);
}

std::uint8_t bits_to_byte(const std::uint8_t bits[8])
{
    unsigned v = 0;
    for (int i = 0; i < 8; ++i)
        v += static_cast<unsigned>(bits[i]) << i;
    return static_cast<std::uint8_t>(v);
}

std::uint8_t reverse_bits(std::uint8_t b)
{
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r = static_cast<std::uint8_t>(r | (0x80u >> i));
    return r;
}

const byte_tables& build_byte_tables()
{
    static const byte_tables t = [] {
        byte_tables x{};
        for (int i = 0; i < 256; ++i) {
            const auto b = static_cast<std::uint8_t>(i);
            x.reversed[i] = reverse_bits(b);
            x.swapped[i] = swap_nibbles(b);
            x.inverted[i] = invert_bits(b);
        }
        return x;
    }();
    return t;
}
