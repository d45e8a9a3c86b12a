// The B-mode page and its runs inside the whole program, on the virtual lab: a plate in water
// whose front face steps back at 40 mm and which has a hole from 60 to 70 mm lies under the
// stage's X. Continuous scans with and without lost pulses, cancel, step-and-shoot, the M-scan
// and the image of the plate.
#include "app/bmode/bmode_rules.h"
#include "app/bmode/uf_bmode.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/main/uf_main.h"
#include "app/scanner/scanner_panel.h"
#include "app/scanner/scanner_tab.h"
#include "emulator/signal/plate_scene.h"
#include "instrument/raw/orvi_arr.h"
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
#include <vector>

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

    // X of the stage in mm (its own sign) from the virtual stage's micro-steps.
    double stage_mm(std::int64_t microsteps) const
    {
        const r_axis& x = o_axo->ax(1);
        return microsteps / (x.direction * 1e6 / x.mindist);
    }

    // Centre of image column k on the image's width axis.
    double column_centre(int k) const
    {
        const sonavix::TSLWaterfall* w = f_bmode->fr_2dia->wscope;
        double a = 0, b = 0;
        w->XAxis()->homeRange(a, b);
        return a + (k + 0.5) * (b - a) / w->samples();
    }

    // Runs f once the stage is at least mm from its start.
    void once_past(double mm, std::function<void()> f)
    {
        during_run([this, mm, f] {
            if (std::fabs(stage_mm(lab->stage.axes[0].position)) < mm)
                return false;
            f();
            return true;
        });
    }

    std::vector<std::vector<float>> image_lines() const
    {
        std::vector<std::vector<float>> out;
        const sonavix::TSLWaterfall* w = f_bmode->fr_2dia->wscope;
        for (int i = 0; i < w->LineCount(); ++i)
            out.push_back(w->Line(i));
        return out;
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

    // One column per line, every one of them an image line.
    sonavix::TSLWaterfall* w = f_bmode->fr_2dia->wscope;
    EXPECT_EQ(w->samples(), q.lines);
    EXPECT_EQ(w->LineCount(), q.lines);

    // The front echo of every column (first sample over a third of the line's largest value)
    // and whether the hole's echo is there: where they change, between two column centres,
    // lies the step of the front face at 40 mm and the hole from 60 to 70 mm, to within half a
    // column.
    const int danz = static_cast<int>(ascan_x.size()) - 1;
    ASSERT_GT(danz, 100);
    std::vector<double> front(std::size_t(w->LineCount()));
    std::vector<bool> hole(std::size_t(w->LineCount()));
    for (int L = 0; L < w->LineCount(); ++L) {
        const std::vector<float>& line = w->Line(L);
        ASSERT_EQ(static_cast<int>(line.size()), danz);
        float peak = 0;
        for (float v : line)
            peak = std::max(peak, std::fabs(v));
        int f = -1;
        for (int i = 0; i < danz && f < 0; ++i)
            if (std::fabs(line[std::size_t(danz - 1 - i)]) > peak / 3) // image row of sample i
                f = i;
        ASSERT_GE(f, 0);
        front[std::size_t(L)] = ascan_x[std::size_t(f)];
        // The hole's echo time below the stepped front face.
        const double t_hole = 2 * (scene->water_at(50)) * 1e3 / scene->plate.water_m_s +
                              2 * scene->hole_depth_mm * 1e3 / scene->plate.plate_m_s;
        float around = 0;
        for (int i = 0; i < danz; ++i)
            if (std::fabs(ascan_x[std::size_t(i)] - t_hole) < 0.15)
                around = std::max(around, std::fabs(line[std::size_t(danz - 1 - i)]));
        hole[std::size_t(L)] = around > peak * 0.15;
    }
    const double t_near = 2 * scene->water_at(20) * 1e3 / scene->plate.water_m_s;
    const double t_far = 2 * scene->water_at(50) * 1e3 / scene->plate.water_m_s;
    std::vector<double> edges;
    for (int L = 1; L < w->LineCount(); ++L) {
        // The front echo comes later by the step's water path there.
        const bool step = front[std::size_t(L)] - front[std::size_t(L - 1)] > (t_far - t_near) / 2;
        if (step || hole[std::size_t(L)] != hole[std::size_t(L - 1)])
            edges.push_back((column_centre(L - 1) + column_centre(L)) / 2);
    }
    const double half_column = column_centre(1) - column_centre(0);
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_NEAR(edges[0], scene->step_at_mm, half_column / 2 + 1e-9);
    EXPECT_NEAR(edges[1], scene->hole_from_mm, half_column / 2 + 1e-9);
    EXPECT_NEAR(edges[2], scene->hole_to_mm, half_column / 2 + 1e-9);

    // The picture of the image.
    const QString out = qEnvironmentVariable("SONAVIX_TEST_OUTPUT");
    if (!out.isEmpty()) {
        QDir().mkpath(out + QStringLiteral("/app"));
        f_bmode->fr_2dia->resize(700, 450);
        const QImage img = f_bmode->fr_2dia->print_bitmap();
        EXPECT_TRUE(img.save(out + QStringLiteral("/app/bscan.png")));
    }
}

// Every shot of a stage run, as the virtual lab saw it, against the centre of the column that
// shows it: both kinds, both directions, two line widths.
TEST_F(BmodeTest, EveryColumnLiesWhereItsShotWas)
{
    start_bmode(true);
    lab->orvi.log_shots = true;
    struct Case {
        bool continuous;
        int direction; // 0 left, 1 right
        double line_mm;
    };
    std::vector<Case> cases;
    for (bool continuous : {true, false})
        for (int direction : {0, 1})
            for (double line_mm : {1.0, 0.7})
                cases.push_back({continuous, direction, line_mm});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.continuous ? "continuous" : "step-and-shoot") << ", "
                                        << (c.direction ? "right" : "left") << ", " << c.line_mm << " mm");
        f_bmode->cb_externaltrigger->setChecked(c.continuous);
        f_bmode->rg_direction->set_ItemIndex(c.direction);
        f_bmode->ev_ctwidth->set_value(30);
        f_bmode->ev_ctaccu->set_value(c.line_mm);
        lab->orvi.shot_log.clear();
        click_start();
        if (c.continuous) {
            EXPECT_EQ(f_bmode->run_state, bmode::st_ok);
        }
        // Where the shots were: a stop takes a shot per recorded channel, all at one place.
        std::vector<double> at;
        for (const auto& shot : lab->orvi.shot_log)
            if (at.empty() || stage_mm(shot.stage[0]) != at.back())
                at.push_back(stage_mm(shot.stage[0]));
        const sonavix::TSLWaterfall* w = f_bmode->fr_2dia->wscope;
        ASSERT_EQ(static_cast<int>(at.size()), w->samples());
        ASSERT_EQ(w->LineCount(), w->samples());
        for (int k = 0; k < w->samples(); ++k) {
            EXPECT_EQ(at[std::size_t(k)] < 0, c.direction == 0 && k > 0) << k;
            EXPECT_NEAR(column_centre(k), std::fabs(at[std::size_t(k)]), 0.01) << "column " << k;
        }
        // The columns reach the path's end: the last shot within one spacing of 30 mm.
        EXPECT_GT(std::fabs(at.back()), 30 - c.line_mm / 2);
        EXPECT_EQ(lab->stage.axes[0].position, 0);
    }
    lab->orvi.log_shots = false;
}

// Shots lost at the start, in the middle and near the end of a continuous scan leave a gap
// where they were and every other column as it is without them; the losses are counted.
TEST_F(BmodeTest, LostShotsLeaveEveryOtherColumnInPlace)
{
    start_bmode(true);
    scene->plate.noise = 0; // equal positions give equal lines
    f_bmode->ev_ctwidth->set_value(60);
    lab->orvi.log_shots = true;
    click_start();
    ASSERT_EQ(f_bmode->run_state, bmode::st_ok);
    const std::vector<std::vector<float>> reference = image_lines();
    ASSERT_EQ(reference.size(), 61u);

    // The last case loses the shots of the path's end, its last one too.
    for (double at_mm : {0.0, 30.0, 55.0}) {
        SCOPED_TRACE(at_mm);
        lab->orvi.shot_log.clear();
        if (at_mm == 0)
            lab->orvi.lose_shots = 5;
        else
            once_past(at_mm, [this] { lab->orvi.lose_shots = 5; });
        click_start();
        EXPECT_EQ(lab->orvi.lose_shots, 0);
        EXPECT_EQ(f_bmode->run_state, bmode::st_ok);
        ASSERT_NE(scanner_panel, nullptr);
        EXPECT_EQ(scanner_panel->sv_shots->l1_text(), QStringLiteral("5|61"));
        const std::vector<std::vector<float>> lines = image_lines();
        ASSERT_EQ(lines.size(), reference.size());
        const auto& log = lab->orvi.shot_log;
        ASSERT_EQ(log.size(), reference.size());
        int lost = 0;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (!log[k].sent) {
                ++lost;
                continue;
            }
            ASSERT_EQ(lines[k].size(), reference[k].size());
            float diff = 0;
            for (std::size_t i = 0; i < lines[k].size(); ++i)
                diff = std::max(diff, std::fabs(lines[k][i] - reference[k][i]));
            EXPECT_LT(diff, 1e-4f) << "column " << k;
        }
        EXPECT_EQ(lost, 5);
    }
    lab->orvi.log_shots = false;

    // More than a tenth lost: the error and its message, the stage back all the same.
    script.clear();
    once_past(10, [this] { lab->orvi.lose_shots = 7; });
    click_start();
    EXPECT_EQ(f_bmode->run_state, bmode::st_lost);
    EXPECT_EQ(messages_with(QStringLiteral("error: 3\rmore than 10% Ascans lost!\rNow moving back to start point")), 1);
    EXPECT_EQ(lab->stage.axes[0].position, 0);
    EXPECT_EQ(f_bmode->fr_2dia->wscope->LineCount(), 61);
}

// The user's cancel, by the run's own button or by "Cancel moving" of the scanner panel: the
// stage stops and comes back, the run says it was canceled (not that the path ended short at an
// end switch) and the image stays empty, as Stop leaves it.
TEST_F(BmodeTest, CancelStopsTheStageAndBringsItBack)
{
    start_bmode(true);
    f_bmode->rg_direction->set_ItemIndex(0); // left: X runs negative
    for (bool by_cancel_moving : {false, true}) {
        SCOPED_TRACE(by_cancel_moving ? "Cancel moving" : "Stop B-scan");
        script.clear();
        lab->stage.clear_move_log();
        bool stopped = false;
        once_past(30, [&] {
            stopped = true;
            if (by_cancel_moving) {
                f_main->scanner_tab->b_movecancelClick();
            } else {
                f_bmode->bsw_start->set_Down(false);
                f_bmode->bsw_startClick(f_bmode->bsw_start);
            }
        });
        click_start();
        ASSERT_TRUE(stopped);
        EXPECT_EQ(f_bmode->run_state, bmode::st_canceled);
        EXPECT_EQ(messages_with(QStringLiteral("error: 5\rscan canceled\rNow moving back to start point")), 1);
        EXPECT_EQ(messages_with(QStringLiteral("end point switch")), 0);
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
}

// While the stage comes back after a scan, the "info" message stands and the program keeps
// answering: events run all along the way back, not once before it.
TEST_F(BmodeTest, ProgramAnswersWhileTheStageComesBack)
{
    start_bmode(true);
    f_bmode->ev_ctwidth->set_value(40);
    int turns = 0;
    during_run([&] {
        if (info_shown("Ok, scan finished\rmoving back to start point") && lab->stage.moving_axis() == 0)
            ++turns;
        return false;
    });
    click_start();
    EXPECT_EQ(f_bmode->run_state, bmode::st_ok);
    EXPECT_EQ(lab->stage.axes[0].position, 0);
    // 40 mm back at 18.75 mm/s take about 2 s; events ran every 10 ms of it.
    EXPECT_GT(turns, 50);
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
    // 0, 3, 6 and 9 mm, one column and one line each, each column centred on its stop.
    ASSERT_EQ(f_bmode->shot_positions.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(f_bmode->shot_positions[std::size_t(k)], k * 3000000, m) << k;
        EXPECT_NEAR(column_centre(k), k * 3.0, 1e-9) << k;
    }
    EXPECT_EQ(f_bmode->fr_2dia->wscope->samples(), 4);
    EXPECT_EQ(f_bmode->fr_2dia->wscope->LineCount(), 4);
    EXPECT_EQ(f_bmode->xpos, 4);
    EXPECT_EQ(lab->stage.axes[0].position, 0);
}

// Stops 0, 2 ... 10 mm inside the travel and with the travel ending after 5 mm, each way: past
// the end switch the run ends there as the continuous scan does, with its message; the image
// and the raw-data file hold the columns measured, each where its shot was, and the stage
// comes back.
TEST_F(BmodeTest, StepAndShootEndsAtTheEndSwitch)
{
    start_bmode(false);
    f_bmode->ev_ctwidth->set_value(10);
    f_bmode->ev_ctaccu->set_value(2);
    f_main->m_rawsaveClick();
    ASSERT_TRUE(o_orvi->Tarr->rawsave);
    const r_axis& ax = o_axo->ax(1);
    const double micro_per_mm = ax.direction * 1e6 / ax.mindist;
    auto& x = lab->stage.axes[0];
    for (const int direction : {1, 0})
        for (const bool past : {false, true}) {
            SCOPED_TRACE(testing::Message() << (direction ? "right" : "left") << (past ? ", past the end switch" : ", inside the travel"));
            f_bmode->rg_direction->set_ItemIndex(direction);
            const std::int64_t start = x.position;
            if (past) {
                const std::int64_t end = start + std::llround((direction ? 5 : -5) * micro_per_mm);
                (end > start ? x.limit_plus : x.limit_minus) = end;
            }
            script.clear();
            // While the end's message is up, the image already spans the columns measured.
            double last_centre_at_box = -1;
            script.while_open([&](const sonavix::ScriptedUi::Asked& a) {
                if (a.text.startsWith(QLatin1String("error: 4")))
                    last_centre_at_box = column_centre(f_bmode->fr_2dia->wscope->samples() - 1);
            });
            click_start();
            script.while_open(nullptr);
            x.limit_plus = 240000;
            x.limit_minus = -240000;
            const int columns = past ? 3 : 6;
            if (past) {
                EXPECT_NEAR(last_centre_at_box, (columns - 1) * 2.0, 1e-9);
            }
            EXPECT_EQ(messages_with(QStringLiteral("error: 4\rnot the complete path was moved!\r(check end point switch)\rNow moving back to start point")),
                      past ? 1 : 0);
            EXPECT_EQ(f_bmode->run_state, past ? bmode::st_short : bmode::st_ok);
            ASSERT_EQ(int(f_bmode->shot_positions.size()), columns);
            for (int k = 0; k < columns; ++k)
                EXPECT_NEAR(std::fabs(f_bmode->shot_positions[std::size_t(k)]), k * 2000000, ax.mindist) << k;
            EXPECT_EQ(f_bmode->fr_2dia->wscope->samples(), columns);
            EXPECT_EQ(f_bmode->fr_2dia->wscope->LineCount(), columns);
            EXPECT_NEAR(column_centre(columns - 1), (columns - 1) * 2.0, 1e-9);
            TOrviarr reader;
            reader.simdat = o_orvi->Tarr->rawdat;
            r_paraset set;
            reader.paraset2zero(&set);
            int rows = 0;
            while (reader.load_zeile(&set) > 0)
                ++rows;
            reader.fsimul.fclose();
            // The start's own shot at the path's start, then one row per column.
            EXPECT_EQ(rows, 1 + columns);
            EXPECT_EQ(x.position, start);
            EXPECT_FALSE(f_bmode->bsw_start->Down());
        }
    f_main->m_rawsaveClick();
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

// The TGC diagram shows the TGC of the rows shown, after an A-scan on another range left its
// curve: the whole new range when the rows carry the TGC (step and shoot with the TGC diagram
// chosen), none when they do not (a continuous scan records one channel).
class BmodeTgcTest : public BmodeTest, public testing::WithParamInterface<bool> {};

TEST_P(BmodeTgcTest, TgcDiagramShowsTheTgcOfTheRowsShown)
{
    {
        const bool continuous = GetParam();
        start_bmode(continuous);
        f_main->bsw_amode->set_Down(true);
        f_main->modeshow(f_main->bsw_amode);
        press_measure();
        for (int i = 0; i < 5; ++i)
            tick(20000);
        f_main->bsw_measure->set_Down(false);
        f_main->bsw_measureClick();
        ASSERT_GT(ascan_tgc_n, 0);
        const double end_before = ascan_x.back();
        f_main->ev_endms->set_value(end_before + 30);
        ASSERT_NEAR(ascan_x.back(), end_before + 30, 1);
        sonavix::ScopeChannel* tgc = f_bmode->fr_dia2->Scope->Channels()->Items(0);

        f_main->bsw_bmode->set_Down(true);
        f_main->modeshow(f_main->bsw_bmode);
        ASSERT_EQ(mode_nr, 2);
        ASSERT_TRUE(f_bmode->cb_dia3->isChecked());
        f_bmode->ev_ctwidth->set_value(10);
        f_bmode->ev_ctaccu->set_value(3);
        click_start();
        ASSERT_GT(f_bmode->xpos, 0);
        if (continuous) {
            EXPECT_EQ(tgc->Count(), 0);
        } else {
            ASSERT_EQ(tgc->Count(), aparaset.syncpara.danz);
            // Turned upright: depth is y. The virtual unit's TGC is a ramp up to its window's end.
            EXPECT_NEAR(tgc->YData().back(), end_before + 30, 1);
            EXPECT_GT(tgc->XData().back(), 40);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, BmodeTgcTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Continuous" : "StepAndShoot"; });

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
