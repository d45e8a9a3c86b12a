// The program on the virtual instrument as the run command composes it: each mode's run shows
// its subject where the program's coordinates say (the plate's step and hole along X, the
// cylinder and its bore in the CT image, the beam's axis on a line scan), and so do the replays
// of the simulation files, which are written from the same scenes.
#include "tests/app/program/program_fixture.h"

#include "app/bmode/bmode_rules.h"
#include "app/bmode/uf_bmode.h"
#include "app/ct/u_ctcalc.h"
#include "app/ct/uf_ct.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/program/lab_subjects.h"
#include "app/scanner/u_scanner.h"
#include "app/sfs/u_sfsmessen.h"
#include "app/sfs/uf_sfs.h"
#include "instrument/stage/k_axo.h"
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"

#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>

using sonavix::emu::Subject;

TEST(LabSubjects, FollowTheModeUnlessOneIsNamed)
{
    EXPECT_EQ(subject_named(QStringLiteral("Cylinder ")), Subject::cylinder);
    EXPECT_EQ(subject_named(QStringLiteral("beam")), Subject::beam_across);
    EXPECT_EQ(subject_named(QStringLiteral("plate")), Subject::plate);
    EXPECT_FALSE(subject_named(QStringLiteral("")).has_value());
    EXPECT_FALSE(subject_named(QStringLiteral("tank")).has_value());
    struct Case {
        int mode, kind;
        std::optional<Subject> fixed;
        Subject want;
    };
    const Case cases[] = {
        {0, 0, {}, Subject::plate},       {1, 0, {}, Subject::plate},          {2, 0, {}, Subject::plate},
        {3, 0, {}, Subject::plate},       {4, 0, {}, Subject::cylinder},       {6, 0, {}, Subject::beam_across},
        {6, 1, {}, Subject::beam_across}, {6, 2, {}, Subject::beam_along},     {4, 0, Subject::plate, Subject::plate},
        {1, 0, Subject::cylinder, Subject::cylinder}, {1, 2, Subject::beam_across, Subject::beam_along},
    };
    for (const Case& c : cases)
        EXPECT_EQ(subject_for(c.mode, c.kind, c.fixed), c.want) << "mode " << c.mode << " kind " << c.kind;
}

namespace {

struct Profile {
    double axis = 0; // x of the maximum, refined by a parabola through its neighbours
    double peak = 0;
};

Profile profile_of(const std::vector<double>& x, const std::vector<double>& y)
{
    Profile p;
    const int n = int(y.size());
    int k = 0;
    for (int i = 0; i < n; ++i)
        if (y[i] > y[k])
            k = i;
    p.peak = y[k];
    p.axis = x[k];
    if (k > 0 && k < n - 1) {
        const double d = y[k - 1] - 2 * y[k] + y[k + 1];
        if (d < 0)
            p.axis = x[k] + 0.5 * (y[k - 1] - y[k + 1]) / d * (x[k + 1] - x[k]);
    }
    return p;
}

class SubjectsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The virtual stage keeps the time line of its moves across tests while every test's
        // clock starts anew.
        clock.advance_us(std::int64_t{3600} * 1'000'000 * ++test_hours);
        scenes = compose_virtual_lab(*lab, QString());
    }

    // The first n arcs of the angle-scan diagram, named "R= <r0 + k dr>mm", each peaking where
    // the beam's axis crosses it (within mm) with at least peak.
    void expect_arcs_on_axis(sonavix::ScopeChannels* ch, int n, int r0, int dr, double within, double peak)
    {
        ASSERT_GE(ch->count(), n);
        for (int k = 0; k < n; ++k) {
            sonavix::ScopeChannel* c = (*ch)[k];
            EXPECT_EQ(c->Name(), QStringLiteral("R= %1mm").arg(r0 + dr * k));
            const Profile p = profile_of(c->XData(), c->YData());
            EXPECT_NEAR(p.axis, scenes->beam.axis_mm, within) << c->Name().toStdString();
            EXPECT_GT(p.peak, peak) << c->Name().toStdString();
        }
    }

    void switch_mode(sonavix::TFlatSpeedButton* button, int mode)
    {
        button->set_Down(true);
        f_main->modeshow(button);
        ASSERT_EQ(mode_nr, mode);
    }

    // A CT with the window's settings; "Start Scans?" answered, no save dialog.
    void run_ct()
    {
        f_ct->ev_velorange->set_value(20);
        f_ct->cb_externaltrigger->setChecked(true);
        script.answer(sonavix::mb_yes).cancel_save();
        f_ct->b_startClick(f_ct->b_start);
        ASSERT_TRUE(asked_text(QStringLiteral("CT finished!")));
    }

    // The mode's page as the window shows it, kept in the test output.
    void keep_page(QWidget* tab, const QString& name)
    {
        const QString out = qEnvironmentVariable("SONAVIX_TEST_OUTPUT", QStringLiteral("test-output")) + QStringLiteral("/app");
        QDir().mkpath(out);
        f_main->resize(1380, 860);
        f_main->PC_main->setCurrentWidget(tab);
        QApplication::processEvents();
        EXPECT_TRUE(f_main->grab().save(out + QLatin1Char('/') + name));
    }

    bool asked_text(const QString& text) const
    {
        for (const auto& a : script.asked())
            if (a.text == text)
                return true;
        return false;
    }

    // The filtered attenuation image against the cylinder. Its contrast over the image of the
    // water alone (the back projection of the line's water value) is, at a solid point, what
    // the design's filter and back projection make of the cylinder's projections; the
    // cylinder's edges lie around its centre and the bore (where the contrast falls below
    // half) is centred where the design puts it.
    void check_cylinder()
    {
        const RealMatrix measured = ct_att_sum_f;
        const double step = f_ct->ev_accu->value();
        const int n = pos_half;
        const sonavix::emu::CtPhantom& c = scenes->cylinder;
        const double baseline = ct_att[0]; // the line's start lies in water
        auto back_projected = [&](bool cylinder) {
            RealMatrix sum;
            sum.resize(pos_anz, pos_anz);
            for (int k = 0; k <= scan_last; ++k) {
                const float angle = ct_angle_at(k, static_cast<float>(f_ct->ev_angle->value()));
                for (int i = 0; i < pos_anz; ++i)
                    ct_att[std::size_t(i)] = baseline + (cylinder ? c.mu_per_mm * c.path_at(ct_xaxis[std::size_t(i)], angle).chord_mm : 0.0);
                back_project(angle);
                for (std::size_t j = 0; j < sum.data.size(); ++j)
                    sum.data[j] += ct_att_last_f.data[j];
            }
            return sum;
        };
        const RealMatrix water = back_projected(false);
        const RealMatrix design = back_projected(true);
        auto contrast = [&](const RealMatrix& m, int x, int y) { return m.at(n + y, n + x) - water.at(n + y, n + x); };
        // A solid point across the centre from the bore; its contrast as the design scales it,
        // which is about 2 x angles x step x attenuation per mm.
        const int sx = int(std::lrint(-c.bore_x_mm / step)), sy = int(std::lrint(-c.bore_y_mm / step));
        const double want = contrast(design, sx, sy);
        const double solid = contrast(measured, sx, sy);
        EXPECT_NEAR(want, 2.0 * (scan_last + 1) * step * c.mu_per_mm, 0.15 * want);
        EXPECT_NEAR(solid, want, 0.05 * want) << "contrast at " << sx << ", " << sy;
        // The outer edges on the row and the column through the solid point.
        auto edge = [&](int x, int y, int dx, int dy) {
            while (std::abs(x + dx) <= n && std::abs(y + dy) <= n && contrast(measured, x + dx, y + dy) > solid / 2) {
                x += dx;
                y += dy;
            }
            return dx != 0 ? x + 0.5 * dx : y + 0.5 * dy;
        };
        EXPECT_NEAR((edge(sx, sy, -1, 0) + edge(sx, sy, 1, 0)) / 2 * step, c.centre_x_mm, step) << "cylinder x";
        EXPECT_NEAR((edge(sx, sy, 0, -1) + edge(sx, sy, 0, 1)) / 2 * step, c.centre_y_mm, step) << "cylinder y";
        // The bore: the pixels inside the cylinder below half the contrast.
        double bx = 0, by = 0, count = 0;
        const double inner = (c.radius_mm - 1.5 * step) / step;
        std::string picture;
        for (int y = -n; y <= n; ++y) {
            for (int x = -n; x <= n; ++x) {
                const double v = contrast(measured, x, y);
                picture += v > solid / 2 ? '#' : v > solid / 4 ? '+' : '.';
                if (std::hypot(x - c.centre_x_mm / step, y - c.centre_y_mm / step) < inner && v < solid / 2) {
                    bx += x;
                    by += y;
                    ++count;
                }
            }
            picture += '\n';
        }
        ASSERT_GT(count, 0) << "no bore\n" << picture;
        EXPECT_NEAR(bx / count * step, c.bore_x_mm, step) << "bore x\n" << picture;
        EXPECT_NEAR(by / count * step, c.bore_y_mm, step) << "bore y\n" << picture;
        const double bore_px = std::numbers::pi * c.bore_radius_mm * c.bore_radius_mm / (step * step);
        EXPECT_NEAR(count, bore_px, 0.5 * bore_px) << "bore size\n" << picture;
    }

    // A B-scan along X to the right over 100 mm in lines of 1 mm. A run that never ends by
    // itself (a replay streaming on) is stopped after many passes, with the image it has.
    void run_bscan(bool continuous)
    {
        f_bmode->show_it();
        f_bmode->rg_scantyp->set_ItemIndex(1);
        f_bmode->cb_externaltrigger->setChecked(continuous);
        f_bmode->ev_ctwidth->set_value(100);
        f_bmode->ev_ctaccu->set_value(1);
        f_bmode->rg_direction->set_ItemIndex(1);
        QTimer stopper;
        int passes = 0;
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            clock.advance_us(20000);
            if (++passes == 20000 && f_bmode->bsw_start->Down()) {
                f_bmode->bsw_start->set_Down(false);
                f_bmode->bsw_startClick(f_bmode->bsw_start);
            }
        });
        stopper.start(0);
        f_bmode->bsw_start->set_Down(true);
        f_bmode->bsw_startClick(f_bmode->bsw_start);
        EXPECT_LT(passes, 20000) << "the run did not end by itself";
    }

    // X between two lines of a continuous scan: the stage's trigger spacing.
    double continuous_mm_per_line() const
    {
        return bmode::quantities(100, 1, o_axo->ax(1).mindist).spacing * double(o_axo->ax(1).mindist) * 1e-6;
    }

    // The image's lines mm_per_line apart along X from 0: the front face steps back by 3 mm at
    // 40 mm and the hole's bottom echoes from 60 to 70 mm. Front echo: the first sample over a
    // third of the line's largest value; the hole: the largest value where its bottom echoes after
    // the front echo's peak.
    void check_plate(double mm_per_line)
    {
        const sonavix::emu::PlateScene& plate = scenes->plate;
        const double c_water = plate.plate.water_m_s, c_plate = plate.plate.plate_m_s;
        const double base_water = 30; // the plate's design
        sonavix::TSLWaterfall* w = f_bmode->fr_2dia->wscope;
        const int danz = static_cast<int>(ascan_x.size()) - 1;
        auto look = [&](double x_mm, double& front_us, double& at_hole) {
            const int L = static_cast<int>(std::lrint(x_mm / mm_per_line));
            front_us = -1;
            at_hole = 0;
            if (L >= w->LineCount())
                return;
            const std::vector<float>& line = w->Line(L);
            auto v = [&](int i) { return double(std::fabs(line[std::size_t(danz - 1 - i)])); }; // sample i
            int top = 0;
            for (int i = 0; i < danz; ++i)
                if (v(i) > v(top))
                    top = i;
            for (int i = 0; i < danz && front_us < 0; ++i)
                if (v(i) > v(top) / 3)
                    front_us = ascan_x[std::size_t(i)];
            const double t_hole = ascan_x[std::size_t(top)] + 2 * plate.hole_depth_mm * 1e3 / c_plate;
            for (int i = 0; i < danz; ++i)
                if (std::fabs(ascan_x[std::size_t(i)] - t_hole) < 0.3)
                    at_hole = std::max(at_hole, v(i) / v(top));
        };
        struct Place {
            double x_mm, water_mm;
            bool hole;
        };
        const Place places[] = {{10, base_water, false}, {35, base_water, false}, {45, base_water + 3, false},
                                {55, base_water + 3, false}, {63, base_water + 3, true}, {67, base_water + 3, true},
                                {78, base_water + 3, false}, {95, base_water + 3, false}};
        for (const Place& p : places) {
            double front = 0, hole = 0;
            look(p.x_mm, front, hole);
            EXPECT_NEAR(front, 2 * p.water_mm * 1e3 / c_water, 0.8) << "front face at " << p.x_mm << " mm";
            if (p.hole)
                EXPECT_GT(hole, 0.25) << "hole missing at " << p.x_mm << " mm";
            else
                EXPECT_LT(hole, 0.2) << "echo without a hole at " << p.x_mm << " mm";
        }
    }

    // What the program shows and what the unit was told when a live run's first frame left the
    // unit: the Info column's T/R, gain and output, and the block's T/R and gain bytes.
    struct FirstRow {
        std::string rt, gain, output;
        int wire_rt = -1, wire_gain = -1;
        bool seen = false;
    };

    FirstRow first_row_of(const std::function<void()>& run)
    {
        FirstRow f;
        const int frames = lab->orvi.frames_sent();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (f.seen || lab->orvi.frames_sent() == frames || !lab->orvi.streaming())
                return;
            f.seen = true;
            f.rt = f_main->sv_rt->l1_text().toStdString() + " " + f_main->sv_rt->l2_text().toStdString();
            f.gain = f_main->sv_gain->l1_text().toStdString();
            f.output = f_main->sv_output->l1_text().toStdString();
            f.wire_rt = lab->orvi.params().rt;
            f.wire_gain = lab->orvi.params().gain;
        });
        watch.start(0);
        run();
        watch.stop();
        return f;
    }

    // A free M-scan run for ticks measuring steps of 10 ms, then stopped by its own button;
    // before_stop sees the image as the run left it.
    void run_mscan(int ticks, const std::function<void()>& before_stop = nullptr)
    {
        QTimer pacer;
        int n = 0;
        QObject::connect(&pacer, &QTimer::timeout, [&] {
            clock.advance_us(10000);
            f_def->messtimerTimer();
            if (++n == ticks && f_bmode->bsw_start->Down()) {
                if (before_stop)
                    before_stop();
                f_bmode->bsw_start->set_Down(false);
                f_bmode->bsw_startClick(f_bmode->bsw_start);
            }
        });
        pacer.start(0);
        f_bmode->bsw_start->set_Down(true);
        f_bmode->bsw_startClick(f_bmode->bsw_start);
        pacer.stop();
    }

    // Where the strongest sample of each image line lies: the plate's front echo.
    std::vector<int> echo_rows() const
    {
        std::vector<int> rows;
        const sonavix::TSLWaterfall* w = f_bmode->fr_2dia->wscope;
        for (int L = 0; L < w->LineCount(); ++L) {
            const std::vector<float>& line = w->Line(L);
            int top = 0;
            for (int i = 0; i < int(line.size()); ++i)
                if (std::fabs(line[std::size_t(i)]) > std::fabs(line[std::size_t(top)]))
                    top = i;
            rows.push_back(top);
        }
        return rows;
    }

    sonavix::emu::LabScenes* scenes = nullptr;
    static inline int test_hours = 0;
};

TEST_F(SubjectsTest, CtRunShowsTheCylinderAndItsBore)
{
    start_program();
    switch_mode(f_main->bsw_ctmode, 4);
    f_ct->ev_length->set_value(30);
    f_ct->ev_accu->set_value(1);
    f_ct->ev_angle->set_value(20);
    run_ct();
    EXPECT_EQ(pos_anz, 31);
    EXPECT_FALSE(o_orvi->Tarr->simul);
    check_cylinder();
    keep_page(f_main->ts_ctmode, QStringLiteral("ct_subject.png"));
}

// After a replay the program shows the recording's settings. The first live run of each kind
// after it takes the unit's state before its first row, shows it in the Info column, measures
// in it and shows its subject as the second run does.
TEST_F(SubjectsTest, FirstLiveRunAfterAReplayWorksAsTheSecond)
{
    struct Case {
        const char* what;
        sonavix::TFlatSpeedButton* Tf_main::*mode;
        int mode_nr;
        std::function<void()> run;
        std::function<void()> check; // the subject in the run's result
    };
    auto line_scan = [this] {
        // The beam arrives after some 34 us: the range the program folder kept from the cases
        // before would miss it.
        f_main->ev_beginms->set_value(0);
        f_main->ev_endms->set_value(50);
        f_sfs->ev_lineoffset->set_value(50);
        f_sfs->ev_length->set_value(20);
        f_sfs->ev_accul->set_value(1);
        f_sfs->cb_centerl->setChecked(true);
        f_sfs->ev_acculvaluechanged();
        f_sfs->rg_direction->set_ItemIndex(1);
        script.answer(sonavix::mb_yes);
        f_sfs->startClick(1);
        ASSERT_TRUE(asked_text(QStringLiteral("Scan finished!")));
    };
    const Case cases[] = {
        {"CT", &Tf_main::bsw_ctmode, 4, [this] { run_ct(); }, [this] { check_cylinder(); }},
        {"B-scan", &Tf_main::bsw_bmode, 2, [this] { run_bscan(true); }, [this] { check_plate(continuous_mm_per_line()); }},
        {"M-scan", &Tf_main::bsw_mmode, 3, [this] { run_mscan(100); }, [this] { EXPECT_GT(echo_rows().size(), 10u); }},
        {"line scan", &Tf_main::bsw_SFS, 6, line_scan,
         [this] {
             const Profile p = profile_of(ct_xaxis, ct_att);
             EXPECT_NEAR(p.axis, scenes->beam.axis_mm, 1.0);
             EXPECT_GT(p.peak, 0.1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_program();
        f_ct->ev_velorange->set_value(20);
        switch_mode(f_main->*c.mode, c.mode_nr);
        f_main->rg_ascanonline->set_ItemIndex(1); // "Echoscope": Simulation
        c.run();
        f_main->rg_ascanonline->set_ItemIndex(0);
        f_main->b_refreshClick();
        ASSERT_FALSE(o_orvi->Tarr->simul);
        // Refresh shows the unit's switches: T1-R1 (reflection) at gain step 2.
        EXPECT_EQ(f_main->sv_rt->l2_text(), QStringLiteral("reflection"));
        EXPECT_EQ(f_main->sv_gain->l1_text(), f_orvi->rg_gain->Items().value(lab->orvi.gain_switch) + QStringLiteral(" dB"));
        FirstRow rows[2];
        for (FirstRow& r : rows) {
            script.clear();
            r = first_row_of(c.run);
            SCOPED_TRACE(&r == rows ? "first live run" : "second live run");
            c.check();
        }
        ASSERT_TRUE(rows[0].seen);
        EXPECT_EQ(rows[0].rt, rows[1].rt);
        EXPECT_EQ(rows[0].gain, rows[1].gain);
        EXPECT_EQ(rows[0].output, rows[1].output);
        EXPECT_EQ(rows[0].wire_rt, rows[1].wire_rt);
        EXPECT_EQ(rows[0].wire_gain, rows[1].wire_gain);
        close_program();
    }
}

// The M-mode recording (the plate moving to and fro by 1.5 mm) replayed by an M-scan, chosen with
// "Simulation" while the unit is online or without a unit: both routes replay at the measuring
// timer's pace and give the same image, which shows the motion.
TEST_F(SubjectsTest, MScanReplayShowsTheMotionOnBothRoutes)
{
    struct Image {
        int lines = 0, capacity = 0, spread = 0;
    };
    Image seen[2];
    for (int route = 0; route < 2; ++route) {
        const bool unit = route == 0;
        SCOPED_TRACE(unit ? "Simulation chosen, unit online" : "no unit");
        if (!unit)
            lab->orvi.unplug();
        start_program();
        if (unit) {
            ASSERT_TRUE(o_orvi->are_open);
            f_main->rg_ascanonline->set_ItemIndex(1);
        }
        switch_mode(f_main->bsw_mmode, 3);
        f_bmode->ev_mmodewidth->set_value(20);
        Image& im = seen[route];
        run_mscan(400, [&] {
            const std::vector<int> rows = echo_rows();
            const sonavix::TSLWaterfall* w = f_bmode->fr_2dia->wscope;
            im.lines = w->LineCount();
            im.capacity = w->samples();
            if (!rows.empty()) {
                const auto [lo, hi] = std::minmax_element(rows.begin(), rows.end());
                im.spread = *hi - *lo;
            }
        });
        EXPECT_GE(im.lines, 60);
        // 4 s of a 20 s image: the replay has not filled it.
        EXPECT_LT(im.lines, im.capacity);
        // 1.5 mm of water either way: the echo moves by some 2 us to each side, 100 samples at
        // 50 MHz; the image's rows are at least a quarter as fine as the samples.
        EXPECT_GT(im.spread, 40);
        close_program();
        lab->orvi.plug();
    }
    // The unit's start queries shift the online route's first row by a few shots.
    EXPECT_NEAR(seen[0].lines, seen[1].lines, seen[1].lines / 10);
    EXPECT_EQ(seen[0].capacity, seen[1].capacity);
    EXPECT_EQ(seen[0].spread, seen[1].spread);
}

TEST_F(SubjectsTest, CtReplayShowsTheCylinderAndItsBore)
{
    lab->stage.unplug(); // the CT then replays its simulation file
    start_program();
    switch_mode(f_main->bsw_ctmode, 4);
    run_ct();
    // The recording's geometry: 18 angles, 29 positions 1.5 mm apart.
    EXPECT_DOUBLE_EQ(f_ct->ev_angle->value(), 20);
    EXPECT_DOUBLE_EQ(f_ct->ev_accu->value(), 1.5);
    EXPECT_EQ(scan_last, 17);
    EXPECT_EQ(pos_anz, 29);
    check_cylinder();
    keep_page(f_main->ts_ctmode, QStringLiteral("ct_replay.png"));
}

TEST_F(SubjectsTest, LineScanFindsTheBeamAxis)
{
    start_program();
    switch_mode(f_main->bsw_SFS, 6);
    f_ct->ev_velorange->set_value(20);
    f_sfs->ev_lineoffset->set_value(50);
    f_sfs->ev_length->set_value(20);
    f_sfs->ev_accul->set_value(1);
    f_sfs->cb_centerl->setChecked(true);
    f_sfs->ev_acculvaluechanged();
    f_sfs->rg_direction->set_ItemIndex(1);
    script.answer(sonavix::mb_yes);
    f_sfs->startClick(1);
    ASSERT_TRUE(asked_text(QStringLiteral("Scan finished!")));
    ASSERT_EQ(pos_anz, 21);
    const Profile p = profile_of(ct_xaxis, ct_att);
    EXPECT_NEAR(p.axis, scenes->beam.axis_mm, 1.0);
    EXPECT_GT(p.peak, 0.1);
}

TEST_F(SubjectsTest, LineScanReplayFindsTheBeamAxis)
{
    lab->stage.unplug();
    start_program();
    switch_mode(f_main->bsw_SFS, 6);
    f_ct->ev_velorange->set_value(20);
    f_sfs->cb_centerl->setChecked(false);
    script.answer(sonavix::mb_yes);
    f_sfs->startClick(1);
    ASSERT_TRUE(asked_text(QStringLiteral("Scan finished!")));
    // The recording: 40 mm in steps of 1 mm to the right, started 20 mm beside the axis.
    ASSERT_EQ(pos_anz, 41);
    EXPECT_EQ(f_sfs->rg_direction->ItemIndex(), 1);
    const Profile p = profile_of(ct_xaxis, ct_att);
    EXPECT_NEAR(p.axis, 20, 1.0);
    EXPECT_GT(p.peak, 0.1);
}

TEST_F(SubjectsTest, AngleScanReplayShowsTheBeamOnEveryArc)
{
    lab->stage.unplug();
    start_program();
    switch_mode(f_main->bsw_SFS, 6);
    f_ct->ev_velorange->set_value(20);
    script.answer(sonavix::mb_yes);
    f_sfs->startClick(2);
    ASSERT_TRUE(asked_text(QStringLiteral("Scan finished!")));
    // Four arcs of 50 to 125 mm, each of them peaking where the beam's axis crosses it.
    expect_arcs_on_axis(f_sfs->fr_dia3->Scope->Channels(), 4, 50, 25, 0.5, 0.05);
    keep_page(f_main->ts_sfs, QStringLiteral("angle_replay.png"));
}

// Arcs scanned either way: the start direction carries the receiver away from the transducer,
// and every arc peaks where the beam's axis crosses it.
TEST_F(SubjectsTest, AngleScanShowsTheBeamOnEveryArcInEitherDirection)
{
    start_program();
    switch_mode(f_main->bsw_SFS, 6);
    f_ct->ev_velorange->set_value(20);
    Tf_sfs& w = *f_sfs;
    w.ev_length->set_value(5);
    w.cb_centerl->setChecked(false);
    w.ev_lineoffset->set_value(50);
    w.ev_width->set_value(12);
    w.ev_accuw->set_value(1);
    w.ev_anganz->set_value(3);
    w.ev_anglelength->set_value(30);
    for (int dir : {1, 0}) {
        SCOPED_TRACE(dir == 1 ? "Right" : "Left");
        w.rg_direction->set_ItemIndex(dir);
        script.answer(sonavix::mb_yes);
        w.startClick(2);
        ASSERT_TRUE(asked_text(QStringLiteral("Scan finished!")));
        expect_arcs_on_axis(w.fr_dia3->Scope->Channels(), 3, 50, 10, 1.0, 0.05);
    }
}

// Line and angle scans in one session, each after the other: the angle scan starts its arcs at
// the zero point whatever the line's start, the stage comes back to where each scan started, and
// a line after arcs draws on a diagram without their channels and legend.
TEST_F(SubjectsTest, LineAndAngleScansFollowEachOther)
{
    koenner = true;
    start_program();
    switch_mode(f_main->bsw_SFS, 6);
    f_ct->ev_velorange->set_value(20);
    Tf_sfs& w = *f_sfs;
    w.ev_lineoffset->set_value(50);
    w.ev_length->set_value(40);
    w.ev_accul->set_value(1);
    w.cb_centerl->setChecked(true); // the line starts 20 mm beside the zero point
    w.ev_acculvaluechanged();
    w.rg_direction->set_ItemIndex(1);
    w.ev_width->set_value(12);
    w.ev_accuw->set_value(1);
    w.ev_anganz->set_value(3);
    w.ev_anglelength->set_value(30);
    sonavix::ScopeChannels* ch = w.fr_dia3->Scope->Channels();
    const std::int64_t home = lab->stage.axes[0].position;
    auto run = [&](int kind) {
        script.clear();
        script.answer(sonavix::mb_yes);
        w.startClick(kind);
        ASSERT_TRUE(asked_text(QStringLiteral("Scan finished!")));
        EXPECT_EQ(lab->stage.axes[0].position, home) << "stage not back at the start";
    };
    auto check_line = [&] {
        ASSERT_EQ(pos_anz, 41);
        const Profile p = profile_of(ct_xaxis, ct_att);
        EXPECT_NEAR(p.axis, scenes->beam.axis_mm, 1.0);
        EXPECT_GT(p.peak, 0.1);
        // The amplitude alone: no arc's channel, nor the arrival times, nor a legend.
        for (int k = 1; k < ch->count(); ++k)
            EXPECT_FALSE((*ch)[k]->Visible()) << "channel " << k << " " << (*ch)[k]->Name().toStdString();
        EXPECT_FALSE(w.fr_dia3->Scope->Legend()->Visible());
    };
    {
        SCOPED_TRACE("line");
        run(1);
        check_line();
    }
    for (const char* what : {"angle after a line", "angle after an angle"}) {
        SCOPED_TRACE(what);
        run(2);
        expect_arcs_on_axis(ch, 3, 50, 10, 1.0, 0.1);
    }
    {
        SCOPED_TRACE("line after an angle");
        run(1);
        check_line();
    }
}

// Scanning "right" from the zero point the front face steps back at 40 mm and the hole's echo
// shows from 60 to 70 mm.
TEST_F(SubjectsTest, BScanToTheRightShowsTheStepAndTheHole)
{
    start_program();
    f_main->rg_ctonline->set_ItemIndex(0);
    f_main->b_refreshClick();
    ASSERT_FALSE(o_axo->simul);
    switch_mode(f_main->bsw_bmode, 2);
    run_bscan(true);
    ASSERT_EQ(f_bmode->run_state, bmode::st_ok);
    EXPECT_FALSE(o_orvi->Tarr->simul);
    check_plate(continuous_mm_per_line());
}

// The replay of the B-mode simulation file (the probe travelling along the plate) stands in for
// the unit: both stage scans show the step and the hole where the live scan shows them, also
// when an A-scan replay ran before.
TEST_F(SubjectsTest, BScanReplayShowsTheStepAndTheHoleInBothKinds)
{
    start_program();
    f_main->rg_ctonline->set_ItemIndex(0);
    f_main->b_refreshClick();
    ASSERT_FALSE(o_axo->simul);
    f_main->rg_ascanonline->set_ItemIndex(1); // "Echoscope": Simulation
    switch_mode(f_main->bsw_bmode, 2);
    {
        SCOPED_TRACE("continuous");
        run_bscan(true);
        ASSERT_EQ(f_bmode->run_state, bmode::st_ok);
        EXPECT_EQ(f_bmode->run_kind, 4);
        check_plate(continuous_mm_per_line());
    }
    {
        SCOPED_TRACE("step and shoot after an A-scan replay");
        press_measure();
        ASSERT_TRUE(o_orvi->Tarr->simul);
        run_bscan(false);
        EXPECT_EQ(f_bmode->run_kind, 3);
        EXPECT_EQ(f_bmode->fr_2dia->wscope->LineCount(), 101);
        check_plate(1.0);
    }
    EXPECT_EQ(lab->stage.axes[0].position, 0);
}

// Without its recording a stage scan's replay says so once and ends, in either kind.
TEST_F(SubjectsTest, BScanReplayWithoutItsRecordingSaysSoOnceAndEnds)
{
    start_program();
    f_main->rg_ctonline->set_ItemIndex(0);
    f_main->b_refreshClick();
    f_main->rg_ascanonline->set_ItemIndex(1); // "Echoscope": Simulation
    switch_mode(f_main->bsw_bmode, 2);
    const QString away = simbmode_file + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(simbmode_file, away));
    auto said = [&] {
        return std::count_if(trace.begin(), trace.end(), [](const Trace& t) {
            return t.what == "show" && t.text.find("unable to load") != std::string::npos;
        });
    };
    {
        SCOPED_TRACE("continuous");
        trace.clear();
        run_bscan(true);
        EXPECT_EQ(said(), 1);
        EXPECT_EQ(f_bmode->run_state, bmode::st_measure);
    }
    {
        SCOPED_TRACE("step and shoot");
        press_measure();
        trace.clear();
        run_bscan(false);
        EXPECT_EQ(said(), 1);
        EXPECT_LT(f_bmode->fr_2dia->wscope->LineCount(), 101);
    }
    EXPECT_EQ(lab->stage.axes[0].position, 0);
    EXPECT_TRUE(QFile::rename(away, simbmode_file));
}

} // namespace

