// The B-mode page and its runs inside the whole program, on the virtual lab: a plate in water
// whose front face steps back at 40 mm and which has a hole from 60 to 70 mm lies under the
// stage's X. Continuous scans with and without lost pulses, cancel, step-and-shoot, the M-scan
// and the image of the plate.
#include "app/bmode/bmode_rules.h"
#include "app/bmode/uf_bmode.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/scanner/scanner_panel.h"
#include "emulator/signal/plate_scene.h"
#include "instrument/stage/k_axo.h"
#include "platform/plot/waterfall.h"
#include "tests/app/program/program_fixture.h"

#include "platform/flatpanel/pagecontrol.h"
#include "platform/plot/scope.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>

namespace {

class BmodeTest : public ProgramTest {
protected:
    sonavix::emu::PlateScene* scene = nullptr;

    // Program up, stage online, the plate under the stage, B-mode with the scanner chosen.
    void start_bmode(bool external)
    {
        start_program();
        ASSERT_TRUE(f_bmode && o_axo);
        f_main->rg_ctonline->set_ItemIndex(0);
        f_main->b_refreshClick();
        ASSERT_FALSE(o_axo->simul);
        auto s = std::make_unique<sonavix::emu::PlateScene>();
        const r_axis& x = o_axo->ax(1);
        s->microsteps_per_mm_x = x.direction * 1e6 / x.mindist;
        scene = s.get();
        lab->orvi.set_signal(std::move(s));
        f_main->bsw_bmode->set_Down(true);
        f_main->modeshow(f_main->bsw_bmode);
        ASSERT_EQ(mode_nr, 2);
        f_bmode->show_it();
        f_bmode->rg_scantyp->set_ItemIndex(1);
        f_bmode->cb_externaltrigger->setChecked(external);
        f_bmode->ev_ctwidth->set_value(100);
        f_bmode->ev_ctaccu->set_value(1);
        f_bmode->rg_direction->set_ItemIndex(1);
        f_bmode->ev_ctspeed->set_value(100);
    }

    void click_start()
    {
        f_bmode->bsw_start->set_Down(true);
        f_bmode->bsw_startClick(f_bmode->bsw_start);
        delete runner.data();
    }

    QPointer<QTimer> runner; // what during_run installed, gone with the run

    // Runs f on every pass of the event loop while the run blocks.
    void during_run(std::function<bool()> f)
    {
        auto* t = new QTimer(f_bmode);
        runner = t;
        t->setInterval(0);
        QObject::connect(t, &QTimer::timeout, t, [t, f] {
            if (f())
                t->stop();
        });
        t->start();
    }

    int messages_with(const QString& text) const
    {
        int n = 0;
        for (const auto& a : script.asked())
            if (a.text.contains(text))
                ++n;
        return n;
    }

    bool info_shown(const std::string& text) const
    {
        for (const Trace& t : trace)
            if (t.title == "info" && t.text == text)
                return true;
        return false;
    }
};

TEST_F(BmodeTest, ContinuousScanOfThePlate)
{
    start_bmode(true);
    const r_axis& x = o_axo->ax(1);
    const bmode::run_quantities q = bmode::quantities(100, 1, x.mindist);
    int max_rows = 0;
    during_run([&] {
        max_rows = std::max(max_rows, o_orvi->Tarr->datarr.wpos);
        return false;
    });
    click_start();

    EXPECT_EQ(f_bmode->run_state, bmode::st_ok);
    EXPECT_TRUE(info_shown("Ok, scan finished\rmoving back to start point"));
    EXPECT_FALSE(f_bmode->bsw_start->Down());
    EXPECT_EQ(f_bmode->bsw_start->Caption(), QStringLiteral("Start B-scan"));
    EXPECT_FALSE(scan_active);
    // The stage went the whole way with its trigger output and came back to its start.
    EXPECT_EQ(lab->stage.axes[0].position, 0);
    EXPECT_FALSE(lab->stage.trigger_output());
    EXPECT_EQ(lab->stage.trigger_spacing(), q.spacing);

    sonavix::TSLWaterfall* w = f_bmode->fr_2dia->wscope;
    const int rows = max_rows; // the ring as the run left it (the restored measurement lays it out anew)
    EXPECT_GE(rows, q.lines);
    EXPECT_EQ(w->samples(), std::max(rows - 1, q.lines) + 1);
    EXPECT_EQ(w->LineCount(), w->samples() - 1);

    // Where the model puts the step and the hole: the front echo of every line (first sample
    // over a third of the line's largest value), the hole's echo below it.
    const int danz = static_cast<int>(ascan_x.size()) - 1;
    ASSERT_GT(danz, 100);
    const double mm_per_line = q.spacing * double(x.mindist) * 1e-6;
    int checked = 0, holes = 0, clear = 0;
    for (int L = 0; L < w->LineCount(); ++L) {
        const std::vector<float>& line = w->Line(L);
        ASSERT_EQ(static_cast<int>(line.size()), danz);
        const double xl = L * mm_per_line;
        float peak = 0;
        for (float v : line)
            peak = std::max(peak, std::fabs(v));
        int front = -1;
        for (int i = 0; i < danz && front < 0; ++i) {
            const int j = danz - 1 - i; // image row of sample i
            if (std::fabs(line[std::size_t(j)]) > peak / 3)
                front = i;
        }
        ASSERT_GE(front, 0);
        if (std::fabs(xl - scene->step_at_mm) < 2)
            continue;
        const double t_front = 2 * scene->water_at(xl) * 1e3 / scene->plate.water_m_s;
        EXPECT_NEAR(ascan_x[std::size_t(front)], t_front, 0.8) << "line " << L << " at " << xl << " mm";
        ++checked;
        if (xl > scene->step_at_mm + 2 && std::fabs(xl - 65) < 8) {
            // The hole's echo time, and how large the line is there.
            const double t_hole = t_front + 2 * scene->hole_depth_mm * 1e3 / scene->plate.plate_m_s;
            float around = 0;
            for (int i = 0; i < danz; ++i)
                if (std::fabs(ascan_x[std::size_t(i)] - t_hole) < 0.15)
                    around = std::max(around, std::fabs(line[std::size_t(danz - 1 - i)]));
            if (std::fabs(xl - 65) < 3) {
                EXPECT_GT(around, peak * 0.15) << "hole missing at " << xl << " mm";
                ++holes;
            } else if (std::fabs(xl - 65) > 7) {
                EXPECT_LT(around, peak * 0.1) << "echo without hole at " << xl << " mm";
                ++clear;
            }
        }
    }
    EXPECT_GT(checked, 80);
    EXPECT_GT(holes, 3);

    // The picture of the image.
    const QString out = qEnvironmentVariable("SONAVIX_TEST_OUTPUT");
    if (!out.isEmpty()) {
        QDir().mkpath(out + QStringLiteral("/app"));
        f_bmode->fr_2dia->resize(700, 450);
        const QImage img = f_bmode->fr_2dia->print_bitmap();
        EXPECT_TRUE(img.save(out + QStringLiteral("/app/bscan.png")));
    }
}

TEST_F(BmodeTest, ContinuousScanWithLostPulses)
{
    start_bmode(true);
    const bmode::run_quantities q = bmode::quantities(100, 1, o_axo->ax(1).mindist);
    // A few lost shots: the scan is good, a closing row fills the count.
    lab->orvi.lose_shots = 5;
    click_start();
    EXPECT_EQ(f_bmode->run_state, bmode::st_ok);
    const TOrviarr& ring = *o_orvi->Tarr;
    // "Shot numbers": lost | lines.
    ASSERT_NE(scanner_panel, nullptr);
    const QStringList shown = scanner_panel->sv_shots->l1_text().split(QLatin1Char('|'));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_GE(shown[0].toInt(), 1); // the lost shots come first: the closing row counts them
    EXPECT_EQ(shown[1].toInt(), q.lines);
    (void)ring;
    EXPECT_EQ(lab->stage.axes[0].position, 0);

    // More than a tenth lost: the error and its message, the stage back all the same.
    script.clear();
    lab->orvi.lose_shots = q.lines / 10 + 5;
    click_start();
    EXPECT_EQ(f_bmode->run_state, bmode::st_lost);
    EXPECT_EQ(messages_with(QStringLiteral("error: 3\rmore than 10% Ascans lost!\rNow moving back to start point")), 1);
    EXPECT_EQ(lab->stage.axes[0].position, 0);
    EXPECT_GT(f_bmode->fr_2dia->wscope->LineCount(), 0);
}

TEST_F(BmodeTest, CancelStopsTheStageAndBringsItBack)
{
    start_bmode(true);
    f_bmode->rg_direction->set_ItemIndex(0); // left: X runs negative
    // Stop once the stage is 30 mm out.
    const double per_mm = std::fabs(o_axo->ax(1).direction * 1e6 / o_axo->ax(1).mindist);
    bool stopped = false;
    during_run([&] {
        if (std::llabs(lab->stage.axes[0].position) < 30 * per_mm)
            return false;
        stopped = true;
        f_bmode->bsw_start->set_Down(false);
        f_bmode->bsw_startClick(f_bmode->bsw_start);
        return true;
    });
    click_start();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(f_bmode->run_state, bmode::st_canceled);
    EXPECT_EQ(messages_with(QStringLiteral("error: 5\rscan canceled\rNow moving back to start point")), 1);
    EXPECT_EQ(lab->stage.axes[0].position, 0);
    // The move was cut short: well before the end of the 100 mm.
    bool short_move = false;
    for (const auto& m : lab->stage.move_log())
        if (m.axis == 0 && m.steps < bmode::quantities(100, 1, o_axo->ax(1).mindist).steps / 2 && m.steps > 0)
            short_move = true;
    EXPECT_TRUE(short_move);
    EXPECT_FALSE(f_bmode->bsw_start->Down());
    EXPECT_EQ(f_bmode->fr_2dia->wscope->LineCount(), 0);
}

// Hangs in the shutdown while the controller keeps reporting a move; left off until mended.
TEST_F(BmodeTest, StageThatNeverReportsItsEndIsReportedBothWays)
{
    start_bmode(true);
    f_bmode->return_margin_ms = 2000;
    // Once the scan's image is being built, the controller keeps reporting a running move.
    bool refused = false;
    during_run([&] {
        if (!refused) {
            if (!f_bmode->bsw_start->Down() || o_orvi->Tarr->datarr.wpos < 50 || lab->stage.moving_axis() >= 0)
                return false;
            lab->stage.refuse[axo_cmd::status] = {1, -1};
            refused = true;
            return false;
        }
        // Once the run has told so, the controller answers again.
        if (messages_with(QStringLiteral("did not arrive back")) == 0)
            return false;
        lab->stage.refuse.clear();
        return true;
    });
    click_start();
    // The forward loop gave up after its bound, kept what it measured and said so; the
    // return wait did the same.
    EXPECT_EQ(f_bmode->run_state, bmode::st_move);
    EXPECT_EQ(messages_with(QStringLiteral("error moving the path")), 1);
    EXPECT_EQ(messages_with(QStringLiteral("did not arrive back")), 1);
    EXPECT_FALSE(f_bmode->bsw_start->Down());
    lab->stage.refuse.clear();
}

TEST_F(BmodeTest, StepAndShootStopsAtEveryLine)
{
    start_bmode(false);
    f_bmode->ev_ctwidth->set_value(10);
    f_bmode->ev_ctaccu->set_value(3);
    click_start();
    const int m = o_axo->ax(1).mindist;
    // 0, 3, 6 and 9 mm, one column and one line each.
    ASSERT_EQ(f_bmode->shot_positions.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(f_bmode->shot_positions[std::size_t(k)], k * 3000000, m) << k;
    EXPECT_EQ(f_bmode->fr_2dia->wscope->samples(), 4);
    EXPECT_EQ(f_bmode->fr_2dia->wscope->LineCount(), 4);
    EXPECT_EQ(f_bmode->xpos, 4);
    EXPECT_EQ(lab->stage.axes[0].position, 0);
}

// While a step-and-shoot scan runs the left panel's other tabs are locked and look it, the
// diagrams' zoom buttons work as in every other run, and afterwards the panel is back on the
// tab the user had.
TEST_F(BmodeTest, StepAndShootLocksTheTabsVisiblyKeepsTheZoomAndGivesTheTabBack)
{
    start_bmode(false);
    f_bmode->ev_ctwidth->set_value(10);
    f_bmode->ev_ctaccu->set_value(3);
    f_main->show();
    sonavix::TPageControl* pc = f_main->PC_main;
    auto* bar = qobject_cast<sonavix::TTabRows*>(pc->tabBar());
    ASSERT_NE(bar, nullptr);
    pc->setCurrentWidget(f_main->ts_draw);
    QApplication::processEvents();
    const int usb = pc->indexOf(f_main->ts_usb);
    auto look = [&](int i) { return bar->grab(bar->tabPlace(i)).toImage(); };
    const QImage usb_open = look(usb);

    sonavix::PlotWidget* ascan = f_bmode->fr_dia1->Scope;
    auto zoom_in = [&] {
        const sonavix::PlotFrame f = ascan->frame(ascan->size());
        for (const auto& [b, r] : f.buttons)
            if (b == ascan->ToolBar()->Buttons()->ZoomIn()) {
                // As the mouse gives it: a disabled plot never sees the click.
                const QPointF at = r.center();
                QMouseEvent press(QEvent::MouseButtonPress, at, ascan->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(ascan, &press);
                QMouseEvent release(QEvent::MouseButtonRelease, at, ascan->mapToGlobal(at), Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(ascan, &release);
                return true;
            }
        return false;
    };
    bool checked = false;
    during_run([&] {
        if (f_bmode->shot_positions.size() < 2)
            return false;
        checked = true;
        EXPECT_FALSE(pc->isTabEnabled(usb));
        EXPECT_FALSE(pc->isTabEnabled(pc->indexOf(f_main->ts_draw)));
        EXPECT_NE(look(usb), usb_open);
        EXPECT_TRUE(ascan->isEnabled());
        EXPECT_TRUE(zoom_in());
        EXPECT_TRUE(ascan->YAxis()->Zoomed() || ascan->XAxis()->Zoomed());
        return true;
    });
    click_start();
    ASSERT_TRUE(checked);
    ASSERT_EQ(f_bmode->shot_positions.size(), 4u);
    QApplication::processEvents();
    EXPECT_EQ(pc->currentWidget(), f_main->ts_draw);
    EXPECT_TRUE(pc->isTabEnabled(usb));
    EXPECT_EQ(look(usb), usb_open);
    ascan->ZoomOff();
    EXPECT_TRUE(zoom_in());
    EXPECT_TRUE(ascan->YAxis()->Zoomed() || ascan->XAxis()->Zoomed());
}

TEST_F(BmodeTest, MScanRunsOverTime)
{
    start_program();
    f_main->bsw_mmode->set_Down(true);
    f_main->modeshow(f_main->bsw_mmode);
    ASSERT_EQ(mode_nr, 3);
    EXPECT_EQ(f_bmode->bsw_start->Caption(), QStringLiteral("Start M-scan"));
    int passes = 0;
    during_run([&] {
        clock.advance_us(20000);
        if (++passes < 200)
            return false;
        f_bmode->bsw_start->set_Down(false);
        f_bmode->bsw_startClick(f_bmode->bsw_start);
        return true;
    });
    click_start();
    EXPECT_EQ(f_bmode->run_kind, 2);
    EXPECT_GT(f_bmode->xpos, 10);
    EXPECT_GT(f_bmode->bmesstime, 0.5);
    EXPECT_EQ(f_bmode->fr_2dia->wscope->LineCount(), f_bmode->xpos);
    // M-mode keeps the image's width: the ring's seconds of shots.
    EXPECT_EQ(f_bmode->fr_2dia->wscope->samples(), static_cast<int>(f_orvi->ev_spl->value()));
    EXPECT_EQ(f_bmode->bsw_start->Caption(), QStringLiteral("Start M-scan"));
    EXPECT_FALSE(f_main->bsw_measure->Down());
}

} // namespace
