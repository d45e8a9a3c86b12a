#pragma once
// One ultrasound CT from start to end: preparation, the move to the start of the first line,
// the lines of all angles (step and shoot, or continuous on the stage's trigger pulses), the
// evaluation of every A-scan into one point of the attenuation and velocity projections, the
// reconstruction after each angle, the return of the stage, the final message and the naming
// of the result files. Everything runs on the GUI thread; Cancel and Break act through the
// messages the loops process.
#include <QString>

#include <optional>

// --- run state ---
extern int ct_dir;          // direction of the current line: +1 or -1
extern float ct_angle;      // angle of the current line in degrees
extern int ct_idx;          // position index of the current A-scan
extern float ref_time, ref_amp; // reference arrival and amplitude (first A-scan of the run)
extern float cur_time, cur_amp;
extern QString ct_savename; // last chosen result name without extension

// --- continuous mode ---
extern float ct_expected;   // A-scans expected on the current path
extern int ct_trigsw;       // trigger spacing in motor steps
extern int ct_pathsteps;    // motor steps of the path
extern float ct_trigcount;  // pulses the controller will emit

// What a scan run changes of the stage's and the ring's simulation switches and of the A-scan
// page's FFT filter (forced on while a recording is replayed), put back on every way out; a
// run that switches the simulation file gets its name back too.
class scan_switches {
public:
    explicit scan_switches(bool simulate, std::optional<QString> simdat = std::nullopt);
    ~scan_switches();
    scan_switches(const scan_switches&) = delete;
    scan_switches& operator=(const scan_switches&) = delete;
    void restore();

private:
    bool done_ = false;
    bool axo_simul_ = false, ring_simul_ = false;
    bool filter_ = false, fft_on_ = false, cep_on_ = false;
    double middle_ = 0, width_ = 0, slope_ = 0;
    std::optional<QString> simdat_;
};

// The whole measurement; simulate when the unit or the stage is missing.
void ct_run(bool simulate);
// Amplitude and arrival time of the current A-scan; returns the x of the maximum.
float ascan_amp_time(float& amp, float& time);
// One point of both projections (and the cursors when show).
void store_ct_point(bool show, int idx, float time, float amp);
// Reconstruction of one angle and refresh of the six images.
void update_ct_images(float angle);
// Sums the angles waiting and shows the images; the run ends with it.
void refresh_ct_images();
void clear_ct_images();
// Step-and-shoot: start position and the lines.
bool ct_move_to_start();
void ct_run_steps();
// Naming of the result files after the run.
void save_ct_as();
// Continuous mode.
float trigger_spacing(int weg, int step, int axis);
bool ct_first_pass();
void ct_run_continuous();
// Pending frames are read and dropped until the unit has been quiet for 20 ms: the last frames
// of a move may still be on their way, and a stale one would become a line's first row (the
// continuous CT and the sound-field sweeps).
void discard_pending_frames();

// The main window's "current on/off (normally off !)" box.
bool ct_currents_wanted();

// One measuring step whose row is the current A-scan, evaluated (filter, envelope) whether or
// not the frame was due for the display.
void ct_measure_step();
