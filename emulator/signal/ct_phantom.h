#pragma once
// A CT sample for the virtual unit: a cylinder in water standing on the stage's rotation axis
// (Z), seen in transmission by a transducer pair that the stage carries along X. For each shot
// the received burst has the amplitude A0 * exp(-mu * chord) and arrives at
// L / c0 + chord * (1 / c - 1 / c0), the chord being the cylinder's share of the straight path
// between the transducers at the stage's X position, with the sample turned by the stage's Z.
// The cylinder may have a water-filled bore parallel to its axis, which shortens the chord.
// Install it with VirtualLab::orvi.set_signal(std::make_unique<CtPhantom>()).
#include "emulator/signal/orvi_signal.h"

namespace sonavix::emu {

class CtPhantom final : public OrviSignal {
public:
    double water_m_s = 1480;      // c0
    double path_mm = 60;          // L, transmitter to receiver
    double radius_mm = 10;        // cylinder radius
    double sample_m_s = 1700;     // c inside the cylinder
    double mu_per_mm = 0.05;      // attenuation inside the cylinder, nepers per mm
    // Centre of the cylinder in the sample's own frame (turning with it); 0, 0 is on the axis.
    double centre_x_mm = 0;
    double centre_y_mm = 0;
    // A bore filled with water (radius 0: none), its centre in the sample's frame; it lies
    // inside the cylinder.
    double bore_radius_mm = 0;
    double bore_x_mm = 0;
    double bore_y_mm = 0;
    double amplitude = 0.5;       // A0 at gain + output = reference_db, without the cylinder
    double reference_db = 35;
    double rise_us = 0.05;        // rise of the burst's envelope
    double noise = 0.002;         // standard deviation of the noise
    // Stage settings the phantom reads the micro-steps with: X micro-steps per mm (1e6 / the X
    // axis' nm per step), Z micro-steps per degree (1000 / the Z axis' millidegrees per step),
    // and the X micro-step position of the rotation axis.
    double x_microsteps_per_mm = 3200;
    double z_microsteps_per_degree = 3200.0 / 360.0;
    double axis_x_microsteps = 0;

    // Geometry of one shot (X relative to the axis in mm, rotation in degrees).
    struct Path {
        double chord_mm = 0;
        double arrival_us = 0;
        double amplitude = 0; // at gain + output = reference_db
    };
    Path path_at(double x_mm, double angle_deg) const;
    // Where the shot's stage stood: X in mm from the axis and the rotation in degrees (0, 0 when
    // the stage is not known).
    void stage_of(const OrviShot& shot, double& x_mm, double& angle_deg) const;

    void render(const OrviShot& shot, float* out, int n) override;
};

} // namespace sonavix::emu
