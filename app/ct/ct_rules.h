#pragma once
// The arithmetic of a CT run that needs no window and no device: amplitude and arrival of an
// A-scan, the projection values of one point, the trigger spacing of a continuous line, the
// lost-shot rules, and the names of the result files.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

// --- one A-scan ---
struct ct_echo {
    float amp = 0;  // largest envelope value
    float time = 0; // x of the first sample reaching the threshold (the previous time when none)
    float xmax = 0; // x of the maximum (0 when the maximum is sample 0)
};
// env and x hold at least danz values; threshold in V.
ct_echo ct_amp_time(const float* env, const float* x, int danz, float threshold_v, float prev_time);

struct ct_point {
    double att = 0;        // ln(1 / max(amp, 1e-7))
    double vel = 0;        // -(time - ref_time) / time * 100 %, or the previous value
    float shown_amp = 0;   // amplitude for the cursor (1.0 when the velocity was skipped)
};
ct_point ct_point_values(float amp, float time, float ref_time, double prev_vel);

// --- continuous lines ---
struct ct_trigger_plan {
    bool ok = false;
    QString message;      // why refused
    float expected = 0;   // A-scans on the path: |weg / step| + 1
    int pathsteps = 0;    // motor steps of the path
    int trigsw = 0;       // trigger spacing in motor steps
    float trigcount = 0;  // pulses the controller emits: pathsteps / trigsw + 1
    float fak = 0;        // scale between shot numbers and rows: expected / trigcount
};
// weg and step in nm, pathsteps the motor steps of the path (the stage's conversion of weg). A
// spacing below one motor step (also a path of no length or a step of 0) is refused with a
// message: the pulse count would be undefined.
ct_trigger_plan ct_plan_trigger(std::int64_t weg_nm, std::int64_t step_nm, int pathsteps);

// First pass: more than a tenth of the expected shots missing (wpos + 1 rows present).
bool ct_first_pass_short(float expected, int wpos);
// A line: more missed shots than a tenth of the rows.
bool ct_line_short(int errorsum, int wpos);
// "Decrease speed?": the new speed in % for a pass that brought wpos + 1 of expected shots. The
// stage outran the trigger by expected / (wpos + 1): the speed is scaled by the share of shots
// that came (85 % of the shots give 85 % of the speed), within 10 .. 100 %.
int ct_decreased_speed(double speed, int wpos, float expected);

// --- result names ---
// "CT-YYYY.MM.DD_hh.mm.dat".
QString ct_default_save_name(const QDateTime& t);
// The four targets of a base name (without extension): _amp.dat, _vel.dat, _org.dat, _org.bin.
QStringList ct_result_targets(const QString& base);
// base, or base + "_1", "_2", ... whose targets do not exist yet.
QString ct_unique_base(const QString& base);
// Renames every existing source (amp.ct, vel.ct, org.ct, org.bin in this order; an empty name
// is skipped) to its target; with replace an existing target is replaced atomically, else it
// is left and its source kept. Across file systems a source is copied whole beside its target
// first. The sources that could not be renamed are returned; *why gets "CT results not saved
// to <target>: <reason>" for each.
QStringList ct_rename_results(const QStringList& sources, const QString& base, bool replace, QStringList* why = nullptr);
