#pragma once
// Shared numeric types, globals and colour tables that the whole program takes for granted.
#include <array>
#include <cstdint>
#include <vector>

struct complex_single {
    float re = 0;
    float im = 0;
};

// Rounding direction of near2pot.
enum class Tstate { zero, posi, nega };

using bpaar = std::array<std::uint8_t, 2>; // high byte, low byte of a 16-bit device parameter
using spaar = std::array<float, 2>;

constexpr int dat_high = 16384; // fixed arrays run 0..16384, one more than the largest FFT length
using ddat = std::array<double, dat_high + 1>;
using cdat = std::array<complex_single, dat_high + 1>;
using pcdat = cdat*;
using Arrsingle = std::vector<float>;
using pArrsingle = Arrsingle*;

// Expert mode; false at start.
extern bool koenner;

constexpr double value_resolution = 1e-10; // grid of the value controls
constexpr int single_size = 4;
constexpr int integer_size = 4;
constexpr int million = 1000000;
constexpr int max_word = 65535;

// Diagram colours by channel and cursor number (TColor: red in the low byte).
extern const std::array<std::int32_t, 11> channel_colors;
extern const std::array<std::int32_t, 11> cursor_colors;

// 16385 zero doubles; the moving mean clears its buffer by copying it.
extern const ddat zero_ddat;
