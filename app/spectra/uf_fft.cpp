#include "app/spectra/uf_fft.h"

#include "app/def/uf_def.h"
#include "app/diagrams/ufr_dia.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/ui/ui_services.h"
#include "platform/flatpanel/flatpanel.h"
#include "platform/plot/plot_axis.h"
#include "platform/plot/scope.h"

using sonavix::vcl::alClient;
using sonavix::vcl::alLeft;
using sonavix::vcl::alRight;
using sonavix::vcl::alTop;
using sonavix::vcl::set_align;

namespace {

template <class T>
T* add(QWidget* parent, const char* name, sonavix::vcl::TAlign align, int size)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    if (align == alLeft || align == alRight)
        sonavix::vcl::set_width(w, size);
    else
        sonavix::vcl::set_height(w, size);
    set_align(w, align);
    return w;
}

Tev* number(QWidget* parent, const char* name, const QString& caption, double lo, double hi, int decimals,
            double value)
{
    auto* e = add<Tev>(parent, name, alLeft, 190);
    e->set_proz(55);
    e->set_text(caption);
    e->set_valmin(lo);
    e->set_valmax(hi);
    e->set_anzstellen(decimals);
    e->set_value(value);
    return e;
}

// Channels of the window's diagram.
constexpr int ch_input = 0;
constexpr int ch_output = 1;
constexpr int ch_filter = 3;

} // namespace

Tf_fft::Tf_fft(QWidget* owner, const QString& name) : TFautoform(owner)
{
    setObjectName(name);
    resize(960, 480);

    fp_controls = add<sonavix::TFlatPanel>(client(), "fp_controls", alTop, 48);
    fp_controls->set_BevelOuter(sonavix::vcl::bvNone);
    rg_filter = add<Trg>(fp_controls, "rg_filter", alLeft, 120);
    rg_filter->setTitle(QStringLiteral("filter"));
    rg_filter->set_Items({QStringLiteral("off"), QStringLiteral("Tanh")});
    rg_filter->set_Columns(2);
    rg_filter->set_ItemIndex(1);
    // The edits allow +-1000, the band is kept below 500 MHz here.
    ev_middle = number(fp_controls, "ev_middle", QStringLiteral("middle [MHz]"), -1000, 500, 1, 1);
    ev_width = number(fp_controls, "ev_width", QStringLiteral("width [MHz]"), 0, 500, 1, 1);
    ev_slope = number(fp_controls, "ev_slope", QStringLiteral("gate form:"), -1000, 1000, 0, 1);
    ev_slopefak = number(fp_controls, "ev_slopefak", QStringLiteral("form factor"), 0, 10, 0, 1);
    bsw_close = add<Tb>(fp_controls, "bsw_close", alRight, 60);
    bsw_close->setText(QStringLiteral("exit"));

    fr_dia = new Tfr_dia(client());
    fr_dia->set_oldversion(dia_oldversion);
    set_align(fr_dia, alClient);
    fr_dia->Init();
    // Spectra of any range and unit: both axes follow the data.
    for (sonavix::PlotAxis* axis : {fr_dia->Scope->XAxis(), fr_dia->Scope->YAxis()}) {
        axis->Min()->setAutoScale(true);
        axis->Max()->setAutoScale(true);
    }

    connect(rg_filter, &Trg::OnClick, this, [this](QObject* s) { evp_zoomvaluechanged(s); });
    for (Tev* e : {ev_middle, ev_width, ev_slope, ev_slopefak})
        connect(e, &Tev::valuechanged, this, [this](QObject* s) { evp_zoomvaluechanged(s); });
    connect(bsw_close, &Tb::OnClick, this, [this] { b_closeClick(); });
    evp_zoomvaluechanged(this);
}

Tf_fft::~Tf_fft() = default;

int Tf_fft::fft(const Arrsingle* pin, pArrsingle pout, int a, int b, float dx_mys, bool abs)
{
    const int n = engine.fft(pin, pout, a, b, dx_mys, abs);
    if (n > 0)
        show_spectra();
    return n;
}

int Tf_fft::hilbert(const Arrsingle* pin, pArrsingle pout, int a, int b, float dx_mys)
{
    if (dx_mys == 0)
        return 0;
    if (!pout) {
        sonavix::ui().message(QString(), QStringLiteral("pout=nil !!!"), sonavix::MsgKind::Plain);
        return 0;
    }
    const int n = engine.hilbert(pin, pout, a, b, dx_mys);
    if (n > 0)
        show_spectra();
    return n;
}

void Tf_fft::show_spectra()
{
    if (!isVisible())
        return;
    sonavix::ScopeChannels* ch = fr_dia->Scope->Channels();
    ch->Items(ch_input)->SetXYData(xfft.data(), yrein.data(), fanz2);
    ch->Items(ch_output)->SetXYData(xfft.data(), yraus.data(), fanz2);
    ch->Items(ch_filter)->SetXYData(xfft.data(), filts.data(), fanz2);
}

void Tf_fft::b_closeClick() { hide(); }

void Tf_fft::evp_zoomvaluechanged(QObject*)
{
    const bool on = rg_filter->ItemIndex() == 1;
    sonavix::ScopeChannels* ch = fr_dia->Scope->Channels();
    ch->Items(0)->setVisible(true);
    for (int k = 1; k <= 3; ++k)
        ch->Items(k)->setVisible(on);
    engine.set_filter(SpectrumFilter{on, ev_middle->value(), ev_width->value(), ev_slope->value(),
                                     ev_slopefak->value()});
}
