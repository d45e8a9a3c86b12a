/*
 * Runs a Spectrum over small signals and checks what it leaves in its public arrays and in the
 * caller's output. A test sets a filter, then calls fft or hilbert on a stretch a..b; that stretch
 * is centred in a zero-filled block of a power of two, and the results stay in the object for
 * later calls. Values are compared with reference tables within a tolerance, or exactly between
 * runs that must agree. Many output arrays start filled with a sentinel, so that a write outside
 * the stretch shows up.
 */
#include "app/spectra/spectrum.h"

#include "tests/app/spectra/alloc_count.h"
#include "tests/app/spectra/spectrum_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

namespace ref = spectrum_ref;

namespace {

constexpr float dx = 0.01f;
// ramp stays within -0.8 and 1.2, so an element still equal to this after a transform is one that
// was not written.
constexpr float sentinel = -777.0f;

template <std::size_t N>
Arrsingle vec(const float (&a)[N])
{
    return Arrsingle(a, a + N);
}

// Every value within tol x the largest reference magnitude.
void expect_close(std::span<const float> actual, std::span<const double> expected, double tol, const char* what)
{
    // An ASSERT in a helper leaves only the helper: on a size mismatch the loop below is skipped,
    // so nothing is read past the shorter side, but the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    // The tolerance is absolute and shared by all elements, so bins near zero are not held to a
    // relative error. With a largest reference of 8 and tol 1e-5 a value may be off by 8e-5; if
    // the references are all zero, only exact zeros pass.
    double scale = 0;
    for (double e : expected)
        scale = std::max(scale, std::fabs(e));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tol * scale) << what << " [" << i << "]";
}

std::span<const float> part(const Arrsingle& v, int from, int count)
{
    return std::span<const float>(v).subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
}

// The band reaches width / 2 to each side of middle, so band(15, 10, ...) is 10..20. The tests
// rely on the sign of slope: positive keeps the band, negative removes it, and 0 gives hard edges.
SpectrumFilter band(double middle, double width, double slope, double slopefak, bool on = true)
{
    return SpectrumFilter{on, middle, width, slope, slopefak};
}

SpectrumFilter off() { return band(1, 1, 1, 1, false); }

Arrsingle ramp(int n)
{
    Arrsingle v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = std::sin(0.37f * static_cast<float>(i)) + 0.2f;
    return v;
}

bool all_finite(const Arrsingle& v)
{
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Block geometry: length, lead, axis.

struct GeometryCase {
    // a and b may come in either order. n is the smallest power of two that holds |b - a| steps,
    // capped at 16384; lead is the number of zeros before the stretch, (n - |b - a|) / 2 rounded
    // down, or 0 once the stretch is capped. For 2..7 that is 5 steps, n = 8 and lead = 3 / 2 = 1.
    int a, b;
    int n, lead;
    float fftmax, dfft;
};

TEST(SpectrumGeometry, LengthLeadAndAxisFollowTheStretch)
{
    const GeometryCase cases[] = {
        {100, 1100, 1024, 12, 50.0f, 0.09765625f}, // the usual window of an A-scan
        {1100, 100, 1024, 12, 50.0f, 0.09765625f}, // reversed
        {0, 1024, 1024, 0, 50.0f, 0.09765625f},    // exactly N steps
        {0, 3, 4, 0, 50.0f, 25.0f},                // the shortest stretch
        {2, 7, 8, 1, 50.0f, 12.5f},                // odd
        {0, 20000, 16384, 0, 50.0f, 100.0f / 16384},
        {0, 32768, 16384, 0, 50.0f, 100.0f / 16384}, // a power of two above the largest length
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ".." << c.b);
        Spectrum s;
        s.set_filter(off());
        const Arrsingle pin = ramp(std::max(c.a, c.b) + 1);
        ASSERT_EQ(s.fft(&pin, nullptr, c.a, c.b, dx, false), c.n);
        EXPECT_EQ(s.fanz, c.n);
        EXPECT_EQ(s.fanz2, c.n / 2);
        EXPECT_EQ(s.lead, c.lead);
        // fftmax is 1 / (2 dx) = 50 whatever the length, while dfft is 1 / (n dx), for 1024 points
        // 100 / 1024 = 0.0977. The last of the n / 2 bins therefore lies one dfft below fftmax.
        EXPECT_FLOAT_EQ(s.fftmax, c.fftmax);
        EXPECT_FLOAT_EQ(s.dfft, c.dfft);
        EXPECT_FLOAT_EQ(s.spec_scale, 1000.0f / (2.0f * static_cast<float>(c.n)));
        EXPECT_EQ(s.xfft.size(), static_cast<std::size_t>(c.n / 2));
        EXPECT_EQ(s.yrein.size(), s.xfft.size());
        EXPECT_EQ(s.filtf.size(), static_cast<std::size_t>(c.n));
        EXPECT_FLOAT_EQ(s.xfft.back(), static_cast<float>(c.n / 2 - 1) * c.dfft);
        EXPECT_TRUE(all_finite(s.yrein));
    }
}

struct NothingCase {
    const char* what;
    bool hilbert;
    int a, b;
    float dx;
    // Only hilbert needs an output array; fft also runs without one, so the missing pout is tried
    // with hilbert alone.
    bool with_pout = true;
};

TEST(SpectrumGeometry, TooShortStretchOrNoSpacingComputesNothing)
{
    const NothingCase cases[] = {
        {"fft of 2 steps", false, 10, 12, dx},
        {"fft of 0 steps", false, 10, 10, dx},
        {"fft with spacing 0", false, 0, 100, 0.0f},
        {"fft with spacing NaN", false, 0, 100, std::numeric_limits<float>::quiet_NaN()},
        {"hilbert of 0 steps", true, 10, 10, dx},
        {"hilbert with spacing 0", true, 0, 100, 0.0f},
        {"hilbert without pout", true, 0, 100, dx, false},
    };
    const Arrsingle pin = ramp(200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Spectrum s;
        Arrsingle pout(200, sentinel);
        // A good transform comes first, 50 steps in a block of 64, so that the rejected call has
        // results it could spoil. A rejected call must return 0 and leave both the object and pout
        // as they were.
        ASSERT_EQ(s.fft(&pin, &pout, 0, 50, dx, false), 64);
        const Arrsingle yrein = s.yrein;
        const Arrsingle yraus = s.yraus;
        const Arrsingle before = pout;
        Arrsingle* out = c.with_pout ? &pout : nullptr;
        const int r = c.hilbert ? s.hilbert(&pin, out, c.a, c.b, c.dx) : s.fft(&pin, out, c.a, c.b, c.dx, false);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(s.fanz, 64);
        EXPECT_EQ(s.yrein, yrein);
        EXPECT_EQ(s.yraus, yraus);
        EXPECT_EQ(pout, before);
    }
}

// ---------------------------------------------------------------------------------------------
// Spectrum and band filter against numpy.

TEST(SpectrumFft, MagnitudeMatchesTheZeroPaddedBlock)
{
    Spectrum s;
    s.set_filter(off());
    const Arrsingle a = vec(ref::sig_a);
    ASSERT_EQ(s.fft(&a, nullptr, 3, 23, ref::dx_mys, false), 32);
    expect_close(s.yrein, ref::spec_a, 1e-5, "even stretch");

    Spectrum rev;
    rev.set_filter(off());
    rev.fft(&a, nullptr, 23, 3, ref::dx_mys, false);
    EXPECT_EQ(rev.yrein, s.yrein);

    const Arrsingle b = vec(ref::sig_b);
    ASSERT_EQ(s.fft(&b, nullptr, 2, 15, ref::dx_mys, false), 16);
    EXPECT_EQ(s.lead, 1);
    expect_close(s.yrein, ref::spec_b, 1e-5, "odd stretch");
}

struct BandCase {
    const char* what;
    double slope;
    std::span<const double> gain;
    std::span<const double> out;
};

TEST(SpectrumFft, BandFilterKeepsOrRemovesTheBand)
{
    const BandCase cases[] = {
        {"pass", 2, ref::gain_pass, ref::pass_out},
        {"stop", -2, ref::gain_stop, ref::stop_out},
    };
    const Arrsingle a = vec(ref::sig_a);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Spectrum s;
        s.set_filter(band(15, 10, c.slope, 0));
        for (bool reversed : {false, true}) {
            Arrsingle pout(a.size(), sentinel);
            ASSERT_EQ(reversed ? s.fft(&a, &pout, 23, 3, ref::dx_mys, false) : s.fft(&a, &pout, 3, 23, ref::dx_mys, false), 32);
            expect_close(part(s.filtf, 0, 16), c.gain, 1e-6, "gains");
            // The gains cover the full block of 32, where bin 32 - i is the negative frequency of
            // bin i. Both need the same gain, or the filtered signal would not come back real; bin
            // 16 is its own partner and gets 0.
            for (int i = 1; i < 16; ++i)
                EXPECT_EQ(s.filtf[static_cast<std::size_t>(32 - i)], s.filtf[static_cast<std::size_t>(i)]) << i;
            EXPECT_EQ(s.filtf[16], 0.0f);
            EXPECT_FLOAT_EQ(*std::max_element(s.filtf.begin(), s.filtf.end()), 1.0f);
            expect_close(part(pout, 3, 20), c.out, 1e-5, "filtered signal");
            // Only lo .. hi-1 are written.
            EXPECT_EQ(pout[2], sentinel);
            EXPECT_EQ(pout[23], sentinel);
            const double top = *std::max_element(std::begin(ref::spec_a), std::end(ref::spec_a));
            // spec_max is the peak of the unfiltered spectrum, and filts is the gain curve
            // stretched to that height, so a gain of 1 reaches as high as the tallest bin.
            EXPECT_NEAR(s.spec_max, top, 1e-5 * top);
            for (int j = 0; j < 16; ++j)
                EXPECT_FLOAT_EQ(s.filts[static_cast<std::size_t>(j)], s.spec_max * s.filtf[static_cast<std::size_t>(j)]);
        }
        if (c.slope > 0)
            expect_close(s.yraus, ref::pass_spec, 1e-5, "filtered spectrum");
    }
}

TEST(SpectrumFft, GateFormZeroGivesHardEdges)
{
    Spectrum s;
    s.set_filter(band(15, 10, 0, 1));
    const Arrsingle a = vec(ref::sig_a);
    ASSERT_EQ(s.fft(&a, nullptr, 3, 23, ref::dx_mys, false), 32);
    // Bins every 3.125 MHz: 12.5, 15.625 and 18.75 lie inside 10..20.
    for (int i = 0; i < 16; ++i) {
        const bool inside = s.xfft[static_cast<std::size_t>(i)] > 10 && s.xfft[static_cast<std::size_t>(i)] < 20;
        EXPECT_EQ(s.filtf[static_cast<std::size_t>(i)], inside ? 1.0f : 0.0f) << s.xfft[static_cast<std::size_t>(i)];
    }
}

TEST(SpectrumFft, FilterOffLeavesOutputAndFilteredSpectrumAlone)
{
    Spectrum s;
    s.set_filter(band(15, 10, 2, 0));
    const Arrsingle a = vec(ref::sig_a);
    Arrsingle pout(a.size(), sentinel);
    // This filtered run fills yraus first; without it there would be no earlier filtered spectrum
    // for the unfiltered run to preserve.
    s.fft(&a, &pout, 3, 23, ref::dx_mys, false);
    s.set_filter(band(15, 10, 2, 0, false));
    const Arrsingle yraus = s.yraus;

    Arrsingle other = a;
    std::reverse(other.begin(), other.end());
    Arrsingle untouched(a.size(), sentinel);
    ASSERT_EQ(s.fft(&other, &untouched, 3, 23, ref::dx_mys, false), 32);
    EXPECT_EQ(untouched, Arrsingle(a.size(), sentinel));
    EXPECT_EQ(s.yraus, yraus);
    EXPECT_NE(s.yrein[1], yraus[1]);
}

TEST(SpectrumFft, ChangedFilterIsAppliedToTheLastSpectrum)
{
    Spectrum s;
    s.set_filter(band(15, 10, 2, 0)); // no transform yet: nothing to apply
    EXPECT_TRUE(s.yraus.empty());

    const Arrsingle a = vec(ref::sig_a);
    s.set_filter(off());
    s.fft(&a, nullptr, 3, 23, ref::dx_mys, false);
    // No fft follows: set_filter itself rebuilds the gains and multiplies them into the yrein kept
    // from the last transform.
    s.set_filter(band(15, 10, 2, 0));
    expect_close(s.yraus, ref::pass_spec, 1e-5, "filter switched on");
    expect_close(part(s.filtf, 0, 16), ref::gain_pass, 1e-6, "gains");

    s.set_filter(band(15, 10, -2, 0));
    expect_close(part(s.filtf, 0, 16), ref::gain_stop, 1e-6, "gains after the change");
    for (int j = 0; j < 16; ++j) {
        const auto k = static_cast<std::size_t>(j);
        EXPECT_FLOAT_EQ(s.yraus[k], s.yrein[k] * s.filtf[k]);
        EXPECT_FLOAT_EQ(s.filts[k], s.spec_max * s.filtf[k]);
    }
}

// ---------------------------------------------------------------------------------------------
// Bounds: the stretch against the block, pin and pout.

TEST(SpectrumBounds, StretchOfExactlyNStepsDropsItsLastSample)
{
    Spectrum s;
    s.set_filter(band(10, 20, 2, 0));
    Arrsingle pin = ramp(1025);
    Arrsingle pout(1025, sentinel);
    ASSERT_EQ(s.fft(&pin, &pout, 0, 1024, dx, false), 1024);
    const Arrsingle spectrum = s.yrein;
    const Arrsingle filtered = pout;
    EXPECT_EQ(pout[1024], sentinel);

    // The stretch is half open, so the block is filled by samples 0..1023 and sample 1024 lies
    // outside it. A value of 1000 there would upset the whole spectrum if it were read.
    pin[1024] = 1000.0f;
    s.fft(&pin, &pout, 0, 1024, dx, false);
    EXPECT_EQ(s.yrein, spectrum);
    EXPECT_EQ(pout, filtered);
}

TEST(SpectrumBounds, StretchLongerThanTheLargestBlockWritesOnlyWhatItTransformed)
{
    Spectrum s;
    s.set_filter(band(10, 20, 2, 0));
    const Arrsingle pin = ramp(20001);
    Arrsingle pout(20001, sentinel);
    // The 20000 steps exceed the largest block, so samples 0..16383 are transformed and 16383 is
    // the last one written; the tail must keep the sentinel in fft and hilbert alike.
    ASSERT_EQ(s.fft(&pin, &pout, 0, 20000, dx, false), 16384);
    EXPECT_NE(pout[16383], sentinel);
    EXPECT_TRUE(std::all_of(pout.begin() + 16384, pout.end(), [](float v) { return v == sentinel; }));
    Arrsingle env(20001, sentinel);
    ASSERT_EQ(s.hilbert(&pin, &env, 0, 20000, dx), 16384);
    EXPECT_TRUE(std::all_of(env.begin() + 16384, env.end(), [](float v) { return v == sentinel; }));
}

TEST(SpectrumBounds, SamplesOutsidePinCountAsZeroAndWritesOutsidePoutAreDropped)
{
    // pin holds samples 0..9 only; the stretch -5..20 reaches past both ends.
    const Arrsingle shortpin = ramp(10);
    Arrsingle padded(40, 0.0f);
    // padded holds the same ten samples 5 places later, so the stretch 0..25 there equals -5..20
    // here with the zeros written out. Sample i of one output therefore stands at i + 5 in the
    // other, and both runs must agree exactly.
    std::copy(shortpin.begin(), shortpin.end(), padded.begin() + 5);

    Spectrum s, t;
    s.set_filter(band(10, 20, 2, 0));
    t.set_filter(band(10, 20, 2, 0));
    Arrsingle shortout(10, sentinel);
    Arrsingle fullout(40, sentinel);
    ASSERT_EQ(s.fft(&shortpin, &shortout, -5, 20, dx, false), 32);
    ASSERT_EQ(t.fft(&padded, &fullout, 0, 25, dx, false), 32);
    EXPECT_EQ(s.yrein, t.yrein);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(shortout[static_cast<std::size_t>(i)], fullout[static_cast<std::size_t>(i + 5)]) << i;
}

TEST(SpectrumCepstrum, SpectrumOfTheSpectrumReadsAndWritesOnlyItsArray)
{
    // As the cycle calls it: range 0..fanz2 over an array of fanz2 values, output into the
    // same array, magnitudes.
    Spectrum s;
    // The band is in units of the inverse spacing here: with 16 values 3.125 apart, dfft is 1 /
    // (16 x 3.125) = 0.02, and the band 0.02..0.08 spans bins 1 to 4.
    s.set_filter(band(0.05, 0.06, 1, 2));
    Arrsingle spec(std::begin(ref::spec_a), std::end(ref::spec_a));
    ASSERT_EQ(spec.size(), 16u);
    // Input and output are the same array, so the whole input must be in the block before the
    // first result is written back.
    ASSERT_EQ(s.fft(&spec, &spec, 0, 16, ref::dfft_a, true), 16);
    EXPECT_FLOAT_EQ(s.dfft, 0.02f);
    expect_close(s.yrein, ref::cep, 1e-5, "cepstrum");
    expect_close(part(s.filtf, 0, 8), ref::cep_gain, 1e-6, "gains");
    expect_close(spec, ref::cep_out, 1e-5, "cepstrally filtered spectrum");
}

// ---------------------------------------------------------------------------------------------
// Envelope.

TEST(SpectrumHilbert, EnvelopeOfASignalWithAnOffsetMatchesTheAnalyticSignal)
{
    Spectrum s;
    s.set_filter(off());
    const Arrsingle c = vec(ref::sig_c);
    Arrsingle env(c.size(), sentinel);
    ASSERT_EQ(s.hilbert(&c, &env, 44, 4, ref::dx_mys), 64);
    EXPECT_EQ(s.lead, 12);
    expect_close(part(env, 4, 40), ref::env_c, 1e-5, "envelope");
    EXPECT_EQ(env[3], sentinel);
    EXPECT_EQ(env[44], sentinel);

    // Band-filtered: a low pass centred on 0 smooths the envelope.
    s.set_filter(band(0, 10, 5, 0));
    std::fill(env.begin(), env.end(), sentinel);
    ASSERT_EQ(s.hilbert(&c, &env, 4, 44, ref::dx_mys), 64);
    expect_close(part(env, 4, 40), ref::env_c_low, 1e-5, "low-passed envelope");
    EXPECT_EQ(env[44], sentinel);
}

TEST(SpectrumHilbert, PureCosineHasAFlatEnvelopeOfItsAmplitude)
{
    Spectrum s;
    s.set_filter(off());
    Arrsingle pin(1001);
    for (std::size_t i = 0; i < pin.size(); ++i)
        pin[i] = 0.7f * std::cos(2 * std::numbers::pi_v<float> * 5.0f * static_cast<float>(i) * dx);
    Arrsingle env(1001, sentinel);
    ASSERT_EQ(s.hilbert(&pin, &env, 0, 1000, dx), 1024);
    // The zeros around the 1000 samples bend the envelope near both ends, so only the middle half
    // is held to 0.7.
    for (int i = 250; i < 750; ++i)
        EXPECT_NEAR(env[static_cast<std::size_t>(i)], 0.7f, 0.01f) << i;
}

TEST(SpectrumHilbert, OneAndTwoStepStretchesGiveTheSamplesMagnitude)
{
    Spectrum s;
    s.set_filter(off());
    const Arrsingle pin{0.5f, -0.25f, 0.75f};
    Arrsingle env(3, sentinel);
    // hilbert accepts stretches that fft refuses. With one or two points there is no bin between
    // zero and the highest frequency, so the analytic signal has no imaginary part and the
    // envelope is the plain magnitude: |-0.25| gives 0.25.
    ASSERT_EQ(s.hilbert(&pin, &env, 1, 2, dx), 1);
    EXPECT_FLOAT_EQ(env[1], 0.25f);
    EXPECT_EQ(env[2], sentinel);
    ASSERT_EQ(s.hilbert(&pin, &env, 0, 2, dx), 2);
    EXPECT_FLOAT_EQ(env[0], 0.5f);
    EXPECT_FLOAT_EQ(env[1], 0.25f);
    EXPECT_EQ(env[2], sentinel);
}

// ---------------------------------------------------------------------------------------------
// Silence: every result finite.

struct SilenceCase {
    const char* what;
    SpectrumFilter filter;
    int a, b;
};

TEST(SpectrumSilence, AllZeroInputGivesFiniteZeros)
{
    const SilenceCase cases[] = {
        {"soft pass band", band(10, 20, 2, 0), 0, 100},
        {"hard edges", band(10, 20, 0, 1), 0, 100},
        {"empty band", band(10, 0, 1, 1), 0, 99}, // all gains 0: nothing to normalise by
        {"stop band, odd", band(10, 20, -3, 1), 1, 98},
    };
    const Arrsingle zeros(101, 0.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Spectrum s;
        s.set_filter(c.filter);
        Arrsingle out(101, sentinel);
        ASSERT_GT(s.fft(&zeros, &out, c.a, c.b, dx, false), 0);
        for (const Arrsingle* v : {&s.yrein, &s.yraus, &s.filts, &s.filtf})
            EXPECT_TRUE(all_finite(*v));
        EXPECT_EQ(s.spec_max, 0.0f);
        // NaN equals nothing, so these comparisons with 0 also catch a 0 / 0 from scaling by a
        // peak or a largest gain of zero.
        for (int i = c.a; i < c.b; ++i)
            EXPECT_EQ(out[static_cast<std::size_t>(i)], 0.0f) << i;
        Arrsingle env(101, sentinel);
        ASSERT_GT(s.hilbert(&zeros, &env, c.a, c.b, dx), 0);
        for (int i = c.a; i < c.b; ++i)
            EXPECT_EQ(env[static_cast<std::size_t>(i)], 0.0f) << i;
        EXPECT_TRUE(all_finite(s.yraus));
    }
}

// ---------------------------------------------------------------------------------------------
// The per-frame path.

TEST(SpectrumFrames, SteadyFramesAllocateNothingAndKeepTheirGains)
{
    // The three windows of a frame as the cycle drives them: spectrum with filter, cepstrum
    // of that spectrum, envelope of the filtered row.
    Spectrum f, cep, h;
    f.set_filter(band(10, 20, 2, 0));
    cep.set_filter(band(0.5, 1, 1, 1));
    h.set_filter(band(0, 10, 5, 0));
    const Arrsingle pin = ramp(1101);
    Arrsingle hf(1101), env(1101);
    // The order matters: f writes hf and yraus, cep filters yraus in place, and h reads hf. hf is
    // written from 100 to 1099 only, so h sees zeros before that.
    auto frame = [&](float spacing) {
        f.fft(&pin, &hf, 100, 1100, spacing, false);
        cep.fft(&f.yraus, &f.yraus, 0, f.fanz2, f.dfft, true);
        h.hilbert(&hf, &env, 0, 1100, spacing);
    };
    frame(dx); // the first frame makes the arrays and the transform plans
    const float* x = f.xfft.data();
    const float* g = h.filtf.data();

    alloc_count::start();
    for (int i = 0; i < 5; ++i)
        frame(dx);
    EXPECT_EQ(alloc_count::stop(), 0);
    EXPECT_EQ(f.xfft.data(), x);
    EXPECT_EQ(h.filtf.data(), g);

    // Same length and spacing: the gains are not rebuilt; another spacing rebuilds them.
    f.filtf[5] = 0.5f;
    // The planted gain is a marker that survives a frame with the same spacing. At 0.02 the bins
    // lie half as far apart, so the old gains would no longer fit the axis.
    frame(dx);
    EXPECT_EQ(f.filtf[5], 0.5f);
    frame(0.02f);
    EXPECT_NE(f.filtf[5], 0.5f);
}
