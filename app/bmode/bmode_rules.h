#pragma once
// The numbers of the stage-driven B-scan runs, apart from any window: how many image lines a
// path gives, how many motor steps it takes and every how many steps the stage triggers a shot,
// where step-and-shoot stops, whether enough shots came, and the texts of the run's outcome.
#include <QString>

#include <vector>

namespace bmode {

// The ring buffer holds at least this many rows.
constexpr int ring_min_rows = 10;

struct run_quantities {
    int lines = 0;   // N: image lines of the path
    int steps = 0;   // S: motor steps of the path
    int spacing = 0; // T: motor steps between two trigger pulses
};

// N := |round(w / a)| + 1, S := |round(round(w * 1e6) / m)| (0 when w or m is 0),
// T := trunc(S / (N - 1)): the stage pulses at the start and then every T steps, so N shots
// need N - 1 spacings (T := S for a single line). A line width of 0 gives N = 1.
run_quantities quantities(double width_mm, double line_mm, int nm_per_step);

// The same for a continuous run, whose ring holds at least ring_min_rows lines: a smaller N is
// raised to that (raised tells so) and T follows the raised N.
run_quantities continuous_quantities(double width_mm, double line_mm, int nm_per_step, bool* raised);

// Rows of the ring of a free-running B-scan or M-scan: shots of the duration at the repetition
// rate, per recorded channel.
int free_ring_rows(double prf_hz, double seconds, int channels);

// Trigger pulses of a continuous run's path: the pulse at the start of the move and one after
// every T steps, floor(S / T) + 1 (N when T is 0).
int continuous_pulses(const run_quantities& q);
// Rows the ring of a continuous run must take: the pulses, never fewer than N.
int continuous_ring_rows(const run_quantities& q);

// The row of a recording that a replayed stage scan shows for its shot number index, taken at
// travel_mm from the path's start: the row recorded there when the recording tells the travel
// between its rows (row_travel_mm > 0), else row index. Past the recording's rows the replay
// starts it over with repeat; without repeat there is none (-1).
long long replay_row(double travel_mm, int index, double row_travel_mm, long long rows, bool repeat);

// Step-and-shoot: the N stage positions in nm, 0, d * a, 2 * d * a, ... (d: -1 left, +1 right).
std::vector<int> shoot_positions(double width_mm, double line_mm, int direction);

// Outcome of a continuous run.
enum run_state { st_ok = 0, st_move = 1, st_measure = 2, st_lost = 3, st_short = 4, st_canceled = 5 };

// More than a tenth of the N shots missing: rows < N - N / 10 (real division).
bool too_many_lost(int rows, int lines);
// The path ended more than 0.1 mm short of the width.
bool path_short(double reached_mm, double width_mm);

// "Ok, scan finished", "error moving the path", ...
QString state_text(int state);
// The whole report of a run: for state 0 the info text, otherwise the error text.
QString state_report(int state);

} // namespace bmode
