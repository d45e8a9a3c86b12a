// The running program on the virtual instrument: the connection check and its fall-back to
// simulation, a silent unit, the external trigger, the single-shot wait and the ends of the
// program that the measurement can ask for.
#include "tests/app/program/program_fixture.h"

#include "app/bmode/uf_bmode.h"
#include "app/ct/uf_ct.h"
#include "app/settings/uf_config.h"
#include "app/sfs/uf_sfs.h"
#include "instrument/stage/k_axo.h"

#include <QTimer>

namespace {

int shown(const std::vector<Trace>& trace, const std::string& title, const std::string& text)
{
    int n = 0;
    for (const Trace& t : trace)
        if (t.what == "show" && t.title == title && t.text == text)
            ++n;
    return n;
}

const std::string no_data = "moment please, no data from device\rplease Check Connection and Trigger\r(a restart of the measure could be helpfull)";

} // namespace

TEST_F(ProgramTest, NoUnitAsksToRepeatThenReplaysTheSimulationFile)
{
    lab->orvi.unplug();
    script.answer(sonavix::mb_yes).answer(sonavix::mb_no); // repeat once, then give up
    start_program();
    ASSERT_EQ(script.count(sonavix::ScriptedUi::Kind::Question), 2);
    EXPECT_TRUE(script.asked()[0].text.contains(QStringLiteral("Repeat Connection Check ?")));
    EXPECT_EQ(f_main->rg_ascanonline->ItemIndex(), 1);
    EXPECT_FALSE(f_main->rg_ascanonline->isEnabled());

    press_measure();
    ASSERT_TRUE(f_main->bsw_measure->Down());
    EXPECT_TRUE(o_orvi->Tarr->simul);
    EXPECT_TRUE(warnings[1]);
    EXPECT_TRUE(f_main->l_simulation->isVisible());
    EXPECT_EQ(f_main->sv_warnsimul->l0_text(), QStringLiteral("Simulation data"));
    // The replayed rows reach the diagrams.
    for (int i = 0; i < 20; ++i)
        tick(20000);
    float peak = 0;
    for (float v : ascan_hf)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f);
    // Parameters come from the file: range and rate cannot be edited.
    EXPECT_FALSE(f_main->ev_beginms->isEnabled());
    EXPECT_FALSE(f_main->rg_samplerate->isEnabled());
}

// A start without unit and stage, answered No, leaves simulation in the settings; the next
// start that finds both measures online, with the Scanner tab and the SFS button.
TEST_F(ProgramTest, StartThatFindsTheUnitGoesOnlineAfterASimulatedStart)
{
    struct Replug {
        ~Replug() { sonavix::emu::virtual_lab()->stage.plug(); }
    } replug;
    lab->orvi.unplug();
    lab->stage.unplug();
    script.answer(sonavix::mb_no);
    start_program();
    ASSERT_EQ(f_main->rg_ascanonline->ItemIndex(), 1);
    ASSERT_EQ(f_main->rg_ctonline->ItemIndex(), 1);
    press_measure();
    EXPECT_TRUE(f_main->l_simulation->isVisible());
    close_program();

    lab->orvi.plug();
    lab->stage.plug();
    script.clear();
    start_program();
    EXPECT_EQ(script.count(sonavix::ScriptedUi::Kind::Question), 0);
    EXPECT_EQ(f_main->rg_ascanonline->ItemIndex(), 0);
    EXPECT_EQ(f_main->rg_ctonline->ItemIndex(), 0);
    EXPECT_FALSE(o_axo->simul);
    EXPECT_TRUE(f_main->bsw_SFS->isVisible());
    EXPECT_TRUE(f_main->PC_main->isTabVisible(f_main->PC_main->indexOf(f_main->ts_scanner)));
    press_measure();
    ASSERT_TRUE(f_main->bsw_measure->Down());
    EXPECT_FALSE(o_orvi->Tarr->simul);
    EXPECT_FALSE(warnings[1]);
    EXPECT_FALSE(f_main->l_simulation->isVisible());
}

// Simulation chosen on the USB tab, then Online again: either refresh ends the red label.
TEST_F(ProgramTest, RefreshAfterChoosingOnlineAgainEndsTheSimulationLabel)
{
    start_program();
    for (bool front : {false, true}) {
        SCOPED_TRACE(front ? "Refresh" : "Refresh connection status");
        f_main->rg_ascanonline->set_ItemIndex(1);
        f_main->rg_ctonline->set_ItemIndex(1);
        f_main->rg_ctonlineClick();
        press_measure();
        ASSERT_TRUE(f_main->l_simulation->isVisible());
        f_main->bsw_measure->set_Down(false);
        f_main->bsw_measureClick();
        f_main->rg_ascanonline->set_ItemIndex(0);
        f_main->rg_ctonline->set_ItemIndex(0);
        f_main->rg_ctonlineClick();
        front ? f_main->fb_refreshfrontClick() : f_main->b_refreshClick();
        EXPECT_FALSE(o_orvi->Tarr->simul);
        EXPECT_FALSE(warnings[1]);
        EXPECT_FALSE(f_main->l_simulation->isVisible());
        EXPECT_EQ(f_main->sv_warnsimul->l0_text(), QStringLiteral("Online data"));
        EXPECT_TRUE(f_main->bsw_SFS->isVisible());
    }
}

TEST_F(ProgramTest, SilentUnitShowsItsTextsAndIsRecovered)
{
    start_program();
    press_measure();
    for (int i = 0; i < 5; ++i)
        tick(20000);
    trace.clear();
    lab->orvi.stream_silent = true;
    const int params_before = lab->orvi.param_messages();
    for (int i = 0; i < 5; ++i)
        tick(20000);
    EXPECT_GE(shown(trace, "Ascan problem!!!", "not all data from device"), 1);
    EXPECT_GE(shown(trace, "Ascan problem!!!", no_data), 1);
    EXPECT_EQ(lab->orvi.param_messages(), params_before);
    // The sixth miss reopens the link and restarts the acquisition (a new parameter block) ...
    tick(20000);
    const int params_restart = lab->orvi.param_messages();
    EXPECT_GT(params_restart, params_before);
    // ... and the next attempt waits for another five misses instead of coming every tick.
    for (int i = 0; i < 4; ++i)
        tick(20000);
    EXPECT_EQ(lab->orvi.param_messages(), params_restart);
    lab->orvi.stream_silent = false;
    for (int i = 0; i < 4; ++i)
        tick(20000);
    EXPECT_EQ(miss_count, 0);
    EXPECT_FALSE(omessage->visible());
}

TEST_F(ProgramTest, ExternalTriggerWaitsWithoutReopening)
{
    lab->orvi.external_trigger_switch = true;
    script.answer(sonavix::mb_ok); // the rear-panel switch warning
    start_program();
    EXPECT_TRUE(warnings[6]);
    EXPECT_TRUE(script.asked().back().text.contains(QStringLiteral("external trigger switch on rear panel")));
    press_measure();
    trace.clear();
    const int params = lab->orvi.param_messages();
    for (int i = 0; i < 12; ++i)
        tick(20000);
    EXPECT_GE(shown(trace, "Ascan info!", "waiting for trigger signal"), 1);
    EXPECT_EQ(shown(trace, "Ascan problem!!!", no_data), 0);
    EXPECT_EQ(lab->orvi.param_messages(), params);
}

TEST_F(ProgramTest, SimulationNotAllowedEndsTheProgramAfterTheStartHandler)
{
    lab->orvi.unplug();
    script.answer(sonavix::mb_no);
    start_program();
    f_config->cb_simulenabled->setChecked(false);
    // The close is posted by the start and runs only once the start itself has finished (the
    // measure button's handler processes pending messages as its last step).
    bool start_returned = false;
    QObject::connect(f_main, &QObject::destroyed, [&] { EXPECT_TRUE(start_returned || f_main != nullptr); });
    f_main->bsw_measure->set_Down(true);
    f_main->starten(1);
    start_returned = true;
    EXPECT_TRUE(script.asked().back().text.startsWith(QStringLiteral("no USB connection to device")));
    ASSERT_NE(f_main, nullptr);
    EXPECT_FALSE(f_def->messtimer->isActive());
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f_main, nullptr);
    EXPECT_EQ(o_orvi, nullptr);
}

TEST_F(ProgramTest, SingleShotWaitEndsWhenTheBoxIsUncheckedOrTheMeasurementStops)
{
    start_program();
    press_measure();
    tick(20000);
    f_ascan->cb_singleshot->setChecked(true);
    // Unchecking the box while the step waits lets the step return.
    QTimer::singleShot(50, [] { f_ascan->cb_singleshot->setChecked(false); });
    tick(20000);
    SUCCEED();
    // Stopping the measurement ends the wait as well.
    f_ascan->cb_singleshot->setChecked(true);
    QTimer::singleShot(50, [] {
        f_main->bsw_measure->set_Down(false);
        f_main->bsw_measureClick();
    });
    tick(20000);
    EXPECT_FALSE(f_main->bsw_measure->Down());
    f_ascan->cb_singleshot->setChecked(false);
}

TEST_F(ProgramTest, WaitsSleepBetweenEvents)
{
    start_program();
    struct Case {
        const char* what;
        std::function<void()> wait, end;
    };
    auto measure = [this](bool on) {
        f_main->bsw_measure->set_Down(on);
        f_main->bsw_measureClick();
        tick(20000);
    };
    const Case cases[] = {
        {"freeze",
         [&] {
             measure(true);
             f_main->bsw_freeze->set_Down(true);
             f_main->bsw_freezeClick();
         },
         [] { f_main->bsw_freeze->set_Down(false); }},
        // The step waits inside the measuring timer's tick, which cannot tick again meanwhile.
        {"single shot",
         [this] {
             f_def->messtimer->stop();
             f_ascan->cb_singleshot->setChecked(true);
             tick(20000);
         },
         [] { f_ascan->bf_singleshot->set_Down(true); }},
        {"CT break",
         [&] {
             f_ascan->cb_singleshot->setChecked(false);
             measure(false);
             f_ct->bsw_break->set_Down(true);
             f_ct->bsw_breakClick(f_ct->bsw_break);
         },
         [] { f_ct->bsw_break->set_Down(false); }},
        {"sound-field break",
         [] {
             f_sfs->bsw_break->set_Down(true);
             f_sfs->bsw_breakClick(f_sfs->bsw_break);
         },
         [] { f_sfs->bsw_break->set_Down(false); }},
        // A replayed B-scan runs until its own Stop; the measuring timer ticks meanwhile.
        {"B-scan replay",
         [] {
             f_main->rg_ascanonline->set_ItemIndex(1);
             o_orvi->Tarr->simul = true;
             f_main->bsw_bmode->set_Down(true);
             f_main->modeshow(f_main->bsw_bmode);
             f_bmode->rg_scantyp->set_ItemIndex(0);
             f_bmode->bsw_start->set_Down(true);
             f_bmode->bsw_startClick(f_bmode->bsw_start);
         },
         [] { f_bmode->bsw_start->set_Down(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int turns = event_turns(c.wait, c.end);
        EXPECT_GT(turns, 0);
        EXPECT_LT(turns, 150);
    }
    EXPECT_FALSE(f_bmode->bsw_start->Down());
    EXPECT_FALSE(f_main->bsw_measure->Down());
}

TEST_F(ProgramTest, ImagingWithoutItsModuleSaysSoAndReturnsToAMode)
{
    start_program();
    EXPECT_FALSE(f_main->bsw_imag->isVisible());
    f_main->bsw_imag->set_Down(true);
    f_main->modeshow(f_main->bsw_imag);
    EXPECT_TRUE(script.asked().back().text.startsWith(QStringLiteral("imaging modul not found")));
    EXPECT_EQ(mode_nr, 1);
    EXPECT_TRUE(f_main->bsw_amode->Down());
}

TEST_F(ProgramTest, WarningsFollowTheirFlags)
{
    start_program();
    f_main->warning(-3, true);
    EXPECT_TRUE(warnings[3]);
    EXPECT_EQ(f_main->sv_warnoverrun->l0_text(), QStringLiteral("HF data overrun"));
    EXPECT_EQ(f_main->sv_warnoverrun->farbpanel_color(), warn_on_colour);
    f_main->warning(3, false);
    EXPECT_EQ(f_main->sv_warnoverrun->farbpanel_color(), warn_off_colour);
    // Numbers outside the flags are ignored.
    const auto before = warnings;
    f_main->warning(11, true);
    f_main->warning(0, true);
    f_main->warning(-12, true);
    EXPECT_EQ(warnings, before);
    // Only flag 1: red centre and the simulation label.
    f_main->warning(1, true);
    EXPECT_TRUE(f_main->l_simulation->isVisible());
    EXPECT_EQ(f_main->fp_mitte->Color(), sonavix::clRed);
    f_main->warning(1, false);
    EXPECT_FALSE(f_main->l_simulation->isVisible());
}

TEST_F(ProgramTest, ExpertModeShowsTheSpecialMenu)
{
    start_program();
    EXPECT_FALSE(f_main->m_special->menuAction()->isVisible());
    f_main->m_koenner->trigger();
    EXPECT_TRUE(koenner);
    EXPECT_TRUE(f_main->m_special->menuAction()->isVisible());
    EXPECT_TRUE(f_main->cb_paramsslowmode->isVisible());
    f_main->m_koenner->trigger();
    EXPECT_FALSE(f_main->m_special->menuAction()->isVisible());
}

TEST_F(ProgramTest, DisplayParametersTravelToTheControlWindow)
{
    start_program();
    // 50 MHz, 10..60 us: 2500 samples after a 10 us delay.
    f_main->ev_beginms->set_value(10);
    f_main->ev_endms->set_value(60);
    EXPECT_EQ(f_orvi->ev_delay->value(), 10);
    EXPECT_EQ(f_orvi->ev_danz->value(), 2500);
    EXPECT_EQ(aparaset.syncpara.danz, 2500);
    EXPECT_EQ(ascan_x.size(), 2501u);
    EXPECT_DOUBLE_EQ(ascan_x[0], 10.0);
    // The unit mm: depth = time x velocity / 2000 in reflection.
    f_main->rg_unit->set_ItemIndex(1);
    EXPECT_NEAR(depth_fak, 1480 * 0.001 / 2, 1e-9);
    EXPECT_NEAR(f_main->ev_endmm->value(), 60 * 0.74, 0.05);
    // The frame rate snaps to the PRF divided by a whole number.
    f_main->ev_prf->set_value(60);
    f_main->ev_framerate->set_value(21);
    EXPECT_EQ(f_main->ev_framerate->rvalue(), 30);
    EXPECT_EQ(f_orvi->ev_timer->rvalue(), 30);
    EXPECT_EQ(f_def->messtimer->interval(), 7);
}
