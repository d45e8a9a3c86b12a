/*
 * Drives a Tf_fft window through its controls and its fft and hilbert calls. The edit fields and
 * the filter group pass their values to the window's engine, which does the transform and owns the
 * filtered spectrum the window hands out. A changed control acts at once on the last spectrum,
 * without another fft. The diagram's channels get their points from a transform made while the
 * window is visible, and hilbert reports a missing output array as a message.
 */
#include "app/spectra/uf_fft.h"

#include "app/diagrams/ufr_dia.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/ui/scripted_ui.h"
#include "platform/plot/scope.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLocale>

#include <cmath>

using sonavix::ScriptedUi;

namespace {

// The QApplication comes from tests/platform/plot/qt_env.cpp.

constexpr float dx = 0.01f;
constexpr float sentinel = -777.0f;

// A 12 MHz cosine under a bell curve centred on sample n / 2, where the value is 0.1 + 1 = 1.1.
// The bell falls to 1 / e at 10 samples from the centre, so far from it little but the offset is
// left.
Arrsingle burst(int n)
{
    Arrsingle v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i - n / 2) * dx;
        v[static_cast<std::size_t>(i)] = 0.1f + std::cos(2 * 3.14159265f * 12.0f * t) * std::exp(-t * t / 0.01f);
    }
    return v;
}

// A picture of the window for a look by eye, in the build's test output.
void save_picture(QWidget& w, const char* name)
{
    const QString dir = qEnvironmentVariable("SONAVIX_TEST_OUTPUT");
    // An unset variable also reads as empty, so by default no file is written; the test's result
    // does not depend on the picture.
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir + "/app");
    w.grab().save(dir + "/app/" + name);
}

sonavix::ScopeChannel* channel(Tf_fft& w, int k) { return w.fr_dia->Scope->Channels()->Items(k); }

} // namespace

TEST(SpectrumWindow, StartsWithItsControlsAndNoTransform)
{
    Tf_fft w;
    EXPECT_EQ(w.rg_filter->title(), "filter");
    EXPECT_EQ(w.rg_filter->Items(), QStringList({"off", "Tanh"}));
    EXPECT_EQ(w.rg_filter->ItemIndex(), 1);
    struct Edit {
        Tev* e;
        const char* text;
        double lo, hi;
        int decimals;
    };
    const Edit edits[] = {
        {w.ev_middle, "middle [MHz]", -1000, 500, 1},
        {w.ev_width, "width [MHz]", 0, 500, 1},
        {w.ev_slope, "gate form:", -1000, 1000, 0},
        {w.ev_slopefak, "form factor", 0, 10, 0},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.text);
        EXPECT_EQ(e.e->text(), e.text);
        EXPECT_EQ(e.e->valmin(), e.lo);
        EXPECT_EQ(e.e->valmax(), e.hi);
        EXPECT_EQ(e.e->anzstellen(), e.decimals);
        EXPECT_EQ(e.e->value(), 1.0);
    }
    EXPECT_EQ(w.bsw_close->text(), "exit");
    EXPECT_EQ(w.fanz, 0);
    EXPECT_EQ(w.fftmax, 500.0f);
    EXPECT_TRUE(w.xfft.empty() && w.yrein.empty() && w.yraus.empty() && w.filts.empty());
    EXPECT_EQ(w.engine.filter(), (SpectrumFilter{true, 1, 1, 1, 1}));
    EXPECT_TRUE(channel(w, 0)->Visible());
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(channel(w, k)->Visible()) << k;
}

TEST(SpectrumWindow, ControlsSetTheBandAndTheChannelsShown)
{
    Tf_fft w;
    const Arrsingle pin = burst(300);
    Arrsingle pout(300, sentinel);
    w.ev_middle->set_value(12);
    w.ev_width->set_value(8);
    w.ev_slope->set_value(-3);
    w.ev_slopefak->set_value(1);
    EXPECT_EQ(w.engine.filter(), (SpectrumFilter{true, 12, 8, -3, 1}));

    ASSERT_EQ(w.fft(&pin, &pout, 20, 280, dx, false), 512);
    EXPECT_EQ(w.fanz2, 256);
    // The addresses are compared because the window's yraus is the engine's array itself, so a
    // filter change in the engine is seen through the window without a copy.
    EXPECT_EQ(&w.yraus, &w.engine.yraus);
    EXPECT_NE(pout[100], sentinel);
    // Stop band: the middle of the band is removed, far from it everything passes.
    const auto bin = [&](float mhz) { return static_cast<std::size_t>(std::lround(mhz / w.dfft)); };
    // Bins are 100 / 512 = 0.195 MHz apart, so 12 MHz is bin 61, in the middle of the band 8..16,
    // and 40 MHz is bin 205, below fanz2 = 256.
    EXPECT_LT(w.filtf[bin(12)], 0.01f);
    EXPECT_GT(w.filtf[bin(40)], 0.99f);

    // Another middle rebuilds the gains and filters the last spectrum again.
    w.ev_middle->set_value(30);
    // The band now covers 26..34, which leaves 12 MHz outside.
    EXPECT_GT(w.filtf[bin(12)], 0.99f);
    EXPECT_FLOAT_EQ(w.yraus[bin(12)], w.yrein[bin(12)] * w.filtf[bin(12)]);

    // Filter off: the output curves are hidden and the signal is left alone.
    w.rg_filter->set_ItemIndex(0);
    EXPECT_FALSE(w.engine.filter().on);
    EXPECT_TRUE(channel(w, 0)->Visible());
    for (int k = 1; k <= 3; ++k)
        EXPECT_FALSE(channel(w, k)->Visible()) << k;
    Arrsingle untouched(300, sentinel);
    ASSERT_EQ(w.fft(&pin, &untouched, 20, 280, dx, false), 512);
    EXPECT_EQ(untouched, Arrsingle(300, sentinel));
}

TEST(SpectrumWindow, DrawsOnlyWhileVisible)
{
    Tf_fft w;
    const Arrsingle pin = burst(300);
    ASSERT_EQ(w.fft(&pin, nullptr, 20, 280, dx, false), 512);
    // The transform ran, as the 512 shows, yet no points reached the diagram.
    EXPECT_EQ(channel(w, 0)->Count(), 0);

    w.show();
    ASSERT_EQ(w.fft(&pin, nullptr, 20, 280, dx, false), 512);
    for (int k : {0, 1, 3})
        EXPECT_EQ(channel(w, k)->Count(), w.fanz2) << k;
    EXPECT_EQ(channel(w, 2)->Count(), 0);
    EXPECT_DOUBLE_EQ(channel(w, 0)->XData()[10], w.xfft[10]);
    EXPECT_DOUBLE_EQ(channel(w, 0)->YData()[10], w.yrein[10]);
    EXPECT_DOUBLE_EQ(channel(w, 1)->YData()[10], w.yraus[10]);
    EXPECT_DOUBLE_EQ(channel(w, 3)->YData()[10], w.filts[10]);
    save_picture(w, "spectra_window.png");

    w.bsw_close->click();
    EXPECT_FALSE(w.isVisible());
}

TEST(SpectrumWindow, HilbertWithoutOutputSaysSo)
{
    ScriptedUi ui;
    sonavix::ScopedUi scoped(ui);
    Tf_fft w;
    // The window starts with the filter on, which would smooth the envelope and could move the
    // peak checked at the end away from 1.1.
    w.rg_filter->set_ItemIndex(0);
    const Arrsingle pin = burst(300);
    // Spacing is judged before the output array, so this call, which lacks both, raises no
    // message.
    EXPECT_EQ(w.hilbert(&pin, nullptr, 0, 299, 0.0f), 0); // no spacing: nothing, silently
    EXPECT_EQ(ui.count(ScriptedUi::Kind::Message), 0);
    EXPECT_EQ(w.hilbert(&pin, nullptr, 0, 299, dx), 0);
    ASSERT_EQ(ui.count(ScriptedUi::Kind::Message), 1);
    EXPECT_EQ(ui.last().text, "pout=nil !!!");
    EXPECT_EQ(w.fanz, 0);

    Arrsingle env(300, sentinel);
    EXPECT_EQ(w.hilbert(&pin, &env, 0, 299, dx), 512);
    EXPECT_NEAR(env[150], 1.1f, 0.02f); // the burst's peak on its offset
}
