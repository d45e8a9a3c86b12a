// One displayed tick of the measuring cycle against the frame period it must fit into:
//  tick_budget: fetching from the virtual unit's stream, FFT, cepstrum and envelope of a
//               10000-sample A-scan and painting the four A-scan diagrams (the real widgets,
//               offscreen), against the 20 ms frame period of the highest frame rate (50 Hz).
#include "bench/common/bench_ratio.h"

#include "app/ascan/uf_ascan.h"
#include "app/cycle/u_messen.h"
#include "app/def/uf_def.h"
#include "app/diagrams/ufr_diaf.h"
#include "platform/plot/scope.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "emulator/lab/virtual_lab.h"
#include "foundation/globals/bktools.h"
#include "foundation/tools/bk_oreg.h"
#include "foundation/ui/scripted_ui.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/stagewin/axo_windows.h"
#include "platform/d2xx/d2xx.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace {

constexpr double frame_period_s = 0.020;

// The drawing asked the four scopes to refresh; the window paints them at its next update, in
// one pass, as the program's event loop does.
void paint_diagrams()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

struct Program {
    QTemporaryDir dir;
    sonavix::ScriptedUi script;
    std::unique_ptr<sonavix::ScopedUi> use_ui;

    Program()
    {
        use_ui = std::make_unique<sonavix::ScopedUi>(script);
        sonavix::select_backend(sonavix::FtdiBackend::virtual_devices);
        create_tools();
        sonavix::emu::install_virtual_lab();
        use_stage_windows();
        oreg_environment env = default_oreg_environment();
        env.file_name = dir.path() + QStringLiteral("/sonavix");
        env.temp_root = dir.path() + QStringLiteral("/tmp");
        QDir().mkpath(env.temp_root);
        oreg_env() = env;
        TFautoform::create<Tf_main>(nullptr);
        f_main->resize(1200, 760); // the main window's own size
        f_main->rg_samplerate->set_ItemIndex(0); // 100 MHz
        f_main->change_paramain();
        f_main->ev_beginms->set_value(0);
        f_main->ev_endms->set_value(100);         // 10000 samples
        f_main->rg_hfamp->set_ItemIndex(2);       // HF and envelope
        f_main->ev_prf->set_value(500);            // the highest PRF and frame rate
        f_main->ev_framerate->set_value(50);
        f_main->bsw_measure->set_Down(true);
        f_main->bsw_measureClick();
        f_def->messtimer->stop();                  // the benchmark drives the ticks
        QApplication::processEvents();
        // The first transforms of each size make their plans: not part of a tick.
        for (int i = 0; i < 5; ++i) {
            tick_count = 0;
            do_messung();
            paint_diagrams();
        }
    }
};

Program& program()
{
    static Program p;
    return p;
}

void BM_displayed_tick(benchmark::State& state)
{
    Program& p = program();
    (void)p;
    if (aparaset.syncpara.danz != 10000) {
        state.SkipWithError("the range did not give 10000 samples");
        return;
    }
    for (auto _ : state) {
        tick_count = 0; // every tick of the benchmark displays
        do_messung();
        paint_diagrams();
    }
}
BENCHMARK(BM_displayed_tick)->Unit(benchmark::kMillisecond);

void BM_frame_period(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(frame_period_s);
}
BENCHMARK(BM_frame_period)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rc = sonavix_bench::main_with_goals(argc, argv, {{"tick_budget", "BM_displayed_tick", "BM_frame_period"}});
    if (f_main)
        f_main->close();
    return rc;
}
