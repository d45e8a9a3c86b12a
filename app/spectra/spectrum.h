#pragma once
// Spectra of a stretch of samples, without widgets: a zero-padded FFT with its magnitude
// spectrum, an optional band filter with soft (tanh) edges whose result goes back into the
// time domain, and the Hilbert envelope. Each spectrum window holds one.
//
// The stretch a..b (either order) sits centred in a block of N points, N the smallest power
// of two not below b - a (at most 16384). Buffers are fixed; the arrays are resized only when
// N changes and the gains are rebuilt only when N, the spacing or the filter changes, so a
// frame allocates nothing once the sizes are stable.
#include "foundation/types/bkvar.h"

#include <memory>

// Band filter settings. The band runs from middle - width/2 to middle + width/2; the edges
// are about |slope| / 10^round(slopefak) wide (slope 0: hard edges); a negative slope
// removes the band instead of keeping it.
struct SpectrumFilter {
    bool on = true;
    double middle = 1;
    double width = 1;
    double slope = 1;
    double slopefak = 1;
    bool operator==(const SpectrumFilter&) const = default;
};

class Spectrum {
public:
    Spectrum();
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    // Transform of pin[a..b] at spacing dx_mys: spectrum into yrein; with the filter on also
    // yraus, filts and, when pout is given, the filtered signal into pout[lo .. hi-1] (its
    // magnitude when abs is true, else its real part). Returns N, or 0 (nothing computed,
    // previous results kept) when the stretch has fewer than 3 steps or the spacing is 0.
    // Reads outside pin count as 0; writes outside pout are dropped; pin may be pout.
    int fft(const Arrsingle* pin, Arrsingle* pout, int a, int b, float dx_mys, bool abs);
    // Envelope of pin[a..b] into pout[lo .. hi-1], band-filtered when the filter is on
    // (yrein, yraus, filts then hold the envelope's spectra). Returns N, or 0 when pout is
    // missing, the stretch is empty or the spacing is 0.
    int hilbert(const Arrsingle* pin, Arrsingle* pout, int a, int b, float dx_mys);

    // Takes new filter settings; when they differ and a transform exists, the gains are
    // rebuilt and applied to the last spectrum (yraus, filts).
    void set_filter(const SpectrumFilter& f);
    const SpectrumFilter& filter() const { return ffilter; }

    // Transform length N, a power of two up to 16384, and N div 2, the bins kept.
    int fanz = 0;
    int fanz2 = 0;
    float ldx_mys = 0;     // spacing of the last preparation
    float fftmax = 500;    // Nyquist frequency 1 / (2 spacing)
    float dfft = 0;        // bin spacing 1 / (N spacing)
    float spec_scale = 0;  // magnitude scale 1000 / (2N), kept per window
    float spec_max = 0;    // largest yrein value when the filter last acted, scales filts
    int lead = 0;          // zeros before the stretch in the block of the last transform

    Arrsingle xfft;   // fanz2 bin frequencies
    Arrsingle yrein;  // fanz2 magnitudes of the input
    Arrsingle yraus;  // fanz2 magnitudes after the filter
    Arrsingle filtf;  // N gains, mirrored for the negative frequencies
    Arrsingle filts;  // fanz2 gains x spec_max, for display

private:
    int length_for(long long m) const;
    void prepare(int n, float dx);
    void rebuild_gains();
    // Clears the block and puts pin[lo .. lo+m] (as far as it fits) from lead onwards.
    void load(const Arrsingle* pin, int lo, long long m);
    // pout[lo+i] := block element lead+i / N for i below m, within the block and pout.
    void unload(Arrsingle* pout, int lo, long long m, bool abs) const;
    void spectrum_of_block();
    void apply_filter();

    SpectrumFilter ffilter;
    std::unique_ptr<cdat> fin;   // transform input, and the filtered signal after the inverse
    std::unique_ptr<cdat> fout;  // transform output
};
