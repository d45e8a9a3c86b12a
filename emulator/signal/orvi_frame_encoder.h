#pragma once
// The virtual ORVI unit's frames on channel A: a 64-byte head (shot counter, counters, information
// bytes, the head mark 1 at offset 59) followed by 14-bit samples as two bit-reversed bytes each,
// with junk in the two bits the reader masks. Pure: bytes out, no I/O.
#include <cmath>
#include <cstdint>
#include <vector>

namespace sonavix::emu {

struct OrviFrameHead {
    std::uint32_t allz = 0;  // shot counter (24 bits sent)
    std::uint16_t leerz = 0;
    std::uint8_t info1 = 0;  // bits 0-1 T/R, 2-4 output step, 5-7 gain step
    std::uint16_t adc1 = 0;
    std::uint16_t adc2 = 0;
    std::uint8_t probe1 = 0; // raw probe values (code = round(value / 25))
    std::uint8_t probe2 = 0;
    std::uint8_t ss = 0;     // transmit level digit
    std::uint8_t info2 = 0;  // bits 0-2 channel code, bit 7 external trigger
};

constexpr int orvi_frame_head_bytes = 64;
constexpr std::uint16_t orvi_sample_max = 16383;

// Amplitude -1..1 to the 14-bit sample value (8192 is 0; clipped at the ends).
inline std::uint16_t orvi_sample_value(float amplitude)
{
    if (!(amplitude > -1.0f))
        return 0;
    // Round half to even without a library call: adding and taking away 1.5 * 2^52 leaves the
    // nearest integer in the default rounding mode (the values stay far below 2^51).
    constexpr double magic = 6755399441055744.0;
    const double x = (static_cast<double>(amplitude) + 1.0) * 8192.0;
    const double r = (x + magic) - magic;
    return static_cast<std::uint16_t>(r > orvi_sample_max ? orvi_sample_max : r);
}

namespace detail {
// Bit order reversed, by table: every sample of every frame passes here.
struct Reversed {
    std::uint8_t v[256];
    constexpr Reversed() : v{}
    {
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                if (i & (1 << b))
                    r |= 1 << (7 - b);
            v[i] = static_cast<std::uint8_t>(r);
        }
    }
};
inline constexpr Reversed reversed{};
} // namespace detail

// The two bytes of a sample value as they travel: low byte, high byte, each bit-reversed; junk
// (0..3) fills the two masked bits of the high byte.
inline void orvi_sample_bytes(std::uint16_t value, unsigned junk, std::uint8_t* low, std::uint8_t* high)
{
    *low = detail::reversed.v[value & 0xFF];
    *high = detail::reversed.v[((value >> 8) & 0x3F) | ((junk & 3u) << 6)];
}

// Appends one frame to out: the head, then the samples, then tail bytes that continue the
// samples (the reader takes a few bytes more than the unit's own count). junk_seed varies the
// masked bits.
void encode_orvi_frame(const OrviFrameHead& head, const std::uint16_t* values, int n, int tail,
                       std::uint32_t junk_seed, std::vector<std::uint8_t>& out);

} // namespace sonavix::emu
