#include "app/ct/u_ctcalc.h"

#include "app/scanner/u_scanner.h"

#include <unistd.h>
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <numbers>
#include <system_error>
#include <thread>

// Compiled without floating-point contraction (see app/CMakeLists.txt): the single-precision
// map and kernels must come out as the separate multiplications and additions they are.

int pos_anz = 0;
int pos_half = 0;

std::vector<double> ct_xaxis;
std::vector<double> ct_att, ct_vel;
std::vector<double> ct_att_f, ct_vel_f;
RealMatrix ct_map;
RealMatrix ct_att_last, ct_vel_last;
RealMatrix ct_att_last_f, ct_vel_last_f;
RealMatrix ct_att_sum, ct_vel_sum;
RealMatrix ct_att_sum_f, ct_vel_sum_f;
RealMatrix ct_att_show, ct_vel_show;
RealMatrix ct_conv;
RealMatrix ct_sharpen, ct_smooth;

void RealMatrix::resize(int r, int c)
{
    rows = std::max(r, 0);
    cols = std::max(c, 0);
    data.assign(std::size_t(rows) * std::size_t(cols), 0.0);
}

void RealMatrix::fill(double v) { std::fill(data.begin(), data.end(), v); }

namespace {

// Above this many steps the counting loops are replaced by their closed form (such a geometry
// is refused for its memory anyway).
constexpr double max_loop_steps = 1e7;
// Side below which back_project stays on the calling thread.
constexpr int small_image = 160;

void clear_pending();

std::uint64_t memory_limit_override = 0;
int thread_override = 0;

// Work split over up to ct_threads() threads in chunks that each thread claims in turn, so
// a thread the system starts late finds less to do instead of holding the others up. Phase 1
// runs completely before any chunk of phase 2 starts. Every thread is joined before it returns.
template <class F1, class F2>
void run_phases(int count1, int chunk1, F1&& f1, int count2, int chunk2, F2&& f2,
                int max_threads = 1 << 30)
{
    const int n1 = (count1 + chunk1 - 1) / chunk1, n2 = (count2 + chunk2 - 1) / chunk2;
    const int t = std::min({ct_threads(), std::max(n1, n2), max_threads});
    if (t <= 1) {
        if (count1 > 0)
            f1(0, count1);
        if (count2 > 0)
            f2(0, count2);
        return;
    }
    std::atomic<int> next1{0}, done1{0}, next2{0};
    auto work = [&] {
        for (int c; (c = next1.fetch_add(1)) < n1;) {
            f1(c * chunk1, std::min(count1, (c + 1) * chunk1));
            if (done1.fetch_add(1) + 1 == n1)
                done1.notify_all();
        }
        for (int d; (d = done1.load()) < n1;)
            done1.wait(d);
        for (int c; (c = next2.fetch_add(1)) < n2;)
            f2(c * chunk2, std::min(count2, (c + 1) * chunk2));
    };
    std::vector<std::jthread> pool;
    pool.reserve(std::size_t(t - 1));
    try {
        for (int i = 1; i < t; ++i)
            pool.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones running (and this one) claim all the work.
    }
    work();
}

template <class F> void split_rows(int rows, F&& f)
{
    run_phases(0, 1, [](int, int) {}, rows, 8, f);
}

} // namespace

position_count count_positions(bool centred, float step, float length)
{
    position_count pc;
    if (!(step > 0.0f) || !std::isfinite(step) || !std::isfinite(length)) {
        pc.anz = 1;
        pc.half = 0;
    } else if (centred) {
        double half = double(length / 2.0f);
        int k = 0;
        if (half / double(step) > max_loop_steps) {
            k = int(std::min(std::ceil(half / double(step)), 1e9)) + 1;
        } else {
            double s = 0.0;
            for (;;) {
                ++k;
                if (s < half)
                    s += double(step);
                else
                    break;
            }
        }
        pc.half = k - 1;
        pc.anz = 2 * pc.half + 1;
    } else {
        int k = 0;
        if (double(length) / double(step) > max_loop_steps) {
            k = int(std::min(std::ceil(double(length) / double(step)), 1e9));
        } else {
            double s = 0.0;
            for (;;) {
                if (s >= double(length))
                    break;
                ++k;
                s += double(step);
            }
        }
        pc.anz = k + 1;
        pc.half = pc.anz / 2;
    }
    pos_anz = pc.anz;
    pos_half = pc.half;
    return pc;
}

int count_angles(float angle_step)
{
    if (!(angle_step > 0.0f) || !std::isfinite(angle_step))
        return 0;
    double a = double(angle_step);
    double q = 360.0 / a;
    // A step that divides 360 up to the float's rounding counts exactly 360 / step angles.
    double nearest = std::nearbyint(q);
    if (nearest >= 1.0 && std::fabs(q - nearest) <= 1e-5 * std::max(1.0, q) &&
        std::fabs(nearest * a - 360.0) <= 1e-4)
        return int(std::min(nearest, 1e9));
    return int(std::min(std::ceil(q), 1e9));
}

float ct_angle_at(int k, float angle_step) { return float(double(k) * double(angle_step)); }

std::uint64_t ct_memory_needed(int anz)
{
    std::uint64_t n = std::uint64_t(std::max(anz, 0));
    return 12u * n * n * sizeof(double) + 5u * n * sizeof(double) + 9u * 2u * sizeof(double);
}

std::uint64_t ct_memory_limit()
{
    if (memory_limit_override != 0)
        return memory_limit_override;
    long pages = sysconf(_SC_PHYS_PAGES);
    long page = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page <= 0)
        return std::uint64_t(1) << 30;
    return std::uint64_t(pages) * std::uint64_t(page) / 2u;
}

void set_ct_memory_limit(std::uint64_t bytes) { memory_limit_override = bytes; }

namespace {

QString mb_text(std::uint64_t bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 0);
}

} // namespace

ct_geometry ct_check_geometry(float step, float length, float angle_step)
{
    ct_geometry g;
    if (!(step > 0.0f) || !std::isfinite(step)) {
        g.message = QStringLiteral("Accuracy [mm] must be greater than 0.");
        return g;
    }
    if (!std::isfinite(length) || length < 0.0f) {
        g.message = QStringLiteral("Length [mm] must not be negative.");
        return g;
    }
    if (!(angle_step > 0.0f) || !std::isfinite(angle_step)) {
        g.message = QStringLiteral("Angle [°] must be greater than 0.");
        return g;
    }
    int keep_anz = pos_anz, keep_half = pos_half;
    position_count pc = count_positions(true, step, length);
    pos_anz = keep_anz;
    pos_half = keep_half;
    g.anz = pc.anz;
    g.half = pc.half;
    g.angles = count_angles(angle_step);
    g.length = float(pc.anz - 1) * step;
    g.bytes = ct_memory_needed(pc.anz);
    std::uint64_t limit = ct_memory_limit();
    if (pc.anz > 46000 || g.bytes > limit) {
        g.message = QStringLiteral("A CT of %1 x %1 points needs %2 MB of memory, "
                                   "more than the %3 MB it may use.\r"
                                   "Choose a larger accuracy or a shorter length.")
                        .arg(pc.anz)
                        .arg(mb_text(g.bytes), mb_text(limit));
        return g;
    }
    g.ok = true;
    return g;
}

ct_geometry ct_prepare(float step, float length, float angle_step)
{
    ct_geometry g = ct_check_geometry(step, length, angle_step);
    if (!g.ok)
        return g;
    try {
        position_count pc = count_positions(true, step, length);
        const int n = pc.half, N = pc.anz;
        scan_last = g.angles - 1;
        clear_pending();
        ct_xaxis.assign(std::size_t(N), 0.0);
        ct_map.resize(N, N);
        ct_conv.resize(N, N);
        ct_sharpen.resize(3, 3);
        ct_smooth.resize(3, 3);
        for (auto* v : {&ct_att, &ct_att_f, &ct_vel, &ct_vel_f})
            v->assign(std::size_t(N), 0.0);
        for (auto* m : {&ct_att_last, &ct_vel_last, &ct_att_last_f, &ct_vel_last_f, &ct_att_sum,
                        &ct_vel_sum, &ct_att_sum_f, &ct_vel_sum_f, &ct_att_show, &ct_vel_show})
            m->resize(N, N);
        ct_smooth.fill(1.0);
        ct_sharpen.fill(-1.0);
        ct_sharpen.at(1, 1) = 9.0;
        for (int i = 0; i <= n; ++i) {
            ct_xaxis[std::size_t(n + i)] = double(float(i) * step);
            ct_xaxis[std::size_t(n - i)] = -double(float(i) * step);
        }
    } catch (const std::bad_alloc&) {
        ct_release();
        g.ok = false;
        g.message = QStringLiteral("Not enough memory for a CT of %1 x %1 points.").arg(g.anz);
        return g;
    }
    return g;
}

namespace {

struct rotation {
    float cs = 1.0f, sn = 0.0f;
};

rotation rotation_of(float angle)
{
    const float rad = angle * float(std::numbers::pi / 180.0);
    return rotation{std::cos(rad), std::sin(rad)};
}

// Projection index of pixel (x, y) around the centre n, single precision, halves to even.
inline long map_index(const rotation& r, int n, float t_y, int x)
{
    float t_x = r.cs * float(x);
    float u = t_x - t_y;
    float v = float(n) + u;
    // cvtss2si rounds by the current mode, halves to even (what lrintf does, without the call);
    // values beyond int give INT_MIN, which counts as outside.
    return _mm_cvtss_si32(_mm_set_ss(v));
}

// Ramp filter of both projections: out[b] = sum over c (ascending) of h(b - c) * in[c].
// Four outputs at a time keep independent sums; each output keeps its own order.
void ramp_filter_sse(const double* hd, const double* a, const double* v, double* af, double* vf,
                     int N, int first, int end)
{
    int b = first;
    for (; b + 4 <= end; b += 4) {
        double sa0 = 0, sa1 = 0, sa2 = 0, sa3 = 0, sv0 = 0, sv1 = 0, sv2 = 0, sv3 = 0;
        for (int c = 0; c < N; ++c) {
            const double* hk = hd + (b - c);
            const double ac = a[c], vc = v[c];
            sa0 += hk[0] * ac;
            sa1 += hk[1] * ac;
            sa2 += hk[2] * ac;
            sa3 += hk[3] * ac;
            sv0 += hk[0] * vc;
            sv1 += hk[1] * vc;
            sv2 += hk[2] * vc;
            sv3 += hk[3] * vc;
        }
        af[b] = sa0;
        af[b + 1] = sa1;
        af[b + 2] = sa2;
        af[b + 3] = sa3;
        vf[b] = sv0;
        vf[b + 1] = sv1;
        vf[b + 2] = sv2;
        vf[b + 3] = sv3;
    }
    for (; b < end; ++b) {
        double sa = 0, sv = 0;
        for (int c = 0; c < N; ++c) {
            sa += hd[b - c] * a[c];
            sv += hd[b - c] * v[c];
        }
        af[b] = sa;
        vf[b] = sv;
    }
}

// The same with AVX registers of four outputs: the same products and sums in the same order per
// output (no fused multiply-add), so the results are those of the SSE version.
__attribute__((target("avx"))) void ramp_filter_avx(const double* hd, const double* a,
                                                    const double* v, double* af, double* vf,
                                                    int N, int first, int end)
{
    int b = first;
    // Sixteen outputs: eight independent sums keep both adders busy.
    for (; b + 16 <= end; b += 16) {
        __m256d sa0 = _mm256_setzero_pd(), sa1 = sa0, sa2 = sa0, sa3 = sa0;
        __m256d sv0 = sa0, sv1 = sa0, sv2 = sa0, sv3 = sa0;
        for (int c = 0; c < N; ++c) {
            const double* hk = hd + (b - c);
            const __m256d h0 = _mm256_loadu_pd(hk), h1 = _mm256_loadu_pd(hk + 4);
            const __m256d h2 = _mm256_loadu_pd(hk + 8), h3 = _mm256_loadu_pd(hk + 12);
            const __m256d ac = _mm256_broadcast_sd(a + c), vc = _mm256_broadcast_sd(v + c);
            sa0 = _mm256_add_pd(sa0, _mm256_mul_pd(h0, ac));
            sa1 = _mm256_add_pd(sa1, _mm256_mul_pd(h1, ac));
            sa2 = _mm256_add_pd(sa2, _mm256_mul_pd(h2, ac));
            sa3 = _mm256_add_pd(sa3, _mm256_mul_pd(h3, ac));
            sv0 = _mm256_add_pd(sv0, _mm256_mul_pd(h0, vc));
            sv1 = _mm256_add_pd(sv1, _mm256_mul_pd(h1, vc));
            sv2 = _mm256_add_pd(sv2, _mm256_mul_pd(h2, vc));
            sv3 = _mm256_add_pd(sv3, _mm256_mul_pd(h3, vc));
        }
        _mm256_storeu_pd(af + b, sa0);
        _mm256_storeu_pd(af + b + 4, sa1);
        _mm256_storeu_pd(af + b + 8, sa2);
        _mm256_storeu_pd(af + b + 12, sa3);
        _mm256_storeu_pd(vf + b, sv0);
        _mm256_storeu_pd(vf + b + 4, sv1);
        _mm256_storeu_pd(vf + b + 8, sv2);
        _mm256_storeu_pd(vf + b + 12, sv3);
    }
    for (; b + 8 <= end; b += 8) {
        __m256d sa0 = _mm256_setzero_pd(), sa1 = sa0, sv0 = sa0, sv1 = sa0;
        for (int c = 0; c < N; ++c) {
            const double* hk = hd + (b - c);
            const __m256d h0 = _mm256_loadu_pd(hk), h1 = _mm256_loadu_pd(hk + 4);
            const __m256d ac = _mm256_broadcast_sd(a + c), vc = _mm256_broadcast_sd(v + c);
            sa0 = _mm256_add_pd(sa0, _mm256_mul_pd(h0, ac));
            sa1 = _mm256_add_pd(sa1, _mm256_mul_pd(h1, ac));
            sv0 = _mm256_add_pd(sv0, _mm256_mul_pd(h0, vc));
            sv1 = _mm256_add_pd(sv1, _mm256_mul_pd(h1, vc));
        }
        _mm256_storeu_pd(af + b, sa0);
        _mm256_storeu_pd(af + b + 4, sa1);
        _mm256_storeu_pd(vf + b, sv0);
        _mm256_storeu_pd(vf + b + 4, sv1);
    }
    _mm256_zeroupper();
    ramp_filter_sse(hd, a, v, af, vf, N, b, end);
}

const bool cpu_has_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
bool avx_allowed = true;

bool use_avx() { return cpu_has_avx2 && avx_allowed; }

// Outputs first .. end - 1 of ct_att_f and ct_vel_f.
void ramp_filter(const std::vector<double>& h, int N, int first, int end)
{
    const double* hd = h.data() + (N - 1); // hd[k], k = -(N-1) .. N-1
    if (use_avx())
        ramp_filter_avx(hd, ct_att.data(), ct_vel.data(), ct_att_f.data(), ct_vel_f.data(), N,
                        first, end);
    else
        ramp_filter_sse(hd, ct_att.data(), ct_vel.data(), ct_att_f.data(), ct_vel_f.data(), N,
                        first, end);
}

std::vector<double> ramp_kernel_cache;

const std::vector<double>& ramp_kernel(int N)
{
    if (int(ramp_kernel_cache.size()) != 2 * N - 1) {
        ramp_kernel_cache.assign(std::size_t(2 * N - 1), 0.0);
        const float c4 = float(4.0 / std::numbers::pi);
        for (int k = -(N - 1); k <= N - 1; ++k) {
            float fk = float(k);
            float den = 4.0f * fk * fk - 1.0f;
            float hk = -c4 / den;
            ramp_kernel_cache[std::size_t(k + N - 1)] = double(hk);
        }
    }
    return ramp_kernel_cache;
}

} // namespace

void projection_map(float angle)
{
    const int N = ct_map.rows, n = N / 2;
    if (N == 0 || ct_map.cols != N)
        return;
    const rotation r = rotation_of(angle);
    for (int y = -n; y <= n; ++y) {
        const float t_y = r.sn * float(y);
        double* row = ct_map.row(n + y);
        for (int x = -n; x <= n; ++x)
            row[n + x] = double(map_index(r, n, t_y, x));
    }
}

namespace {

// Copies the projection values of a row's pixels into the current image and adds them to the
// summed one; idx < 0 marks a pixel the projection does not reach (0 there, as the cleared
// image plus nothing gives; 0 + value as the cleared image plus the one addition gives).
void put_row(const int* idx, int N, const double* proj, double* last, double* sum)
{
    auto value = [&](int j) { return idx[j] >= 0 ? 0.0 + proj[idx[j]] : 0.0; };
    int j = 0;
    if ((reinterpret_cast<std::uintptr_t>(last) & 15) != 0 && N > 0) {
        const double x = value(0);
        last[0] = x;
        if (sum)
            sum[0] += x;
        j = 1;
    }
    // The current image is written past the cache, which keeps the summed images there; a
    // pixel the projection does not reach leaves its sum alone (adding 0 changes nothing: the
    // sums start at +0 and never become -0).
    for (; j + 2 <= N; j += 2) {
        const double x0 = value(j), x1 = value(j + 1);
        _mm_stream_pd(last + j, _mm_set_pd(x1, x0));
        if (sum) {
            if (idx[j] >= 0)
                sum[j] += x0;
            if (idx[j + 1] >= 0)
                sum[j + 1] += x1;
        }
    }
    for (; j < N; ++j) {
        const double x = value(j);
        last[j] = x;
        if (sum)
            sum[j] += x;
    }
}

// One row of the four current images (and, with sums, of the four summed images).
void back_project_row(const rotation& r, int n, int N, int i, bool sums, std::vector<int>& idx)
{
    const float t_y = r.sn * float(i - n);
    idx.resize(std::size_t(N));
    // Four pixels at a time: the same single-precision steps per lane as map_index, and
    // cvtps2dq rounds halves to even as cvtss2si does.
    const __m128 cs = _mm_set1_ps(r.cs), ty = _mm_set1_ps(t_y), fn = _mm_set1_ps(float(n));
    const __m128i step4 = _mm_set1_epi32(4), lo = _mm_set1_epi32(-1), hi = _mm_set1_epi32(N);
    __m128i x = _mm_setr_epi32(-n, -n + 1, -n + 2, -n + 3);
    int j = 0;
    for (; j + 4 <= N; j += 4) {
        const __m128 u = _mm_sub_ps(_mm_mul_ps(cs, _mm_cvtepi32_ps(x)), ty);
        const __m128i p = _mm_cvtps_epi32(_mm_add_ps(fn, u));
        const __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(p, lo), _mm_cmplt_epi32(p, hi));
        const __m128i q = _mm_or_si128(_mm_and_si128(inside, p), _mm_andnot_si128(inside, lo));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(idx.data() + j), q);
        x = _mm_add_epi32(x, step4);
    }
    for (; j < N; ++j) {
        const long p = map_index(r, n, t_y, j - n);
        idx[std::size_t(j)] = p >= 0 && p < N ? int(p) : -1;
    }
    put_row(idx.data(), N, ct_att.data(), ct_att_last.row(i), sums ? ct_att_sum.row(i) : nullptr);
    put_row(idx.data(), N, ct_vel.data(), ct_vel_last.row(i), sums ? ct_vel_sum.row(i) : nullptr);
    put_row(idx.data(), N, ct_att_f.data(), ct_att_last_f.row(i),
            sums ? ct_att_sum_f.row(i) : nullptr);
    put_row(idx.data(), N, ct_vel_f.data(), ct_vel_last_f.row(i),
            sums ? ct_vel_sum_f.row(i) : nullptr);
}

bool images_fit(int N)
{
    for (const RealMatrix* m : {&ct_att_last, &ct_vel_last, &ct_att_last_f, &ct_vel_last_f})
        if (m->rows != N || m->cols != N)
            return false;
    return true;
}

bool sums_fit(int N)
{
    for (const RealMatrix* m : {&ct_att_sum, &ct_vel_sum, &ct_att_sum_f, &ct_vel_sum_f})
        if (m->rows != N || m->cols != N)
            return false;
    return true;
}

} // namespace

void back_project(float angle, bool add_to_sums)
{
    const int N = int(ct_att.size()), n = N / 2;
    if (N == 0 || int(ct_vel.size()) != N || int(ct_att_f.size()) != N ||
        int(ct_vel_f.size()) != N || !images_fit(N) || (add_to_sums && !sums_fit(N)))
        return;
    const std::vector<double>& h = ramp_kernel(N);
    const rotation r = rotation_of(angle);
    run_phases(
        N, 32, [&](int first, int end) { ramp_filter(h, N, first, end); }, //
        N, 4, [&](int first, int end) {
            thread_local std::vector<int> idx;
            for (int i = first; i < end; ++i)
                back_project_row(r, n, N, i, add_to_sums, idx);
            _mm_sfence();
        },
        // Small images are done before a second thread would have started.
        N >= small_image ? 1 << 30 : 1);
}

void ct_add_last_to_sums()
{
    const int N = ct_att_last.rows;
    if (N == 0 || !images_fit(N) || !sums_fit(N))
        return;
    const std::size_t cols = std::size_t(ct_att_last.cols);
    split_rows(N, [&](int first, int end) {
        const std::size_t b = std::size_t(first) * cols, e = std::size_t(end) * cols;
        for (std::size_t k = b; k < e; ++k) {
            ct_att_sum.data[k] += ct_att_last.data[k];
            ct_att_sum_f.data[k] += ct_att_last_f.data[k];
            ct_vel_sum.data[k] += ct_vel_last.data[k];
            ct_vel_sum_f.data[k] += ct_vel_last_f.data[k];
        }
    });
}

namespace {

// Keeps every angle's entries of the queue on 32-byte boundaries.
template <class T> struct aligned_allocator {
    using value_type = T;
    aligned_allocator() = default;
    template <class U> aligned_allocator(const aligned_allocator<U>&) {}
    T* allocate(std::size_t n)
    {
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64)));
    }
    void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t(64)); }
    template <class U> bool operator==(const aligned_allocator<U>&) const { return true; }
};

// Angles queued since the last flush: the rotation of each and its four projections, per angle
// N + 1 entries of (att, vel, att_f, vel_f). Entry 0 is -0.0 for the pixels a projection does
// not reach (adding -0 leaves every sum as it is); entry p + 1 holds 0 + the value at index p,
// which is what back_project adds.
struct pending_angles {
    int N = 0;
    std::vector<rotation> rot;
    std::vector<double, aligned_allocator<double>> proj;
    std::size_t stride() const { return std::size_t(N + 1) * 4; }
    void clear()
    {
        N = 0;
        rot.clear();
        proj.clear();
    }
};
pending_angles pending;

void clear_pending() { pending.clear(); }

// A caller that never flushes still keeps the queue's memory bounded.
constexpr std::size_t max_pending_bytes = std::size_t(32) << 20;

// Tiles of the flush: the four sums of a tile, the part of the projections it reaches and its
// share of the map tables stay in the core's cache while all pending angles pass over it.
constexpr int tile_rows = 16;
constexpr int tile_cols = 32; // a multiple of 8
// Angles added per pass over a tile (their parts of the projections stay in the first-level
// cache).
constexpr int angle_group = 32;

// The factors of the map per angle: tx[(q * K + k) * 8 + l] = cs * x of column 8q + l,
// ty[r * K + k] = sn * y of row r, the very products map_index forms.
struct map_tables {
    int K = 0, N = 0, n = 0;
    std::vector<float> tx, ty;
};

void flush_tile(const map_tables& t, int r0, int r1, int c0, int c1)
{
    const int K = t.K, N = t.N;
    const std::size_t stride = pending.stride();
    const double* proj = pending.proj.data();
    const __m128 fn = _mm_set1_ps(float(t.n));
    const __m128i lo = _mm_set1_epi32(-1), hi = _mm_set1_epi32(N), one = _mm_set1_epi32(1);
    alignas(16) int o[4];
    // Offsets into angle k's entries of four pixels: the index rounded as map_index rounds
    // (cvtps2dq, halves to even), 0 where the projection is not hit.
    auto offsets = [&](int q, int r, int k) {
        const __m128 tx =
            _mm_loadu_ps(t.tx.data() + (std::size_t(q / 2) * std::size_t(K) + k) * 8 + (q % 2) * 4);
        const __m128 ty = _mm_set1_ps(t.ty[std::size_t(r) * std::size_t(K) + std::size_t(k)]);
        const __m128i p = _mm_cvtps_epi32(_mm_add_ps(fn, _mm_sub_ps(tx, ty)));
        const __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(p, lo), _mm_cmplt_epi32(p, hi));
        const __m128i e = _mm_and_si128(_mm_add_epi32(p, one), inside);
        _mm_store_si128(reinterpret_cast<__m128i*>(o), _mm_slli_epi32(e, 2));
    };
    for (int r = r0; r < r1; ++r) {
        double *as = ct_att_sum.row(r), *vs = ct_vel_sum.row(r);
        double *afs = ct_att_sum_f.row(r), *vfs = ct_vel_sum_f.row(r);
        for (int c = c0; c < c1; c += 4) {
            const int m = std::min(4, c1 - c), q = c / 4;
            // Pixel j's sums: u = (att, vel), f = (att_f, vel_f); lanes past the row are dropped.
            double in[4][4] = {};
            for (int j = 0; j < m; ++j) {
                in[j][0] = as[c + j];
                in[j][1] = vs[c + j];
                in[j][2] = afs[c + j];
                in[j][3] = vfs[c + j];
            }
            __m128d u0 = _mm_loadu_pd(in[0]), f0 = _mm_loadu_pd(in[0] + 2);
            __m128d u1 = _mm_loadu_pd(in[1]), f1 = _mm_loadu_pd(in[1] + 2);
            __m128d u2 = _mm_loadu_pd(in[2]), f2 = _mm_loadu_pd(in[2] + 2);
            __m128d u3 = _mm_loadu_pd(in[3]), f3 = _mm_loadu_pd(in[3] + 2);
            for (int k = 0; k < K; ++k) {
                offsets(q, r, k);
                const double* e = proj + std::size_t(k) * stride;
                u0 = _mm_add_pd(u0, _mm_loadu_pd(e + o[0]));
                f0 = _mm_add_pd(f0, _mm_loadu_pd(e + o[0] + 2));
                u1 = _mm_add_pd(u1, _mm_loadu_pd(e + o[1]));
                f1 = _mm_add_pd(f1, _mm_loadu_pd(e + o[1] + 2));
                u2 = _mm_add_pd(u2, _mm_loadu_pd(e + o[2]));
                f2 = _mm_add_pd(f2, _mm_loadu_pd(e + o[2] + 2));
                u3 = _mm_add_pd(u3, _mm_loadu_pd(e + o[3]));
                f3 = _mm_add_pd(f3, _mm_loadu_pd(e + o[3] + 2));
            }
            _mm_storeu_pd(in[0], u0);
            _mm_storeu_pd(in[0] + 2, f0);
            _mm_storeu_pd(in[1], u1);
            _mm_storeu_pd(in[1] + 2, f1);
            _mm_storeu_pd(in[2], u2);
            _mm_storeu_pd(in[2] + 2, f2);
            _mm_storeu_pd(in[3], u3);
            _mm_storeu_pd(in[3] + 2, f3);
            // The current images show the last angle: 0 + value, +0 where it is not hit.
            offsets(q, r, K - 1);
            const double* e = proj + std::size_t(K - 1) * stride;
            for (int j = 0; j < m; ++j) {
                as[c + j] = in[j][0];
                vs[c + j] = in[j][1];
                afs[c + j] = in[j][2];
                vfs[c + j] = in[j][3];
                ct_att_last.row(r)[c + j] = 0.0 + e[o[j]];
                ct_vel_last.row(r)[c + j] = 0.0 + e[o[j] + 1];
                ct_att_last_f.row(r)[c + j] = 0.0 + e[o[j] + 2];
                ct_vel_last_f.row(r)[c + j] = 0.0 + e[o[j] + 3];
            }
        }
    }
}

// flush_tile with eight pixels per step: the same index arithmetic on eight lanes, the four sums
// of a pixel in one register, added angle by angle in the order of the queue. The tile's sums
// are gathered pixel by pixel into a local block first.
__attribute__((target("avx2"))) void flush_tile_avx2(const map_tables& t, int r0, int r1, int c0,
                                                     int c1)
{
    const int K = t.K, N = t.N, w = c1 - c0, w8 = (w + 7) / 8 * 8;
    const std::size_t stride = pending.stride();
    const double* proj = pending.proj.data();
    const __m256 fn = _mm256_set1_ps(float(t.n));
    const __m256i lo = _mm256_set1_epi32(-1), hi = _mm256_set1_epi32(N);
    const __m256i one = _mm256_set1_epi32(1);
    alignas(32) double sums[tile_rows][tile_cols][4];
    alignas(32) unsigned o[angle_group][8];
    for (int r = r0; r < r1; ++r) {
        const double *as = ct_att_sum.row(r), *vs = ct_vel_sum.row(r);
        const double *afs = ct_att_sum_f.row(r), *vfs = ct_vel_sum_f.row(r);
        for (int c = 0; c < w8; ++c) {
            double* b = sums[r - r0][c];
            const bool in = c < w;
            b[0] = in ? as[c0 + c] : 0.0;
            b[1] = in ? vs[c0 + c] : 0.0;
            b[2] = in ? afs[c0 + c] : 0.0;
            b[3] = in ? vfs[c0 + c] : 0.0;
        }
    }
    for (int g0 = 0; g0 < K; g0 += angle_group) {
        const int g1 = std::min(K, g0 + angle_group);
        for (int r = r0; r < r1; ++r) {
            const float* ty = t.ty.data() + std::size_t(r) * std::size_t(K);
            for (int c = 0; c < w8; c += 8) {
                double* b = sums[r - r0][c];
                const float* tx = t.tx.data() + std::size_t((c0 + c) / 8) * std::size_t(K) * 8;
                __m256d s0 = _mm256_load_pd(b), s1 = _mm256_load_pd(b + 4);
                __m256d s2 = _mm256_load_pd(b + 8), s3 = _mm256_load_pd(b + 12);
                __m256d s4 = _mm256_load_pd(b + 16), s5 = _mm256_load_pd(b + 20);
                __m256d s6 = _mm256_load_pd(b + 24), s7 = _mm256_load_pd(b + 28);
                // The offsets of the whole group first: loads of offsets stored just before
                // would wait for the stores.
                for (int k = g0; k < g1; ++k) {
                    const __m256 u = _mm256_sub_ps(_mm256_loadu_ps(tx + std::size_t(k) * 8),
                                                   _mm256_broadcast_ss(ty + k));
                    const __m256i p = _mm256_cvtps_epi32(_mm256_add_ps(fn, u));
                    const __m256i inside =
                        _mm256_and_si256(_mm256_cmpgt_epi32(p, lo), _mm256_cmpgt_epi32(hi, p));
                    const __m256i e = _mm256_and_si256(_mm256_add_epi32(p, one), inside);
                    _mm256_store_si256(reinterpret_cast<__m256i*>(o[k - g0]),
                                       _mm256_slli_epi32(e, 2));
                }
                asm volatile("" : "+m"(o));
                for (int k = g0; k < g1; ++k) {
                    const double* pk = proj + std::size_t(k) * stride;
                    const unsigned* ok = o[k - g0];
                    s0 = _mm256_add_pd(s0, _mm256_load_pd(pk + ok[0]));
                    s1 = _mm256_add_pd(s1, _mm256_load_pd(pk + ok[1]));
                    s2 = _mm256_add_pd(s2, _mm256_load_pd(pk + ok[2]));
                    s3 = _mm256_add_pd(s3, _mm256_load_pd(pk + ok[3]));
                    s4 = _mm256_add_pd(s4, _mm256_load_pd(pk + ok[4]));
                    s5 = _mm256_add_pd(s5, _mm256_load_pd(pk + ok[5]));
                    s6 = _mm256_add_pd(s6, _mm256_load_pd(pk + ok[6]));
                    s7 = _mm256_add_pd(s7, _mm256_load_pd(pk + ok[7]));
                }
                _mm256_store_pd(b, s0);
                _mm256_store_pd(b + 4, s1);
                _mm256_store_pd(b + 8, s2);
                _mm256_store_pd(b + 12, s3);
                _mm256_store_pd(b + 16, s4);
                _mm256_store_pd(b + 20, s5);
                _mm256_store_pd(b + 24, s6);
                _mm256_store_pd(b + 28, s7);
            }
        }
    }
    // Back into the sums; the current images show the last angle (0 + value, +0 where it is
    // not hit).
    const double* pk = proj + std::size_t(K - 1) * stride;
    for (int r = r0; r < r1; ++r) {
        double *as = ct_att_sum.row(r), *vs = ct_vel_sum.row(r);
        double *afs = ct_att_sum_f.row(r), *vfs = ct_vel_sum_f.row(r);
        double *al = ct_att_last.row(r), *vl = ct_vel_last.row(r);
        double *afl = ct_att_last_f.row(r), *vfl = ct_vel_last_f.row(r);
        const float ty = t.ty[std::size_t(r) * std::size_t(K) + std::size_t(K - 1)];
        for (int c = 0; c < w8; c += 8) {
            const float* tx = t.tx.data() + (std::size_t((c0 + c) / 8) * std::size_t(K) +
                                             std::size_t(K - 1)) * 8;
            const __m256 u = _mm256_sub_ps(_mm256_loadu_ps(tx), _mm256_set1_ps(ty));
            const __m256i p = _mm256_cvtps_epi32(_mm256_add_ps(fn, u));
            const __m256i inside =
                _mm256_and_si256(_mm256_cmpgt_epi32(p, lo), _mm256_cmpgt_epi32(hi, p));
            const __m256i e = _mm256_and_si256(_mm256_add_epi32(p, one), inside);
            _mm256_store_si256(reinterpret_cast<__m256i*>(o[0]), _mm256_slli_epi32(e, 2));
            for (int j = 0; j < 8 && c + j < w; ++j) {
                const double* b = sums[r - r0][c + j];
                const int x = c0 + c + j;
                as[x] = b[0];
                vs[x] = b[1];
                afs[x] = b[2];
                vfs[x] = b[3];
                al[x] = 0.0 + pk[o[0][j]];
                vl[x] = 0.0 + pk[o[0][j] + 1];
                afl[x] = 0.0 + pk[o[0][j] + 2];
                vfl[x] = 0.0 + pk[o[0][j] + 3];
            }
        }
    }
}

bool projections_fit(int N)
{
    return N > 0 && int(ct_vel.size()) == N && int(ct_att_f.size()) == N &&
           int(ct_vel_f.size()) == N && images_fit(N) && sums_fit(N);
}

} // namespace

void ct_queue_angle(float angle)
{
    const int N = int(ct_att.size());
    if (!projections_fit(N))
        return;
    if (pending.N != N)
        pending.clear(); // angles of another geometry have nothing to add to these sums
    if (!pending.rot.empty() &&
        (pending.rot.size() + 1) * pending.stride() * sizeof(double) > max_pending_bytes)
        ct_flush_images();
    const std::vector<double>& h = ramp_kernel(N);
    ramp_filter(h, N, 0, N);
    pending.N = N;
    const std::size_t stride = pending.stride(), base = pending.proj.size();
    pending.proj.resize(base + stride);
    pending.rot.push_back(rotation_of(angle));
    double* e = pending.proj.data() + base;
    e[0] = e[1] = e[2] = e[3] = -0.0;
    for (int p = 0; p < N; ++p) {
        double* x = e + std::size_t(p + 1) * 4;
        x[0] = 0.0 + ct_att[std::size_t(p)];
        x[1] = 0.0 + ct_vel[std::size_t(p)];
        x[2] = 0.0 + ct_att_f[std::size_t(p)];
        x[3] = 0.0 + ct_vel_f[std::size_t(p)];
    }
}

int ct_pending_angles() { return int(pending.rot.size()); }

void ct_flush_images()
{
    const int K = int(pending.rot.size()), N = pending.N;
    if (K == 0)
        return;
    if (N != int(ct_att.size()) || !projections_fit(N)) {
        pending.clear();
        return;
    }
    map_tables t;
    t.K = K;
    t.N = N;
    t.n = N / 2;
    const int octets = (N + 7) / 8;
    t.tx.resize(std::size_t(octets) * std::size_t(K) * 8);
    t.ty.resize(std::size_t(N) * std::size_t(K));
    for (int k = 0; k < K; ++k) {
        const rotation& r = pending.rot[std::size_t(k)];
        for (int c = 0; c < octets * 8; ++c)
            t.tx[(std::size_t(c / 8) * std::size_t(K) + std::size_t(k)) * 8 + std::size_t(c % 8)] =
                r.cs * float(c - t.n);
        for (int i = 0; i < N; ++i)
            t.ty[std::size_t(i) * std::size_t(K) + std::size_t(k)] = r.sn * float(i - t.n);
    }
    const int tr = (N + tile_rows - 1) / tile_rows, tc = (N + tile_cols - 1) / tile_cols;
    const bool wide = use_avx();
    run_phases(
        0, 1, [](int, int) {}, tr * tc, 1,
        [&](int first, int end) {
            for (int i = first; i < end; ++i) {
                const int r0 = (i / tc) * tile_rows, c0 = (i % tc) * tile_cols;
                const int r1 = std::min(N, r0 + tile_rows), c1 = std::min(N, c0 + tile_cols);
                if (wide)
                    flush_tile_avx2(t, r0, r1, c0, c1);
                else
                    flush_tile(t, r0, r1, c0, c1);
            }
        },
        N >= small_image ? 1 << 30 : 1);
    pending.clear();
}

void convolve3x3(const RealMatrix& kernel, RealMatrix& image)
{
    const int N = image.rows, M = image.cols;
    if (N == 0 || M == 0 || kernel.rows != 3 || kernel.cols != 3)
        return;
    if (ct_conv.rows != N || ct_conv.cols != M)
        ct_conv.resize(N, M);
    ct_conv.clear();
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < M; ++j) {
            float sum = 0.0f;
            for (int d = -1; d <= 1; ++d) {
                int ii = i + d;
                if (ii < 0 || ii >= N)
                    ii = i;
                for (int e = -1; e <= 1; ++e) {
                    int jj = j + e;
                    if (jj < 0 || jj >= M)
                        jj = j;
                    sum = float(double(sum) + kernel.at(d + 1, e + 1) * image.at(ii, jj));
                }
            }
            ct_conv.at(i, j) = double(sum);
        }
    }
    for (std::size_t k = 0; k < image.data.size(); ++k)
        image.data[k] = 0.0 + ct_conv.data[k];
}

void set_ct_threads(int n) { thread_override = std::max(n, 0); }

void set_ct_wide_vectors(bool allowed) { avx_allowed = allowed; }

int ct_threads()
{
    if (thread_override > 0)
        return thread_override;
    unsigned hw = std::thread::hardware_concurrency();
    return hw == 0 ? 1 : int(hw);
}

void ct_release()
{
    for (auto* v : {&ct_xaxis, &ct_att, &ct_vel, &ct_att_f, &ct_vel_f}) {
        v->clear();
        v->shrink_to_fit();
    }
    for (auto* m : {&ct_map, &ct_att_last, &ct_vel_last, &ct_att_last_f, &ct_vel_last_f,
                    &ct_att_sum, &ct_vel_sum, &ct_att_sum_f, &ct_vel_sum_f, &ct_att_show,
                    &ct_vel_show, &ct_conv, &ct_sharpen, &ct_smooth}) {
        m->resize(0, 0);
        m->data.shrink_to_fit();
    }
    ramp_kernel_cache.clear();
    ramp_kernel_cache.shrink_to_fit();
    pending.clear();
    pending.rot.shrink_to_fit();
    pending.proj.shrink_to_fit();
    pos_anz = 0;
    pos_half = 0;
}
