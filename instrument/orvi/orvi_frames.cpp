/*
 * Locates the head of a frame in raw bytes from the unit, unpacks its fields and turns the
 * two-byte samples behind it into amplitudes from -1 to just under 1. A caller first gets the
 * head's offset from orvi_find_head, then passes that offset to orvi_read_head and
 * orvi_decode_samples, since neither checks for the mark itself. Neighbouring samples go through a
 * kernel picked for the processor, thinned-out ones through the plain loop, and both must give the
 * same values. The kernel pointer is the only state kept between calls.
 */
#include "instrument/orvi/orvi_frames.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Both bytes of a little-endian word bit-reversed in place (bit 0 <-> 7 ... within each byte).
inline std::uint32_t reverse_bytes_bits(std::uint32_t x)
{
    // Swaps neighbouring bits, then pairs, then nibbles; the masks keep bits from crossing into
    // the other byte, so byte order stays. Example: 0x0001 becomes 0x0080.
    x = ((x >> 1) & 0x5555u) | ((x & 0x5555u) << 1);
    x = ((x >> 2) & 0x3333u) | ((x & 0x3333u) << 2);
    x = ((x >> 4) & 0x0F0Fu) | ((x & 0x0F0Fu) << 4);
    return x;
}

} // namespace

bool orvi_head_at(const std::uint8_t* buf, int count, int k)
{
    // The whole head must lie inside the count bytes, so a head cut off at the end is not reported
    // and the mark bytes can be read without further checks.
    if (k < 0 || count < orvi_head_size || k > count - orvi_head_size)
        return false;
    const std::uint8_t* m = buf + k + orvi_mark_offset;
    return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 0;
}

// The expected offset wins even if an earlier place also matches, because sample bytes can happen
// to form the four-byte mark. Only when it fails is the buffer searched from offset 0; -1 means no
// complete head.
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
        // Back from the mark's position to the head's start; the search length above keeps this at
        // or below last.
        k = static_cast<int>(static_cast<const std::uint8_t*>(one) - buf) - orvi_mark_offset;
        if (orvi_head_at(buf, count, k))
            return k;
        ++k;
    }
    return -1;
}

// Each field byte sits in the first of four bytes, low byte first, and is not bit-reversed like
// the samples. Example: h[12] = 0x10 and h[16] = 0x27 give leerz 0x2710 = 10000. The caller must
// have verified the head, as no length is checked.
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
    // The mask drops the top two bits after reversal, leaving 0..16383 with 8192 as zero. Example:
    // low 0 and high 0x04 reverse to 0x2000 = 8192, so the amplitude is 0; a negative sign mirrors
    // the curve.
    const std::uint32_t v = reverse_bytes_bits(static_cast<std::uint32_t>(low | (high << 8))) & 0x3FFFu;
    const float s = sign < 0 ? -1.0f : 1.0f;
    return static_cast<float>(v) * (s / 8192.0f) - s;
}

namespace {

// Amplitudes of out samples lying step bytes apart.
void decode_plain(const std::uint8_t* src, std::ptrdiff_t step, int out, float s, float* dst)
{
    const float scale = s / 8192.0f;
    for (int i = 0; i < out; ++i) {
        const std::uint32_t v = reverse_bytes_bits(static_cast<std::uint32_t>(src[step * i] | (src[step * i + 1] << 8))) & 0x3FFFu;
        dst[i] = static_cast<float>(v) * scale - s;
    }
}

#if defined(__x86_64__)
// The same for neighbouring samples, 16 or 32 at a time: each byte is bit-reversed through two
// nibble tables. v * scale is exact (scale is a power of two), so the fused multiply-add gives
// the plain loop's result.
constexpr std::uint8_t rev4(int n)
{
    return static_cast<std::uint8_t>(((n & 1) << 3) | ((n & 2) << 1) | ((n & 4) >> 1) | ((n & 8) >> 3));
}

// Nibble tables repeated for every 16-byte lane: the reversed low nibble moved up, and the
// reversed high nibble.
struct NibbleTables {
    // The 64-byte alignment is required by the aligned table loads in the kernels. Example: byte
    // 0x12 gives lo[2] = 0x40 and hi[1] = 0x08, together 0x48.
    alignas(64) std::uint8_t lo[64];
    alignas(64) std::uint8_t hi[64];
    constexpr NibbleTables() : lo{}, hi{}
    {
        for (int i = 0; i < 64; ++i) {
            lo[i] = static_cast<std::uint8_t>(rev4(i & 15) << 4);
            hi[i] = rev4(i & 15);
        }
    }
};
constexpr NibbleTables nibble_tables;

// The target attribute allows these instructions in this function alone, so it may be called only
// after kernel_fn has confirmed processor support.
__attribute__((target("avx2,fma"))) void decode_avx2(const std::uint8_t* src, int out, float s, float* dst)
{
    const __m256i lut_lo = _mm256_load_si256(reinterpret_cast<const __m256i*>(nibble_tables.lo));
    const __m256i lut_hi = _mm256_load_si256(reinterpret_cast<const __m256i*>(nibble_tables.hi));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i value = _mm256_set1_epi16(0x3FFF);
    const __m256 scale = _mm256_set1_ps(s / 8192.0f);
    const __m256 offset = _mm256_set1_ps(-s);
    int i = 0;
    for (; i + 16 <= out; i += 16) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i));
        const __m256i lo = _mm256_shuffle_epi8(lut_lo, _mm256_and_si256(x, nibble));
        // The 16-bit shift pulls bits of the high byte into the low one; the nibble mask removes
        // them and keeps each table index within 0..15.
        const __m256i hi = _mm256_shuffle_epi8(lut_hi, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble));
        const __m256i r = _mm256_and_si256(_mm256_or_si256(lo, hi), value);
        const __m256i a = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(r));
        const __m256i b = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(r, 1));
        _mm256_storeu_ps(dst + i, _mm256_fmadd_ps(_mm256_cvtepi32_ps(a), scale, offset));
        _mm256_storeu_ps(dst + i + 8, _mm256_fmadd_ps(_mm256_cvtepi32_ps(b), scale, offset));
    }
    // The remaining samples, fewer than 16, take the plain loop, so nothing is read or written
    // past out. With out = 2046, 2032 go through the blocks and 14 through here.
    decode_plain(src + 2 * i, 2, out - i, s, dst + i);
}

// GCC 12 takes the undefined start values inside its AVX-512 headers for uninitialised use.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f,avx512bw"))) void decode_avx512(const std::uint8_t* src, int out, float s, float* dst)
{
    const __m512i lut_lo = _mm512_load_si512(nibble_tables.lo);
    const __m512i lut_hi = _mm512_load_si512(nibble_tables.hi);
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    const __m512i value = _mm512_set1_epi16(0x3FFF);
    const __m512 scale = _mm512_set1_ps(s / 8192.0f);
    const __m512 offset = _mm512_set1_ps(-s);
    int i = 0;
    for (; i + 32 <= out; i += 32) {
        const __m512i x = _mm512_loadu_si512(src + 2 * i);
        const __m512i lo = _mm512_shuffle_epi8(lut_lo, _mm512_and_si512(x, nibble));
        const __m512i hi = _mm512_shuffle_epi8(lut_hi, _mm512_and_si512(_mm512_srli_epi16(x, 4), nibble));
        const __m512i r = _mm512_and_si512(_mm512_or_si512(lo, hi), value);
        const __m512i a = _mm512_cvtepu16_epi32(_mm512_castsi512_si256(r));
        const __m512i b = _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(r, 1));
        _mm512_storeu_ps(dst + i, _mm512_fmadd_ps(_mm512_cvtepi32_ps(a), scale, offset));
        _mm512_storeu_ps(dst + i + 16, _mm512_fmadd_ps(_mm512_cvtepi32_ps(b), scale, offset));
    }
    decode_plain(src + 2 * i, 2, out - i, s, dst + i);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

using contiguous_fn = void (*)(const std::uint8_t*, int, float, float*);

void decode_plain_contiguous(const std::uint8_t* src, int out, float s, float* dst) { decode_plain(src, 2, out, s, dst); }

// Gives nullptr for a kernel this processor or build cannot run; the plain one is available
// everywhere.
contiguous_fn kernel_fn(orvi_kernel k)
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (k == orvi_kernel::avx512 && __builtin_cpu_supports("avx512bw"))
        return decode_avx512;
    if (k == orvi_kernel::avx2 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return decode_avx2;
#endif
    return k == orvi_kernel::plain ? decode_plain_contiguous : nullptr;
}

// The widest kernel this processor runs, chosen at the first frame.
contiguous_fn& contiguous_kernel()
{
    static contiguous_fn fn = [] {
        for (orvi_kernel k : {orvi_kernel::avx512, orvi_kernel::avx2})
            if (contiguous_fn f = kernel_fn(k))
                return f;
        return kernel_fn(orvi_kernel::plain);
    }();
    return fn;
}

} // namespace

// Returns the samples available per channel after thinning by f, which may exceed the number
// written: dst gets at most capacity. With capacity 0 nothing is written and dst may be null, yet
// the count is still returned. A zero or negative result means no samples follow the head.
int orvi_decode_samples(const std::uint8_t* buf, int count, int k, int f, int sign, float* dst, int capacity)
{
    if (k < 0)
        return -1;
    const int n = (count - orvi_head_size - k) / 2; // may be negative: the C++ division truncates as div
    if (n <= 0)
        return n;
    if (f < 1)
        f = 1;
    // Rounds down to an even count below n before thinning. Example: 4096 bytes after the head
    // give n = 2048, m = 1023 and 2046 samples, or 511 with f = 4.
    const int m = (n - 1) / 2;
    const int kept = (2 * m) / f;
    const int out = std::clamp(kept, 0, std::max(capacity, 0));
    const float s = sign < 0 ? -1.0f : 1.0f;
    if (out > 0 && f == 1)
        contiguous_kernel()(buf + k + orvi_head_size, out, s, dst);
    else if (out > 0)
        decode_plain(buf + k + orvi_head_size, 2 * static_cast<std::ptrdiff_t>(f), out, s, dst);
    return kept;
}

bool orvi_select_kernel(orvi_kernel k)
{
    // An unsupported choice leaves the current kernel in place and returns false. A choice made
    // before the first frame also holds, since the automatic pick runs only once, before this
    // assignment.
    const contiguous_fn f = kernel_fn(k);
    if (f)
        contiguous_kernel() = f;
    return f != nullptr;
}
