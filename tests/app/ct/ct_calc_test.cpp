#include "app/ct/u_ctcalc.h"

#include "app/scanner/u_scanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace {

struct CtCalc : testing::Test {
    void TearDown() override
    {
        set_ct_memory_limit(0);
        set_ct_threads(0);
        set_ct_wide_vectors(true);
        ct_release();
    }
};

// Analytic projection of a disc of radius r (pixels) with its centre at (cx, cy): the chord
// length at position t = p - n for the angle.
void disc_projection(double cx, double cy, double r, float angle)
{
    const int N = pos_anz, n = pos_half;
    const double th = double(angle) * std::numbers::pi / 180.0;
    const double tc = cx * std::cos(th) - cy * std::sin(th);
    for (int p = 0; p < N; ++p) {
        const double d = (p - n) - tc;
        ct_att[std::size_t(p)] = std::fabs(d) < r ? 2 * std::sqrt(r * r - d * d) : 0.0;
        ct_vel[std::size_t(p)] = -0.5 * ct_att[std::size_t(p)];
    }
}

// Bit for bit, so that -0 against +0 and a different rounding both count.
bool same_bits(const RealMatrix& a, const RealMatrix& b)
{
    return a.rows == b.rows && a.cols == b.cols &&
           std::memcmp(a.data.data(), b.data.data(), a.data.size() * sizeof(double)) == 0;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Projections of angle k: values of mixed sign and size (so that another order of the sums
// would show in the last bits), some exact zeros of both signs.
void fill_projections(int k)
{
    std::mt19937 gen(unsigned(1000 + k));
    std::uniform_real_distribution<double> d(-3.0, 3.0);
    for (std::size_t p = 0; p < ct_att.size(); ++p) {
        const int kind = int(gen() % 8);
        ct_att[p] = kind == 0 ? -0.0 : kind == 1 ? 0.0 : d(gen) * std::pow(10.0, double(kind - 4));
        ct_vel[p] = kind == 2 ? -0.0 : d(gen);
    }
}

void argmax(const RealMatrix& m, int& row, int& col)
{
    row = col = 0;
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.cols; ++c)
            if (m.at(r, c) > m.at(row, col))
                row = r, col = c;
}

} // namespace

TEST_F(CtCalc, PositionCounts)
{
    struct Case {
        bool centred;
        float step, length;
        int anz, half;
    };
    const Case cases[] = {
        {true, 0.5f, 80, 161, 80}, {true, 2, 79, 41, 20}, {true, 1, 0, 1, 0},
        {true, 0.1f, 500, 5001, 2500}, {true, 0.3f, 10, 35, 17},
        {false, 1, 10, 11, 5}, {false, 1, 10.5f, 12, 6}, {false, 2, 0, 1, 0},
        {true, 0, 10, 1, 0}, {false, -1, 10, 1, 0}, // no endless loop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centred << " " << c.step << " " << c.length);
        const position_count pc = count_positions(c.centred, c.step, c.length);
        EXPECT_EQ(pc.anz, c.anz);
        EXPECT_EQ(pc.half, c.half);
        EXPECT_EQ(pos_anz, c.anz);
        EXPECT_EQ(pos_half, c.half);
    }
}

TEST_F(CtCalc, AngleCountsWithoutDuplicateZero)
{
    EXPECT_EQ(count_angles(21.2f), 17);
    EXPECT_EQ(count_angles(90), 4);
    EXPECT_EQ(count_angles(360), 1);
    EXPECT_EQ(count_angles(400), 1);
    EXPECT_EQ(count_angles(0), 0);
    EXPECT_EQ(count_angles(-5), 0);
    // Steps whose float sum reaches 360 a hair too late (0.3, 0.9, 1.8, 14.4 ...): every step of
    // a tenth of a degree counts the angles below 360 exactly.
    for (int tenth = 1; tenth <= 3600; ++tenth) {
        const int exact = (3600 + tenth - 1) / tenth;
        ASSERT_EQ(count_angles(float(tenth) / 10.0f), exact) << tenth / 10.0;
    }
    EXPECT_FLOAT_EQ(ct_angle_at(16, 21.2f), 339.2f);
}

TEST_F(CtCalc, PrepareSetsGeometryBuffersAndKernels)
{
    const ct_geometry g = ct_prepare(2, 79, 21.2f);
    ASSERT_TRUE(g.ok) << g.message.toStdString();
    EXPECT_FLOAT_EQ(g.length, 80); // the length really scanned
    EXPECT_EQ(pos_anz, 41);
    EXPECT_EQ(pos_half, 20);
    EXPECT_EQ(scan_last, 16);
    ASSERT_EQ(ct_xaxis.size(), 41u);
    EXPECT_DOUBLE_EQ(ct_xaxis[0], -40);
    EXPECT_DOUBLE_EQ(ct_xaxis[20], 0);
    EXPECT_DOUBLE_EQ(ct_xaxis[40], 40);
    for (const RealMatrix* m : {&ct_map, &ct_conv, &ct_att_last, &ct_vel_last, &ct_att_last_f,
                                &ct_vel_last_f, &ct_att_sum, &ct_vel_sum, &ct_att_sum_f,
                                &ct_vel_sum_f, &ct_att_show, &ct_vel_show}) {
        EXPECT_EQ(m->rows, 41);
        EXPECT_EQ(m->cols, 41);
    }
    EXPECT_EQ(ct_att_f.size(), 41u);
    double sharp_sum = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(ct_smooth.at(r, c), 1.0);
            EXPECT_EQ(ct_sharpen.at(r, c), r == 1 && c == 1 ? 9.0 : -1.0);
            sharp_sum += ct_sharpen.at(r, c);
        }
    EXPECT_EQ(sharp_sum, 1.0);
    EXPECT_EQ(ct_prepare(0.5f, 80, 90).length, 80.0f);
    EXPECT_EQ(scan_last, 3);
}

TEST_F(CtCalc, PrepareRefusesZeroStepsAndTooMuchMemory)
{
    ASSERT_TRUE(ct_prepare(1, 20, 10).ok);
    scan_last = 35;
    // An angle step of 0 would count for ever; a step of 0 too.
    for (auto [step, angle] : {std::pair{1.0f, 0.0f}, {0.0f, 10.0f}, {1.0f, -3.0f}}) {
        const ct_geometry g = ct_prepare(step, 20, angle);
        EXPECT_FALSE(g.ok);
        EXPECT_FALSE(g.message.isEmpty());
    }
    // 500 mm at 0.1 mm: twelve 5001 x 5001 images, about 2.4 GB.
    EXPECT_GT(ct_memory_needed(5001), 2'400'000'000ull);
    set_ct_memory_limit(1'000'000'000ull);
    const ct_geometry big = ct_check_geometry(0.1f, 500, 1.8f);
    EXPECT_FALSE(big.ok);
    EXPECT_EQ(big.anz, 5001);
    EXPECT_TRUE(big.message.contains(QStringLiteral("5001 x 5001"))) << big.message.toStdString();
    EXPECT_FALSE(ct_prepare(0.1f, 500, 1.8f).ok);
    // A refusal leaves the last geometry as it was.
    EXPECT_EQ(pos_anz, 21);
    EXPECT_EQ(ct_map.rows, 21);
    EXPECT_EQ(scan_last, 35);
    EXPECT_TRUE(ct_check_geometry(0.5f, 80, 1.8f).ok);
    // Without an override the limit is a share of the machine's memory.
    set_ct_memory_limit(0);
    EXPECT_GT(ct_memory_limit(), 100'000'000ull);
}

TEST_F(CtCalc, ProjectionMaps)
{
    ASSERT_TRUE(ct_prepare(1, 20, 10).ok); // n = 10, N = 21
    const int n = 10, N = 21;
    projection_map(0);
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            ASSERT_EQ(ct_map.at(r, c), c) << r << " " << c; // every row repeats the projection
    projection_map(90);
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            ASSERT_EQ(ct_map.at(r, c), N - 1 - r) << r << " " << c; // n - y, down the columns
    projection_map(180);
    EXPECT_EQ(ct_map.at(n, 0), N - 1);
    projection_map(45);
    // cos 45 * x - sin 45 * y: (x 1, y 0) -> n + 0.71, (x 3, y 2) -> n + 0.71, (x 0, y 3) -> n - 2.1
    EXPECT_EQ(ct_map.at(n, n + 1), n + 1);
    EXPECT_EQ(ct_map.at(n + 2, n + 3), n + 1);
    EXPECT_EQ(ct_map.at(n + 3, n), n - 2);
    EXPECT_EQ(ct_map.at(n + 5, n + 5), n);
    // The corners across the diagonal fall outside 0 .. N - 1.
    EXPECT_GT(ct_map.at(0, N - 1), N - 1);
    EXPECT_LT(ct_map.at(N - 1, 0), 0);
}

TEST_F(CtCalc, RampFilterAndBackProjectionOfOneAngle)
{
    ASSERT_TRUE(ct_prepare(1, 20, 10).ok);
    const int n = 10, N = 21;
    ct_att.assign(N, 0.0);
    ct_vel.assign(N, 0.0);
    ct_att[n] = 1;
    ct_vel[n + 2] = 2;
    ct_att_last.fill(7); // cleared by the reconstruction
    back_project(45);
    const float h0 = float(4.0 / std::numbers::pi);
    EXPECT_EQ(ct_att_f[n], double(h0));
    EXPECT_FLOAT_EQ(float(ct_att_f[n + 1]), -h0 / 3);
    EXPECT_FLOAT_EQ(float(ct_att_f[n - 2]), -h0 / 15);
    EXPECT_FLOAT_EQ(float(ct_vel_f[n + 2]), 2 * h0);
    EXPECT_FLOAT_EQ(float(ct_vel_f[0]), -2 * h0 / float(4 * 144 - 1));
    projection_map(45); // the indices the back projection used
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) {
            const double p = ct_map.at(r, c);
            if (p < 0 || p >= N) {
                ASSERT_EQ(ct_att_last.at(r, c), 0.0);
                ASSERT_EQ(ct_vel_last_f.at(r, c), 0.0);
            } else {
                ASSERT_EQ(ct_att_last.at(r, c), ct_att[std::size_t(p)]);
                ASSERT_EQ(ct_vel_last.at(r, c), ct_vel[std::size_t(p)]);
                ASSERT_EQ(ct_att_last_f.at(r, c), ct_att_f[std::size_t(p)]);
                ASSERT_EQ(ct_vel_last_f.at(r, c), ct_vel_f[std::size_t(p)]);
            }
        }
}

TEST_F(CtCalc, BackProjectionUsesTheMapAtEveryAngle)
{
    ASSERT_TRUE(ct_prepare(1, 200, 7.3f).ok); // N = 201
    const int N = pos_anz;
    for (int p = 0; p < N; ++p) {
        ct_att[std::size_t(p)] = p + 1; // the value tells the index
        ct_vel[std::size_t(p)] = -(p + 1);
    }
    for (float angle : {0.0f, 7.3f, 45.0f, 60.0f, 90.0f, 133.7f, 180.0f, 225.0f, 270.0f, 359.9f}) {
        back_project(angle);
        projection_map(angle);
        int wrong = 0;
        for (int r = 0; r < N; ++r)
            for (int c = 0; c < N; ++c) {
                const double p = ct_map.at(r, c);
                const double expect = p >= 0 && p < N ? p + 1 : 0.0;
                wrong += ct_att_last.at(r, c) != expect || ct_vel_last.at(r, c) != -expect;
            }
        EXPECT_EQ(wrong, 0) << angle;
    }
}

TEST_F(CtCalc, DiscIsReconstructedWhereItIsAndThreadsChangeNothing)
{
    // Off the axis, so that a swapped sign or angle would move it.
    const double cx = 30, cy = -20, radius = 16;
    RealMatrix sums[2][4];
    for (int threads : {1, 8}) {
        set_ct_threads(threads);
        ASSERT_TRUE(ct_prepare(1, 200, 5).ok); // N = 201, 72 angles
        for (int k = 0; k <= scan_last; ++k) {
            const float angle = ct_angle_at(k, 5);
            disc_projection(cx, cy, radius, angle);
            if (threads == 1) {
                back_project(angle);
                ct_add_last_to_sums();
            } else {
                back_project(angle, true); // the same in one pass
            }
        }
        const int t = threads == 1 ? 0 : 1;
        sums[t][0] = ct_att_sum;
        sums[t][1] = ct_att_sum_f;
        sums[t][2] = ct_vel_sum;
        sums[t][3] = ct_vel_sum_f;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(sums[0][i].data == sums[1][i].data) << i; // bit for bit
    const int n = pos_half;
    int row = 0, col = 0;
    argmax(ct_att_sum, row, col);
    EXPECT_NEAR(col, n + cx, 1);
    EXPECT_NEAR(row, n + cy, 1);
    // The filtered image is flat inside the disc and near 0 outside.
    const RealMatrix& f = ct_att_sum_f;
    const double inside = f.at(int(n + cy), int(n + cx));
    EXPECT_GT(inside, 0);
    EXPECT_NEAR(f.at(int(n + cy + 8), int(n + cx - 6)), inside, 0.15 * inside);
    EXPECT_LT(std::fabs(f.at(int(n - cy), int(n - cx))), 0.05 * inside);
    EXPECT_LT(std::fabs(f.at(n, n)), 0.05 * inside);
    // Velocity: the same picture, negative.
    EXPECT_NEAR(ct_vel_sum_f.at(int(n + cy), int(n + cx)), -0.5 * inside, 1e-9 * inside);
}

TEST_F(CtCalc, SharpenAndSmooth)
{
    ASSERT_TRUE(ct_prepare(1, 6, 90).ok); // 7 x 7
    ct_att_show.fill(2.5);
    convolve3x3(ct_sharpen, ct_att_show);
    for (double v : ct_att_show.data)
        ASSERT_EQ(v, 2.5);
    convolve3x3(ct_smooth, ct_att_show);
    for (double v : ct_att_show.data)
        ASSERT_EQ(v, 22.5);
    EXPECT_EQ(ct_conv.at(3, 3), 22.5);
    // Edge pixels repeat themselves: a single corner value counts four times at the corner.
    ct_vel_show.clear();
    ct_vel_show.at(0, 0) = 1;
    convolve3x3(ct_smooth, ct_vel_show);
    EXPECT_EQ(ct_vel_show.at(0, 0), 4.0);
    EXPECT_EQ(ct_vel_show.at(0, 1), 2.0);
    EXPECT_EQ(ct_vel_show.at(1, 1), 1.0);
    EXPECT_EQ(ct_vel_show.at(2, 2), 0.0);
    // Sums are single precision.
    ct_vel_show.fill(0.1);
    convolve3x3(ct_sharpen, ct_vel_show);
    EXPECT_EQ(ct_vel_show.at(3, 3), double(float(ct_vel_show.at(3, 3))));
    RealMatrix empty;
    convolve3x3(ct_smooth, empty); // nothing to do
    EXPECT_TRUE(empty.empty());
}

TEST_F(CtCalc, QueuedAnglesGiveTheSumsOfAngleByAngleBitForBit)
{
    struct Case {
        float step, length, angle_step;
        int flush_every; // 0: one flush at the end
    };
    // N = 1, 3, 7, 21, 41 (one thread) and 161, 201 (threads); angle steps that hit 45, 90,
    // 180 ... and ones that do not; queues flushed at once and in parts.
    const Case cases[] = {
        {1, 0, 90, 0},   {1, 2, 45, 0},   {1, 6, 21.2f, 3}, {1, 20, 7.3f, 0},
        {2, 79, 10, 7},  {0.5f, 80, 5, 0}, {1, 200, 9, 11},  {1, 200, 360, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length / c.step << " " << c.angle_step);
        // Angle by angle, as back_project and ct_add_last_to_sums do it, on one thread with
        // SSE2 only.
        set_ct_wide_vectors(false);
        set_ct_threads(1);
        ASSERT_TRUE(ct_prepare(c.step, c.length, c.angle_step).ok);
        const int angles = scan_last + 1;
        for (int k = 0; k < angles; ++k) {
            fill_projections(k);
            back_project(ct_angle_at(k, c.angle_step));
            ct_add_last_to_sums();
        }
        const std::vector<double> att_f = ct_att_f, vel_f = ct_vel_f;
        const RealMatrix expect[8] = {ct_att_sum,    ct_vel_sum,  ct_att_sum_f,
                                      ct_vel_sum_f,  ct_att_last, ct_vel_last,
                                      ct_att_last_f, ct_vel_last_f};
        for (const bool wide : {true, false}) {
            for (const int threads : {1, 8}) {
                SCOPED_TRACE(testing::Message() << "wide " << wide << " threads " << threads);
                set_ct_wide_vectors(wide);
                set_ct_threads(threads);
                // Queued; the current images hold something else until the flush.
                ASSERT_TRUE(ct_prepare(c.step, c.length, c.angle_step).ok);
                ct_att_last.fill(7);
                ct_vel_last_f.fill(-7);
                for (int k = 0; k < angles; ++k) {
                    fill_projections(k);
                    ct_queue_angle(ct_angle_at(k, c.angle_step));
                    if (c.flush_every > 0 && (k + 1) % c.flush_every == 0) {
                        EXPECT_EQ(ct_pending_angles(), c.flush_every);
                        ct_flush_images();
                        EXPECT_EQ(ct_pending_angles(), 0);
                    }
                }
                // The last angle, filtered as back_project filters it.
                EXPECT_TRUE(same_bits(ct_att_f, att_f));
                EXPECT_TRUE(same_bits(ct_vel_f, vel_f));
                ct_flush_images();
                EXPECT_EQ(ct_pending_angles(), 0);
                const RealMatrix* got[8] = {&ct_att_sum,    &ct_vel_sum,  &ct_att_sum_f,
                                            &ct_vel_sum_f,  &ct_att_last, &ct_vel_last,
                                            &ct_att_last_f, &ct_vel_last_f};
                for (int i = 0; i < 8; ++i)
                    EXPECT_TRUE(same_bits(*got[i], expect[i])) << "image " << i;
            }
        }
    }
}

TEST_F(CtCalc, FlushUsesTheMapOfEveryAngleExactly)
{
    // Values that tell the index: a pixel of the last image holds map + 1, or 0 outside. The
    // angles include halves to round (60, 30, 120 degrees put pixels on .5), the diagonals, and
    // angles whose cosine is not exact.
    const float angles[] = {0,      0.001f, 7.3f,   30,     45,     60,    89.99f, 90,
                            120,    133.7f, 180,    225,    270,    300,   359.9f};
    for (const float length : {2.0f, 20.0f, 160.0f, 400.0f}) { // N = 3, 21, 161, 401
        for (const bool wide : {true, false}) {
            set_ct_wide_vectors(wide);
            ASSERT_TRUE(ct_prepare(1, length, 10).ok);
            const int N = pos_anz;
            for (int p = 0; p < N; ++p) {
                ct_att[std::size_t(p)] = p + 1;
                ct_vel[std::size_t(p)] = -(p + 1);
            }
            for (const float angle : angles) {
                SCOPED_TRACE(testing::Message() << "N " << N << " angle " << angle << " wide "
                                                << wide);
                ct_queue_angle(angle);
                ct_flush_images();
                projection_map(angle);
                int wrong = 0, outside = 0;
                for (int r = 0; r < N; ++r)
                    for (int c = 0; c < N; ++c) {
                        const double m = ct_map.at(r, c);
                        const double expect = m >= 0 && m < N ? m + 1 : 0.0;
                        outside += expect == 0;
                        wrong += ct_att_last.at(r, c) != expect ||
                                 ct_vel_last.at(r, c) != -expect + 0.0;
                    }
                EXPECT_EQ(wrong, 0);
                if (N > 3 && angle == 45) {
                    EXPECT_GT(outside, 0); // the corners
                }
            }
        }
    }
}

TEST_F(CtCalc, QueueBookkeeping)
{
    ASSERT_TRUE(ct_prepare(1, 20, 10).ok);
    ct_flush_images(); // nothing queued: nothing changes
    EXPECT_EQ(ct_att_sum.at(3, 3), 0.0);
    fill_projections(1);
    ct_queue_angle(10);
    ct_queue_angle(20);
    EXPECT_EQ(ct_pending_angles(), 2);
    EXPECT_EQ(ct_att_sum.at(10, 10), 0.0); // not before the flush
    // A new geometry drops what was queued for the old one.
    ASSERT_TRUE(ct_prepare(1, 30, 10).ok);
    EXPECT_EQ(ct_pending_angles(), 0);
    ct_flush_images();
    for (double v : ct_att_sum.data)
        ASSERT_EQ(v, 0.0);
    // Buffers that do not fit one geometry queue nothing.
    ct_att_sum.resize(3, 3);
    ct_queue_angle(0);
    EXPECT_EQ(ct_pending_angles(), 0);
    ct_release();
    ct_queue_angle(0);
    ct_flush_images();
    EXPECT_EQ(ct_pending_angles(), 0);
}

TEST_F(CtCalc, QueueThatIsNeverFlushedStaysBounded)
{
    ASSERT_TRUE(ct_prepare(1, 400, 1).ok); // N = 401: 12.8 kB per angle, 32 MB after 2600
    fill_projections(3);
    int most = 0;
    for (int k = 0; k < 2800; ++k) {
        ct_queue_angle(float(k % 360));
        most = std::max(most, ct_pending_angles());
    }
    EXPECT_GT(most, 2000);
    EXPECT_LT(most, 2700);
    EXPECT_LT(ct_pending_angles(), most); // flushed by itself
    EXPECT_NE(ct_att_sum.at(200, 200), 0.0);
}
