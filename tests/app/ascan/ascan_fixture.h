#pragma once
// The A-scan page with what it talks to: a main window (built, not started), the three
// spectrum windows, a shared sample axis of danz samples and the settings ini in a temporary
// program folder. The globals are reset afterwards.
#include "app/ascan/uf_ascan.h"
#include "app/cycle/u_messen.h"
#include "app/def/uf_def.h"
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_diaf.h"
#include "app/main/uf_main.h"
#include "app/spectra/uf_fft.h"
#include "foundation/ui/scripted_ui.h"
#include "instrument/params/orvi_type.h"
#include "platform/plot/scope.h"
#include "tests/foundation/controls/ini_fixture.h"

#include <QApplication>

#include <cmath>

// danz samples per channel, one HF channel.
inline void set_samples(int danz, double dx, double begin, double fak)
{
    aparaset.syncpara.danz = static_cast<std::uint16_t>(danz);
    aparaset.syncpara.sc_anz = 1;
    aparaset.syncpara.sc_cha[1] = 2;
    dx_mys = dx;
    begin_mys = begin;
    depth_fak = fak;
}

// An echo train: decaying bursts every 200 samples.
inline void synthetic_ascan(int danz)
{
    for (int i = 0; i < danz; ++i) {
        const double t = i % 200;
        const double v = 0.8 * std::exp(-t / 25.0) * std::sin(2 * M_PI * 0.08 * t) * std::exp(-i / 900.0);
        ascan_in[std::size_t(i)] = float(v);
        ascan_hf[std::size_t(i)] = float(v);
        ascan_env[std::size_t(i)] = float(std::fabs(0.8 * std::exp(-t / 25.0) * std::exp(-i / 900.0)));
        ascan_tgc[std::size_t(i)] = float(5 + 25.0 * i / danz);
    }
    ascan_tgc_n = danz; // the row carries its TGC
}

class AscanPageTest : public IniFixture {
protected:
    void SetUp() override
    {
        IniFixture::SetUp();
        koenner = false;
        mode_nr = 1;
        dia_oldversion = true;
        set_samples(1000, 0.02, 0, 1);
        // A main window that is built but not started: what the page and u_dias read of it.
        main = new Tf_main(nullptr);
        main->is_init = true;
        f_main = main;
        f_fft = new Tf_fft(nullptr);
        f_cepstrum = new Tf_fft(nullptr);
        f_hilbert = new Tf_fft(nullptr);
        make_page();
        init_diaarrays(0);
    }
    void TearDown() override
    {
        free_page();
        for (Tf_fft** f : {&f_fft, &f_cepstrum, &f_hilbert}) {
            delete *f;
            *f = nullptr;
        }
        delete main;
        f_main = nullptr;
        mode_nr = 0;
        koenner = false;
        aparaset.syncpara = zero_syncpara;
        IniFixture::TearDown();
    }
    void make_page()
    {
        page = TFautoform::create<Tf_ascan>(nullptr);
        f_ascan = page;
        // The diagram panel moves into a centre panel, as the main window's init does.
        host = new QWidget();
        page->p_mitte->setParent(host);
        sonavix::vcl::set_align(page->p_mitte, sonavix::vcl::alClient);
        page->p_mitte->show();
        size_mitte(1000, 600);
    }
    void free_page()
    {
        delete page;
        page = nullptr;
        f_ascan = nullptr;
        delete host;
        host = nullptr;
    }
    // The centre panel's size (the diagram panel fills it).
    void size_mitte(int w, int h)
    {
        sonavix::vcl::set_geometry(host, QRect(0, 0, w, h));
        sonavix::vcl::realign(host);
    }
    sonavix::ScopeChannel* curve(Tfr_dia* fr, int k) const { return (*fr->Scope->Channels())[k]; }

    sonavix::ScriptedUi script;
    sonavix::ScopedUi use_ui{script};
    Tf_main* main = nullptr;
    Tf_ascan* page = nullptr;
    QWidget* host = nullptr;
};
