#include "emulator/simfiles/simfiles.h"

#include "emulator/signal/orvi_frame_encoder.h"
#include "emulator/signal/lab_scenes.h"
#include "emulator/signal/orvi_signal.h"
#include "instrument/raw/orvi_arr.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

using sonavix::emu::LabScenes;
using sonavix::emu::OrviShot;
using sonavix::emu::PlateInWater;
using sonavix::emu::Subject;
using sonavix::emu::SubjectChoice;

namespace simfiles {

namespace {

constexpr double pi = 3.141592653589793;
// The stage of the recordings counts 1000 micro-steps per mm and per degree.
constexpr double microsteps = 1000;

// Renders one shot of a row (the shot's settings are filled in; the plan puts the stage).
using RowRender = std::function<void(int row, OrviShot& shot, float* out, int n)>;

// One file: the recording settings and how the scene changes from row to row.
struct Plan {
    int rows = 100;
    int spl = 100;
    int danz = 2000;
    int rate_code = 1;          // 0 100 MHz, 1 50 MHz, 2 25 MHz, 3 10 MHz
    int prt_us = 1000;
    int delay_us = 35;
    std::vector<int> row_delay_us; // a delay of every row (empty: delay_us for all)
    std::vector<int> channels{2}; // channel codes
    int rt = 0;                 // T/R arrangement of every channel
    int igain = 3, ioutput = 3; // 5 dB a step
    std::vector<float> reserve; // header reserve[1..]
    double row_travel_mm = 0;   // a B-scan's X travel from row to row (0: not a B-scan)
    RowRender render;
};

// The shot with the stage at x mm and angle degrees, rendered by the subject.
void render_at(LabScenes& scenes, Subject subject, double receiver_mm, double x_mm, double angle_deg, OrviShot& shot, float* out, int n)
{
    shot.stage_known = true;
    shot.stage_microsteps = {std::llround(x_mm * microsteps), 0, std::llround(angle_deg * microsteps)};
    SubjectChoice c;
    c.subject = subject;
    c.x_microsteps_per_mm = microsteps;
    c.z_microsteps_per_degree = microsteps;
    c.receiver_mm = receiver_mm;
    scenes.subject(c).render(shot, out, n);
}

// The sweep of one arc of an angle scan as the program's default Z axis (0.112 degrees per
// motor step) makes it: rows and degrees between them.
struct Arc {
    int shots = 1;
    double increment_deg = 0;
};

Arc arc_of(float r_mm, float width_mm, float accuracy_mm)
{
    const float half = std::min(35.0f, static_cast<float>(std::atan(width_mm / 2 / r_mm) * 180.0 / pi));
    const double d = 112 / 1000.0;
    int e = static_cast<int>(std::nearbyint((2 * half / (width_mm / accuracy_mm)) / d));
    if (e < 2)
        e = 1;
    int f = 0;
    while (d * e * f < half)
        ++f;
    return {2 * f + 1, d * e};
}

Plan plan_for(const QString& name, LabScenes& scenes)
{
    Plan p;
    LabScenes* sc = &scenes;
    if (name == "simamode.barr") { // the plate under the probe at X = 0, echo and time-gain curve
        p.rows = 200;
        p.channels = {2, 3};
        p.render = [sc](int, OrviShot& shot, float* out, int n) { render_at(*sc, Subject::plate, 0, 0, 0, shot, out, n); };
    } else if (name == "simbmode.barr") { // the probe travels along the plate from X = 0 to 100 mm
        // A row every third of a mm: the replay takes for each line the row where it lies.
        p.rows = 301;
        p.spl = 301;
        p.danz = 1500;
        p.row_travel_mm = 1 / 3.0;
        p.render = [sc, travel = p.row_travel_mm](int row, OrviShot& shot, float* out, int n) {
            render_at(*sc, Subject::plate, 0, row * travel, 0, shot, out, n);
        };
    } else if (name == "simmmode.barr") { // the plate moves to and fro in front of the probe
        p.rows = 300;
        p.spl = 300;
        p.danz = 1500;
        p.render = [sc](int row, OrviShot& shot, float* out, int n) {
            PlateInWater plate = sc->plate.plate;
            plate.water_mm += 1.5 * std::sin(2 * pi * row / 60.0);
            plate.render(shot, out, n);
        };
    } else if (name == "simctmode.barr") { // the cylinder and its bore, by transmission
        // Angle step 20 degrees, line length 42 mm, step 1.5 mm: 18 lines of 29 positions, each
        // line in the order the stage travels it (towards +X first, then back).
        constexpr int n_half = 14, positions = 2 * n_half + 1;
        constexpr double step = 1.5, angle_step = 20;
        p.reserve = {float(angle_step), float(2 * n_half * step), float(step)};
        p.rows = 18 * positions;
        p.spl = positions;
        p.danz = 1000;
        p.delay_us = 25;
        p.rt = 1;
        p.igain = 0; // 15 dB in all: half a volt through water
        p.render = [sc](int row, OrviShot& shot, float* out, int n) {
            const int line = row / positions, k = row % positions;
            const int dir = line % 2 == 0 ? 1 : -1;
            const double x = dir * (k - n_half) * step;
            render_at(*sc, Subject::cylinder, 0, x, line * angle_step, shot, out, n);
        };
    } else if (name == "simlinescan.barr") { // a receiver moved across the beam 50 mm away
        // Length, accuracy, line offset, width, accuracy width, scans, last depth, delta,
        // direction ("Right"). The line starts 20 mm beside the beam's axis.
        p.reserve = {40, 1, 50, 20, 1, 4, 100, 25, 1};
        p.rows = 41;
        p.spl = 41;
        p.danz = 1500;
        p.delay_us = 20;
        p.rt = 1;
        p.igain = 0;
        p.render = [sc](int row, OrviShot& shot, float* out, int n) {
            const double start = sc->beam.axis_mm - 20;
            render_at(*sc, Subject::beam_across, 50, start + row, 0, shot, out, n);
        };
    } else if (name == "simanglescan.barr") { // the receiver swept on arcs of 50 to 125 mm
        p.reserve = {40, 1, 50, 20, 1, 4, 100, 25, 1};
        // Each arc is recorded 20 us around its arrival, as the scan sets the range.
        std::vector<std::pair<double, double>> at; // radius and angle of every row
        for (int arc = 0; arc < 4; ++arc) {
            const float r = 50.0f + 25.0f * arc;
            const Arc a = arc_of(r, 20, 1);
            const int delay = std::max(static_cast<int>(std::nearbyint(r / 1480.0 * 1000.0 - 10)), 3);
            for (int i = 0; i < a.shots; ++i) {
                at.emplace_back(r, (i - (a.shots - 1) / 2) * a.increment_deg);
                p.row_delay_us.push_back(delay);
            }
        }
        p.rows = static_cast<int>(at.size());
        p.spl = arc_of(50, 20, 1).shots;
        p.danz = 1000;
        p.delay_us = p.row_delay_us.front();
        p.rt = 1;
        p.igain = 0;
        p.render = [sc, at](int row, OrviShot& shot, float* out, int n) {
            const auto& [r, angle] = at[static_cast<std::size_t>(row)];
            render_at(*sc, Subject::beam_along, 50, r - 50, angle, shot, out, n);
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
    LabScenes scenes;
    const Plan plan = plan_for(name, scenes);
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
    if (plan.row_travel_mm > 0)
        set.headarr.reserve[raw_reserve_row_travel] = static_cast<float>(plan.row_travel_mm);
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
        r_headrow& h = set.rzeile.headrow;
        h = zero_headrow;
        const int delay_us = plan.row_delay_us.empty() ? plan.delay_us : plan.row_delay_us[static_cast<std::size_t>(row)];
        h.trig_delay = static_cast<float>(delay_us);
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
            shot.delay_us = delay_us;
            shot.gain_db = 5.0 * plan.igain;
            shot.output_db = 5.0 * plan.ioutput;
            shot.probe_mhz = 2;
            plan.render(row, shot, render.data(), fetched);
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
