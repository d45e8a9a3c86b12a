#pragma once
// The driver against the virtual ORVI unit on a manual clock, with a stand-in control window.
#include "emulator/orvi/orvi_unit.h"
#include "foundation/ui/bk_omess.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/orvi/orvi_wire.h"
#include "platform/clock/clock.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct FakeOrviWindow : TOrviControl {
    bool double_shot = false;
    bool shown = false;
    std::vector<int> shown_counts;
    int trigger = -1;
    bool get_mcinfo() override { return true; }
    void messung_anzeigen(int count) override { shown_counts.push_back(count); }
    bool visible() const override { return shown; }
    void set_rg_trigger(int index) override { trigger = index; }
    bool cb_double() const override { return double_shot; }
};

// A signal of one amplitude per channel code (-1 + code / 4), so every decoded sample tells
// which channel's frame it came from; or one fixed amplitude for all.
struct KnownSignal : sonavix::emu::OrviSignal {
    bool fixed = false;
    float amplitude = 0;
    void render(const sonavix::emu::OrviShot& s, float* out, int n) override
    {
        std::fill(out, out + n, fixed ? amplitude : -1.0f + s.channel_code / 4.0f);
    }
};
inline float code_amplitude(int code) { return -1.0f + code / 4.0f; }

class AcqTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_instrument_orvi_acq";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
    void SetUp() override
    {
        sonavix::select_backend(sonavix::FtdiBackend::virtual_devices);
        ASSERT_TRUE(dir.isValid());
        TOrviarr::message_hook = [this](const QString& t, const QString& x) { messages.push_back((t + "|" + x).toStdString()); };
        drv->f_orvi = &window;
        drv->Tarr->simdat = dir.filePath("sim.barr");
        drv->Tarr->rawdat = dir.filePath("raw.barr");
        auto sig = std::make_unique<KnownSignal>();
        signal = sig.get();
        unit.set_signal(std::move(sig));
        set_up(2, 500, 1000);
    }
    void TearDown() override
    {
        TOrviarr::message_hook = nullptr;
        omessage->close();
    }

    // Parameter set of nch channels (codes 2, 3, ...), danz samples at 50 MHz, prt in us.
    void set_up(int nch, int danz, int prt)
    {
        r_syncpara& s = aparaset.syncpara;
        s = zero_syncpara;
        s.danz = static_cast<std::uint16_t>(danz);
        s.samplerate = 1;
        s.prt = static_cast<std::uint16_t>(prt);
        s.trig_delay = 35;
        s.gain = 205;
        s.trans = 220;
        s.sc_anz = static_cast<std::uint8_t>(nch);
        for (int i = 1; i <= nch; ++i)
            s.sc_cha[i] = static_cast<std::uint8_t>(1 + i);
        drv->Tarr->para2byte(true, &bytepara, &s);
        drv->Tarr->para2head(&aparaset);
        aparaset.headarr.spl = 50;
    }
    int wpos() const { return drv->Tarr->datarr.wpos; }
    const r_zeile& newest() const { return drv->Tarr->datarr.lines[static_cast<std::size_t>(wpos())]; }
    // Rows stored since the ring was set up (the ring has 49 positions here).
    int rows_since(int from) const { return (wpos() - from + drv->Tarr->datarr.lanz) % drv->Tarr->datarr.lanz; }
    // Reads what is waiting now (and, when nothing is, the next frames).
    int drain() { return drv->hole_Data(true); }
    // Moves the clock on (the unit shoots meanwhile).
    void wait_us(std::int64_t us) { clock.advance_us(us); }

    sonavix::ManualClock clock;
    sonavix::ScopedClock use{clock};
    sonavix::emu::OrviUnit unit;
    KnownSignal* signal = nullptr;
    FakeOrviWindow window;
    std::unique_ptr<TOrvi> drv = std::make_unique<TOrvi>();
    QTemporaryDir dir;
    std::vector<std::string> messages;
};
