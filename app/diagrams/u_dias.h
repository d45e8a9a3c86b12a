#pragma once
// Drawing of all modes: puts the current measurement into the diagrams of the active mode,
// keeps the shared depth axis and the axis labels in step with the measuring range, sets
// titles, channel visibility and FFT-range marks, applies colour schemes and stacks diagrams.
#include "foundation/types/bkvar.h"

#include <QString>

class QWidget;
class QLabel;

// Sample indices under the A-scan diagram's two cursors, kept across axis rebuilds.
extern int ascan_cursor_idx[2];

// Draws the current data into the diagrams of mode_nr; a fault inside is swallowed.
void show_dias();
// Sizes the shared arrays, rebuilds ascan_x, sets axis labels and ranges (unit 0 us, 1 mm).
void init_diaarrays(int unit);
// Titles, channel visibility, y minimum and FFT-range marks after a change.
void set_diatitles();
// 0 remembers the A-scan cursors' sample indices, 1 puts the cursors back on them.
void sync_ascan_cursors(int how);
// Colour scheme (TColor background, text) of every mode diagram.
void set_diacolors(int col1, int col2);
// Shows, aligns and sizes up to three diagrams in a container; orientation 1 stacked,
// 3 side by side.
void arrange_dias(bool show1, bool show2, bool show3, QWidget* container, QWidget* dia1,
                  QWidget* dia2, QWidget* dia3, int orientation);
// A page's "nothing selected" label.
void init_nothing_label(QLabel* label);

// --- what the mode pages draw with (the B-mode, CT and sound-field pages plug in here) ---
class Tfr_dia;
class Tfr_diaf;
class Tfr_2dia;
class Tsv;

// " [µs]" for unit 0, " [mm]" for unit 1, empty otherwise.
QString depth_unit_text(int unit);
// The A-scan (channel 0 HF, channel 1 Amp) and TGC curves of one page; turned: depth along y
// (the B-mode page). A null or hidden frame is skipped.
void show_ascan_curves(Tfr_dia* fr_hf, Tfr_dia* fr_tgc, bool turned);
// Channel visibility of an A-scan diagram by the A-scan selection (0 HF, 1 Amp, 2 HF + Amp),
// and the y minimum that goes with it (-1, or 0 for Amp).
double ascan_selection_ymin(int selection);
void show_ascan_channels(Tfr_dia* fr, int selection);
// Zoom-off of an A-scan diagram's x axis: its y zoom stays, and the follower's x axis takes the
// A-scan's x range (or zooms off with it).
void ascan_zoom_off_keep_y(Tfr_dia* fr, Tfr_dia* follower);
// The FFT-range band and cursors of a frame: shown while its "FFT range" box is checked, in
// light red while the FFT filter is on, silver otherwise.
void show_fft_marks(Tfr_diaf* fr, bool fft_on);

// Counters of a free-running B-scan or M-scan image (held by the B-mode page).
struct bscan_counters {
    int xpos = 0;         // image lines added
    int bfirstz = 0;      // shot number of the first row; 0 or below while the start is pending
    int blastz = 0;       // shot number of the last row used
    int blostz = 0;       // lines added beyond one per row (shots lost)
    double bmesstime = 0; // seconds since the first row
};
// Adds the lines of the rows that came into the driver's ring since the last call to the
// waterfall of image: one line per shot, a row after lost shots repeated for them. Never more
// lines in one call than the image is wide. In B-mode (mode_nr 2) a full image doubles its
// width while it is below 10000 lines. sv_mtime and sv_shots (may be null) show the time and
// "lost | lines".
void add_scan_lines(bscan_counters& c, Tfr_2dia* image, Tsv* sv_mtime, Tsv* sv_shots);

// The image rows of a waterfall as depths (ascan_x): the depth shown at a row position (NaN
// outside the rows), and the row position of a depth (its nearest sample).
double waterfall_row_depth(double row);
double waterfall_depth_row(double depth);
// Names the row axis of an image: "Depth" + unit text (its tick texts are the page's); an
// image without lines spans the rows of the current depth axis.
void show_waterfall_depth(Tfr_2dia* image, const QString& unit_text);
