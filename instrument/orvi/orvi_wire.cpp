/*
 * Packs a parameter block into the unit's message and supplies the bit-reversal table and the
 * version text; the constant table is the only data kept here.
 */
#include "instrument/orvi/orvi_wire.h"

#include <QString>

namespace {

std::array<std::uint8_t, 256> build_reverse()
{
    std::array<std::uint8_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned r = 0;
        // Bit i of b lands on bit 7 - i of r: b = 6 has bits 1 and 2 set and gives 0x40 | 0x20 =
        // 0x60.
        for (unsigned i = 0; i < 8; ++i)
            if (b & (1u << i))
                r |= 0x80u >> i;
        t[b] = static_cast<std::uint8_t>(r);
    }
    return t;
}

} // namespace

const std::array<std::uint8_t, 256> orvi_bitreverse = build_reverse();

// The list must stay at 1 + 25 + 7 = 33 entries: a shorter one still compiles and ends in zeros.
std::array<std::uint8_t, orvi_param_message_size> orvi_param_message(std::uint8_t cmd, const r_bytepara& b)
{
    // The record holds words high byte first; the wire wants them low byte first.
    return {cmd,
            b.prt[1],        b.prt[0],
            b.getanz[1],     b.getanz[0],
            b.trig_delay[1], b.trig_delay[0],
            b.samplerate,    b.channel,    b.adcset,
            b.trans,         b.gain,       b.rt,
            b.filter1,       b.filter2,    b.triggerset, b.setrefresh,
            b.anzsyncch,
            b.syncch1,       b.syncch2,    b.syncch3,    b.syncch4,
            b.syncrt1,       b.syncrt2,    b.syncrt3,    b.syncrt4,
            0, 0, 0, 0, 0, 0, 0};
}

QString orvi_version_text(int v) { return QString::number(v / 10) + "." + QString::number(v % 10); }
