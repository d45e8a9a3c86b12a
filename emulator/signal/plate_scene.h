#pragma once
// A plate in water under a probe that the stage carries along X: the plate has a step in its
// front face (the water path grows by step_mm from step_at_mm on) and a flat-bottomed hole
// from hole_from_mm to hole_to_mm whose bottom echoes hole_depth_mm below the front face. The
// echoes themselves are those of PlateInWater, set up for the X of each shot.
#include "emulator/signal/orvi_signal.h"

namespace sonavix::emu {

class PlateScene final : public OrviSignal {
public:
    PlateInWater plate;        // the echo model; water_mm and plate_mm are the left part's
    // Stage micro-steps of X per mm of the program's X; negative when the motor runs against it.
    double microsteps_per_mm_x = 1000000.0 / 1875;
    double step_at_mm = 40;    // the front face steps back from here on
    double step_mm = 3;        // by this much (the plate gets thinner by the same)
    double hole_from_mm = 60;  // the hole's extent along X
    double hole_to_mm = 70;
    double hole_depth_mm = 4;  // its bottom below the front face

    // X of a shot in mm (0 when the stage is unknown).
    double x_mm(const OrviShot& shot) const;
    // Water path and depth of the hole's echo below the front face (0: none) at x.
    double water_at(double x) const;
    double hole_at(double x) const;

    void render(const OrviShot& shot, float* out, int n) override;

private:
    double base_water_ = -1;
    double base_plate_ = -1;
};

} // namespace sonavix::emu
