#pragma once
// Pure encoding and arithmetic of the stage protocol and axis model: reply decoding, 24-bit
// counts, speed bytes, step arithmetic and the error texts. No I/O, no clock.
#include "instrument/stage/axo_types.h"

#include <QString>

#include <cstdint>

// State of a reply byte to the byte sent: bits 7..5 the state, bits 4..0 the check value,
// which must equal nibble_sum(sent).
TMCS decode_reply(std::uint8_t sent, std::uint8_t reply);
// The reply a controller in state s gives to sent.
std::uint8_t encode_reply(std::uint8_t sent, std::uint8_t state);

// Three bytes, low first, of v (0..16777215; larger values are cut to 16777215).
void int_to_bytes3(std::int64_t v, std::uint8_t out[3]);
std::int32_t bytes3_to_int(const std::uint8_t in[3]);
constexpr std::int32_t max_count3 = 16777215;

// The controller makes one step per coarse * 50 + fine * 0.3255 + 6 us.
struct speed_bytes {
    std::uint8_t coarse = 0;
    std::uint8_t fine = 1;
    int period_us = 0; // the real step period, rounded
};
// Speed p percent (of speedfak) on an axis with shortest period minpause_us.
speed_bytes speed_timing(int minpause_us, int p, int speedfak);
// Step period of the two bytes in us (not rounded).
double step_period_us(std::uint8_t coarse, std::uint8_t fine);

// Derived values of one axis: mindist, minangle, minpause and direction (vmax needs the speed).
void calc_axis(r_axis& a);
// Exact angle of one step in degrees: 360 / steps / micro-steps. minangle is this in whole
// millidegrees for showing; conversions use this one (112 for 112.5 would be 0.44 % off).
double step_angle_deg(const r_axis& a);
// Speed in mm/s of axis a at p percent.
double axis_speed(const r_axis& a, int p, int speedfak);
// Steps for weg nm at fak nm per step: 0 when either is 0, else |round(weg / fak)|.
int weg_to_steps(int fak, std::int64_t weg);

// The text of a stage error code (without the state suffix); negative codes are not in the
// table (the USB layer names them).
QString axo_code_text(int code);
// The suffix for the controller state ("" for states without one).
QString axo_state_text(TMCS s);
