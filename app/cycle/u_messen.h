#pragma once
// The measuring cycle: on every tick of the measuring timer it fetches what the ORVI driver
// has read, reports missing data and the trigger state, decides whether a frame is due and,
// on a due tick, copies the newest row into the shared A-scan arrays, computes the spectra and
// the envelope and lets the diagrams draw. The scans and the control window call the same step.
#include "app/cycle/cycle_rules.h"
#include "foundation/stopwatch/bk_otimer.h"
#include "foundation/types/bkvar.h"

extern o_timer* frame_watch;
extern bool scan_active;    // a scan loop runs: no "Ascan problem!!!" texts
extern int miss_count;      // ticks in a row whose fetch missed
extern int tick_count;      // ticks since the last display
extern double last_show;    // frame_watch reading at the last display, us
extern int fft_from;        // sample indices of the FFT range
extern int fft_to;
extern bool overrun_shown;  // overrun state last given to the warning panel

// Resets the cycle and switches the timer on (or ends the program when simulation is not
// allowed).
void start_messung();
// One measuring step.
void do_messung();
// Row posi of the ring buffer into the shared arrays.
void get_messzeile(int posi);
// Spectra and envelope of the current row.
void calc_analysis();
bool check_overrun();
// Mean of the first n values (0 for n 0), subtracted from them when subtract is true.
float mean_offset(bool subtract, int n, Arrsingle& arr);

// The settings window's "overrun offset [us]" and the configuration window's "simulation
// enabled"; their defaults (10 us, allowed) when those windows do not exist.
double overrun_offset_us();
bool simulation_enabled();
