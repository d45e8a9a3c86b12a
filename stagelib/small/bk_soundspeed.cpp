/*
 * Computes the speed of sound from two polynomials in T, the second scaled by P.
 */
#include "stagelib/small/bk_soundspeed.h"

namespace {

constexpr double C00 = 1402.388, C01 = 5.03830, C02 = -5.81090e-2, C03 = 3.3432e-4, C04 = -1.47797e-6,
                 C05 = 3.1419e-9;
constexpr double C10 = 0.153563, C11 = 6.8999e-4, C12 = -8.1829e-6, C13 = 1.3632e-7, C14 = -6.1260e-10;

} // namespace

double sound_speed(double P, double T)
{
    // The nested form needs no powers of T; at T = 0 only C00 remains, so sound_speed(0, 0) is
    // 1402.388.
    const double cw0 = C00 + T * (C01 + T * (C02 + T * (C03 + T * (C04 + T * C05))));
    const double cw1 = C10 + T * (C11 + T * (C12 + T * (C13 + T * C14)));
    return cw0 + P * cw1;
}

double sound_speed_0(float T) { return sound_speed(0, T); }
