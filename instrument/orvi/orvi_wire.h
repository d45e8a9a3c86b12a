#pragma once
// The ORVI unit's command channel, as bytes: the bit reversal of every reply byte and the
// 33-byte parameter message. No I/O here.
#include "instrument/params/orvi_type.h"

#include <QString>

#include <array>
#include <cstdint>

// Entry b holds b with its bit order reversed (bit 0 <-> bit 7, 1 <-> 6, 2 <-> 5, 3 <-> 4).
extern const std::array<std::uint8_t, 256> orvi_bitreverse;

constexpr std::size_t orvi_param_message_size = 33;

// cmd, then the block in wire order (words low byte first, trans before gain), then 7 zeros.
std::array<std::uint8_t, orvi_param_message_size> orvi_param_message(std::uint8_t cmd, const r_bytepara& b);

// "2.3" for 23: the tens, a point, the ones.
QString orvi_version_text(int v);
