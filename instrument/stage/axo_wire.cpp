#include "instrument/stage/axo_wire.h"

#include "instrument/serial/u_byteops.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

TMCS decode_reply(std::uint8_t sent, std::uint8_t reply)
{
    const int c = reply & 0x1F;
    const int s = reply >> 5;
    if (c != nibble_sum(sent) || s > 3)
        return mc_undef;
    return static_cast<TMCS>(s);
}

std::uint8_t encode_reply(std::uint8_t sent, std::uint8_t state)
{
    return static_cast<std::uint8_t>(((state & 7) << 5) | nibble_sum(sent));
}

void int_to_bytes3(std::int64_t v, std::uint8_t out[3])
{
    const auto u = static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, max_count3));
    out[0] = static_cast<std::uint8_t>(u & 0xFF);
    out[1] = static_cast<std::uint8_t>((u >> 8) & 0xFF);
    out[2] = static_cast<std::uint8_t>((u >> 16) & 0xFF);
}

std::int32_t bytes3_to_int(const std::uint8_t in[3])
{
    return static_cast<std::int32_t>(in[0] | (in[1] << 8) | (in[2] << 16));
}

double step_period_us(std::uint8_t coarse, std::uint8_t fine) { return coarse * 50 + fine * 0.3255 + 6; }

speed_bytes speed_timing(int minpause_us, int p, int speedfak)
{
    // The quotient is a single in the controller's arithmetic; 0 % would divide by zero.
    const float q = static_cast<float>(std::max(p, 1)) / static_cast<float>(std::max(speedfak, 1));
    const int t = static_cast<int>(std::nearbyint(minpause_us / ((static_cast<double>(q)) / 100.0))) - 6;
    speed_bytes b;
    b.coarse = static_cast<std::uint8_t>(std::clamp(t / 50, 0, 255));
    const int fine = static_cast<int>(std::nearbyint((t % 50) / 0.3255));
    b.fine = static_cast<std::uint8_t>(std::clamp(fine, 1, 153));
    b.period_us = static_cast<int>(std::nearbyint(step_period_us(b.coarse, b.fine)));
    return b;
}

void calc_axis(r_axis& a)
{
    const int f = a.stepsizeindex == 0 ? 16 : 1;
    const int steps = std::max(a.steps, 1);
    a.mindist = static_cast<int>(std::nearbyint(static_cast<double>(a.slope) / steps / f * 1000.0));
    a.minangle = static_cast<int>(std::nearbyint(360.0 / steps / f * 1000.0));
    a.minpause = 1600 / f;
    a.direction = a.dirinvert ? 1 : -1;
}

double step_angle_deg(const r_axis& a)
{
    const int f = a.stepsizeindex == 0 ? 16 : 1;
    return a.steps > 0 ? 360.0 / a.steps / f : 0.0;
}

double axis_speed(const r_axis& a, int p, int speedfak)
{
    const speed_bytes b = speed_timing(a.minpause, p, speedfak);
    return b.period_us > 0 ? a.mindist / static_cast<double>(b.period_us) : 0.0;
}

int weg_to_steps(int fak, std::int64_t weg)
{
    if (fak == 0 || weg == 0)
        return 0;
    const double n = std::nearbyint(static_cast<double>(weg) / fak);
    return static_cast<int>(std::min(std::fabs(n), 2147483647.0));
}

QString axo_code_text(int code)
{
    switch (code) {
    case 0: return QStringLiteral("OK !!!");
    case 201: return QStringLiteral("no adapter found");
    case 202: return QStringLiteral("adapter found, but no connection to scanner (no reset)");
    case 203: return QStringLiteral("wrong adapter found");
    case 204: return QStringLiteral("no init from MC");
    case 205: return QStringLiteral("adapter found, but manual moving");
    case 206: return QStringLiteral("adapter found, but PC moving");
    case 207: return QStringLiteral("adapter found, but conrol in data mode");
    case 210: return QStringLiteral("error end position query");
    case 211: return QStringLiteral("end position reached");
    case 212: return QStringLiteral("error end position, sensless direction");
    case 213: return QStringLiteral("error start moving");
    case 220: return QStringLiteral("no direction set");
    case 223: return QStringLiteral("error sending fix current");
    case 224: return QStringLiteral("error sending speed");
    case 225: return QStringLiteral("error sending step number");
    case 226: return QStringLiteral("error sending step size");
    case 227: return QStringLiteral("error waiting  for move end");
    case 228: return QStringLiteral("error sending full current");
    case 229: return QStringLiteral("error sending recuce current");
    case 230: return QStringLiteral("XY-error: send large y");
    case 231: return QStringLiteral("XY-error: wait large y");
    case 232: return QStringLiteral("XY-error: send small x");
    case 233: return QStringLiteral("XY-error: wait small x");
    case 235: return QStringLiteral("XY-error: send large x");
    case 236: return QStringLiteral("XY-error: wait large x");
    case 237: return QStringLiteral("XY-error: send small y");
    case 238: return QStringLiteral("XY-error: wait small y");
    case 251: return QStringLiteral("rests in X direction");
    case 252: return QStringLiteral("rests in Y direction");
    case 253: return QStringLiteral("rests in Z direction");
    case 254: return QStringLiteral("rests in X for XY");
    case 255: return QStringLiteral("rests in Y for XY");
    case 260: return QStringLiteral("Cancel XY");
    case 300: return QStringLiteral("Cancel");
    case 310: return QStringLiteral("CTS lost");
    case 400: return QStringLiteral("Error los");
    case 501: return QStringLiteral("wrong zustand");
    case 502: return QStringLiteral("error open allstrom-usb");
    case 601: return QStringLiteral("moving stop");
    case 602: return QStringLiteral("not able to stop moving");
    case 603: return QStringLiteral("moving was stopped before");
    case 604: return QStringLiteral("no connection, reset \u00b5C");
    default: return QStringLiteral("other error");
    }
}

QString axo_state_text(TMCS s)
{
    switch (s) {
    case mc_manf: return QStringLiteral("manual switch");
    case mc_noconn: return QStringLiteral("no connection to device");
    case mc_undef: return QStringLiteral("undefined staus");
    default: return {};
    }
}
