#include "emulator/simfiles/simfiles.h"

#include "emulator/signal/orvi_frame_encoder.h"
#include "emulator/signal/orvi_signal.h"
#include "instrument/raw/orvi_arr.h"

#include <QDir>

#include <cmath>
#include <functional>
#include <vector>

using sonavix::emu::OrviShot;
using sonavix::emu::PlateInWater;

namespace simfiles {

namespace {

constexpr double pi = 3.141592653589793;

// One file: the recording settings and how the scene changes from row to row.
struct Plan {
    int rows = 100;
    int spl = 100;
    int danz = 2000;
    int rate_code = 1;          // 0 100 MHz, 1 50 MHz, 2 25 MHz, 3 10 MHz
    int prt_us = 1000;
    int delay_us = 35;
    std::vector<int> channels{2}; // channel codes
    int rt = 0;                 // T/R arrangement of every channel
    int igain = 3, ioutput = 3; // 15 dB each
    std::vector<float> reserve; // header reserve[1..]
    std::function<void(int row, PlateInWater& scene)> scene;
};

double chord(double radius, double offset)
{
    return std::fabs(offset) < radius ? 2 * std::sqrt(radius * radius - offset * offset) : 0.0;
}

Plan plan_for(const QString& name)
{
    Plan p;
    if (name == "simamode.barr") { // a plate in water, echo and time-gain curve
        p.rows = 200;
        p.channels = {2, 3};
        p.scene = [](int, PlateInWater&) {};
    } else if (name == "simbmode.barr") { // the probe travels over a plate with a flaw and a step
        p.rows = 300;
        p.spl = 300;
        p.danz = 1500;
        p.scene = [](int row, PlateInWater& s) {
            const double x = row * 0.2; // mm
            s.water_mm = 30 + 0.02 * x;
            s.plate_mm = x > 45 ? 8 : 10;
            s.flaw_mm = (x > 20 && x < 32) ? 4 : 0;
        };
    } else if (name == "simmmode.barr") { // the plate moves to and fro in front of the probe
        p.rows = 300;
        p.spl = 300;
        p.danz = 1500;
        p.scene = [](int row, PlateInWater& s) { s.water_mm = 30 + 1.5 * std::sin(2 * pi * row / 60.0); };
    } else if (name == "simctmode.barr") { // a cylinder with a water-filled bore, by transmission
        // Angle step 30 degrees, line length 40 mm, step 2 mm: 12 lines of 21 positions.
        p.reserve = {30, 40, 2};
        p.rows = 12 * 21;
        p.spl = 21;
        p.danz = 1000;
        p.delay_us = 25;
        p.rt = 1;
        p.scene = [](int row, PlateInWater& s) {
            const double theta = (row / 21) * 30.0 * pi / 180.0;
            const double offset = (row % 21 - 10) * 2.0;
            const double path = chord(15, offset) - chord(5, offset - 7 * std::cos(theta));
            s.plate_mm = path;
            s.plate_m_s = 2700;
            s.plate_db_per_mm = 0.5;
            s.water_mm = (60 - path) / 2;
        };
    } else if (name == "simlinescan.barr") { // a receiver moved across the beam 50 mm away
        // Length, accuracy, line offset, width, accuracy width, scans, last depth, delta, direction.
        p.reserve = {40, 1, 50, 20, 1, 4, 100, 25, 0};
        p.rows = 41;
        p.spl = 41;
        p.danz = 1500;
        p.delay_us = 20;
        p.rt = 1;
        p.scene = [](int row, PlateInWater& s) {
            const double x = row - 20.0;
            s.plate_mm = 0;
            s.water_mm = std::sqrt(50.0 * 50.0 + x * x) / 2;
            s.through_gain = 0.3 * std::exp(-(x / 8) * (x / 8));
        };
    } else if (name == "simanglescan.barr") { // the receiver swept on arcs of 50 to 125 mm
        p.reserve = {40, 1, 50, 20, 1, 4, 100, 25, 0};
        p.rows = 4 * 41;
        p.spl = 41;
        p.danz = 3000;
        p.delay_us = 25;
        p.rt = 1;
        p.scene = [](int row, PlateInWater& s) {
            const double r = 50.0 + 25.0 * (row / 41);
            const double half = std::atan(10.0 / r);
            const double phi = -half + 2 * half * (row % 41) / 40.0;
            const double x = r * std::tan(phi);
            const double w = 6 + 0.08 * r;
            s.plate_mm = 0;
            s.water_mm = r / 2;
            s.through_gain = 0.3 * std::exp(-(x / w) * (x / w)) * 50.0 / r;
        };
    } else {
        p.rows = 0;
    }
    return p;
}

int thinning(int rate_code) { return rate_code == 2 ? 2 : rate_code == 3 ? 5 : 1; }

} // namespace

QStringList names()
{
    return {"simamode.barr", "simbmode.barr", "simmmode.barr", "simctmode.barr", "simlinescan.barr", "simanglescan.barr"};
}

bool write(const QString& folder, const QString& name, QString* why)
{
    const Plan plan = plan_for(name);
    if (plan.rows <= 0) {
        *why = "unknown simulation file " + name;
        return false;
    }
    QString failure;
    TOrviarr::message_hook = [&failure](const QString&, const QString& text) { failure = text; };
    const int nch = static_cast<int>(plan.channels.size());
    const int f = thinning(plan.rate_code);
    const int fetched = plan.danz * f;
    const double adc_hz = plan.rate_code == 0 ? 100e6 : 50e6;

    TOrviarr arr;
    r_paraset set;
    arr.paraset2zero(&set);
    set.syncpara.danz = static_cast<std::uint16_t>(plan.danz);
    set.syncpara.sc_anz = static_cast<std::uint8_t>(nch);
    set.headarr.spl = static_cast<float>(plan.spl);
    set.headarr.danz = static_cast<float>(plan.danz);
    set.headarr.samplerate = static_cast<float>(plan.rate_code);
    set.headarr.prt = static_cast<float>(plan.prt_us);
    set.headarr.sk1 = 2;  // "2 MHz"
    set.headarr.sk2 = 10; // "no probe"
    set.headarr.sync = -1;
    set.headarr.sc_anz = static_cast<float>(nch);
    for (int i = 1; i <= nch; ++i) {
        set.headarr.sc_cha[i] = static_cast<float>(plan.channels[static_cast<std::size_t>(i - 1)]);
        set.headarr.sc_rt[i] = static_cast<float>(plan.rt);
    }
    for (std::size_t i = 0; i < plan.reserve.size() && i < 12; ++i)
        set.headarr.reserve[static_cast<int>(i) + 1] = plan.reserve[i];
    for (int i = 1; i <= nch; ++i)
        set.rzeile.data[i].assign(static_cast<std::size_t>(plan.danz), 0.0f);
    arr.rawdat = QDir(folder).filePath(name);
    if (!arr.save_head(&set)) {
        *why = failure;
        return false;
    }

    std::vector<float> render(static_cast<std::size_t>(fetched));
    std::uint32_t counter = 1;
    for (int row = 0; row < plan.rows; ++row) {
        PlateInWater scene;
        plan.scene(row, scene);
        r_headrow& h = set.rzeile.headrow;
        h = zero_headrow;
        h.trig_delay = static_cast<float>(plan.delay_us);
        h.rt = static_cast<float>(plan.rt);
        h.igain = static_cast<float>(plan.igain);
        h.ioutput = static_cast<float>(plan.ioutput);
        h.ss = 100;
        h.allz = static_cast<float>(counter + static_cast<std::uint32_t>(nch) - 1);
        h.runtime = static_cast<float>(double(row) * nch * plan.prt_us);
        for (int ch = 1; ch <= nch; ++ch) {
            OrviShot shot;
            shot.counter = counter++;
            shot.channel_code = static_cast<std::uint8_t>(plan.channels[static_cast<std::size_t>(ch - 1)]);
            shot.rt = static_cast<std::uint8_t>(plan.rt);
            shot.sample_rate_hz = adc_hz;
            shot.delay_us = plan.delay_us;
            shot.gain_db = 5.0 * plan.igain;
            shot.output_db = 5.0 * plan.ioutput;
            shot.probe_mhz = 2;
            scene.render(shot, render.data(), fetched);
            Arrsingle& out = set.rzeile.data[ch];
            for (int i = 0; i < plan.danz; ++i) {
                const std::uint16_t v = sonavix::emu::orvi_sample_value(render[static_cast<std::size_t>(i * f)]);
                out[static_cast<std::size_t>(i)] = static_cast<float>(v) / 8192.0f - 1.0f;
            }
            h.reserve[6] = shot.channel_code;
        }
        if (!arr.save_zeile(&set)) {
            *why = failure.isEmpty() ? "unable to write " + arr.rawdat : failure;
            return false;
        }
    }
    arr.fraw.fclose();
    TOrviarr::message_hook = nullptr;
    return true;
}

} // namespace simfiles
