#include "app/spectra/spectrum.h"

#include "foundation/globals/bktools.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double hard_edge = 1e-9; // edge softness of "gate form" 0

bool usable_spacing(float dx) { return dx != 0 && std::isfinite(dx); }

double magnitude(const complex_single& c)
{
    return std::sqrt(static_cast<double>(c.re) * c.re + static_cast<double>(c.im) * c.im);
}

} // namespace

Spectrum::Spectrum() : fin(std::make_unique<cdat>()), fout(std::make_unique<cdat>())
{
    create_tools(); // the shared FFT and math tools; a no-op once they exist
}

int Spectrum::length_for(long long m) const
{
    // An exact power of two above the largest length comes back from next2pot unchanged.
    const int n = omath->next2pot(static_cast<int>(std::min<long long>(m, fft_max_points)));
    return std::min(n, fft_max_points);
}

void Spectrum::prepare(int n, float dx)
{
    if (n == fanz && dx == ldx_mys)
        return;
    const bool resize = n != fanz;
    fanz = n;
    fanz2 = n / 2;
    spec_scale = 1000.0f / (2.0f * static_cast<float>(n));
    ldx_mys = dx;
    fftmax = 1.0f / (2.0f * dx);
    dfft = 2.0f * fftmax / static_cast<float>(n);
    if (resize) {
        const auto half = static_cast<std::size_t>(fanz2);
        xfft.resize(half);
        yrein.resize(half);
        yraus.resize(half);
        filts.resize(half);
        filtf.resize(static_cast<std::size_t>(n));
    }
    for (int i = 0; i < fanz2; ++i)
        xfft[static_cast<std::size_t>(i)] = static_cast<float>(i) * dfft;
    rebuild_gains();
}

void Spectrum::rebuild_gains()
{
    const SpectrumFilter& f = ffilter;
    const double p = std::pow(10.0, std::nearbyint(f.slopefak));
    const int sign = f.slope >= 0 ? 1 : -1;
    // Any softness below that of a hard edge is a hard edge, and never a division by zero.
    const double c = std::max(std::fabs(f.slope / p), hard_edge);
    const auto lo = static_cast<float>(f.middle - f.width / 2);
    const auto hi = static_cast<float>(f.middle + f.width / 2);

    std::fill(filtf.begin(), filtf.end(), 0.0f);
    float top = 0;
    for (int i = 0; i < fanz2; ++i) {
        const auto k = static_cast<std::size_t>(i);
        filtf[k] = omath->tanh_filter(xfft[k], lo, hi, static_cast<float>(c), sign);
        top = std::max(top, filtf[k]);
    }
    if (top > 0)
        for (int i = 0; i < fanz2; ++i)
            filtf[static_cast<std::size_t>(i)] /= top;
    for (int i = 1; i < fanz2; ++i)
        filtf[static_cast<std::size_t>(fanz - i)] = filtf[static_cast<std::size_t>(i)];
    if (fanz2 < fanz)
        filtf[static_cast<std::size_t>(fanz2)] = 0;
}

void Spectrum::load(const Arrsingle* pin, int lo, long long m)
{
    cdat& f = *fin;
    std::fill_n(f.begin(), fanz, complex_single{});
    lead = static_cast<int>(std::max<long long>(0, (fanz - m) / 2));
    if (!pin)
        return;
    // m + 1 samples, but never past the block: a stretch of exactly N steps drops its last.
    const long long count = std::min<long long>(m + 1, fanz - lead);
    const long long first = std::max<long long>(0, -static_cast<long long>(lo));
    const long long last = std::min<long long>(count, static_cast<long long>(pin->size()) - lo);
    for (long long k = first; k < last; ++k)
        f[static_cast<std::size_t>(lead + k)].re = (*pin)[static_cast<std::size_t>(lo + k)];
}

void Spectrum::unload(Arrsingle* pout, int lo, long long m, bool abs) const
{
    const cdat& f = *fin;
    const double n = fanz;
    const long long count = std::min<long long>(m, fanz - lead);
    const long long first = std::max<long long>(0, -static_cast<long long>(lo));
    const long long last = std::min<long long>(count, static_cast<long long>(pout->size()) - lo);
    for (long long k = first; k < last; ++k) {
        const complex_single& c = f[static_cast<std::size_t>(lead + k)];
        const double v = abs ? magnitude(c) : static_cast<double>(c.re) + c.im;
        (*pout)[static_cast<std::size_t>(lo + k)] = static_cast<float>(v / n);
    }
}

void Spectrum::spectrum_of_block()
{
    offt->execute(1, fanz, fin.get(), fout.get());
    const cdat& f = *fout;
    for (int i = 0; i < fanz2; ++i)
        yrein[static_cast<std::size_t>(i)] =
            static_cast<float>(magnitude(f[static_cast<std::size_t>(i)]) * spec_scale);
}

void Spectrum::apply_filter()
{
    spec_max = 0;
    for (float v : yrein)
        spec_max = std::max(spec_max, v);
    cdat& f = *fout;
    for (int j = 0; j < fanz; ++j) {
        const float g = filtf[static_cast<std::size_t>(j)];
        f[static_cast<std::size_t>(j)].re *= g;
        f[static_cast<std::size_t>(j)].im *= g;
    }
    for (int j = 0; j < fanz2; ++j) {
        const auto k = static_cast<std::size_t>(j);
        yraus[k] = static_cast<float>(magnitude(f[k]) * spec_scale);
        filts[k] = spec_max * filtf[k];
    }
}

int Spectrum::fft(const Arrsingle* pin, Arrsingle* pout, int a, int b, float dx_mys, bool abs)
{
    const int lo = std::min(a, b);
    const long long m = static_cast<long long>(std::max(a, b)) - lo;
    if (m < 3 || !usable_spacing(dx_mys) || !pin)
        return 0;
    prepare(length_for(m), dx_mys);
    load(pin, lo, m);
    spectrum_of_block();
    if (ffilter.on) {
        apply_filter();
        offt->execute(-1, fanz, fout.get(), fin.get());
        if (pout)
            unload(pout, lo, m, abs);
    }
    return fanz;
}

int Spectrum::hilbert(const Arrsingle* pin, Arrsingle* pout, int a, int b, float dx_mys)
{
    if (!usable_spacing(dx_mys) || !pin || !pout)
        return 0;
    const int lo = std::min(a, b);
    const long long m = static_cast<long long>(std::max(a, b)) - lo;
    if (m <= 0)
        return 0;
    prepare(length_for(m), dx_mys);
    load(pin, lo, m);
    offt->execute(1, fanz, fin.get(), fout.get());

    // Analytic signal: the zero-frequency and Nyquist bins count once, the positive
    // frequencies twice, the negative ones not at all.
    cdat& f = *fout;
    const int half = fanz / 2;
    for (int k = 1; k < half; ++k) {
        f[static_cast<std::size_t>(k)].re *= 2;
        f[static_cast<std::size_t>(k)].im *= 2;
    }
    std::fill(f.begin() + half + 1, f.begin() + std::max(fanz, half + 1), complex_single{});
    offt->execute(-1, fanz, fout.get(), fin.get());
    unload(pout, lo, m, true);

    if (ffilter.on) {
        // The envelope just computed, in the same place of the block, is filtered in turn.
        cdat& e = *fin;
        const long long count = std::min<long long>(m, fanz - lead);
        for (int j = 0; j < fanz; ++j) {
            auto& c = e[static_cast<std::size_t>(j)];
            const bool inside = j >= lead && j < lead + count;
            c = inside ? complex_single{static_cast<float>(magnitude(c) / fanz), 0} : complex_single{};
        }
        spectrum_of_block();
        apply_filter();
        offt->execute(-1, fanz, fout.get(), fin.get());
        unload(pout, lo, m, true);
    }
    return fanz;
}

void Spectrum::set_filter(const SpectrumFilter& f)
{
    if (f == ffilter)
        return;
    SpectrumFilter band = f;
    band.on = ffilter.on;
    const bool band_changed = !(band == ffilter);
    ffilter = f;
    if (fanz <= 0)
        return;
    if (band_changed)
        rebuild_gains();
    // The last spectrum filtered again; the signal follows with the next transform.
    spec_max = 0;
    for (float v : yrein)
        spec_max = std::max(spec_max, v);
    for (int j = 0; j < fanz2; ++j) {
        const auto k = static_cast<std::size_t>(j);
        yraus[k] = yrein[k] * std::fabs(filtf[k]);
        filts[k] = spec_max * filtf[k];
    }
}
