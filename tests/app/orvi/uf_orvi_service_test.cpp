// The control window's service functions: the rules they compute, and, in the whole program on
// the virtual instrument, the measure loop with its statistics, the trigger test against the
// stage's trigger pulses, circle files, raw-to-text conversion and the files panel.
#include "app/ct/uf_ct.h"
#include "app/orvi/orvi_service_rules.h"
#include "app/scanner/scanner_panel.h"
#include "app/scanner/scanner_tab.h"
#include "app/scanner/u_scanner.h"
#include "emulator/simfiles/simfiles.h"
#include "instrument/raw/raw_format.h"
#include "instrument/stage/k_axo.h"
#include "platform/plot/scope.h"
#include "tests/app/program/program_fixture.h"

#include <QTimer>

#include <cmath>

namespace {

using orvi_service::plan_autosave;
using orvi_service::plan_trigger;

// ---- rules ---------------------------------------------------------------------------------

TEST(OrviServiceRules, CircleFileNameHasNoFolderSeparator)
{
    const QDateTime t(QDate(2026, 12, 14), QTime(23, 10, 5));
    EXPECT_EQ(orvi_service::circle_file_name(t), QStringLiteral("14.12.2026_23.10.05.cir"));
    // Whatever the locale's date looks like, the name is the same and holds no "/".
    for (const QLocale& l : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German), QLocale(QLocale::Japanese)}) {
        QLocale::setDefault(l);
        const QString n = orvi_service::circle_file_name(QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)));
        EXPECT_EQ(n, QStringLiteral("02.01.2027_03.04.05.cir"));
        EXPECT_FALSE(n.contains(u'/'));
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(OrviServiceRules, AutoSaveTimeIsRaisedToTheRingTimeAndItsPeriodNeverFallsBelowIt)
{
    const struct {
        double minutes, ring_s;
        double want_minutes;
        bool raised;
        int interval_ms;
    } cases[] = {
        {5, 1, 5, false, 300000},
        {1, 100, 100.0 / 60, true, 100000},   // raised exactly to the ring's time
        {1, 90.4, 90.4 / 60, true, 91000},    // 90.4 s: rounded down it would be 90 s, below the ring
        {1.5, 60.0001, 1.5, false, 90000},
        {1.0001, 60, 1.0001, false, 61000},   // a fraction of a second counts as a second
        {60, 100, 60, false, 3600000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minutes << " min, ring " << c.ring_s << " s");
        const auto p = plan_autosave(c.minutes, c.ring_s);
        EXPECT_NEAR(p.minutes, c.want_minutes, 1e-12);
        EXPECT_EQ(p.raised, c.raised);
        EXPECT_TRUE(p.ok);
        EXPECT_EQ(p.interval_ms, c.interval_ms);
        EXPECT_GE(p.interval_ms, c.ring_s * 1000);
    }
    // The auto-save time as the window holds it: on its grid of 1e-10.
    const double held = std::nearbyint(100.0 / 60 / 1e-10) * 1e-10;
    EXPECT_EQ(plan_autosave(held, 100).interval_ms, 100000);
}

TEST(OrviServiceRules, TriggerPlanCountsRowsAndPulses)
{
    // 80 mm in steps of 0.5 mm on an axis of 5000 nm per step.
    auto p = plan_trigger(80, 0.5, true, 5000);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.L_nm, -80000000);
    EXPECT_EQ(p.A_nm, 500000);
    EXPECT_EQ(p.sL, 16000);
    EXPECT_EQ(p.sA, 100);
    EXPECT_EQ(p.e1, 160);
    EXPECT_EQ(p.e2, 160);
    EXPECT_EQ(p.scan_fak, 1);
    // 1875 nm per step: the step is 266.67 steps, sent as 267, so fewer pulses than rows.
    p = plan_trigger(80, 0.5, false, 1875);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.L_nm, 80000000);
    EXPECT_EQ(p.sL, 42667);
    EXPECT_EQ(p.sA, 267);
    EXPECT_FLOAT_EQ(p.e2, 42667.0f / 267);
    EXPECT_FLOAT_EQ(p.scan_fak, 160 / (42667.0f / 267));
    // A zero step or an axis without step size gives nothing to count.
    EXPECT_FALSE(plan_trigger(80, 0, true, 5000).ok);
    EXPECT_FALSE(plan_trigger(80, 0.5, true, 0).ok);
}

// ---- the window in the program ----------------------------------------------------------------

class OrviServiceTest : public ProgramTest {
protected:
    void TearDown() override
    {
        orvi_service::set_circle_now_source(nullptr);
        if (!cwd.isEmpty())
            QDir::setCurrent(cwd);
        ProgramTest::TearDown();
    }

    // Files named relative to the working folder land in the test's folder.
    void work_in_tmp()
    {
        cwd = QDir::currentPath();
        QDir::setCurrent(tmp.path());
    }

    int messages_with(const QString& text) const
    {
        int n = 0;
        for (const auto& a : script.asked())
            if (a.kind == sonavix::ScriptedUi::Kind::Message && a.text == text)
                ++n;
        return n;
    }

    // Clicks "measure" and runs its loop; every pass of the loop advances the clock by step_us,
    // and after release_after passes (0: never) "measure" is clicked again. The passes made.
    int run_measure_loop(int release_after, std::int64_t step_us, int limit = 20000)
    {
        int passes = 0;
        QTimer pump;
        pump.setInterval(0);
        QObject::connect(&pump, &QTimer::timeout, [&] {
            clock.advance_us(step_us);
            ++passes;
            if (passes == release_after || passes == limit)
                f_orvi->bp_measure->Click();
        });
        pump.start();
        f_orvi->bp_measure->Click();
        pump.stop();
        return passes;
    }

    void run_trigger_test(int slope);

    QString cwd;
    int frames_before = 0;
};

TEST_F(OrviServiceTest, MeasureLoopShowsItsStatisticsAndEndsOnTheSecondClick)
{
    start_program();
    f_orvi->show();
    QApplication::processEvents();
    f_orvi->cb_fft->setChecked(true);
    const int frames = lab->orvi.frames_sent();
    const int passes = run_measure_loop(300, 2000);
    EXPECT_EQ(passes, 300);
    EXPECT_FALSE(f_orvi->bp_measure->checked());
    EXPECT_TRUE(f_orvi->rg_typ->isEnabled());
    EXPECT_FALSE(o_orvi->running());
    EXPECT_GT(lab->orvi.frames_sent(), frames + 100);
    // 0.6 s of fetches at a draw frequency of 10 Hz: the texts were written.
    EXPECT_EQ(f_orvi->sv_queanz->l0_text(), QStringLiteral("restbytes"));
    EXPECT_EQ(f_orvi->sv_buffer->l0_text(), QStringLiteral("buffer"));
    EXPECT_TRUE(f_orvi->sv_buffer->l1_text().endsWith(u'%'));
    EXPECT_EQ(f_orvi->sv_anzin->l0_text(), QStringLiteral("sloop & offset"));
    EXPECT_EQ(f_orvi->sv_avg->l0_text(), QStringLiteral("avganz & dzeit"));
    EXPECT_EQ(f_orvi->sv_time_anz->l0_text(), QStringLiteral("time & mean"));
    EXPECT_TRUE(f_orvi->sv_time_anz->l1_text().endsWith(QStringLiteral("ms")));
    EXPECT_TRUE(f_orvi->sv_time_anz->l2_text().endsWith(QStringLiteral("Hz")));
    EXPECT_EQ(f_orvi->sv_erranz->l0_text(), QStringLiteral("leerz + erranz"));
    EXPECT_EQ(f_orvi->sv_atimefreq->l0_text(), QStringLiteral("time & freq"));
    // One pass of the loop lasts the 2 ms the clock moved (and whatever the fetch waited).
    EXPECT_TRUE(f_orvi->sv_atimefreq->l1_text().endsWith(QStringLiteral("mys")));
    EXPECT_GE(f_orvi->dz_show, 2000);
    EXPECT_LT(f_orvi->dz_show, 20000);
    EXPECT_TRUE(f_orvi->sv_runs->l1_text().contains(QStringLiteral(" | ")));
    EXPECT_TRUE(f_orvi->sv_runs->l2_text().startsWith(QStringLiteral("errors in array = ")));
    // The diagram shows the newest row, and with "fft" the filtered first channel as well.
    EXPECT_GT((*f_orvi->fr_dia1->Scope->Channels())[0]->Count(), 0);
    EXPECT_GT((*f_orvi->fr_dia1->Scope->Channels())[2]->Count(), 0);
}

TEST_F(OrviServiceTest, EndOfTheSimulationFileReleasesMeasureWithoutRepeat)
{
    lab->orvi.unplug();
    script.answer(sonavix::mb_no);
    start_program();
    f_orvi->show();
    f_orvi->cb_repeatsimul->setChecked(false);
    const int passes = run_measure_loop(0, 1000);
    EXPECT_LT(passes, 20000);
    EXPECT_TRUE(o_orvi->Tarr->simende());
    EXPECT_FALSE(f_orvi->bp_measure->checked());
    EXPECT_TRUE(f_orvi->rg_typ->isEnabled());
}

// The trigger test on an X axis of slope um per revolution (200 steps in 1/16 steps).
void OrviServiceTest::run_trigger_test(int slope)
{
    start_program();
    ASSERT_TRUE(o_axo && !o_axo->simul);
    o_axo->ax(1).slope = slope;
    o_axo->calc_resolutions();
    ASSERT_NE(f_ct, nullptr);
    f_ct->ev_length->set_value(80);
    f_ct->ev_accu->set_value(0.5);
    f_ct->ev_speed->set_value(100);
    f_main->scanner_tab->rg_direction->set_ItemIndex(0); // "Left"
    f_orvi->ev_scanz->set_value(1);                      // one frame per shot
    lab->orvi.external_trigger_switch = true;            // shots come from the stage's pulses only
    f_orvi->show();
    lab->stage.clear_pulses();
    lab->stage.clear_move_log();
    frames_before = lab->orvi.frames_sent();
    const bool measuring = f_main->bsw_measure->Down();
    int spl = 0;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (o_orvi->Tarr->scan_mode)
            spl = f_orvi->ev_spl->rvalue();
    });
    during.start(0);
    f_orvi->b_triggertest->click();
    during.stop();
    EXPECT_EQ(spl, 161);
    // Afterwards the measurement is as it was, the caption back and the trigger output off.
    EXPECT_EQ(f_main->bsw_measure->Down(), measuring);
    EXPECT_EQ(f_orvi->b_triggertest->text(), QStringLiteral("tiggertest"));
    EXPECT_FALSE(lab->stage.trigger_output());
    EXPECT_EQ(f_orvi->sv_trig->l1_text(), QStringLiteral("160"));
    EXPECT_FALSE(o_orvi->Tarr->scan_mode);
    // Every pulse gave a shot; what was read is shown, and the ring reaches its last row.
    const std::size_t pulses = lab->stage.pulses().size();
    EXPECT_EQ(lab->orvi.frames_sent() - frames_before, int(pulses));
    const int read = f_orvi->sv_trig2->l1_text().toInt();
    EXPECT_EQ(read, blocks_read);
    EXPECT_GE(read, int(pulses) - 10);
    EXPECT_LE(read, int(pulses));
    EXPECT_EQ(f_orvi->sv_trig2->l2_text(), QString::number(o_orvi->Tarr->datarr.wpos));
    EXPECT_GE(o_orvi->Tarr->datarr.wpos, 159);
}

TEST_F(OrviServiceTest, TriggerTestCountsThePulsesOfTheStage)
{
    run_trigger_test(16000); // 5000 nm per step
    ASSERT_EQ(o_axo->ax(1).mindist, 5000);
    // 16000 steps with a pulse every 100: at the start and after each step of 0.5 mm.
    ASSERT_FALSE(lab->stage.move_log().empty());
    EXPECT_EQ(lab->stage.move_log().back().steps, 16000);
    EXPECT_EQ(lab->stage.trigger_spacing(), 100);
    EXPECT_EQ(lab->stage.pulses().size(), 161u);
    EXPECT_EQ(f_orvi->sv_trig->l2_text(), QStringLiteral("160"));
    EXPECT_EQ(o_orvi->Tarr->scan_fak, 1);
    EXPECT_EQ(o_orvi->Tarr->datarr.wpos, 160);
}

TEST_F(OrviServiceTest, TriggerTestFillsTheLastRowWhenThePulsesFallShort)
{
    run_trigger_test(6000); // 1875 nm per step: a pulse every 267 steps of 42667
    ASSERT_EQ(o_axo->ax(1).mindist, 1875);
    EXPECT_EQ(lab->stage.trigger_spacing(), 267);
    EXPECT_EQ(lab->stage.pulses().size(), 160u);
    EXPECT_FLOAT_EQ(o_orvi->Tarr->scan_fak, 160 / (42667.0f / 267));
    // 160 pulses reach row 159 only; the last row is set at row 160 and marked as missed.
    const r_dataarr& d = o_orvi->Tarr->datarr;
    EXPECT_EQ(d.lines[160].headrow.allz, 160);
    EXPECT_EQ(d.errors[160], 1);
    EXPECT_EQ(d.errors[159], 0);
}

// As the user meets it: the program's own settings, two channels and the unit on its own
// trigger, with the measurement stopped or running. For the test the unit shoots on the stage's
// pulses, one frame and one row each; then the stage rests (trigger output off, currents as
// "current on/off (normally off !)" says, the controller polled again), the measurement, the
// unit's settings and the caption are the user's again, and a measurement that runs on counts
// its shots sanely.
TEST_F(OrviServiceTest, TriggerTestOnTheUsersSettingsCountsThePulsesAndLeavesTheStageAtRest)
{
    start_program();
    ASSERT_TRUE(o_axo && !o_axo->simul);
    o_axo->ax(1).slope = 16000; // 5000 nm per step
    o_axo->calc_resolutions();
    f_ct->ev_length->set_value(80);
    f_ct->ev_accu->set_value(0.5);
    f_ct->ev_speed->set_value(100);
    f_main->scanner_tab->rg_direction->set_ItemIndex(0);
    ASSERT_FALSE(f_main->scanner_tab->cb_allcurrent->isChecked());
    ASSERT_EQ(f_orvi->ev_scanz->rvalue(), 2);
    ASSERT_EQ(f_orvi->rg_trigger->ItemIndex(), 0);
    const int schalter = f_orvi->rg_Schalter->ItemIndex();
    f_orvi->show();
    for (bool measuring : {false, true}) {
        SCOPED_TRACE(measuring ? "measuring" : "stopped");
        if (measuring) {
            press_measure();
            tick(20000);
        }
        ASSERT_EQ(f_main->bsw_measure->Down(), measuring);
        lab->stage.clear_pulses();
        f_orvi->b_triggertest->click();

        EXPECT_EQ(lab->stage.pulses().size(), 161u);
        EXPECT_EQ(f_orvi->sv_trig->l1_text(), QStringLiteral("160"));
        EXPECT_EQ(f_orvi->sv_trig2->l1_text(), QStringLiteral("161"));
        EXPECT_EQ(f_orvi->sv_trig2->l2_text(), QStringLiteral("160"));
        EXPECT_EQ(f_orvi->b_triggertest->text(), QStringLiteral("tiggertest"));
        EXPECT_FALSE(lab->stage.trigger_output());
        for (int a = 0; a < 3; ++a)
            EXPECT_FALSE(lab->stage.axes[std::size_t(a)].current_on) << a;
        EXPECT_EQ(o_axo->MCstatus, mc_poll);
        EXPECT_EQ(scanner_panel->sv_mcstatus->l0_text(), mcstatus_look_of(mc_poll).text);
        EXPECT_FALSE(o_orvi->Tarr->scan_mode);
        EXPECT_EQ(f_main->bsw_measure->Down(), measuring);
        EXPECT_EQ(f_orvi->ev_scanz->rvalue(), 2);
        EXPECT_EQ(f_orvi->rg_trigger->ItemIndex(), 0);
        // The main window's status says so too, before the next A-scan start.
        EXPECT_EQ(f_main->sv_trigger->l0_text(), QStringLiteral("Trigger intern"));
        EXPECT_EQ(f_main->sv_trigger->farbpanel_color(), warn_off_colour);
        EXPECT_EQ(f_orvi->rg_Schalter->ItemIndex(), schalter);
        EXPECT_TRUE(f_orvi->b_triggertest->isEnabled());
    }
    // "all runs | fehlruns | %" of the measurement that ran on.
    for (int i = 0; i < 20; ++i)
        tick(20000);
    const QStringList runs = f_orvi->sv_runs->l1_text().split(QStringLiteral(" | "));
    ASSERT_EQ(runs.size(), 3);
    EXPECT_GT(runs[0].toInt(), 0);
    EXPECT_GE(runs[1].toInt(), 0);
    EXPECT_LE(runs[1].toInt(), runs[0].toInt());
}

// "USB open" released while the window's measure loop runs: the loop would reopen the link
// at its next fetch, so the link stays open, both USB buttons show it and the user is told
// why; once the loop has ended the link closes.
TEST_F(OrviServiceTest, UsbStaysOpenWhileTheMeasureLoopRuns)
{
    start_program();
    f_orvi->show();
    ASSERT_TRUE(o_orvi->are_open);
    ASSERT_TRUE(f_orvi->bsw_usb->Down());
    int after = 0;
    QTimer user;
    user.setSingleShot(true);
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
        f_orvi->bsw_usb->click();
        after = lab->orvi.frames_sent();
    });
    user.start();
    const int passes = run_measure_loop(40, 20000);
    EXPECT_EQ(passes, 40);
    EXPECT_EQ(messages_with(QStringLiteral("Stop measure before closing USB")), 1);
    EXPECT_TRUE(o_orvi->are_open);
    EXPECT_TRUE(f_orvi->bsw_usb->Down());
    EXPECT_TRUE(f_main->bsw_usbascan->Down());
    EXPECT_GT(lab->orvi.frames_sent(), after);

    ASSERT_FALSE(f_orvi->bp_measure->checked());
    f_orvi->bsw_usb->click();
    EXPECT_FALSE(o_orvi->are_open);
    EXPECT_FALSE(f_orvi->bsw_usb->Down());
    EXPECT_FALSE(f_main->bsw_usbascan->Down());
}

TEST_F(OrviServiceTest, CircleFileHoldsTheWholeRingAndReadsBack)
{
    start_program();
    f_orvi->ev_prt->set_value(20000); // a small ring: 50 Hz, 1 s, 2 channels
    press_measure();
    for (int i = 0; i < 40; ++i)
        tick(20000);
    work_in_tmp();
    orvi_service::set_circle_now_source([] { return QDateTime(QDate(2026, 12, 14), QTime(23, 10, 5)); });
    f_orvi->b_savecircle->click();
    const QString name = QStringLiteral("14.12.2026_23.10.05.cir");
    EXPECT_EQ(f_orvi->sv_circle->l2_text(), name);
    EXPECT_EQ(o_orvi->Tarr->rawdat2, name);
    EXPECT_TRUE(f_orvi->b_savecircle->isEnabled());

    QFile f(tmp.path() + u'/' + name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    r_headarr head;
    raw_layout layout;
    ASSERT_EQ(raw_parse_front(p, std::size_t(bytes.size()), &head, &layout), raw_fault::none);
    const r_dataarr& ring = o_orvi->Tarr->datarr;
    EXPECT_EQ(layout.nch, aparaset.syncpara.sc_anz);
    EXPECT_EQ(layout.ndanz, aparaset.syncpara.danz);
    EXPECT_EQ(bytes.size(), layout.first_row() + ring.lanz * layout.row_bytes());
    // Oldest first: the file's last row is the ring's newest.
    const std::int64_t last = layout.first_row() + (ring.lanz - 1) * layout.row_bytes();
    std::vector<float> v(std::size_t(layout.ndanz));
    raw_get_singles(v.data(), p + last + layout.sof_row, v.size());
    const r_zeile& newest = ring.lines[std::size_t(ring.wpos)];
    for (std::size_t i = 0; i < v.size(); i += 50)
        EXPECT_EQ(v[i], newest.data[1][i]) << i;
    std::array<float, 16> head_row{};
    raw_get_singles(head_row.data(), p + last, head_row.size());
    EXPECT_EQ(head_row, headrow_to_singles(newest.headrow));
    EXPECT_GT(newest.headrow.allz, 0);
}

TEST_F(OrviServiceTest, CircleTimerPeriodCoversTheRingAndSavesWhileMeasuring)
{
    start_program();
    f_orvi->ev_prt->set_value(50000); // 20 Hz: a ring of 100 s stays small
    f_orvi->ev_autosavetime->set_value(1);
    script.clear();
    f_orvi->ev_spldauer->set_value(100);
    EXPECT_NEAR(f_orvi->ev_autosavetime->value(), 100.0 / 60, 1e-9);
    EXPECT_EQ(f_orvi->autocircletimer->interval(), 100000);
    // Rounded to the nearest second the raised time would fall below the ring's 90.4 s.
    f_orvi->ev_spldauer->set_value(1);
    f_orvi->ev_autosavetime->set_value(1);
    f_orvi->ev_spldauer->set_value(90.4);
    EXPECT_NEAR(f_orvi->ev_autosavetime->value(), 90.4 / 60, 1e-9);
    EXPECT_EQ(f_orvi->autocircletimer->interval(), 91000);
    EXPECT_EQ(messages_with(QStringLiteral("auto save time < circle time !?")), 0);

    // A tick while "measure" is down: a circle file, and the acquisition restarted.
    f_orvi->ev_spldauer->set_value(1);
    press_measure();
    tick(20000);
    work_in_tmp();
    orvi_service::set_circle_now_source([] { return QDateTime(QDate(2026, 12, 15), QTime(8, 0, 0)); });
    f_orvi->bp_measure->set_checked(true); // as the running loop has it
    const int danz = f_orvi->ev_danz->rvalue();
    const int params = lab->orvi.param_messages();
    f_orvi->autocircletimer->start();
    f_orvi->autocircletimerTimer();
    EXPECT_TRUE(QFile::exists(tmp.path() + QStringLiteral("/15.12.2026_08.00.00.cir")));
    EXPECT_EQ(f_orvi->ev_danz->rvalue(), danz);
    EXPECT_GE(lab->orvi.param_messages(), params + 2);
    EXPECT_TRUE(f_orvi->autocircletimer->isActive());
    // Without "measure" the timer stops and saves nothing.
    f_orvi->bp_measure->set_checked(false);
    orvi_service::set_circle_now_source([] { return QDateTime(QDate(2026, 12, 15), QTime(8, 5, 0)); });
    f_orvi->autocircletimerTimer();
    EXPECT_FALSE(f_orvi->autocircletimer->isActive());
    EXPECT_FALSE(QFile::exists(tmp.path() + QStringLiteral("/15.12.2026_08.05.00.cir")));
}

TEST_F(OrviServiceTest, ConvertsAGeneratedSimulationFileToText)
{
    start_program();
    QString why;
    ASSERT_TRUE(simfiles::write(tmp.path(), QStringLiteral("simbmode.barr"), &why)) << why.toStdString();
    const QString file = tmp.path() + QStringLiteral("/simbmode.barr");
    script.answer_open(file);
    f_orvi->b_convert2ascii->click();
    EXPECT_EQ(messages_with(file + QStringLiteral(" successfull converted to ASCII")), 1);

    // Two header lines and a line per row, every field ended by ";".
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray rb = raw.readAll();
    r_headarr head;
    raw_layout layout;
    ASSERT_EQ(raw_parse_front(reinterpret_cast<const std::uint8_t*>(rb.constData()), std::size_t(rb.size()), &head, &layout),
              raw_fault::none);
    const std::int64_t rows = (rb.size() - layout.first_row()) / layout.row_bytes();
    ASSERT_GT(rows, 10);
    QFile txt(file + QStringLiteral(".txt"));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = txt.readAll().split('\n');
    ASSERT_EQ(lines.size(), rows + 2 + 1); // the last line end leaves an empty piece
    EXPECT_TRUE(lines[2].endsWith(";\r"));
    EXPECT_TRUE(lines[2].contains("end_row;"));

    // A file that is no raw file is reported; a cancelled dialog does nothing.
    QFile bad(tmp.path() + QStringLiteral("/bad.barr"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a raw file");
    bad.close();
    script.answer_open(bad.fileName());
    f_orvi->b_convert2ascii->click();
    EXPECT_EQ(messages_with(bad.fileName() + QStringLiteral(" error converting ") + bad.fileName() + QStringLiteral(" to ASCII\r") +
                            QStringLiteral("unable to load ") + bad.fileName() + QStringLiteral("\rwrong header or row-head size")),
              1) << script.last().text.toStdString();
    const std::size_t asked = script.asked().size();
    script.cancel_open();
    f_orvi->b_convert2ascii->click();
    EXPECT_EQ(script.asked().size(), asked + 1); // only the dialog
}

// "convert 2 ASCII" while the A-scan replays the very file with "repeat simulation" on: the
// measuring steps run inside the conversion's message processing and rewind the replay, and
// the text holds the recording exactly once; the A-scan goes on.
TEST_F(OrviServiceTest, ConversionDuringARunningMeasurementHoldsTheRecordingOnce)
{
    lab->orvi.unplug();
    script.answer(sonavix::mb_no);
    start_program();
    ASSERT_TRUE(f_orvi->cb_repeatsimul->isChecked());
    press_measure();
    ASSERT_TRUE(f_main->bsw_measure->Down());
    ASSERT_TRUE(o_orvi->Tarr->simul);
    const QString file = o_orvi->Tarr->simdat;
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray rb = raw.readAll();
    r_headarr head;
    raw_layout layout;
    ASSERT_EQ(raw_parse_front(reinterpret_cast<const std::uint8_t*>(rb.constData()), std::size_t(rb.size()), &head, &layout),
              raw_fault::none);
    const std::int64_t rows = (rb.size() - layout.first_row()) / layout.row_bytes();
    ASSERT_GT(rows, 1);

    int steps = 0;
    QTimer measuring;
    QObject::connect(&measuring, &QTimer::timeout, [&] {
        if (steps++ < 20000) // a bound, so that a conversion that never ends fails
            tick(20000);
    });
    measuring.start(0);
    script.answer_open(file);
    f_orvi->b_convert2ascii->click();
    measuring.stop();
    EXPECT_EQ(messages_with(file + QStringLiteral(" successfull converted to ASCII")), 1);
    EXPECT_LT(steps, 20000);
    QFile txt(file + QStringLiteral(".txt"));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    EXPECT_EQ(txt.readAll().count("end_row"), rows);
    // The replay went round the file meanwhile and goes on.
    EXPECT_TRUE(f_main->bsw_measure->Down());
    EXPECT_GT(o_orvi->Tarr->simloop, 0);
}

TEST_F(OrviServiceTest, FilesPanelChoosesRawAndSimulationFilesAndSizesTheMainWindow)
{
    start_program();
    const QString sim = prog + QStringLiteral("data/simctmode.barr");
    ASSERT_TRUE(QFile::exists(sim));
    script.answer_open(sim);
    f_orvi->sv_simbmode->Click();
    EXPECT_EQ(simbmode_file, sim);
    EXPECT_EQ(f_orvi->sv_simbmode->l1_text(), QStringLiteral("simctmode.barr"));
    EXPECT_EQ(f_orvi->sv_simbmode->l2_text(), sim);
    EXPECT_EQ(o_orvi->Tarr->simdat, sim);
    // A file that does not exist is not taken.
    script.answer_open(prog + QStringLiteral("data/none.barr"));
    f_orvi->sv_simbmode->Click();
    EXPECT_EQ(simbmode_file, sim);

    const QString rec = tmp.path() + QStringLiteral("/rec.barr");
    script.answer_save(rec);
    f_orvi->sv_rawdat->Click();
    EXPECT_EQ(o_orvi->Tarr->rawdat, rec);
    EXPECT_EQ(f_orvi->sv_rawdat->l1_text(), QStringLiteral("rec.barr"));
    EXPECT_EQ(script.last().file.filter.contains(QStringLiteral("*.barr")), true);

    // The panels agree with the program's names at the next start of the window's set-up.
    simbmode_file = QStringLiteral("elsewhere.barr");
    f_orvi->init();
    EXPECT_EQ(simbmode_file, sim);

    // A picture of the window with its service controls.
    f_orvi->resize(1280, 1000);
    f_orvi->show();
    f_orvi->cp_service->set_Collapsed(false);
    f_orvi->cp_files->set_Collapsed(false);
    QApplication::processEvents();
    const QString out = qEnvironmentVariable("SONAVIX_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/app");
    QDir().mkpath(out);
    EXPECT_TRUE(f_orvi->grab().save(out + QStringLiteral("/orvi_service.png")));

    f_orvi->rg_mainsize->set_ItemIndex(1);
    EXPECT_EQ(f_main->size(), QSize(1024, 748));
    f_orvi->rg_mainsize->set_ItemIndex(5);
    EXPECT_EQ(f_main->size(), QSize(1920, 1060));
}

} // namespace
