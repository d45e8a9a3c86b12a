#pragma once
// Numeric tools of the measuring application: helpers on sample arrays (o_math), the moving
// mean (o_mw), the complex FFT of the spectrum windows (o_fft), running linear-regression sums
// (TLinearRegression) and a running-statistics record (mw_stat).
#include "foundation/types/bkvar.h"

#include <cstdint>

constexpr int fft_max_points = 16384; // largest FFT length and moving-mean capacity

class o_math {
public:
    // Smallest power of two >= anz, but at most 16384; anz <= 0 or an exact power of two
    // comes back unchanged (also above 16384).
    int next2pot(int anz) const;
    // posi: next2pot(value); nega: next2pot(trunc((value - 2) / 2)); zero: the nearer of the
    // two, the lower on a tie.
    int near2pot(int value, Tstate wohin) const;
    // Smooth band: with d = 1 about 1 between a and b and 0 outside, edges about c wide;
    // d = -1 gives the complementary stop band.
    float tanh_filter(float x, float a, float b, float c, int d) const;
    // Minimum and maximum of elements a..b (clipped to the array); +inf and -inf when the
    // range is empty.
    void pget_minmax(const Arrsingle* pindat, int a, int b, float* pmini, float* pmaxi) const;
    // Index of the first maximum of elements a..b (b clipped to the array); a when the range
    // is empty.
    int pget_imax(std::uint16_t a, std::uint16_t b, const Arrsingle* pindat) const;
    // Index of x value xin in an equally spaced x array px[a..b], clamped into a..b (a and b
    // clipped to the array first); 0 when a >= b.
    int xtoi(float xin, int a, int b, const Arrsingle* px) const;
    // Index of xin in an ascending x array px[a..b]: a when px[a] >= xin, b when px[b] <= xin,
    // else the first i with px[i] <= xin <= px[i+1]. 1 when a or b is negative or a lies
    // beyond the array (nothing read); b is clipped to the array.
    int xtoi2(float xin, int a, int b, const Arrsingle* px) const;
    // Iterated window mean of a histogram (positions px, weights py, anz bins): the mean of
    // the bins within proz_width percent of the previous mean, until it moves by at most
    // proz_cancel percent (or mean_pass_limit passes). wie = -1 / 1 starts the window below /
    // above the overall mean. 0 when no pass found a bin.
    float mean_rekursiv(int anz, float proz_width, float proz_cancel, int wie, const Arrsingle* px,
                        const Arrsingle* py) const;
    static constexpr int mean_pass_limit = 1000;
    // Weighted variance around my of the bins a..b, weights round(py[i]) where positive;
    // -1 when the range is empty or holds no weight. anz has no effect.
    double hist_varianz(float my, int anz, int a, int b, const Arrsingle* px, const Arrsingle* py) const;
    std::int8_t Sign(double AValue) const;
    // richt != 0: radians to degrees; richt = 0: degrees to radians.
    double rad_grad(std::uint8_t richt, double value) const;
    double grad(double value) const;
    double bogenmass(double value) const;
};

// Moving mean and standard deviation over the newest values (the newest in element 1).
class o_mw {
public:
    // Empties the window; the capacity is clamped into 0..16384.
    void clear(int max);
    // Adds mw as the newest value; the oldest beyond the capacity is dropped.
    void add(double mw);
    // Mean (returned and kept in mean) and sample standard deviation (kept in stdev) of the
    // newest anz elements (anz clamped to 16384; after a clear missing values count as 0).
    // NaN when anz <= 0; stdev NaN when anz < 2.
    double get(int anz);

    int maxanz = 0;
    int aktanz = 0;
    ddat mwa{}; // values in 1..aktanz, newest in 1; element 0 unused
    double mean = 0;
    double stdev = 0;
};

// Complex DFT of up to 16384 points over FFTW (double precision).
class o_fft {
public:
    // isign 1: X[k] = sum x[n] e^(-2 pi i nk/anz); isign -1: the same with +. No scaling.
    // anz must be a power of two in 1..16384 and isign 1 or -1; otherwise nothing is written
    // and the result is false. pcin is not changed; pcin and pcout may be the same array.
    bool execute(int isign, int anz, const cdat* pcin, cdat* pcout) const;
};

// Running sums for a straight-line fit.
class TLinearRegression {
public:
    TLinearRegression() { ResetValues(); }
    void ResetValues();
    void NextValue(double x, double y);
    // A slope, B intercept, C slope of the line through the origin; NaN when empty.
    // No guard against a zero denominator (gives inf or NaN).
    void GetLineCoefficients(double& A, double& B, double& C) const;
    // As GetLineCoefficients, but false (A, B = 0) when empty or all x are equal; C is 0 when
    // the sum of x^2 is 0.
    bool GetCoef(double& A, double& B, double& C) const;
    // NaN when fewer than two values.
    double CorrelationCoefficient() const;

    int FCount = 0;
    double FSumX = 0;
    double FSumXSquared = 0;
    double FSumY = 0;
    double FSumYSquared = 0;
    double FSumXY = 0;
};

// Running statistics of single values.
struct mw_stat {
    double count = 0; // a double: histogram weights may enter a value very many times
    double last = 0;
    double maximum = 0;
    double minimum = 0;
    double sum = 0;
    double sumsq = 0;

    mw_stat() { init(); }
    void init();
    void add(double x);
    // The same as n calls of add(x).
    void add(double x, double n);
    double mean() const;   // NaN when empty
    double stddev() const; // NaN when fewer than two values
};
