// CTs of the whole program on the virtual instrument: a cylinder in water on the rotation axis
// (or beside it), measured step by step and continuously on the stage's trigger pulses; the
// reconstructed images show it where it stands and as large as it is. Also the refused starts,
// the cancel and break paths, and the naming of the result files.
#include "app/ascan/uf_ascan.h"
#include "app/ct/u_ctcalc.h"
#include "app/ct/u_ctmessen.h"
#include "app/ct/u_ctsave.h"
#include "app/ct/uf_ct.h"
#include "app/ct/ufr_ct.h"
#include "app/scanner/scanner_tab.h"
#include "app/scanner/u_scanner.h"
#include "emulator/signal/ct_phantom.h"
#include "instrument/stage/axo_wire.h"
#include "instrument/stage/k_axo.h"
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"
#include "tests/app/program/program_fixture.h"

#include <QTimer>

#include <functional>
#include <optional>

#include <cmath>
#include <memory>

namespace {

class CtProgramTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The virtual stage keeps the time line of its moves across tests while every test's
        // clock starts anew: this test's clock starts after anything an earlier one moved.
        clock.advance_us(std::int64_t{3600} * 1'000'000 * ++test_hours);
        out = qEnvironmentVariable("SONAVIX_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/ct/");
        QDir().mkpath(out);
    }

    // The program in CT mode with the phantom in the water tank, geometry small.
    void start_ct(double centre_x_mm, double centre_y_mm)
    {
        auto phantom = std::make_unique<sonavix::emu::CtPhantom>();
        phantom->radius_mm = 4;
        phantom->centre_x_mm = centre_x_mm;
        phantom->centre_y_mm = centre_y_mm;
        phantom->mu_per_mm = 0.1;
        // Half a volt through water at the unit's front settings (gain + output 15 dB).
        phantom->reference_db = 15;
        ph = phantom.get();
        lab->orvi.set_signal(std::move(phantom));
        start_program();
        ASSERT_NE(f_ct, nullptr);
        // The phantom reads the stage's micro-steps as the program's stage model counts them
        // (the motors turn by the axes' direction).
        ph->x_microsteps_per_mm = o_axo->ax(1).direction * 1e6 / o_axo->ax(1).mindist;
        ph->z_microsteps_per_degree = o_axo->ax(3).direction / step_angle_deg(o_axo->ax(3));
        f_main->bsw_ctmode->set_Down(true);
        f_main->modeshow(f_main->bsw_ctmode);
        ASSERT_EQ(mode_nr, 4);
        f_ct->ev_length->set_value(20);
        f_ct->ev_accu->set_value(1);
        f_ct->ev_angle->set_value(20);
        f_ct->ev_velorange->set_value(20);
        f_ct->cb_ctresults->setChecked(true);
        f_ct->rg_ctorg->set_ItemIndex(2);
    }

    // Answers are taken in order: "Start Scans?" first, then the save dialog.
    void run_ct(bool continuous, const QString& save_as = {})
    {
        f_ct->cb_externaltrigger->setChecked(continuous);
        script.answer(sonavix::mb_yes);
        if (save_as.isEmpty())
            script.cancel_save(); // the results stay under their fixed names
        else
            script.answer_save(save_as);
        f_ct->b_startClick(f_ct->b_start);
    }

    // Pixel value of an image at (x, y) in steps from the centre.
    static double px(const RealMatrix& m, int x, int y) { return m.at(pos_half + y, pos_half + x); }

    // The filtered amplitude image as the design scales it: the back projection of the
    // projections the phantom gives, on the baseline the run measured.
    RealMatrix expected_image(double baseline, bool disc = true) const
    {
        RealMatrix sum;
        sum.resize(pos_anz, pos_anz);
        for (int k = 0; k <= scan_last; ++k) {
            const float angle = ct_angle_at(k, static_cast<float>(f_ct->ev_angle->value()));
            for (int i = 0; i < pos_anz; ++i)
                ct_att[std::size_t(i)] = baseline + (disc ? ph->mu_per_mm * ph->path_at(ct_xaxis[std::size_t(i)], angle).chord_mm : 0.0);
            back_project(angle);
            for (std::size_t j = 0; j < sum.data.size(); ++j)
                sum.data[j] += ct_att_last_f.data[j];
        }
        return sum;
    }

    // Checks the measured image against the phantom: the disc's contrast over the image of the
    // water alone (the back projection of the measured baseline), its centre value, its place
    // and its edge.
    void check_disc(const RealMatrix& measured, int cx, int cy)
    {
        const double baseline = ct_att[0];
        const RealMatrix expected = expected_image(baseline);
        const RealMatrix water = expected_image(baseline, false);
        auto disc = [&](const RealMatrix& m, int x, int y) { return px(m, x, y) - px(water, x, y); };
        const double want = disc(expected, cx, cy);
        const double got = disc(measured, cx, cy);
        // The design's scaling: about 2 x angles x step x attenuation per mm at the centre.
        EXPECT_NEAR(want, 2 * (scan_last + 1) * f_ct->ev_accu->value() * ph->mu_per_mm, 0.1 * want);
        EXPECT_NEAR(got, want, 0.02 * std::fabs(want)) << "disc centre";
        // The centroid of the disc (contrast above half its centre) is where the phantom stands.
        double sx = 0, sy = 0, sw = 0;
        const int r = pos_half - 1;
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x) {
                const double v = disc(measured, x, y);
                if (x * x + y * y <= r * r && v > got / 2) {
                    sx += v * x;
                    sy += v * y;
                    sw += v;
                }
            }
        ASSERT_GT(sw, 0);
        EXPECT_NEAR(sx / sw, cx, 0.5) << "centroid x";
        EXPECT_NEAR(sy / sw, cy, 0.5) << "centroid y";
        // The edge: where the row through the centre falls below half the centre's contrast,
        // on the side towards the image centre's far edge, within one pixel of the radius.
        const double r_px = ph->radius_mm / f_ct->ev_accu->value();
        for (int dir : {-1, 1}) {
            int edge = cx;
            while (std::abs(edge + dir) <= pos_half && disc(measured, edge + dir, cy) > got / 2)
                edge += dir;
            EXPECT_LE(std::fabs(std::abs(edge - cx) + 0.5 - r_px), 1.0) << "edge " << edge << " dir " << dir;
        }
    }

    void leave_results(const QString& tag)
    {
        for (const QString& f : {ct_amp_name(), ct_vel_name(), ct_org_name(), ct_orgbin_name()})
            if (QFile::exists(f)) {
                QFile::remove(out + tag + QFileInfo(f).fileName());
                QFile::copy(f, out + tag + QFileInfo(f).fileName());
            }
        struct F {
            Tfr_ct* fr;
            const char* name;
        };
        for (const F& f : {F{f_ct->fr_amp2, "amp_unfiltered"}, F{f_ct->fr_amp3, "amp_filtered"}, F{f_ct->fr_vel3, "vel_filtered"}})
            EXPECT_TRUE(f.fr->save_diadata(out + tag + QString::fromLatin1(f.name) + QStringLiteral(".dat")));
    }

    QString out;
    static inline int test_hours = 0;
    sonavix::emu::CtPhantom* ph = nullptr;
};

TEST_F(CtProgramTest, StepAndShootShowsTheCylinder)
{
    start_ct(0, 0);
    run_ct(false);
    EXPECT_TRUE(traced("show", "info", "moving back to start position"));
    ASSERT_FALSE(scan_cancel);
    EXPECT_EQ(scan_nr, scan_last);
    EXPECT_EQ(scan_last + 1, 18);
    EXPECT_EQ(pos_anz, 21);
    const auto& asked = script.asked();
    bool finished = false;
    for (const auto& a : asked)
        finished = finished || a.text == QStringLiteral("CT finished!");
    EXPECT_TRUE(finished);
    // Back at angle 0 and the zero point.
    EXPECT_EQ(o_axo->aktpos()[0], 0);
    EXPECT_EQ(o_axo->aktpos()[2], 0);
    const RealMatrix measured = ct_att_sum_f;
    leave_results(QString());
    f_main->resize(1500, 900);
    f_main->PC_main->setCurrentWidget(f_main->ts_ctmode);
    QApplication::processEvents();
    EXPECT_TRUE(f_main->grab().save(out + QStringLiteral("ct_page.png")));
    check_disc(measured, 0, 0);
    // Smooth shows the 3x3 sum of the unfiltered image in the first images; Original undoes it.
    const RealMatrix sum = ct_att_sum;
    f_ct->bsw_smoothClick();
    double nine = 0;
    for (int d = -1; d <= 1; ++d)
        for (int e = -1; e <= 1; ++e)
            nine += px(sum, 2 + e, 3 + d);
    const float shown = f_ct->fr_amp1->wscope->Line(pos_half + 2)[std::size_t(pos_half + 3)];
    EXPECT_NEAR(shown, nine, 1e-3 * std::fabs(nine));
    f_ct->bsw_orgClick();
    EXPECT_NEAR(f_ct->fr_amp1->wscope->Line(pos_half + 2)[std::size_t(pos_half + 3)], px(sum, 2, 3), 1e-4);
    // The switches and the filter are as before the run.
    EXPECT_FALSE(o_axo->simul);
    EXPECT_FALSE(o_orvi->Tarr->simul);
}

TEST_F(CtProgramTest, ContinuousOffAxis)
{
    start_ct(3, 3);
    run_ct(true);
    ASSERT_FALSE(scan_cancel);
    const RealMatrix measured = ct_att_sum_f;
    leave_results(QStringLiteral("cont_"));
    check_disc(measured, 3, 3);
    EXPECT_EQ(o_axo->aktpos()[0], 0);
    EXPECT_EQ(o_axo->aktpos()[2], 0);
    EXPECT_FALSE(o_orvi->Tarr->scan_mode);
}

} // namespace

namespace {

bool asked_text(const sonavix::ScriptedUi& s, const QString& text)
{
    for (const auto& a : s.asked())
        if (a.text == text)
            return true;
    return false;
}

int lines_of(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return int(f.readAll().count('\n'));
}

// A repeating timer of 0 ms: runs f at every message processing of the running CT.
struct during_run {
    explicit during_run(std::function<void()> f)
    {
        QObject::connect(&t, &QTimer::timeout, f);
        t.start(0);
    }
    QTimer t;
};

TEST_F(CtProgramTest, ImpossibleGeometriesAreRefusedBeforeTheStageMoves)
{
    start_ct(0, 0);
    struct Case {
        const char* what;
        std::function<void()> set, reset;
        bool continuous;
    };
    const int mindist = o_axo->ax(1).mindist;
    const Case cases[] = {
        {"angle step 0", [] { f_ct->ev_angle->set_value(0); }, [] { f_ct->ev_angle->set_value(20); }, false},
        {"memory", [] { set_ct_memory_limit(1000); }, [] { set_ct_memory_limit(0); }, false},
        // A scan step finer than one motor step gives no trigger spacing.
        {"trigger spacing 0", [] { o_axo->ax(1).mindist = 2'000'000; }, [=] { o_axo->ax(1).mindist = mindist; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lab->stage.clear_move_log();
        script.clear();
        c.set();
        run_ct(c.continuous);
        c.reset();
        // One warning, no "CT finished!", no save dialog, nothing moved, the switches as before.
        int warnings = 0;
        for (const auto& a : script.asked())
            warnings += a.kind == sonavix::ScriptedUi::Kind::Message && a.msg_kind == sonavix::MsgKind::Warning;
        EXPECT_EQ(warnings, 1);
        EXPECT_FALSE(asked_text(script, QStringLiteral("CT finished!")));
        EXPECT_EQ(script.count(sonavix::ScriptedUi::Kind::SaveFile), 0);
        EXPECT_TRUE(lab->stage.move_log().empty());
        EXPECT_FALSE(o_axo->simul);
        EXPECT_FALSE(o_orvi->Tarr->simul);
        EXPECT_FALSE(o_orvi->Tarr->scan_mode);
        EXPECT_DOUBLE_EQ(scan_starttime, -1.0);
        EXPECT_EQ(f_ct->b_start->width(), 70);
    }
}

TEST_F(CtProgramTest, SimulatedRunTakesTheRecordedSettingsAndRestoresTheFilter)
{
    // Without the stage the program starts with its CT control on "Simulation".
    lab->stage.unplug();
    start_ct(0, 0);
    f_ascan->bsw_fft->set_Down(false);
    f_ascan->ev_fftmiddle->set_value(2.5);
    f_ct->cb_ctresults->setChecked(false);
    f_ct->rg_ctorg->set_ItemIndex(0);
    // Refused after the filter was forced on: it is undone all the same.
    set_ct_memory_limit(1000);
    run_ct(false);
    set_ct_memory_limit(0);
    EXPECT_FALSE(asked_text(script, QStringLiteral("CT finished!")));
    EXPECT_FALSE(f_ascan->bsw_fft->Down());
    EXPECT_DOUBLE_EQ(f_ascan->ev_fftmiddle->value(), 2.5);
    EXPECT_FALSE(o_orvi->Tarr->simul);
    EXPECT_TRUE(o_axo->simul); // the stage is missing
    script.clear();
    run_ct(false);
    lab->stage.plug();
    EXPECT_TRUE(asked_text(script, QStringLiteral("Status: \r  - connection to RQ740 checked\r  - no connection to Scanner Control\r"
                                                  "Please check the USB connection and selections\r\rProgram can only start in simulation mode !\r\r"
                                                  "Start Scans?\r")));
    EXPECT_TRUE(asked_text(script, QStringLiteral("CT finished!")));
    // The CT simulation file was recorded with angle step 20, length 42 and step 1.5.
    EXPECT_DOUBLE_EQ(f_ct->ev_angle->value(), 20);
    EXPECT_DOUBLE_EQ(f_ct->ev_length->value(), 42);
    EXPECT_DOUBLE_EQ(f_ct->ev_accu->value(), 1.5);
    EXPECT_EQ(scan_last, 17);
    // Nothing to save: no dialog. The forced filter is undone.
    EXPECT_EQ(script.count(sonavix::ScriptedUi::Kind::SaveFile), 0);
    EXPECT_FALSE(f_ascan->bsw_fft->Down());
    EXPECT_DOUBLE_EQ(f_ascan->ev_fftmiddle->value(), 2.5);
    EXPECT_FALSE(o_orvi->Tarr->simul);
}

TEST_F(CtProgramTest, CancelInALineBreakReturnsTheStageAndNamesTheFiles)
{
    start_ct(0, 0);
    f_ct->cb_linebreak->setChecked(true);
    int breaks = 0;
    // Every line break is released, the third one cancels.
    during_run watch([&] {
        if (!f_ct->bsw_break->Down())
            return;
        if (++breaks == 3)
            f_ct->b_cancelClick(f_ct->b_cancel);
        else
            f_ct->bsw_break->set_Down(false);
    });
    const QString name = prog + QStringLiteral("data/cancelled.dat");
    run_ct(false, name);
    EXPECT_EQ(breaks, 3);
    EXPECT_TRUE(scan_cancel);
    EXPECT_TRUE(asked_text(script, QStringLiteral("CT canceled!")));
    EXPECT_FALSE(asked_text(script, QStringLiteral("CT finished!")));
    // Angle 0 and the zero point again.
    EXPECT_EQ(o_axo->aktpos()[0], 0);
    EXPECT_EQ(o_axo->aktpos()[2], 0);
    // Three angles were measured; the files carry the chosen name.
    const QString base = prog + QStringLiteral("data/cancelled");
    EXPECT_EQ(lines_of(base + QStringLiteral("_amp.dat")), 1 + 3);
    EXPECT_EQ(lines_of(base + QStringLiteral("_vel.dat")), 1 + 3);
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("_org.bin")));
    EXPECT_FALSE(QFile::exists(ct_amp_name()));
    EXPECT_EQ(f_ct->bsw_break->Caption(), QStringLiteral("Break CT"));
    EXPECT_EQ(f_ct->b_start->width(), 70);
}

// After a CT whose "save CT data to" was cancelled, every other dialog opens with its own
// title, folder and name; a use finds the folder it chose last, and a parameter file named
// without extension is written as ".para".
TEST_F(CtProgramTest, EachDialogOpensWithItsOwnTitleFolderAndName)
{
    start_ct(0, 0);
    f_ct->cb_linebreak->setChecked(true);
    during_run watch([&] {
        if (f_ct->bsw_break->Down())
            f_ct->b_cancelClick(f_ct->b_cancel);
    });
    run_ct(false);
    ASSERT_TRUE(scan_cancel);
    ASSERT_EQ(script.last().kind, sonavix::ScriptedUi::Kind::SaveFile);
    ASSERT_EQ(script.last().title, QStringLiteral("save CT data to"));
    ASSERT_TRUE(script.last().file.file_name.startsWith(QStringLiteral("CT-")));

    const QString data = f_def->data_path;
    const QString elsewhere = prog + QStringLiteral("elsewhere");
    QDir().mkpath(elsewhere);
    using K = sonavix::ScriptedUi::Kind;
    struct Step {
        const char* what;
        std::function<void()> click;
        K kind;
        QString answer; // empty: cancelled
        QString title, folder, name;
    };
    Tfr_dia* spectrum = f_ascan->fr_dia3;
    const QString spectrum_setup = spectrum->Scope->Title()->Text() + QStringLiteral(".diaxml");
    const std::vector<Step> steps = {
        {"save parameters", [] { f_main->bsw_parasaveClick(); }, K::SaveFile, elsewhere + QStringLiteral("/probe"),
         QStringLiteral("Save parameters"), data, QString()},
        {"save diagram settings", [&] { spectrum->savediagramsettings1Click(nullptr); }, K::SaveFile, QString(),
         QStringLiteral("save diagram settings"), f_def->conf_path, spectrum_setup},
        {"save data", [&] { spectrum->m_savedataClick(nullptr); }, K::SaveFile, QString(), QStringLiteral("save data"),
         data, QString()},
        {"load parameters", [] { f_main->bsw_paraloadClick(); }, K::OpenFile, QString(),
         QStringLiteral("Load parameters"), data, QString()},
        {"load diagram settings", [&] { spectrum->loaddiagramseetings1Click(nullptr); }, K::OpenFile, QString(),
         QStringLiteral("load diagram seetings"), f_def->conf_path, spectrum_setup},
        // The same use again: the folder it chose last.
        {"save parameters again", [] { f_main->bsw_parasaveClick(); }, K::SaveFile, QString(),
         QStringLiteral("Save parameters"), elsewhere, QString()},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        script.clear();
        if (st.kind == K::SaveFile)
            st.answer.isEmpty() ? script.cancel_save() : script.answer_save(st.answer);
        else
            st.answer.isEmpty() ? script.cancel_open() : script.answer_open(st.answer);
        st.click();
        ASSERT_FALSE(script.asked().empty());
        const auto& a = script.asked().front();
        EXPECT_EQ(a.kind, st.kind);
        EXPECT_EQ(a.title, st.title);
        EXPECT_EQ(QDir(a.file.folder), QDir(st.folder)) << a.file.folder.toStdString();
        EXPECT_EQ(a.file.file_name, st.name);
        EXPECT_EQ(script.count(K::Message), 0) << script.last().text.toStdString();
    }
    EXPECT_TRUE(QFile::exists(elsewhere + QStringLiteral("/probe.para")));
    EXPECT_FALSE(QFile::exists(elsewhere + QStringLiteral("/probe")));
}

TEST_F(CtProgramTest, ExistingResultsAreNeverLost)
{
    start_ct(0, 0);
    f_ct->ev_angle->set_value(90);
    const QString name = prog + QStringLiteral("data/same.dat");
    const QString base = prog + QStringLiteral("data/same");
    run_ct(false, name);
    ASSERT_TRUE(QFile::exists(base + QStringLiteral("_amp.dat")));
    QFile::remove(base + QStringLiteral("_org.bin"));
    // Second run into the same name: asked; "No" takes a name of its own.
    f_ct->ev_angle->set_value(120);
    script.answer(sonavix::mb_yes).answer_save(name).answer(sonavix::mb_no);
    f_ct->b_startClick(f_ct->b_start);
    EXPECT_EQ(lines_of(base + QStringLiteral("_amp.dat")), 1 + 4);
    EXPECT_EQ(lines_of(base + QStringLiteral("_1_amp.dat")), 1 + 3);
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("_1_org.bin")));
    EXPECT_FALSE(QFile::exists(ct_amp_name()));
    // Third run, "Yes": replaced.
    f_ct->ev_angle->set_value(180);
    script.answer(sonavix::mb_yes).answer_save(name).answer(sonavix::mb_yes);
    f_ct->b_startClick(f_ct->b_start);
    EXPECT_EQ(lines_of(base + QStringLiteral("_amp.dat")), 1 + 2);
    EXPECT_EQ(lines_of(base + QStringLiteral("_1_amp.dat")), 1 + 3);
}

TEST_F(CtProgramTest, ContinuousLineThatFailedIsNotAppended)
{
    start_ct(0, 0);
    int state = 0;
    // An X end switch trips during the third line and is free again once the line is over.
    during_run watch([&] {
        if (state == 0 && scan_active && scan_nr == 2 && o_axo->inmove) {
            lab->stage.force_switch(0, 1, true);
            state = 1;
        } else if (state == 1 && !o_axo->inmove) {
            lab->stage.force_switch(0, 1, std::nullopt);
            state = 2;
        }
    });
    f_ct->cb_externaltrigger->setChecked(true);
    script.answer(sonavix::mb_yes).answer(sonavix::mb_no).cancel_save();
    f_ct->b_startClick(f_ct->b_start);
    EXPECT_EQ(state, 2);
    bool asked_repeat = false;
    for (const auto& a : script.asked())
        asked_repeat = asked_repeat || (a.text.startsWith(QStringLiteral("Error moving position\r")) &&
                                        a.text.endsWith(QStringLiteral("\rRepeat this scan?")));
    EXPECT_TRUE(asked_repeat);
    EXPECT_TRUE(asked_text(script, QStringLiteral("CT finished!")));
    // 18 angles, the failed one not evaluated and not appended: 17 lines after the header.
    EXPECT_EQ(lines_of(ct_amp_name()), 1 + 17);
    EXPECT_EQ(o_axo->aktpos()[0], 0);
    EXPECT_EQ(o_axo->aktpos()[2], 0);
}

TEST_F(CtProgramTest, NoTriggerSignalsOnTheFirstPassAbortsAndReturns)
{
    start_ct(0, 0);
    lab->orvi.stream_silent = true; // the unit fires no shot on the pulses
    f_ct->cb_externaltrigger->setChecked(true);
    script.answer(sonavix::mb_yes).answer(sonavix::mb_abort).cancel_save();
    f_ct->b_startClick(f_ct->b_start);
    lab->orvi.stream_silent = false;
    bool asked = false;
    for (const auto& a : script.asked())
        asked = asked || (a.kind == sonavix::ScriptedUi::Kind::Question && a.text.startsWith(QStringLiteral("Error getting trigger signals\r")) &&
                          a.buttons == (sonavix::mb_abort | sonavix::mb_retry));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(asked_text(script, QStringLiteral("CT canceled!")));
    EXPECT_EQ(o_axo->aktpos()[0], 0);
    EXPECT_FALSE(o_orvi->Tarr->scan_mode);
    EXPECT_FALSE(o_axo->simul);
}

} // namespace

namespace {

// A continuous CT that cannot start (the stage stands on its X end switches): the warning, the
// CT's end, and nothing else. No save dialog follows a run that wrote no result, and the
// images stay empty.
TEST_F(CtProgramTest, FailedStartOpensNoSaveDialogAndLeavesTheImagesEmpty)
{
    start_ct(0, 0);
    lab->stage.force_switch(0, 0, true);
    lab->stage.force_switch(0, 1, true);
    f_ct->cb_externaltrigger->setChecked(true);
    script.answer(sonavix::mb_yes).answer_save(prog + QStringLiteral("data/nothing.dat"));
    f_ct->b_startClick(f_ct->b_start);
    lab->stage.force_switch(0, 0, std::nullopt);
    lab->stage.force_switch(0, 1, std::nullopt);
    EXPECT_TRUE(asked_text(script, QStringLiteral("Error moving to start position\rscan is canceled")));
    EXPECT_TRUE(asked_text(script, QStringLiteral("CT canceled!")));
    EXPECT_EQ(script.count(sonavix::ScriptedUi::Kind::SaveFile), 0);
    EXPECT_FALSE(QFile::exists(ct_amp_name()));
    for (Tfr_ct* fr : {f_ct->fr_amp1, f_ct->fr_amp2, f_ct->fr_amp3, f_ct->fr_vel1, f_ct->fr_vel2, f_ct->fr_vel3})
        EXPECT_EQ(fr->wscope->LineCount(), 0) << fr->objectName().toStdString();
}

// "Cancel moving" in a line of a continuous CT ends the CT as its Cancel does: the line cut
// short is no loss to repeat, and the stage goes back.
TEST_F(CtProgramTest, CancelMovingInAContinuousLineEndsTheCtWithoutTheLossQuestion)
{
    start_ct(0, 0);
    bool stopped = false;
    during_run watch([&] {
        if (!stopped && scan_active && scan_nr == 1 && lab->stage.moving_axis() == 0) {
            f_main->scanner_tab->b_movecancelClick();
            stopped = true;
        }
    });
    run_ct(true);
    EXPECT_TRUE(stopped);
    for (const auto& a : script.asked()) {
        EXPECT_FALSE(a.text.startsWith(QStringLiteral("More than 10% Ascan lost!"))) << a.text.toStdString();
        EXPECT_FALSE(a.text.startsWith(QStringLiteral("Problems getting all trigger signals"))) << a.text.toStdString();
    }
    EXPECT_TRUE(asked_text(script, QStringLiteral("CT canceled!")));
    EXPECT_EQ(o_axo->aktpos()[0], 0);
    EXPECT_EQ(o_axo->aktpos()[2], 0);
    // One line was measured whole and went into the results.
    EXPECT_EQ(lines_of(ct_amp_name()), 1 + 1);
}

} // namespace

namespace {

// The projections of the amplitude table, one per angle, as the run appended them.
std::vector<std::vector<double>> table_rows(const QString& file)
{
    std::vector<std::vector<double>> rows;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype k = 1; k < lines.size(); ++k) {
        std::vector<double> v;
        const QStringList cells = lines[k].trimmed().split(QLatin1Char('\t'));
        for (qsizetype c = 1; c < cells.size(); ++c)
            v.push_back(QString(cells[c]).replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
        rows.push_back(v);
    }
    return rows;
}

// Shots the unit loses in the lines of a continuous CT, at their start, in the middle and at
// the end, in both directions: every row is labelled with where the stage stood at its shot,
// and every row whose shot came holds that shot's echo (the projection of the cylinder there).
// Only the line that lost more than a tenth of its shots is questioned.
TEST_F(CtProgramTest, ContinuousRowsSitAtTheirShotsWhateverShotsAreLost)
{
    start_ct(3, 0);
    // 0.75 mm is a whole number of the X axis' motor steps: the pulses fall on the points.
    f_ct->ev_length->set_value(30);
    f_ct->ev_accu->set_value(0.75);
    f_ct->ev_angle->set_value(30); // twelve lines
    lab->orvi.log_shots = true;
    lab->orvi.shot_log.clear();
    enum Where { start, middle, end };
    struct Loss {
        int line;
        Where where;
        int count;
    };
    // Odd lines run towards -X, even ones towards +X; a line of 41 shots takes up to four lost.
    const Loss losses[] = {{1, start, 3}, {2, start, 4}, {3, middle, 3}, {4, end, 3}, {5, start, 6}};
    const auto& log = lab->orvi.shot_log;
    int line_seen = -1;
    std::size_t line_base = 0;
    std::vector<bool> armed(std::size(losses), false);
    during_run watch([&] {
        if (!scan_active || scan_nr < 1)
            return;
        if (scan_nr != line_seen) {
            line_seen = scan_nr;
            line_base = log.size();
        }
        for (std::size_t k = 0; k < std::size(losses); ++k) {
            const Loss& l = losses[k];
            if (armed[k] || l.line != scan_nr)
                continue;
            const std::size_t n = static_cast<std::size_t>(pos_anz);
            const std::size_t from = l.where == start ? 0 : l.where == middle ? n / 2 : n - static_cast<std::size_t>(l.count);
            // Armed before the shot it is meant for; a late arming shows in the log below.
            if (log.size() >= line_base + from) {
                lab->orvi.lose_shots = l.count;
                armed[k] = true;
            }
        }
    });
    f_ct->cb_externaltrigger->setChecked(true);
    // "Start Scans?", then the loss question of line 5: go on without a repeat.
    script.answer(sonavix::mb_yes).answer(sonavix::mb_no).cancel_save();
    f_ct->b_startClick(f_ct->b_start);
    lab->orvi.log_shots = false;
    ASSERT_TRUE(asked_text(script, QStringLiteral("CT finished!")));
    int questions = 0;
    for (const auto& a : script.asked())
        questions += a.text == QStringLiteral("More than 10% Ascan lost!\rRepeat this scan?");
    EXPECT_EQ(questions, 1);
    const int n = pos_anz;
    ASSERT_EQ(n, 41);
    const int lines = scan_last + 1;
    ASSERT_EQ(lines, 12);
    // The lines' shots close the log, n each; the first pass's come before them.
    ASSERT_GE(static_cast<int>(log.size()), lines * n);
    const std::size_t first_line = log.size() - static_cast<std::size_t>(lines * n);
    EXPECT_EQ(first_line, static_cast<std::size_t>(pos_half + 1));
    const auto table = table_rows(ct_amp_name());
    ASSERT_EQ(static_cast<int>(table.size()), lines);
    const double baseline = table[0][0];
    for (int line = 0; line < lines; ++line) {
        SCOPED_TRACE(testing::Message() << "line " << line);
        const float angle = ct_angle_at(line, static_cast<float>(f_ct->ev_angle->value()));
        int lost = 0;
        std::vector<int> lost_at;
        for (int k = 0; k < n; ++k) {
            const auto& shot = log[first_line + static_cast<std::size_t>(line * n + k)];
            const double x = shot.stage[0] / ph->x_microsteps_per_mm;
            const int idx = line % 2 == 0 ? k : n - 1 - k;
            EXPECT_NEAR(ct_xaxis[std::size_t(idx)], x, 0.01) << "shot " << k;
            if (!shot.sent) {
                ++lost;
                lost_at.push_back(k);
                continue;
            }
            const double want = baseline + ph->mu_per_mm * ph->path_at(x, angle).chord_mm;
            ASSERT_LT(std::size_t(idx), table[std::size_t(line)].size());
            EXPECT_NEAR(table[std::size_t(line)][std::size_t(idx)], want, 0.05) << "shot " << k << " at " << x << " mm";
        }
        // The losses happened where they were meant to.
        std::vector<int> want_lost;
        for (const Loss& l : losses)
            if (l.line == line) {
                const int from = l.where == start ? 0 : l.where == middle ? n / 2 : n - l.count;
                for (int j = 0; j < l.count; ++j)
                    want_lost.push_back(from + j);
            }
        if (line < 3 || line == 5)
            EXPECT_EQ(lost_at, want_lost);
        else
            EXPECT_EQ(lost, static_cast<int>(want_lost.size())); // polled: the place may slip a shot
    }
    EXPECT_EQ(o_axo->aktpos()[0], 0);
}

} // namespace
