#pragma once
// The ORVI unit's frames on channel A, as bytes: one frame per shot and channel, a 64-byte head
// (found by its mark, the 32-bit value 1 at offset 59) followed by 14-bit samples of two
// bit-reversed bytes each. Pure functions: no I/O, no state.
#include <cstdint>

constexpr int orvi_head_size = 64;
constexpr int orvi_mark_offset = 59;

// The evaluated head bytes, as they arrive (head bytes are not bit-reversed).
struct orvi_head {
    std::uint32_t allz = 0;  // shot counter, 24 bits (bytes 0, 4, 8)
    std::uint16_t leerz = 0; // bytes 12, 16
    std::uint8_t info1 = 0;  // bits 0-1 T/R, 2-4 output step, 5-7 gain step
    std::uint16_t adc1 = 0;  // bytes 24, 28
    std::uint16_t adc2 = 0;  // bytes 32, 36
    std::uint8_t probe1 = 0; // raw; probe code = round(value / 25)
    std::uint8_t probe2 = 0;
    std::uint8_t ss = 0;     // transmit level digit
    std::uint8_t info2 = 0;  // bits 0-2 channel code, bit 7 trigger (1 external)
};

// Whether a whole head with its mark starts at k in buf[0..count).
bool orvi_head_at(const std::uint8_t* buf, int count, int k);
// Offset of the head: expected when the mark is there, else the first of 0, 1, 2, ... that holds
// one. Only offsets where a whole head fits are looked at. -1 when there is none.
int orvi_find_head(const std::uint8_t* buf, int count, int expected);
// The 64 bytes at head.
orvi_head orvi_read_head(const std::uint8_t* head);

// Amplitude of one sample from its two bytes as they arrive: the reversed bytes form
// (high AND 0x3F) * 256 + low, 0..16383, and the amplitude is (value / 8192 - 1) * sign.
float orvi_amplitude(std::uint8_t low, std::uint8_t high, int sign);

// Samples of the frame whose head is at k in buf[0..count). n := (count - 64 - k) div 2 sample
// slots follow the head; n <= 0 returns n. Otherwise m := (n - 1) div 2 and the frame keeps
// kept := (2m) div f samples, every f-th (f: thinning factor, below 1 counts as 1); the last
// pair is never kept, as the reader takes a few bytes more than the unit sends. The first
// min(kept, capacity) amplitudes go to dst. Returns kept.
int orvi_decode_samples(const std::uint8_t* buf, int count, int k, int f, int sign, float* dst, int capacity);

// The sample kernels: the plain loop and the vector units' (chosen by the processor at the first
// frame). Tests select each in turn; false when the processor has no such unit.
enum class orvi_kernel { plain, avx2, avx512 };
bool orvi_select_kernel(orvi_kernel k);
