#include "instrument/orvi/orvi_frames.h"

#include <algorithm>
#include <cstring>

namespace {

// Both bytes of a little-endian word bit-reversed in place (bit 0 <-> 7 ... within each byte).
inline std::uint32_t reverse_bytes_bits(std::uint32_t x)
{
    x = ((x >> 1) & 0x5555u) | ((x & 0x5555u) << 1);
    x = ((x >> 2) & 0x3333u) | ((x & 0x3333u) << 2);
    x = ((x >> 4) & 0x0F0Fu) | ((x & 0x0F0Fu) << 4);
    return x;
}

inline std::uint16_t load16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

bool orvi_head_at(const std::uint8_t* buf, int count, int k)
{
    if (k < 0 || count < orvi_head_size || k > count - orvi_head_size)
        return false;
    const std::uint8_t* m = buf + k + orvi_mark_offset;
    return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 0;
}

int orvi_find_head(const std::uint8_t* buf, int count, int expected)
{
    if (orvi_head_at(buf, count, expected))
        return expected;
    const int last = count - orvi_head_size; // the last offset where a whole head fits
    int k = 0;
    while (k <= last) {
        // The next offset whose mark place starts with the byte 1.
        const void* one = std::memchr(buf + k + orvi_mark_offset, 1, static_cast<std::size_t>(last - k + 1));
        if (!one)
            return -1;
        k = static_cast<int>(static_cast<const std::uint8_t*>(one) - buf) - orvi_mark_offset;
        if (orvi_head_at(buf, count, k))
            return k;
        ++k;
    }
    return -1;
}

orvi_head orvi_read_head(const std::uint8_t* h)
{
    orvi_head r;
    r.allz = static_cast<std::uint32_t>(h[0]) | (static_cast<std::uint32_t>(h[4]) << 8) | (static_cast<std::uint32_t>(h[8]) << 16);
    r.leerz = static_cast<std::uint16_t>(h[12] | (h[16] << 8));
    r.info1 = h[20];
    r.adc1 = static_cast<std::uint16_t>(h[24] | (h[28] << 8));
    r.adc2 = static_cast<std::uint16_t>(h[32] | (h[36] << 8));
    r.probe1 = h[40];
    r.probe2 = h[44];
    r.ss = h[48];
    r.info2 = h[52];
    return r;
}

float orvi_amplitude(std::uint8_t low, std::uint8_t high, int sign)
{
    const std::uint32_t v = reverse_bytes_bits(static_cast<std::uint32_t>(low | (high << 8))) & 0x3FFFu;
    const float s = sign < 0 ? -1.0f : 1.0f;
    return static_cast<float>(v) * (s / 8192.0f) - s;
}

int orvi_decode_samples(const std::uint8_t* buf, int count, int k, int f, int sign, float* dst, int capacity)
{
    if (k < 0)
        return -1;
    const int n = (count - orvi_head_size - k) / 2; // may be negative: the C++ division truncates as div
    if (n <= 0)
        return n;
    if (f < 1)
        f = 1;
    const int m = (n - 1) / 2;
    const int kept = (2 * m) / f;
    const int out = std::clamp(kept, 0, std::max(capacity, 0));
    const std::uint8_t* src = buf + k + orvi_head_size;
    const float s = sign < 0 ? -1.0f : 1.0f;
    const float scale = s / 8192.0f;
    if (f == 1) {
        // The common case, written so the compiler can vectorise it.
        for (int i = 0; i < out; ++i) {
            const std::uint32_t v = reverse_bytes_bits(load16(src + 2 * i)) & 0x3FFFu;
            dst[i] = static_cast<float>(static_cast<std::int32_t>(v)) * scale - s;
        }
    } else {
        const std::ptrdiff_t step = 2 * static_cast<std::ptrdiff_t>(f);
        for (int i = 0; i < out; ++i) {
            const std::uint32_t v = reverse_bytes_bits(load16(src + step * i)) & 0x3FFFu;
            dst[i] = static_cast<float>(static_cast<std::int32_t>(v)) * scale - s;
        }
    }
    return kept;
}
