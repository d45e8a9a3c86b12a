#pragma once
// Tf_fft: a spectrum window. It runs the spectrum engine (FFT with its band filter, Hilbert
// envelope) with the band set by its controls and shows the spectra in its diagram frame while
// it is visible. The program holds three: "FFT", "Cepstrum" (the transform of the FFT
// window's spectrum) and "Hilbert"; their creator sets the caption and the name. The window
// keeps its place and size like every tool window, but not the values of its controls: its
// band is set by the pages that use it.
#include "app/spectra/spectrum.h"
#include "foundation/types/bkvar.h"

#include "foundation/forms/k_autoform.h"

class Trg;
class Tev;
class Tb;
class Tfr_dia;
namespace sonavix {
class TFlatPanel;
}

class Tf_fft : public TFautoform {
    Q_OBJECT

public:
    explicit Tf_fft(QWidget* owner = nullptr, const QString& name = QStringLiteral("f_fft"));
    ~Tf_fft() override;

    // Transform of pin[a..b] at spacing dx_mys (see Spectrum::fft); pout may be null. Shows
    // the spectra while the window is visible. N, or 0 when nothing was computed.
    int fft(const Arrsingle* pin, pArrsingle pout, int a, int b, float dx_mys, bool abs);
    // Envelope of pin[a..b] into pout (see Spectrum::hilbert). A missing pout is reported in a
    // message box. N, or 0 when nothing was computed.
    int hilbert(const Arrsingle* pin, pArrsingle pout, int a, int b, float dx_mys);

    // --- handlers ---
    void b_closeClick();
    // Any filter control: channel visibility, the engine's band (and the last spectrum
    // filtered again).
    void evp_zoomvaluechanged(QObject* Sender = nullptr);

    Spectrum engine;

    // What other units read, the engine's own fields.
    const int& fanz = engine.fanz;
    const int& fanz2 = engine.fanz2;
    const float& fftmax = engine.fftmax;
    const float& dfft = engine.dfft;
    const float& spec_scale = engine.spec_scale;
    Arrsingle& xfft = engine.xfft;
    Arrsingle& yrein = engine.yrein;
    Arrsingle& yraus = engine.yraus;
    Arrsingle& filtf = engine.filtf;
    Arrsingle& filts = engine.filts;

    // --- controls ---
    sonavix::TFlatPanel* fp_controls = nullptr;
    Trg* rg_filter = nullptr;   // "off", "Tanh"
    Tev* ev_middle = nullptr;
    Tev* ev_width = nullptr;
    Tev* ev_slope = nullptr;
    Tev* ev_slopefak = nullptr;
    Tb* bsw_close = nullptr;
    Tfr_dia* fr_dia = nullptr;

protected:
    void walk_controls(bool, const QString&) override {}

private:
    void show_spectra();
};
