#pragma once
// Geometry and reconstruction of the ultrasound CT: positions per line, angles, the position
// axis, the filtered back projection of the attenuation and velocity-change projections into
// square images, and the 3x3 sharpen/smooth filters of the finished images. No window code:
// the CT run fills the projections and queues each angle, and brings the images up to date
// now and then (ct_queue_angle, ct_flush_images); the CT window shows the images (a
// RealMatrix goes to TSLWaterfall::SetMatrix, its rows to AddLine).
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// Row-major matrix of doubles; the CT images are N x N, the kernels 3 x 3.
// Row r, column c of an image is the pixel at (x = c - n, y = r - n) in step widths.
struct RealMatrix {
    int rows = 0;
    int cols = 0;
    std::vector<double> data;

    void resize(int r, int c); // sizes and sets every value to 0
    void fill(double v);
    void clear() { fill(0.0); }
    double& at(int r, int c) { return data[std::size_t(r) * std::size_t(cols) + std::size_t(c)]; }
    double at(int r, int c) const
    {
        return data[std::size_t(r) * std::size_t(cols) + std::size_t(c)];
    }
    double* row(int r) { return data.data() + std::size_t(r) * std::size_t(cols); }
    const double* row(int r) const { return data.data() + std::size_t(r) * std::size_t(cols); }
    bool empty() const { return data.empty(); }
};

// --- geometry ---
extern int pos_anz;  // N, positions per line (2n + 1 for a centred line)
extern int pos_half; // n, positions on each side of the centre

// --- buffers (sized by ct_prepare) ---
extern std::vector<double> ct_xaxis;             // N, position of each point in mm
extern std::vector<double> ct_att, ct_vel;       // N, projections of the current angle
extern std::vector<double> ct_att_f, ct_vel_f;   // N, the same after the ramp filter
extern RealMatrix ct_map;                        // N x N, projection index of each pixel
extern RealMatrix ct_att_last, ct_vel_last;      // back projection of the current angle
extern RealMatrix ct_att_last_f, ct_vel_last_f;  // the same, filtered
extern RealMatrix ct_att_sum, ct_vel_sum;        // sums of the unfiltered back projections
extern RealMatrix ct_att_sum_f, ct_vel_sum_f;    // sums of the filtered back projections
extern RealMatrix ct_att_show, ct_vel_show;      // shown copies, targets of Sharp and Smooth
extern RealMatrix ct_conv;                       // work image of convolve3x3
extern RealMatrix ct_sharpen, ct_smooth;         // 3 x 3 kernels

struct position_count {
    int anz = 0;  // N
    int half = 0; // n
};
// Sets pos_anz and pos_half and returns both. Centred: n = smallest n with n * step >= length / 2,
// N = 2n + 1. Not centred: N = (smallest k with k * step >= length) + 1, n = N div 2.
// A step that is not positive gives N = 1, n = 0 (no loop).
position_count count_positions(bool centred, float step, float length);

// Number of angles 0, a, 2a, ... below 360 degrees for the angle step a (a > 0); a step of
// 360 or more gives one angle. Counted without accumulating the step, so a step whose float
// sum reaches 360 a hair too late does not give a second 0 degrees. 0 for a step <= 0.
int count_angles(float angle_step);
// Angle k of a run in degrees (k * step, not accumulated).
float ct_angle_at(int k, float angle_step);

// The geometry a CT of these settings asks for, without touching the buffers.
struct ct_geometry {
    bool ok = false;
    QString message;          // why it is refused (empty when ok)
    int anz = 0;              // N
    int half = 0;             // n
    int angles = 0;           // number of angles (scan_last + 1)
    float length = 0;         // effective length (N - 1) * step in mm
    std::uint64_t bytes = 0;  // memory of the buffers
};
// Bytes the CT buffers take for N positions (twelve N x N images, the vectors, the map).
std::uint64_t ct_memory_needed(int anz);
// Most memory the CT buffers may take: half the physical memory unless set by
// set_ct_memory_limit (tests); 0 there goes back to the default.
std::uint64_t ct_memory_limit();
void set_ct_memory_limit(std::uint64_t bytes);
// Checks step (Accuracy [mm]), length (Length [mm]) and angle step (Angle [°]): a step or an
// angle step that is not positive and a geometry whose buffers do not fit the memory limit
// are refused with a message. Call before the stage moves.
ct_geometry ct_check_geometry(float step, float length, float angle_step);

// Start of every CT: checks the geometry (as ct_check_geometry); when refused nothing changes
// and the result carries the message to show. Otherwise sets pos_anz/pos_half, scan_last,
// sizes and clears every buffer, fills ct_xaxis and the kernels, and returns the effective
// length the window writes back to its "Length [mm]" (the window also gives its six image
// displays N samples).
ct_geometry ct_prepare(float step, float length, float angle_step);

// Fills ct_map for the angle in degrees: ct_map[n + y, n + x] = Round(n + cos*x - sin*y),
// computed in single precision, halves to even. Indices outside 0 .. N - 1 are not hit.
void projection_map(float angle);

// Filters ct_att and ct_vel into ct_att_f/ct_vel_f (ramp filter h(k) = -(4/pi)/(4k^2 - 1)) and
// back projects all four into ct_att_last, ct_vel_last, ct_att_last_f, ct_vel_last_f (every
// pixel set; pixels outside the projection are 0). The indices are those projection_map
// gives (computed on the fly; ct_map itself is filled by projection_map only). With
// add_to_sums the four images are also added into ct_att_sum, ct_vel_sum, ct_att_sum_f and
// ct_vel_sum_f in the same pass, which is much faster than a separate ct_add_last_to_sums
// (ct_queue_angle and ct_flush_images do the same for many angles at once). The rows are
// split over the cores; the result is the same as with one thread.
void back_project(float angle, bool add_to_sums = false);

// Adds the four images of the current angle into the four sums (what back_project with
// add_to_sums does in one go).
void ct_add_last_to_sums();

// The run's reconstruction at a bounded refresh rate: every angle is queued as it is
// measured, and the images are brought up to date now and then in one pass.
// ct_queue_angle filters ct_att and ct_vel into ct_att_f/ct_vel_f (as back_project does) and
// keeps a copy of the four projections with the angle (4 x (N + 1) doubles). Nothing when the
// buffers do not fit one geometry. A queue that would grow beyond 32 MB flushes itself first.
void ct_queue_angle(float angle);
// Adds every queued angle into ct_att_sum, ct_vel_sum, ct_att_sum_f and ct_vel_sum_f, each
// pixel in the order the angles were queued, so the sums are bit for bit those of
// back_project + ct_add_last_to_sums per angle; sets ct_att_last, ct_vel_last, ct_att_last_f
// and ct_vel_last_f to the back projection of the last queued angle; empties the queue.
// Nothing to do when the queue is empty. ct_map is not touched.
void ct_flush_images();
// Angles queued and not yet flushed (ct_prepare and ct_release empty the queue).
int ct_pending_angles();

// Replaces the N x N image by its 3x3 convolution with the kernel (single-precision sums,
// edge pixels repeat themselves); ct_conv holds the result too. Nothing for an empty image or
// a kernel that is not 3 x 3.
void convolve3x3(const RealMatrix& kernel, RealMatrix& image);

// Threads back_project and ct_flush_images may use (0 = the number of cores). Tests compare
// 1 with many.
void set_ct_threads(int n);
int ct_threads();
// The filter and the flush use AVX/AVX2 where the processor has them; false keeps them to SSE2
// (the same results; tests compare both).
void set_ct_wide_vectors(bool allowed);

// Releases every buffer (program end).
void ct_release();
