/*
 * Appends one frame to a byte buffer: head, bit-reversed sample pairs, then tail. Bytes already in
 * the buffer are kept, so frames can be queued back to back. The filler bits come from one
 * generator started from junk_seed, so equal inputs give equal bytes.
 */
#include "emulator/signal/orvi_frame_encoder.h"

#include <cmath>

namespace sonavix::emu {

void encode_orvi_frame(const OrviFrameHead& h, const std::uint16_t* values, int n, int tail,
                       std::uint32_t junk_seed, std::vector<std::uint8_t>& out)
{
    const std::size_t at = out.size();
    // The zero fill matters: head bytes not written below stay 0, including 60 to 62, which
    // complete the mark's 32-bit value. Negative counts add nothing.
    out.resize(at + orvi_frame_head_bytes + 2 * static_cast<std::size_t>(n > 0 ? n : 0) + static_cast<std::size_t>(tail > 0 ? tail : 0), 0);
    std::uint8_t* p = out.data() + at;
    p[0] = static_cast<std::uint8_t>(h.allz);
    p[4] = static_cast<std::uint8_t>(h.allz >> 8);
    p[8] = static_cast<std::uint8_t>(h.allz >> 16);
    p[12] = static_cast<std::uint8_t>(h.leerz);
    p[16] = static_cast<std::uint8_t>(h.leerz >> 8);
    p[20] = h.info1;
    p[24] = static_cast<std::uint8_t>(h.adc1);
    p[28] = static_cast<std::uint8_t>(h.adc1 >> 8);
    p[32] = static_cast<std::uint8_t>(h.adc2);
    p[36] = static_cast<std::uint8_t>(h.adc2 >> 8);
    p[40] = h.probe1;
    p[44] = h.probe2;
    p[48] = h.ss;
    p[52] = h.info2;
    p[59] = 1; // head mark: the 32-bit little-endian value 1
    std::uint8_t* s = p + orvi_frame_head_bytes;
    // The + 1 gives seed 0 a nonzero state; from zero, the xorshift would yield only zeros.
    std::uint32_t x = junk_seed * 2654435761u + 1u;
    auto junk = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x >> 30;
    };
    for (int i = 0; i < n; ++i)
        orvi_sample_bytes(values[i], junk(), s + 2 * i, s + 2 * i + 1);
    // The tail repeats the last sample (whole pairs) and pads an odd byte with junk.
    const std::uint16_t last = n > 0 ? values[n - 1] : 8192;
    std::uint8_t* t = s + 2 * (n > 0 ? n : 0);
    // A tail of 5 gets pairs at 0 and 2, leaving byte 4 for the odd case.
    for (int i = 0; i + 1 < tail; i += 2)
        orvi_sample_bytes(last, junk(), t + i, t + i + 1);
    if (tail > 0 && tail % 2 == 1)
        t[tail - 1] = static_cast<std::uint8_t>(junk());
}

} // namespace sonavix::emu
