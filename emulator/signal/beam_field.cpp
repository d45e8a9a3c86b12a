/*
 * Turns a shot's stage position into the burst a receiver picks up in a Gaussian beam. render
 * scales the micro-steps to mm and degrees, seen_at rotates that position into the beam's frame
 * and asks width_at for the spread, and render_transmission draws the result. No state is kept
 * between shots.
 */
#include "emulator/signal/beam_field.h"
#include "emulator/signal/transmission.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonavix::emu {

double BeamField::width_at(double z_mm) const
{
    const double zr = rayleigh_mm > 0 ? rayleigh_mm : 1e-9;
    const double d = (z_mm - focus_mm) / zr;
    // With the default beam, z = 60 gives d = 1 and a width of 2.83 mm.
    return waist_mm * std::sqrt(1.0 + d * d);
}

BeamField::Seen BeamField::seen_at(double x_mm, double angle_deg) const
{
    const double axial0 = x_along_beam ? distance_mm + x_mm : distance_mm;
    const double lateral0 = x_along_beam ? 0.0 : x_mm;
    const double th = angle_deg * std::numbers::pi / 180.0;
    // A turn by th puts the receiver at th off the beam axis (lateral r sin th).
    Seen s;
    s.axial_mm = axial0 * std::cos(th) - lateral0 * std::sin(th);
    s.lateral_mm = axial0 * std::sin(th) + lateral0 * std::cos(th);
    const double w = width_at(s.axial_mm);
    const double d = (s.lateral_mm - axis_mm) / w;
    // Zero at or behind the transducer's face; a zero waist also ends here, which discards the
    // infinite or NaN d computed above.
    s.amplitude = s.axial_mm > 0 && w > 0 ? amplitude * waist_mm / w * std::exp(-d * d) : 0.0;
    s.arrival_us = std::hypot(s.axial_mm, s.lateral_mm) * 1e3 / water_m_s;
    return s;
}

void BeamField::render(const OrviShot& shot, float* out, int n)
{
    double x_mm = 0, angle = 0;
    if (shot.stage_known) {
        if (x_microsteps_per_mm != 0)
            x_mm = double(shot.stage_microsteps[0]) / x_microsteps_per_mm;
        if (z_microsteps_per_degree != 0)
            angle = double(shot.stage_microsteps[2]) / z_microsteps_per_degree;
    }
    const Seen s = seen_at(x_mm, angle);
    render_transmission(shot, out, n, {amplitude, reference_db, rise_us, noise, s.arrival_us, s.amplitude});
}

} // namespace sonavix::emu
