#pragma once
// A sound-field scene for the virtual unit: a transducer in water sends a Gaussian beam, and a
// second transducer carried by the stage receives it in transmission. The beam is narrowest at
// focus_mm (a focused transducer's focus, or a plane one's near-field length, where the on-axis
// amplitude has its maximum) and widens with the distance from there:
//   w(z) = waist_mm * sqrt(1 + ((z - focus_mm) / rayleigh_mm)^2),
//   A(z, lateral) = amplitude * waist_mm / w(z) * exp(-((lateral - axis_mm) / w(z))^2).
// The receiver stands where the stage puts it: with x_along_beam false (line scans) X moves it
// across the beam at the axial distance distance_mm; with x_along_beam true (angle scans) X
// moves it away from the transducer, starting at distance_mm. The rotation axis (stage Z) turns
// the transducer about its face, so a turn by phi sees the receiver at phi off the beam axis.
// The burst arrives after the path from the transducer's face to the receiver.
#include "emulator/signal/orvi_signal.h"

namespace sonavix::emu {

class BeamField final : public OrviSignal {
public:
    double water_m_s = 1480;
    double focus_mm = 40;      // depth of the narrowest beam (on-axis maximum)
    double waist_mm = 2;       // 1/e amplitude radius at the focus
    double rayleigh_mm = 20;   // distance from the focus over which the width grows by sqrt(2)
    double axis_mm = 0;        // lateral offset of the beam axis
    double distance_mm = 40;   // receiver's axial distance at the stage's zero point
    bool x_along_beam = false; // X moves the receiver along the beam (else across it)
    double amplitude = 0.5;    // on-axis amplitude at the focus at gain + output = reference_db
    double reference_db = 15;
    double rise_us = 0.05;
    double noise = 0.002;
    // The stage's micro-steps as the program counts them (as in CtPhantom).
    double x_microsteps_per_mm = 3200;
    double z_microsteps_per_degree = 3200.0 / 360.0;

    // 1/e amplitude radius at the axial distance z.
    double width_at(double z_mm) const;
    // Amplitude (at reference_db) and arrival time of the burst for the receiver at x (stage X in
    // mm) with the transducer turned by angle_deg.
    struct Seen {
        double axial_mm = 0;
        double lateral_mm = 0;
        double amplitude = 0;
        double arrival_us = 0;
    };
    Seen seen_at(double x_mm, double angle_deg) const;

    void render(const OrviShot& shot, float* out, int n) override;
};

} // namespace sonavix::emu
