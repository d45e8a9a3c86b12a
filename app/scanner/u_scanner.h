#pragma once
// What the scans that combine the ORVI unit with the stage share: the scan state the runs write
// and the windows read, the conversion between a rotation angle and the Z axis, the currents of
// all axes, the drive of X against an end switch, and the refresh of the "Scanner" panel of the
// main window. The stage is the program's o_axo; none of the helpers reports errors itself (the
// stage keeps its code in Taxo::err).
#include "instrument/stage/axo_types.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

// --- scan state ---
extern int scan_nr;            // 0-based line or angle being measured
extern int scan_last;          // index of the last line or angle of the running scan
// Start of the running scan as a date-time: days since 1899-12-30 00:00 local time, the time of
// day as the fraction (the Windows date-time). -1.0 while no scan runs.
extern double scan_starttime;
extern int3arr scan_zpos;      // target position (nm) of a run; the shown position in simulation
extern bool scan_cancel;       // set by the Cancel buttons, tested by every scan loop

// --- date-time ---
// A local date-time as days since 1899-12-30.
double to_date_time(const QDateTime& t);
// The current date-time (what the runs put into scan_starttime).
double scan_now();
// Replaces the source of scan_now (tests); an empty function goes back to the system clock.
void set_scan_now_source(std::function<double()> source);
// Elapsed time between two date-times as "hh:mm:ss" (the time of day of the difference;
// a negative difference shows as 00:00:00).
QString elapsed_time_text(double from, double to);

// --- angle and Z axis ---
// Z position in nm for an angle in degrees: mindist * angle / step angle of the Z axis, the
// exact step angle (steps and micro-steps), not the rounded minangle. 0 when the axis has no
// step angle (the division would give no number).
float angle_to_z(const r_axis& z, float angle);
float z_to_angle(const r_axis& z, float zpos);
// The same with the Z axis of o_axo; 0 without a stage object.
float angle_to_z(float angle);
float z_to_angle(float zpos);

// --- rows of a continuous scan ---
class TOrviarr;
// Pulses a stage move of steps gives with the trigger every spacing steps: the start pulse and
// one after every spacing steps (1 for a spacing of 0).
int pulses_of(std::int64_t steps, int spacing);
// Where the rows of a continuous scan begin among the stage's pulses. The ring places rows by
// the unit's shot counter counted from the first shot that arrived; shots lost before it would
// move every row back. The counter's origin is the move's start pulse: the shots lost before
// the first arrival are the ones the rows fall short of the move's pulses, less any lost at the
// end, which the stage's step count read while the rows came in rules out (a row cannot stem
// from a pulse the stage had not yet given).
class PulseAnchor {
public:
    explicit PulseAnchor(int spacing) : spacing_(spacing) {}
    // The stage had done steps_done steps of the move after the ring's newest row (position
    // newest, -1 while there is none) was in.
    void note(std::int64_t steps_done, int newest);
    // Shots lost before the first arrival on a move that gave pulses pulses, whose last row
    // lies at newest.
    int leading_lost(int pulses, int newest) const;

private:
    int spacing_ = 0;
    std::int64_t bound_ = -1; // upper bound of the leading loss, -1 while none is known
};
// Moves the rows of a ring in scan mode up by lost positions: the rows of the shots lost before
// the first arrival repeat the first row and count as missed (as the ring fills any gap), and
// the ring's first shot number follows, so rows added later land at their own positions.
void shift_scan_rows(TOrviarr& ring, int lost);

// --- stage actions ---
// Current of axes 1, 2 and 3 on or off, in this order; the result of axis 3. False without a
// stage object.
bool all_axes_current(bool an);
// The same at the end of a run: a controller that did not take the switch is still moving or
// lost after a fault, so it is stopped (or reset) and switched again. One that still does not
// answer owes the switch: the message window says so, and the next refresh_scanner that
// reaches the stage switches them.
bool end_run_currents(bool an);
// Whether the currents' switch is still owed (a run ended with the stage unreachable).
bool currents_owed();
// The stage's last status was no answer or a garbled one: a move that "ended" on it did not
// run its whole way. False without a stage object or with the stage simulated.
bool stage_link_failed();
// An X end switch is active (the switches are read again).
bool x_end_switch_active();
// "Shots" of the "Scanner" panel: done | of.
void show_scan_shots(double done, double of);
// One blocking move of X at speed 100 longer than any axis, so that it ends at an end switch;
// true when an X end switch is active afterwards.
bool drive_x_to_end(bool positive);
constexpr int drive_to_end_nm = 1410065408;
// Re-reads the end switches when asked, then the controller state and the live position, and
// refreshes the "Scanner" panel.
void refresh_scanner(bool read_switches);
// Fills the "Scanner" panel from the stage, the move-test window's current reduction and the
// scan state. Nothing to do while no panel exists.
void show_scanner_status();

// --- what the panel shows (pure) ---
struct mcstatus_look {
    QString text;
    std::int32_t colour; // TColor of the colour patch
};
// Text and colour of a controller state (values beyond the known ones: "not defined").
mcstatus_look mcstatus_look_of(int mcstatus);
// Colour of a current cell for the reduction item chosen ("max", "min", anything else neutral).
std::int32_t reduce_colour(const QString& item, std::int32_t neutral);
// "12.35mm", "45.0°" with the locale's decimal separator.
QString position_text(std::int32_t x_nm);
QString angle_text(float degrees);
