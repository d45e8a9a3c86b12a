#pragma once
// The sound-field scans: the common run (simulation switches, the parameters in the raw-file
// header, the start position, the way back and the final message), the line geometry and
// trigger arithmetic, the line scan and the angle scan. Everything runs on the GUI thread;
// Cancel and Break act through the messages the loops process. The line scan uses the CT's
// position axis and projection vectors (ct_xaxis, ct_att for the amplitude, ct_vel for the
// arrival time).
#include "instrument/stage/axo_types.h"

#include <QString>
#include <QStringList>

#include <vector>

// --- run state ---
extern int sfs_state;      // outcome of the run (see sfs_state_text)
extern int sfs_dir;        // +1 "Right", -1 "Left"
extern int sfs_kind;       // the scan under way: 1 line, 2 angle, 0 none
extern int sfs_speedcode;  // speed code of rotations and returns
extern int sfs_length;     // line length in nm
extern float sfs_startoff; // start of the line relative to the zero point in mm
extern float sfs_expected; // A-scans expected per line or arc
extern int sfs_trigsw;     // trigger spacing in motor steps
extern bool sfs_busy;      // guard of sfs_prepare_line
extern QString sfs_simdat; // the ring's simulation file before the run
extern QStringList sfs_unwritten; // files of this run that stopped taking rows, with the reason

// --- angle scan ---
extern std::vector<double> sfs_row; // one waterfall row: amplitude per lateral cell
extern int sfs_cols;
extern QString sfs_line;
// Path of last-angle.dat (data folder + "last-angle.dat"). The table streams into a temporary
// file beside it and replaces an older one only when the scan ends and it is whole; one that
// fails is named in sfs_unwritten with the reason.
QString sfs_anglefile();
// Bytes written so far into the table of the running scan (tests that fill the disk).
qint64 sfs_angle_bytes();
// Names of the scans' second raw files next to the raw-data file.
QString sfs_linescan_raw();
QString sfs_anglescan_raw();

// kind 1 line scan, kind 2 angle scan.
void sfs_scan(bool simulate, int kind);
// Line geometry, axis and trigger arithmetic from the window's length, step and centring.
// False when the trigger spacing is impossible (the step is finer than a motor step).
bool sfs_prepare_line(bool centred);
// Trigger arithmetic of a line (weg and step in nm); the ring's scale factor (1 when refused).
float sfs_trigger_spacing(int weg, int step, int axis);
void store_sfs_point(bool show, int idx, float time, float amp);
void line_scan();
// The angle scan: all arcs; one arc of radius r (mm) swept with the sign.
void angle_scan();
void angle_line(int sign, float r);

// Shared by the two scans.
namespace sfs_detail {
void process_messages();
std::uint8_t window_speed();
// The main window's "each X shot will shown while external scanning" (at least 1).
int show_divisor();
void dia3_cursor(int k, double x);
void dia3_cursor_visible(int k, bool on);
// "stop after each shot": the display opens at the shot at x and the run waits for "Continue Shot".
void shot_break(double x);
// Follows a started move with measuring steps; the display every show-divisor rows. An
// exception leaves through the caller.
void follow_scan_move();
// Waits for the end of a move without processing messages.
void wait_move_quietly();
// One more measuring step, the missing last row, errorsum and the "Shots" display.
void finish_rows();
// The end of a triggered sweep (line or arc) that was started with the trigger output on (trigger)
// and the move under way (moving): follows the move, switches the trigger off, collects the
// rows and shows where the stage stands; false when the sweep failed.
bool end_sweep(bool trigger, bool moving);
// The dialogs after an attempt: true to repeat (after the move back to start); a Cancel or a
// failed move back sets scan_cancel.
bool ask_repeat(bool attempt_ok, const int3arr& start, bool arc);
// The current A-scan appended to the second raw file (created at the first row); a file that
// fails joins sfs_unwritten with the reason ("<file>: <reason>").
void save_raw_row();
// Pulses the stage gave in the last sweep; -1 while not known (a simulated stage): all rows.
extern int sweep_given;
// Rows of the last sweep to evaluate of count: those of the pulses the stage gave (all of
// them when the stage is simulated).
int swept_rows(int count);
// The next count rows of the recording replayed into the ring (ring simulated); the first
// sweep of a run starts at the recording's first row.
void replay_rows(int count);
// Ring for count rows; false when it could not be set up.
bool scan_ring(int count);
} // namespace sfs_detail
