#include "emulator/signal/plate_scene.h"

#include <cmath>

namespace sonavix::emu {

double PlateScene::x_mm(const OrviShot& shot) const
{
    if (!shot.stage_known || microsteps_per_mm_x == 0)
        return 0;
    return double(shot.stage_microsteps[0]) / microsteps_per_mm_x;
}

double PlateScene::water_at(double x) const
{
    const double base = base_water_ >= 0 ? base_water_ : plate.water_mm;
    return x >= step_at_mm ? base + step_mm : base;
}

double PlateScene::hole_at(double x) const { return x >= hole_from_mm && x < hole_to_mm ? hole_depth_mm : 0.0; }

void PlateScene::render(const OrviShot& shot, float* out, int n)
{
    // The plate's own settings are the left part; each shot moves the front face and the hole.
    if (base_water_ < 0) {
        base_water_ = plate.water_mm;
        base_plate_ = plate.plate_mm;
    }
    const double x = x_mm(shot);
    const bool stepped = x >= step_at_mm;
    plate.water_mm = water_at(x);
    plate.plate_mm = stepped ? base_plate_ - step_mm : base_plate_;
    plate.flaw_mm = hole_at(x);
    plate.render(shot, out, n);
}

} // namespace sonavix::emu
