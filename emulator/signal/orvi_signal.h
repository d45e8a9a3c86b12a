#pragma once
// What the virtual ORVI unit's receiver sees on one shot: a pluggable signal model renders the
// amplitudes (-1..1, before the ADC) of one channel for the unit's settings of that shot.
#include <array>
#include <cstdint>
#include <vector>

namespace sonavix::emu {

// Channel codes of the unit.
enum : std::uint8_t { orvi_ch_nf = 1, orvi_ch_hf = 2, orvi_ch_tgc = 3, orvi_ch_spare = 4 };

struct OrviShot {
    std::uint32_t counter = 0;      // shot counter (also seeds the noise)
    std::uint8_t channel_code = 2;  // 1 NF (envelope), 2 HF (echo signal), 3 TGC, 4 spare
    std::uint8_t rt = 0;            // T/R arrangement: 0 T1-R1, 1 T1-R2, 2 T2-R1, 3 T2-R2, 4 test pulse
    double sample_rate_hz = 100e6;  // ADC rate
    double delay_us = 0;            // trigger delay: time of the first sample after the pulse
    double gain_db = 20;            // receiver gain
    double output_db = 15;          // transmitter output; negative: transmitter off
    double probe_mhz = 2;           // centre frequency of the receiving probe; 0: no probe
    std::int64_t time_us = 0;       // clock time of the shot
    // Where the stage's axes (X, Y, Z) stood at the shot, in micro-steps; known only when a
    // stage is wired to the unit (the virtual lab does).
    bool stage_known = false;
    std::array<std::int64_t, 3> stage_microsteps{};
};

class OrviSignal {
public:
    virtual ~OrviSignal() = default;
    // n amplitudes of the shot into out.
    virtual void render(const OrviShot& shot, float* out, int n) = 0;
};

// A plate in a water tank: the probe faces the plate through a water path; reflection shows the
// front-wall echo and a train of back-wall echoes, transmission (probe to probe across the plate)
// one through pulse, the test arrangement one pulse shortly after the trigger. Echoes are pulses
// at the probe's frequency; their size follows gain and output in dB; a little noise rides on
// everything.
class PlateInWater final : public OrviSignal {
public:
    double water_mm = 30;     // water path from probe to plate
    double plate_mm = 10;     // plate thickness
    double water_m_s = 1480;  // sound velocity in water
    double plate_m_s = 5900;  // sound velocity in the plate (steel)
    double front_echo = 0.02; // front-wall amplitude at 0 dB gain and 0 dB output
    double back_ratio = 0.5;  // first back-wall echo relative to the front wall
    double multiple_ratio = 0.4; // each further back-wall echo relative to the one before
    double plate_db_per_mm = 0.05; // attenuation in the plate, per mm of path
    double through_gain = 0.3;     // through pulse (transmission) relative to the front wall
    double flaw_mm = 0;            // depth of a flaw below the front wall; 0: none
    double flaw_echo = 0.3;        // flaw echo relative to the front wall
    double noise = 0.002;     // standard deviation of the noise

    void render(const OrviShot& shot, float* out, int n) override;

private:
    // The echoes without noise depend only on the settings and the scene: the last ones of each
    // channel are kept, so a stream of equal shots only adds fresh noise.
    struct Clean {
        std::vector<double> key;
        std::vector<float> values;
    };
    std::vector<double> clean_key(const OrviShot& shot, int n) const;
    void render_clean(const OrviShot& shot, float* out, int n) const;
    Clean clean_[5];
};

} // namespace sonavix::emu
