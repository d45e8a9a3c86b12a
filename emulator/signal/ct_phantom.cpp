/*
 * Follows one straight ray per shot through a cylinder and turns the length inside the material
 * into the burst's delay and loss. stage_of reads the stage, path_at does the geometry, and render
 * hands the result to render_transmission. The ray keeps its direction while the sample turns, so
 * rotation only shifts the centres sideways.
 */
#include "emulator/signal/ct_phantom.h"
#include "emulator/signal/transmission.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonavix::emu {

namespace {

double chord(double radius, double d) { return std::fabs(d) < radius ? 2.0 * std::sqrt(radius * radius - d * d) : 0.0; }

} // namespace

CtPhantom::Path CtPhantom::path_at(double x_mm, double angle_deg) const
{
    const double th = angle_deg * std::numbers::pi / 180.0;
    // Lateral place of a turned point: a point (x, y) of the sample lies at x cos - y sin
    // across the beam.
    auto lateral = [&](double x, double y) { return x * std::cos(th) - y * std::sin(th); };
    Path p;
    p.chord_mm = chord(radius_mm, x_mm - lateral(centre_x_mm, centre_y_mm));
    // The bore's chord counts as water; the floor at zero covers a bore that reaches outside the
    // cylinder.
    if (bore_radius_mm > 0)
        p.chord_mm = std::max(0.0, p.chord_mm - chord(bore_radius_mm, x_mm - lateral(bore_x_mm, bore_y_mm)));
    // mm / (m/s) = ms, times 1000 for us
    p.arrival_us = path_mm * 1e3 / water_m_s + p.chord_mm * 1e3 * (1.0 / sample_m_s - 1.0 / water_m_s);
    // With the defaults at x = 0 the chord is 20 mm: amplitude 0.5 * exp(-1) = 0.184, arrival 1.75
    // us earlier than through water alone.
    p.amplitude = amplitude * std::exp(-mu_per_mm * p.chord_mm);
    return p;
}

void CtPhantom::stage_of(const OrviShot& shot, double& x_mm, double& angle_deg) const
{
    x_mm = 0;
    angle_deg = 0;
    if (!shot.stage_known)
        return;
    if (x_microsteps_per_mm != 0)
        x_mm = (double(shot.stage_microsteps[0]) - axis_x_microsteps) / x_microsteps_per_mm;
    if (z_microsteps_per_degree != 0)
        angle_deg = double(shot.stage_microsteps[2]) / z_microsteps_per_degree;
}

void CtPhantom::render(const OrviShot& shot, float* out, int n)
{
    double x_mm = 0, angle = 0;
    stage_of(shot, x_mm, angle);
    const Path p = path_at(x_mm, angle);
    render_transmission(shot, out, n, {amplitude, reference_db, rise_us, noise, p.arrival_us, p.amplitude});
}

} // namespace sonavix::emu
