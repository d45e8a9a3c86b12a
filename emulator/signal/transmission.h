#pragma once
// One shot of a scene seen in transmission (the CT phantom, the beam field): the TGC channel a
// ramp; with the transmitter on and a probe, one burst of the probe's frequency (an envelope
// rising as a quarter sine within rise_us, then a Gaussian decay about two cycles long, the
// carrier starting at its peak), its envelope on the envelope channel; table noise on every
// channel. The test arrangement (T/R 4) gives a 5 MHz burst of `amplitude` at 1 us.
#include "emulator/signal/orvi_signal.h"

#include <vector>

namespace sonavix::emu {

struct TransmissionBurst {
    double amplitude = 0;    // without the scene, at gain + output = reference_db
    double reference_db = 0;
    double rise_us = 0;
    double noise = 0;        // standard deviation
    double arrival_us = 0;   // what the scene makes of the shot
    double seen_amplitude = 0;
};

void render_transmission(const OrviShot& shot, float* out, int n, const TransmissionBurst& b);

// Unit-variance noise values, made once; a shot reads a stretch of them from a place its
// counter and channel choose, so the same shot always gets the same noise.
const std::vector<float>& noise_table();

} // namespace sonavix::emu
