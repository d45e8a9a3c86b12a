#pragma once
// The arithmetic of the sound-field scans that needs no window and no device: the trigger
// spacing of a line, the sweep of an arc, the cells of a waterfall row, the basin limit of the
// angle scan's parameters, the final texts and the lines of the angle table.
#include <QString>

#include <cstdint>

constexpr int basin_length = 400;  // largest line offset + last scan depth in mm
constexpr int max_half_angle = 35; // largest half sweep angle in degrees

// Speed code of rotations and returns: max(1, round(speed / 12)).
int sfs_speed_code(double speed);

// --- line ---
struct sfs_trigger_plan {
    bool ok = false;
    QString message;   // why refused
    float expected = 0; // A-scans on the line
    int pathsteps = 0;  // motor steps of the path
    int trigsw = 0;     // trigger spacing in motor steps: trunc(pathsteps / (expected - 1))
    int movesteps = 0;  // steps the stage runs: (expected - 1) * trigsw, so that its pulses
                        // (one at the start, one every trigsw steps) are the expected shots
    float fak = 0;      // scale between shot numbers and rows: expected / pulses (1)
};
// expected shots over a path of pathsteps motor steps: expected - 1 spacings, the first shot at
// the start. Fewer than two shots, or a spacing below one motor step, are refused: the pulse
// count would be undefined.
sfs_trigger_plan sfs_plan_trigger(float expected, int pathsteps);

// Point of the line that evaluated row i fills: i when the line ran to the right (dir +1),
// else last - i, at least 0 (last: the line's last point, where a line to the left starts).
int sfs_line_index(int i, int dir, int last);

// --- arc ---
struct sfs_arc {
    bool ok = false;
    QString message;     // why refused
    float half_angle = 0; // b in degrees
    int count = 0;        // angle increments 2f (count + 1 shots)
    int spacing = 0;      // increment in motor steps (the trigger spacing)
    double increment = 0; // increment in degrees
};
// Sweep of one arc of radius r (mm) for the lateral width and accuracy (mm) with the Z axis'
// millidegrees per motor step. A radius, width, accuracy or step angle that is not positive is
// refused (the half angle would be undefined).
sfs_arc sfs_angle_steps(float r, float width, float accuracy, double mdeg_per_step);

// Cells of a waterfall row: round(width / accuracy) + 1 (0 for a step that is not positive).
int sfs_row_cells(float width, float accuracy);
// Cell of the lateral position x: round(x / accuracy + (cols - 1) / 2), the cell whose centre
// (k - (cols - 1) / 2) * accuracy is nearest; -1 outside 0 .. cols - 1. The row is drawn over
// cols * accuracy, from -(cols / 2) * accuracy, so that each cell's centre lies where it says.
// The lateral extent over which a row of cols cells is drawn: half of cols * accuracy.
double sfs_row_half_extent(float accuracy, int cols);
int sfs_row_cell(double x, float accuracy, int cols);
// Empty cells (0) take the value of their left neighbour.
void sfs_fill_row(double* row, int cols);

// --- basin ---
struct sfs_basin {
    double depth = 0;  // last scan depth, reduced until the arcs fit the basin
    double delta = 0;  // delta length: depth / scans for more than one scan, else 0
    double length = 0; // line offset + depth
    bool reduced = false;
};
sfs_basin sfs_check_basin(double offset, double depth, int scans);
// The message shown when the depth was reduced.
QString sfs_basin_text();

// --- texts ---
// Final text of a run for its state (state: text, the stage's error text in brackets appended
// on a new line when given).
QString sfs_state_text(int state);
QString sfs_final_text(int state, const QString& stage_error);
// Lines of last-angle.dat (without line end).
QString sfs_angle_header();
QString sfs_angle_line(float r, float angle, float amp, float time);
