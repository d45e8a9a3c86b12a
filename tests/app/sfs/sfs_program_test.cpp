// Sound-field scans of the whole program on the virtual instrument: a transducer's Gaussian
// beam seen by the receiver on the stage, across the beam on a line and on arcs around the
// transducer. The scans show the beam's axis and width where the model puts them; also the
// lost-shot rule, the simulated run, the refused starts, the raw files and the angle table.
#include "app/ascan/ascan_splitter.h"
#include "app/ct/u_ctcalc.h"
#include "app/ct/uf_ct.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/scanner/u_scanner.h"
#include "app/sfs/sfs_rules.h"
#include "app/sfs/u_sfsmessen.h"
#include "app/sfs/uf_sfs.h"
#include "emulator/signal/beam_field.h"
#include "app/def/uf_def.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/raw/orvi_arr.h"
#include "instrument/stage/axo_wire.h"
#include "instrument/stage/k_axo.h"
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"
#include "tests/app/program/program_fixture.h"

#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// A repeating timer of 0 ms: runs f at every message processing of the running scan.
struct during_run {
    explicit during_run(std::function<void()> f)
    {
        QObject::connect(&t, &QTimer::timeout, f);
        t.start(0);
    }
    QTimer t;
};

struct Profile {
    double axis = 0;  // x of the maximum, refined by a parabola through its neighbours
    double fwhm = 0;  // full width at half the maximum above the floor
    double peak = 0;
};

// Axis and width of a profile of points sorted by x.
Profile profile_of(const std::vector<double>& x, const std::vector<double>& y)
{
    Profile p;
    const int n = int(y.size());
    if (n < 3)
        return p;
    int k = 0;
    double floor_v = y[0];
    for (int i = 0; i < n; ++i) {
        if (y[i] > y[k])
            k = i;
        floor_v = std::min(floor_v, y[i]);
    }
    p.peak = y[k];
    p.axis = x[k];
    if (k > 0 && k < n - 1) {
        const double d = y[k - 1] - 2 * y[k] + y[k + 1];
        if (d < 0)
            p.axis = x[k] + 0.5 * (y[k - 1] - y[k + 1]) / d * (x[k + 1] - x[k]);
    }
    const double half = floor_v + (y[k] - floor_v) / 2;
    auto cross = [&](int from, int dir) {
        for (int i = from; i + dir >= 0 && i + dir < n; i += dir)
            if (y[i + dir] < half)
                return x[i] + (x[i + dir] - x[i]) * (y[i] - half) / (y[i] - y[i + dir]);
        return x[dir > 0 ? n - 1 : 0];
    };
    p.fwhm = std::fabs(cross(k, 1) - cross(k, -1));
    return p;
}

// x of a Gaussian's maximum from the point of the largest y and its neighbours (a parabola
// through their logarithms is exact for a Gaussian).
double gauss_axis(const std::vector<double>& x, const std::vector<double>& y)
{
    const int k = int(std::max_element(y.begin(), y.end()) - y.begin());
    if (k <= 0 || k + 1 >= int(y.size()) || y[std::size_t(k - 1)] <= 0 || y[std::size_t(k + 1)] <= 0)
        return x[std::size_t(k)];
    const double a = std::log(y[std::size_t(k - 1)]), b = std::log(y[std::size_t(k)]), c = std::log(y[std::size_t(k + 1)]);
    const double d = a - 2 * b + c;
    return d < 0 ? x[std::size_t(k)] + 0.5 * (a - c) / d * (x[std::size_t(k + 1)] - x[std::size_t(k)]) : x[std::size_t(k)];
}

struct RawRow {
    float allz, res1, res2;
    int danz;   // samples per channel of the file
    int filled; // up to the last sample that is not 0
};

std::vector<RawRow> read_raw(const QString& file)
{
    TOrviarr reader;
    reader.simdat = file;
    r_paraset set;
    reader.paraset2zero(&set);
    std::vector<RawRow> rows;
    int n = 0;
    while ((n = reader.load_zeile(&set)) > 0) {
        const Arrsingle& a = set.rzeile.data[1];
        int filled = static_cast<int>(a.size());
        while (filled > 0 && a[std::size_t(filled - 1)] == 0)
            --filled;
        rows.push_back({set.rzeile.headrow.allz, set.rzeile.headrow.reserve[1], set.rzeile.headrow.reserve[2], n, filled});
    }
    reader.fsimul.fclose();
    return rows;
}

bool asked_text(const sonavix::ScriptedUi& s, const QString& text)
{
    for (const auto& a : s.asked())
        if (a.text == text)
            return true;
    return false;
}

class SfsProgramTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The virtual stage keeps the time line of its moves across tests while every test's
        // clock starts anew: this test's clock starts after anything an earlier one moved.
        clock.advance_us(std::int64_t{3600} * 1'000'000 * ++test_hours);
        out = qEnvironmentVariable("SONAVIX_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/sfs/");
        QDir().mkpath(out);
    }

    // The program in the sound-field mode with the beam in the basin.
    void start_sfs(bool along_beam)
    {
        koenner = true;
        auto b = std::make_unique<sonavix::emu::BeamField>();
        b->focus_mm = 40;
        b->waist_mm = 2;
        b->rayleigh_mm = 20;
        b->x_along_beam = along_beam;
        b->distance_mm = along_beam ? 40 : 60;
        b->axis_mm = along_beam ? 2 : 1.5;
        beam = b.get();
        lab->orvi.set_signal(std::move(b));
        start_program();
        ASSERT_NE(f_sfs, nullptr);
        beam->x_microsteps_per_mm = o_axo->ax(1).direction * 1e6 / o_axo->ax(1).mindist;
        beam->z_microsteps_per_degree = o_axo->ax(3).direction / step_angle_deg(o_axo->ax(3));
        f_main->bsw_SFS->set_Down(true);
        f_main->modeshow(f_main->bsw_SFS);
        ASSERT_EQ(mode_nr, 6);
        f_ct->ev_velorange->set_value(20);
        f_sfs->ev_length->set_value(20);
        f_sfs->ev_accul->set_value(0.5);
        f_sfs->cb_centerl->setChecked(true);
        f_sfs->ev_acculvaluechanged();
        f_sfs->rg_direction->set_ItemIndex(1);
    }

    // Two arcs of 20 mm from 40 mm in steps of 0.5 mm, after a short line of 5 mm.
    void two_arcs()
    {
        Tf_sfs& w = *f_sfs;
        w.ev_length->set_value(5);
        w.ev_lineoffset->set_value(40);
        w.ev_width->set_value(20);
        w.ev_accuw->set_value(0.5);
        w.ev_anganz->set_value(2);
        w.ev_anglelength->set_value(20);
    }

    void run(int kind)
    {
        script.answer(sonavix::mb_yes);
        f_sfs->startClick(kind);
    }

    // The X travel of the virtual stage ends mm from where the stage stands (towards -X for a
    // negative mm); with 0 it is as it was.
    void end_of_travel_at(double mm)
    {
        auto& x = lab->stage.axes[0];
        x.limit_plus = 240000;
        x.limit_minus = -240000;
        if (mm == 0)
            return;
        const std::int64_t micro = x.position + std::llround(mm * beam->x_microsteps_per_mm);
        (micro > x.position ? x.limit_plus : x.limit_minus) = micro;
    }

    // The beam's half-maximum width at an axial distance.
    double model_fwhm(double z) const { return 2 * beam->width_at(z) * std::sqrt(std::log(2.0)); }

    void save_picture(QWidget* w, const QString& name)
    {
        f_main->resize(1500, 900);
        f_main->PC_main->setCurrentWidget(f_main->ts_sfs);
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + name));
    }

    QString out;
    sonavix::emu::BeamField* beam = nullptr;
    static inline int test_hours = 0;
};

TEST_F(SfsProgramTest, LineScanShowsTheBeamAxisAndWidth)
{
    start_sfs(false);
    f_sfs->cb_sfsrawsave->setChecked(true);
    const QString ct_raw = QFileInfo(o_orvi->Tarr->rawdat2).fileName();
    run(1);
    EXPECT_TRUE(asked_text(script, QStringLiteral("Scan finished!")));
    ASSERT_EQ(pos_anz, 41);
    EXPECT_DOUBLE_EQ(ct_xaxis.front(), -10);
    EXPECT_NEAR(ct_xaxis.back(), 10, 0.25); // whole motor steps between the shots
    save_picture(f_sfs->fr_dia3, QStringLiteral("line_scan.png"));
    const Profile p = profile_of(ct_xaxis, ct_att);
    EXPECT_NEAR(gauss_axis(ct_xaxis, ct_att), beam->axis_mm, 0.1);
    EXPECT_NEAR(p.fwhm, model_fwhm(60), 0.08 * model_fwhm(60));
    EXPECT_NEAR(p.peak, beam->amplitude * beam->waist_mm / beam->width_at(60), 0.05);
    // Every point has an A-scan of its own: the last one too.
    const std::vector<RawRow> rows = read_raw(sfs_linescan_raw());
    ASSERT_EQ(rows.size(), 41u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_FLOAT_EQ(rows[i].res2, float(ct_xaxis[i]));
    EXPECT_GT(ct_att[40], 0);
    // The CT keeps its own second raw file.
    EXPECT_EQ(QFileInfo(o_orvi->Tarr->rawdat2).fileName(), ct_raw);
    EXPECT_NE(ct_raw, QStringLiteral("last_linescan.barr"));
    // Back at the zero point, the switches as before.
    EXPECT_EQ(o_axo->aktpos()[0], 0);
    EXPECT_FALSE(o_axo->simul);
    EXPECT_FALSE(o_orvi->Tarr->simul);
    EXPECT_FALSE(o_orvi->Tarr->scan_mode);
    EXPECT_EQ(f_sfs->b_startls->width(), 100);
}

// A centred line of 12 mm in both directions and two steps, and one that loses its first
// shots: every shot, where the virtual lab saw the receiver, against the point that shows it,
// and the beam's axis where the beam is.
TEST_F(SfsProgramTest, EveryPointLiesWhereItsShotWas)
{
    start_sfs(false);
    beam->axis_mm = 2;
    lab->orvi.log_shots = true;
    struct Case {
        int direction; // 0 left, 1 right
        double step;
        int lost_first;
    };
    const Case cases[] = {{1, 1, 0}, {0, 1, 0}, {1, 0.5, 0}, {0, 0.5, 0}, {1, 0.5, 2}, {0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.direction ? "right" : "left") << ", " << c.step << " mm, " << c.lost_first << " lost");
        f_sfs->rg_direction->set_ItemIndex(c.direction);
        f_sfs->ev_length->set_value(12);
        f_sfs->ev_accul->set_value(c.step);
        f_sfs->ev_acculvaluechanged();
        script.clear();
        lab->orvi.shot_log.clear();
        lab->orvi.lose_shots = c.lost_first;
        run(1);
        ASSERT_TRUE(asked_text(script, QStringLiteral("Scan finished!")));
        const int n = static_cast<int>(std::lrint(12 / c.step)) + 1;
        ASSERT_EQ(pos_anz, n);
        const auto& shots = lab->orvi.shot_log;
        ASSERT_EQ(static_cast<int>(shots.size()), n);
        for (int k = 0; k < n; ++k) {
            const double x = shots[std::size_t(k)].stage[0] / beam->x_microsteps_per_mm;
            const int point = c.direction == 1 ? k : n - 1 - k;
            EXPECT_NEAR(ct_xaxis[std::size_t(point)], x, 0.01) << "shot " << k;
        }
        EXPECT_NEAR(gauss_axis(ct_xaxis, ct_att), beam->axis_mm, 0.1);
        EXPECT_EQ(o_axo->aktpos()[0], 0);
    }
    lab->orvi.log_shots = false;
}

TEST_F(SfsProgramTest, LostShotsRepeatTheLineSlowerAndLeftRunsBackwards)
{
    start_sfs(false);
    f_sfs->rg_direction->set_ItemIndex(0);
    bool lost = false;
    // The unit misses eight shots at the start of the first line.
    during_run watch([&] {
        if (!lost && scan_active) {
            lab->orvi.lose_shots = 8;
            lost = true;
        }
    });
    script.answer(sonavix::mb_yes).answer(sonavix::mb_yes);
    f_sfs->startClick(1);
    EXPECT_TRUE(lost);
    EXPECT_TRUE(asked_text(script, QStringLiteral("More than 10% Ascan lost!\rDecrease speed (by 5%) and repeat this scan?")));
    EXPECT_DOUBLE_EQ(f_sfs->ev_speed->value(), 95);
    EXPECT_TRUE(asked_text(script, QStringLiteral("Scan finished!")));
    // Right to left: the points are written from the end backwards, so the beam stays where it is.
    const Profile p = profile_of(ct_xaxis, ct_att);
    EXPECT_NEAR(gauss_axis(ct_xaxis, ct_att), beam->axis_mm, 0.1);
    EXPECT_NEAR(p.fwhm, model_fwhm(60), 0.08 * model_fwhm(60));
    EXPECT_EQ(o_axo->aktpos()[0], 0);
}

TEST_F(SfsProgramTest, CancelStopsTheLine)
{
    start_sfs(false);
    during_run watch([&] {
        if (scan_active && !scan_cancel)
            f_sfs->b_cancelClick();
    });
    run(1);
    EXPECT_TRUE(asked_text(script, QStringLiteral("100: Scan canceled")));
    EXPECT_EQ(o_axo->aktpos()[0], 0);
    EXPECT_EQ(f_sfs->b_startls->width(), 100);
}

// A line of 20 mm inside the travel and one whose travel ends after 12 mm, each way: the raw
// file, the points and the curve hold the shots the stage gave, each where it was; the end
// switch is told, and the stage comes back.
TEST_F(SfsProgramTest, LineStoppedByTheEndSwitchKeepsTheRowsMeasured)
{
    start_sfs(false);
    Tf_sfs& w = *f_sfs;
    w.cb_centerl->setChecked(false);
    w.ev_length->set_value(20);
    w.ev_accul->set_value(1);
    w.cb_sfsrawsave->setChecked(true);
    lab->orvi.log_shots = true;
    for (const int direction : {1, 0})
        for (const bool past : {false, true}) {
            SCOPED_TRACE(testing::Message() << (direction ? "right" : "left") << (past ? ", past the end switch" : ", inside the travel"));
            w.rg_direction->set_ItemIndex(direction);
            w.ev_acculvaluechanged();
            const std::int64_t start = lab->stage.axes[0].position;
            end_of_travel_at(past ? (direction ? 12 : -12) : 0);
            script.clear();
            lab->orvi.shot_log.clear();
            run(1);
            end_of_travel_at(0);
            bool told = false;
            for (const auto& a : script.asked())
                told = told || a.text.startsWith(QStringLiteral("12: endswitch while measuring"));
            EXPECT_EQ(told, past);
            EXPECT_EQ(asked_text(script, QStringLiteral("Scan finished!")), !past);
            ASSERT_EQ(pos_anz, 21);
            // Every shot the unit took has its row, at the place of the shot, and no other row.
            std::vector<double> at;
            for (const auto& shot : lab->orvi.shot_log)
                at.push_back(shot.stage[0] / beam->x_microsteps_per_mm - start / beam->x_microsteps_per_mm);
            const std::vector<RawRow> rows = read_raw(sfs_linescan_raw());
            ASSERT_EQ(rows.size(), at.size());
            EXPECT_EQ(int(rows.size()), past ? 13 : 21);
            for (std::size_t k = 0; k < rows.size(); ++k)
                EXPECT_NEAR(rows[k].res2, at[k], 0.02) << "row " << k;
            const sonavix::ScopeChannel* amp = (*w.fr_dia3->Scope->Channels())[0];
            ASSERT_EQ(amp->Count(), int(rows.size()));
            for (double x : amp->XData())
                EXPECT_LE(std::fabs(x), past ? 12.02 : 20.02);
            EXPECT_EQ(lab->stage.axes[0].position, start);
            EXPECT_EQ(o_axo->aktpos()[0], 0);
            if (!past || direction == 0)
                continue;
            // The replay of the line cut short shows the same points.
            const std::vector<double> x0 = amp->XData(), y0 = amp->YData();
            QFile::remove(simlinescan_file);
            ASSERT_TRUE(QFile::copy(sfs_linescan_raw(), simlinescan_file));
            f_main->rg_ascanonline->set_ItemIndex(1);
            script.clear();
            run(1);
            f_main->rg_ascanonline->set_ItemIndex(0);
            EXPECT_TRUE(asked_text(script, QStringLiteral("Scan finished!")));
            ASSERT_EQ(amp->XData().size(), x0.size());
            const double m0 = *std::max_element(y0.begin(), y0.end()), m1 = *std::max_element(amp->YData().begin(), amp->YData().end());
            for (std::size_t k = 0; k < x0.size(); ++k) {
                EXPECT_NEAR(amp->XData()[k], x0[k], 1e-6) << "point " << k;
                EXPECT_NEAR(amp->YData()[k] / m1, y0[k] / m0, 0.05) << "point " << k;
            }
        }
    lab->orvi.log_shots = false;
}

TEST_F(SfsProgramTest, SimulatedLineScanIsEvaluatedFromTheRecording)
{
    lab->stage.unplug();
    start_sfs(false);
    f_sfs->cb_centerl->setChecked(false);
    f_ascan->bsw_fft->set_Down(false);
    run(1);
    lab->stage.plug();
    EXPECT_TRUE(asked_text(script, QStringLiteral("Status: \r  - connection to RQ740 checked\r  - no connection to Scanner Control\r"
                                                  "Please check the USB connection and selections\r\rProgram can start in simulation mode !\r"
                                                  "Start Scans?\r")));
    EXPECT_TRUE(asked_text(script, QStringLiteral("Scan finished!")));
    // The recording's settings: 40 mm in steps of 1 mm, started to the right.
    EXPECT_DOUBLE_EQ(f_sfs->ev_length->value(), 40);
    EXPECT_DOUBLE_EQ(f_sfs->ev_accul->value(), 1);
    EXPECT_EQ(f_sfs->rg_direction->ItemIndex(), 1);
    ASSERT_EQ(pos_anz, 41);
    // The recorded beam lies across the middle of the line, as wide as 50 mm from the
    // transducer of the virtual lab's beam.
    const Profile p = profile_of(ct_xaxis, ct_att);
    EXPECT_NEAR(p.axis, 20, 1);
    EXPECT_NEAR(p.fwhm, model_fwhm(50), 1);
    EXPECT_FALSE(f_ascan->bsw_fft->Down());
    EXPECT_FALSE(o_orvi->Tarr->simul);
}

TEST_F(SfsProgramTest, ImpossibleSettingsAreRefusedBeforeTheStageMoves)
{
    start_sfs(true);
    struct Case {
        const char* what;
        std::function<void()> set, reset;
        int kind;
    };
    const int mindist = o_axo->ax(1).mindist;
    const Case cases[] = {
        {"trigger spacing 0", [] { o_axo->ax(1).mindist = 2'000'000; }, [=] { o_axo->ax(1).mindist = mindist; }, 1},
        {"radius 0", [] { f_sfs->ev_lineoffset->set_value(0); }, [] { f_sfs->ev_lineoffset->set_value(40); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lab->stage.clear_move_log();
        script.clear();
        c.set();
        run(c.kind);
        c.reset();
        int warnings = 0;
        for (const auto& a : script.asked())
            warnings += a.kind == sonavix::ScriptedUi::Kind::Message && a.msg_kind == sonavix::MsgKind::Warning;
        EXPECT_EQ(warnings, 1);
        EXPECT_FALSE(asked_text(script, QStringLiteral("Scan finished!")));
        EXPECT_TRUE(lab->stage.move_log().empty());
        EXPECT_FALSE(o_axo->simul);
        EXPECT_FALSE(o_orvi->Tarr->simul);
        EXPECT_DOUBLE_EQ(scan_starttime, -1.0);
    }
}

// Two arcs of 40 and 50 mm around the transducer, each in the "." and the "," locale.
TEST_F(SfsProgramTest, AngleScanShowsTheBeamAndWritesItsTable)
{
    start_sfs(true);
    beam->noise = 0; // the table byte for byte
    Tf_sfs& w = *f_sfs;
    // A short line geometry: the arcs need more shots than its 11 points.
    two_arcs();
    EXPECT_DOUBLE_EQ(w.ev_angdl->value(), 10);
    w.cb_centerl->setChecked(false);
    w.cb_dia2->set_checked(true);
    w.diaselection();
    w.cb_sfsrawsave->setChecked(true);
    // The first arc's range as the scan sets it for the next ones (20 us around the arrival), so
    // every row of the second raw file has the same length.
    f_main->ev_beginms->set_value(17);
    f_main->ev_endms->set_value(37);
    const sfs_arc a40 = sfs_angle_steps(40, 20, 0.5, step_angle_deg(o_axo->ax(3)) * 1000.0);
    const sfs_arc a50 = sfs_angle_steps(50, 20, 0.5, step_angle_deg(o_axo->ax(3)) * 1000.0);
    ASSERT_GT(a40.count + 1, 11);

    QByteArray tables[2];
    const QLocale locales[2] = {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)};
    lab->orvi.log_shots = true;
    std::int64_t z_start = 0;
    for (int l = 0; l < 2; ++l) {
        QLocale::setDefault(locales[l]);
        script.clear();
        w.cb_angledat->setChecked(true);
        lab->orvi.shot_log.clear();
        z_start = lab->stage.axes[2].position;
        run(2);
        EXPECT_TRUE(asked_text(script, QStringLiteral("Scan finished!")));
        EXPECT_FALSE(w.cb_angledat->isChecked());
        QFile f(sfs_anglefile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        tables[l] = f.readAll();
        QFile copy(out + QStringLiteral("last-angle_%1.dat").arg(l));
        if (copy.open(QIODevice::WriteOnly))
            copy.write(tables[l]);
        EXPECT_EQ(o_axo->aktpos()[0], 0);
        EXPECT_EQ(o_axo->aktpos()[2], 0);
    }
    QLocale::setDefault(locales[0]);
    // Latin-1, CRLF, the header and one line per shot of both arcs.
    EXPECT_TRUE(tables[0].startsWith("rad [mm]\tangle [\xB0] \tamp\tvel\r\n"));
    EXPECT_EQ(tables[0].count("\r\n"), 1 + (a40.count + 1) + (a50.count + 1));
    EXPECT_EQ(tables[0].count("\n50.0\t"), a50.count + 1);
    QByteArray comma = tables[0];
    comma.replace('.', ',');
    EXPECT_EQ(tables[1], comma);

    // One channel per arc, amplitude over r tan(phi): the axis and the width of the model.
    sonavix::ScopeChannels* ch = w.fr_dia3->Scope->Channels();
    const double z[2] = {40, 50};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        sonavix::ScopeChannel* c = (*ch)[k];
        EXPECT_EQ(c->Name(), k == 0 ? QStringLiteral("R= 40mm") : QStringLiteral("R= 50mm"));
        ASSERT_EQ(c->Count(), (k == 0 ? a40 : a50).count + 1);
        const Profile p = profile_of(c->XData(), c->YData());
        EXPECT_NEAR(p.axis, beam->axis_mm * z[k] / std::sqrt(z[k] * z[k] - 4), 0.25);
        EXPECT_NEAR(p.fwhm, model_fwhm(z[k]), 0.1 * model_fwhm(z[k]));
    }
    // Waterfall rows: the arcs' rows lie at their radii and carry the beam in the cell of its
    // axis; every cell is centred on the positions it holds, to within half a cell.
    const sonavix::TSLWaterfall* wf = w.fr_2dia->wscope;
    double lo = 0, hi = 0, a0 = 0, a1 = 0;
    wf->YAxis()->homeRange(lo, hi);
    wf->XAxis()->homeRange(a0, a1);
    int arcs = 0;
    for (int i = 0; i < wf->LineCount(); ++i) {
        const std::vector<float>& row = wf->Line(i);
        if (row.empty() || *std::max_element(row.begin(), row.end()) <= 0)
            continue;
        EXPECT_EQ(int(row.size()), 41);
        EXPECT_NEAR(a0 + (i + 0.5) * (a1 - a0) / wf->samples(), z[std::min(arcs, 1)], 0.5) << "row " << i;
        ++arcs;
        const double axis_x = beam->axis_mm * 40 / std::sqrt(40.0 * 40 - 4);
        EXPECT_NEAR(lo + (std::max_element(row.begin(), row.end()) - row.begin() + 0.5) * (hi - lo) / 41, axis_x, 0.5 + 0.25);
    }
    EXPECT_EQ(arcs, 2);
    for (int k = 0; k < 2; ++k) {
        const sonavix::ScopeChannel* c = (*ch)[k];
        for (double x : c->XData()) {
            const int cell = sfs_row_cell(x, 0.5f, 41);
            if (cell >= 0) {
                EXPECT_NEAR(lo + (cell + 0.5) * (hi - lo) / 41, x, 0.25 + 1e-6);
            }
        }
    }
    // Each shot's angle label against the angle the virtual lab turned the transducer to.
    const auto& shots = lab->orvi.shot_log;
    lab->orvi.log_shots = false;
    save_picture(w.fr_2dia, QStringLiteral("angle_scan_waterfall.png"));
    save_picture(w.fr_dia3, QStringLiteral("angle_scan_arcs.png"));

    // The second raw file: every shot with its angle and radius.
    const std::vector<RawRow> rows = read_raw(sfs_anglescan_raw());
    ASSERT_EQ(int(rows.size()), (a40.count + 1) + (a50.count + 1));
    ASSERT_EQ(shots.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_NEAR(rows[i].res1, (shots[i].stage[2] - z_start) / beam->z_microsteps_per_degree, 0.01) << "shot " << i;
    EXPECT_FLOAT_EQ(rows.front().res2, 40);
    EXPECT_FLOAT_EQ(rows.back().res2, 50);
    EXPECT_NEAR(rows.front().res1, -a40.count / 2 * a40.increment, 1e-4);
}

// One arc and three (40, 44 and 48 mm), recorded by "rawsave" into the scan's own raw file or
// by "&raw save" into the raw-data file. The range follows the arcs (the first keeps the user's,
// the others take 20 us around their arrival), so the rows differ in length: the files hold
// every arc's rows, each with its own angle and radius, in rows of the longest arc, a shorter
// one followed by zeros. A replay of the scan's raw file shows the same arcs.
TEST_F(SfsProgramTest, RawFilesOfAnAngleScanHoldEveryArc)
{
    start_sfs(true);
    Tf_sfs& w = *f_sfs;
    w.ev_length->set_value(5);
    w.cb_centerl->setChecked(false);
    w.ev_lineoffset->set_value(40);
    w.ev_width->set_value(10);
    w.ev_accuw->set_value(1);
    w.cb_dia2->set_checked(true);
    w.diaselection();
    struct Case {
        int arcs;
        bool own_file;     // "rawsave" of the SFS tab, else "&raw save"
        int begin, end;    // the user's range, us
    };
    const Case cases[] = {{1, true, 10, 50}, {1, false, 10, 50}, {3, true, 10, 50}, {3, false, 20, 35}};
    const double sps = TOrvi::get_sps(aparaset.syncpara.samplerate);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arcs << " arcs, " << (c.own_file ? "rawsave" : "&raw save"));
        w.ev_anganz->set_value(c.arcs);
        w.ev_anglelength->set_value(12);
        w.cb_sfsrawsave->setChecked(c.own_file);
        if (!c.own_file)
            f_main->m_rawsaveClick();
        ASSERT_EQ(o_orvi->Tarr->rawsave, !c.own_file);
        f_main->ev_beginms->set_value(c.begin);
        f_main->ev_endms->set_value(c.end);
        script.clear();
        run(2);
        if (!c.own_file)
            f_main->m_rawsaveClick();
        EXPECT_TRUE(asked_text(script, QStringLiteral("Scan finished!")));
        const std::vector<RawRow> rows = read_raw(c.own_file ? sfs_anglescan_raw() : o_orvi->Tarr->rawdat);
        std::size_t k = 0;
        int longest = 0;
        for (int arc = 0; arc < c.arcs; ++arc) {
            const float r = 40.0f + 4.0f * arc;
            const sfs_arc a = sfs_angle_steps(r, 10, 1, step_angle_deg(o_axo->ax(3)) * 1000.0);
            const double t = r / f_main->ev_soundspeed->value() * 1000;
            const int own = int(std::lrint(sps / 1e6 * (arc == 0 ? c.end - c.begin : std::lrint(t + 10) - std::lrint(t - 10))));
            longest = std::max(longest, own);
            for (int i = 0; i <= a.count; ++i, ++k) {
                ASSERT_LT(k, rows.size());
                EXPECT_FLOAT_EQ(rows[k].res2, r) << "row " << k;
                EXPECT_NEAR(rows[k].res1, (i - a.count / 2.0) * a.increment, 1e-4) << "row " << k;
                EXPECT_LE(rows[k].filled, own) << "row " << k;
                EXPECT_GT(rows[k].filled, own / 2) << "row " << k;
            }
        }
        EXPECT_EQ(k, rows.size());
        ASSERT_FALSE(rows.empty());
        EXPECT_NEAR(rows.front().danz, longest, 1);
        EXPECT_EQ(o_axo->aktpos()[2], 0);
    }
    w.cb_sfsrawsave->setChecked(false);

    // The replay of the three arcs recorded last by "rawsave".
    w.ev_anganz->set_value(3);
    f_main->ev_beginms->set_value(10);
    f_main->ev_endms->set_value(50);
    w.cb_sfsrawsave->setChecked(true);
    run(2);
    w.cb_sfsrawsave->setChecked(false);
    sonavix::ScopeChannels* ch = w.fr_dia3->Scope->Channels();
    struct Arc {
        QString name;
        std::vector<double> x, y;
    };
    std::vector<Arc> live;
    for (int i = 0; i < 3; ++i)
        live.push_back({(*ch)[i]->Name(), (*ch)[i]->XData(), (*ch)[i]->YData()});
    QFile::remove(simanglescan_file);
    ASSERT_TRUE(QFile::copy(sfs_anglescan_raw(), simanglescan_file));
    w.ev_anganz->set_value(1); // the recording's settings come back with the replay
    f_main->rg_ascanonline->set_ItemIndex(1);
    script.clear();
    run(2);
    f_main->rg_ascanonline->set_ItemIndex(0);
    EXPECT_TRUE(asked_text(script, QStringLiteral("Scan finished!")));
    EXPECT_DOUBLE_EQ(w.ev_anganz->value(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "replayed arc " << i);
        const sonavix::ScopeChannel* c = (*ch)[i];
        EXPECT_EQ(c->Name(), live[std::size_t(i)].name);
        ASSERT_EQ(c->XData().size(), live[std::size_t(i)].x.size());
        // The replay filters its A-scans: the same arc to within a scale.
        const std::vector<double>& y0 = live[std::size_t(i)].y;
        const std::vector<double>& y1 = c->YData();
        const double m0 = *std::max_element(y0.begin(), y0.end()), m1 = *std::max_element(y1.begin(), y1.end());
        ASSERT_GT(m0, 0);
        ASSERT_GT(m1, 0);
        for (std::size_t j = 0; j < y0.size(); ++j) {
            EXPECT_NEAR(c->XData()[j], live[std::size_t(i)].x[j], 1e-6);
            EXPECT_NEAR(y1[j] / m1, y0[j] / m0, 0.05) << "shot " << j;
        }
    }
}

// "Left" with three arcs from 10 mm: the receiver moves outwards to the left, the radius grows,
// and the user's A-scan range comes back after the run.
TEST_F(SfsProgramTest, LeftAngleScanGrowsItsRadiusAndGivesTheRangeBack)
{
    start_sfs(true);
    Tf_sfs& w = *f_sfs;
    // Restored at the start, the delta length already follows one arc.
    EXPECT_DOUBLE_EQ(w.ev_anganz->value(), 1);
    EXPECT_DOUBLE_EQ(w.ev_angdl->value(), 0);
    w.ev_length->set_value(5);
    w.cb_centerl->setChecked(false);
    w.rg_direction->set_ItemIndex(0);
    w.ev_lineoffset->set_value(10);
    w.ev_width->set_value(20);
    w.ev_accuw->set_value(0.5);
    w.ev_anganz->set_value(3);
    w.ev_anglelength->set_value(20);
    EXPECT_NEAR(w.ev_angdl->value(), 20.0 / 3, 0.005);
    f_main->ev_beginms->set_value(5);
    f_main->ev_endms->set_value(60);
    const double begin_mm = f_main->ev_beginmm->value(), end_mm = f_main->ev_endmm->value();
    lab->stage.clear_move_log();
    run(2);
    EXPECT_TRUE(asked_text(script, QStringLiteral("Scan finished!")));
    sonavix::ScopeChannels* ch = w.fr_dia3->Scope->Channels();
    ASSERT_GE(ch->count(), 3);
    EXPECT_EQ((*ch)[0]->Name(), QStringLiteral("R= 10mm"));
    EXPECT_EQ((*ch)[1]->Name(), QStringLiteral("R= 17mm"));
    EXPECT_EQ((*ch)[2]->Name(), QStringLiteral("R= 23mm"));
    // Both moves between the arcs go one way (to the left), the return the other.
    std::vector<int> x_dirs;
    for (const auto& m : lab->stage.move_log())
        if (m.axis == 0 && m.steps > 0)
            x_dirs.push_back(m.dir);
    ASSERT_EQ(x_dirs.size(), 3u);
    EXPECT_EQ(x_dirs[0], x_dirs[1]);
    EXPECT_NE(x_dirs[2], x_dirs[0]);
    EXPECT_DOUBLE_EQ(f_main->ev_beginms->value(), 5);
    EXPECT_DOUBLE_EQ(f_main->ev_endms->value(), 60);
    EXPECT_DOUBLE_EQ(f_main->ev_beginmm->value(), begin_mm);
    EXPECT_DOUBLE_EQ(f_main->ev_endmm->value(), end_mm);
    EXPECT_DOUBLE_EQ(f_orvi->ev_delay->value(), 5);
    // A simulated run shows the recording's range; the user's comes back too.
    f_main->rg_ascanonline->set_ItemIndex(1);
    run(2);
    EXPECT_DOUBLE_EQ(f_main->ev_beginms->value(), 5);
    EXPECT_DOUBLE_EQ(f_main->ev_endms->value(), 60);
    // Depths of that range for the sound path the unit is set to now.
    const double c = 1.0 / (aparaset.syncpara.schallmode + 1) * f_main->ev_soundspeed->value() * 0.001;
    EXPECT_NEAR(f_main->ev_beginmm->value(), 5 * c, 1e-9);
    EXPECT_NEAR(f_main->ev_endmm->value(), 60 * c, 1e-9);
    f_main->rg_ascanonline->set_ItemIndex(0);
}

// A quarter of the first arc's shots lost: that arc again, slower; the second arc once.
TEST_F(SfsProgramTest, LostShotsRepeatTheArcSlower)
{
    start_sfs(true);
    Tf_sfs& w = *f_sfs;
    two_arcs();
    w.cb_centerl->setChecked(false);
    // 20 % turns with speed code 2, 15 % with code 1.
    w.ev_speed->set_value(20);
    const sfs_arc a40 = sfs_angle_steps(40, 20, 0.5, step_angle_deg(o_axo->ax(3)) * 1000.0);
    const sfs_arc a50 = sfs_angle_steps(50, 20, 0.5, step_angle_deg(o_axo->ax(3)) * 1000.0);
    bool lost = false;
    during_run watch([&] {
        if (!lost && scan_active) {
            lab->orvi.lose_shots = (a40.count + 1) / 4;
            lost = true;
        }
    });
    lab->stage.clear_move_log();
    script.answer(sonavix::mb_yes).answer(sonavix::mb_yes);
    f_sfs->startClick(2);
    EXPECT_TRUE(lost);
    int questions = 0;
    for (const auto& q : script.asked())
        questions += q.text == QStringLiteral("More than 10% Ascan lost!\rDecrease speed (by 5%) and repeat this scan?");
    EXPECT_EQ(questions, 1);
    EXPECT_DOUBLE_EQ(w.ev_speed->value(), 15);
    EXPECT_EQ(sfs_speedcode, 1);
    EXPECT_TRUE(asked_text(script, QStringLiteral("Scan finished!")));
    // Sweeps of the rotation axis: the first arc twice, the second once.
    std::vector<std::int64_t> sweeps;
    for (const auto& m : lab->stage.move_log())
        if (m.axis == 2 && m.dir == -lab->stage.move_log().front().dir)
            sweeps.push_back(m.steps);
    const std::vector<std::int64_t> expected{a40.count * a40.spacing, a40.count * a40.spacing, a50.count * a50.spacing};
    EXPECT_EQ(sweeps, expected);
    // The repeated arc is evaluated in full, its beam where the model puts it.
    sonavix::ScopeChannels* ch = w.fr_dia3->Scope->Channels();
    ASSERT_EQ((*ch)[0]->Count(), a40.count + 1);
    ASSERT_EQ((*ch)[1]->Count(), a50.count + 1);
    const Profile p = profile_of((*ch)[0]->XData(), (*ch)[0]->YData());
    EXPECT_NEAR(p.axis, beam->axis_mm * 40 / std::sqrt(40.0 * 40 - 4), 0.25);
    EXPECT_NEAR(p.fwhm, model_fwhm(40), 0.1 * model_fwhm(40));
    EXPECT_EQ(o_axo->aktpos()[0], 0);
    EXPECT_EQ(o_axo->aktpos()[2], 0);
}

// The stage refuses the first arc's trigger spacing: the failed arc is asked about; repeated
// ("Yes") or left ("No"), the scan goes on to the next arc, and the final message tells of the
// failure either way.
TEST_F(SfsProgramTest, FailedArcIsReportedAndTheNextArcFollows)
{
    struct Case {
        sonavix::MsgButton answer;
        int sweeps_of_first; // the first arc's sweeps
    } cases[] = {{sonavix::mb_yes, 2}, {sonavix::mb_no, 1}};
    start_sfs(true);
    Tf_sfs& w = *f_sfs;
    two_arcs();
    w.cb_centerl->setChecked(false);
    const sfs_arc a40 = sfs_angle_steps(40, 20, 0.5, step_angle_deg(o_axo->ax(3)) * 1000.0);
    const sfs_arc a50 = sfs_angle_steps(50, 20, 0.5, step_angle_deg(o_axo->ax(3)) * 1000.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer == sonavix::mb_yes ? "Yes" : "No");
        script.clear();
        lab->stage.clear_move_log();
        lab->stage.refuse[38] = {1, 1}; // the trigger spacing, once
        script.answer(sonavix::mb_yes).answer(c.answer);
        f_sfs->startClick(2);
        lab->stage.refuse.clear();
        int asked = 0;
        bool told = false;
        for (const auto& a : script.asked()) {
            asked += a.text.startsWith(QStringLiteral("Error moving position\r")) && a.text.endsWith(QStringLiteral("\rRepeat this scan?"));
            told = told || a.text.startsWith(QStringLiteral("11: error start moving"));
        }
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(told);
        EXPECT_FALSE(asked_text(script, QStringLiteral("Scan finished!")));
        std::vector<std::int64_t> sweeps;
        for (const auto& m : lab->stage.move_log())
            if (m.axis == 2 && m.dir == -lab->stage.move_log().front().dir)
                sweeps.push_back(m.steps);
        std::vector<std::int64_t> expected(std::size_t(c.sweeps_of_first), a40.count * a40.spacing);
        expected.push_back(a50.count * a50.spacing);
        EXPECT_EQ(sweeps, expected);
        // The second arc is evaluated in full.
        int points50 = -1;
        sonavix::ScopeChannels* ch = w.fr_dia3->Scope->Channels();
        for (int i = 0; i < ch->Count(); ++i)
            if ((*ch)[i]->Name() == QStringLiteral("R= 50mm"))
                points50 = (*ch)[i]->Count();
        EXPECT_EQ(points50, a50.count + 1);
        EXPECT_EQ(o_axo->aktpos()[0], 0);
        EXPECT_EQ(o_axo->aktpos()[2], 0);
    }
}

// After a scan the A-scan runs again as before; the control window is set back only once the
// scan's acquisition has stopped. Without the stage the unit is still put on its external
// trigger, as for a CT.
TEST_F(SfsProgramTest, ScanGivesTheAScanBackAfterItsAcquisitionStopped)
{
    start_sfs(false);
    f_sfs->cb_centerl->setChecked(false);
    bool external = false;
    std::vector<bool> acquiring_at_reset; // when the trigger went back to "intern"
    QObject::connect(f_orvi->rg_trigger, &Trg::OnClick, f_orvi, [&] {
        if (f_orvi->rg_trigger->ItemIndex() == 1)
            external = true;
        else if (external)
            acquiring_at_reset.push_back(f_main->bsw_measure->Down() || o_orvi->running());
    });
    for (bool stage : {true, false}) {
        SCOPED_TRACE(stage ? "stage online" : "no stage");
        if (!stage)
            lab->stage.unplug();
        press_measure();
        ASSERT_TRUE(o_orvi->running());
        script.clear();
        external = false;
        acquiring_at_reset.clear();
        run(1);
        EXPECT_TRUE(asked_text(script, QStringLiteral("Scan finished!")));
        EXPECT_TRUE(external);
        // Online the trigger stays "extern" until the end; a replay takes the recording's.
        if (stage) {
            EXPECT_EQ(acquiring_at_reset, std::vector<bool>{false});
        }
        EXPECT_TRUE(f_main->bsw_measure->Down());
        EXPECT_TRUE(o_orvi->running());
        EXPECT_EQ(f_orvi->rg_trigger->ItemIndex(), 0);
        EXPECT_EQ(f_main->sv_trigger->l0_text(), QStringLiteral("Trigger intern"));
        EXPECT_EQ(f_orvi->rg_typ->ItemIndex(), 1);
        EXPECT_FALSE(o_orvi->Tarr->scan_mode);
        f_main->bsw_measure->set_Down(false);
        f_main->bsw_measureClick();
    }
    lab->stage.plug();
}

TEST_F(SfsProgramTest, WindowLimitsTheBasinAndFollowsTheExpertFlag)
{
    start_sfs(false);
    Tf_sfs& w = *f_sfs;
    // Line geometry on every change of length, step and centring.
    w.ev_length->set_value(80);
    w.ev_accul->set_value(0.5);
    EXPECT_EQ(pos_anz, 161);
    // The points lie where the shots are: a trigger spacing of whole motor steps apart from the
    // line's start, the last one short of the end by less than a step's rounding.
    const double d = sfs_trigsw * o_axo->ax(1).mindist * 1e-6;
    EXPECT_DOUBLE_EQ(ct_xaxis.front(), -40);
    EXPECT_NEAR(ct_xaxis[1] - ct_xaxis[0], d, 1e-9);
    EXPECT_NEAR(ct_xaxis.back(), 40, 0.25);
    EXPECT_FLOAT_EQ(sfs_startoff, -40);
    EXPECT_FLOAT_EQ(sfs_expected, 161);
    EXPECT_GE(sfs_trigsw, 1);
    EXPECT_EQ(sfs_length, 160 * sfs_trigsw * o_axo->ax(1).mindist); // the stage runs just the shots' path
    w.cb_centerl->setChecked(false);
    w.ev_acculvaluechanged();
    EXPECT_EQ(pos_anz, 161);
    EXPECT_DOUBLE_EQ(ct_xaxis.front(), 0);
    EXPECT_NEAR(ct_xaxis.back(), 80, 0.25);
    EXPECT_FLOAT_EQ(sfs_startoff, 0);
    w.ev_length->set_value(21.3); // to whole steps
    EXPECT_DOUBLE_EQ(w.ev_length->value(), 21.5);
    w.ev_anganz->set_value(4);
    EXPECT_DOUBLE_EQ(w.ev_angdl->value(), w.ev_anglelength->value() / 4);
    w.ev_anganz->set_value(1);
    EXPECT_DOUBLE_EQ(w.ev_angdl->value(), 0);
    script.clear();
    w.ev_lineoffset->set_value(300);
    w.ev_anglelength->set_value(150);
    EXPECT_DOUBLE_EQ(w.ev_anglelength->value(), 100);
    EXPECT_FLOAT_EQ(w.anglescanlength, 400);
    EXPECT_TRUE(asked_text(script, sfs_basin_text()));
    // Only the waterfall: it fills the display area.
    for (Tmcb* m : {w.cb_dia11, w.cb_dia12, w.cb_dia13})
        m->set_checked(false);
    w.cb_dia2->set_checked(true);
    w.diaselection();
    EXPECT_FALSE(w.cp_mil->isVisibleTo(w.p_mitte));
    EXPECT_TRUE(w.cp_sfs->isVisibleTo(w.p_mitte));
    EXPECT_FALSE(w.spl_x->isVisibleTo(w.p_mitte));
    // Outside expert mode only the line scan is offered.
    koenner = false;
    w.activate();
    EXPECT_EQ(w.b_startas->width(), 0);
    EXPECT_FALSE(w.cp_angleparams->isVisibleTo(w.p_scrollbox));
    EXPECT_EQ(w.b_startls->width(), 100);
}

} // namespace

// The angle scans' image: "Depth" along the arcs' radii (up its left side when drawn
// vertically), the sideways position in mm across them, and values across its width before
// the first scan too.
TEST_F(SfsProgramTest, AngleScanImageCarriesItsLabelsAndValues)
{
    start_sfs(true);
    sonavix::TSLWaterfall* w = f_sfs->fr_2dia->wscope;
    for (const bool vertical : {true, false, true}) {
        f_sfs->cb_vertical->setChecked(vertical);
        f_sfs->cb_verticalClick();
        ASSERT_EQ(w->vertical(), vertical);
        EXPECT_EQ(w->XAxis()->Label(), QStringLiteral("Depth")) << vertical;
        EXPECT_EQ(w->YAxis()->Label(), QStringLiteral("Scanner Position [mm]")) << vertical;
    }
    double lo = 0, hi = 0;
    w->YAxis()->homeRange(lo, hi);
    // A cell of the accuracy beyond the width's half on each side: the end cells are centred on
    // the width's ends.
    const float acc = static_cast<float>(f_sfs->ev_accuw->value());
    const double half = f_sfs->ev_width->value() / 2 + acc / 2.0;
    EXPECT_DOUBLE_EQ(lo, -half);
    EXPECT_DOUBLE_EQ(hi, half);
    double step = 0;
    EXPECT_GE(w->YAxis()->ticks(300, 40, step).size(), 3u);
}

// The beam's axis lies 2 mm beside the zero point towards +X: on the field image its hottest
// cell lies on that side, right of the centre as the curve beside it shows it, and "Y inverse"
// mirrors the image.
TEST_F(SfsProgramTest, FieldImageShowsTheBeamOnItsSide)
{
    start_sfs(true);
    Tf_sfs& w = *f_sfs;
    w.ev_length->set_value(5);
    w.cb_centerl->setChecked(false);
    w.ev_lineoffset->set_value(40);
    w.ev_width->set_value(20);
    w.ev_accuw->set_value(1);
    w.ev_anganz->set_value(1);
    for (Tmcb* m : {w.cb_dia11, w.cb_dia12})
        m->set_checked(false);
    w.cb_dia2->set_checked(true);
    w.diaselection();
    run(2);
    ASSERT_TRUE(asked_text(script, QStringLiteral("Scan finished!")));
    sonavix::TSLWaterfall* wf = w.fr_2dia->wscope;
    ASSERT_TRUE(wf->vertical());
    // The arc's row and its hottest cell.
    int row = -1;
    for (int i = 0; i < wf->LineCount(); ++i)
        if (!wf->Line(i).empty() && *std::max_element(wf->Line(i).begin(), wf->Line(i).end()) > 0)
            row = i;
    ASSERT_GE(row, 0);
    const std::vector<float>& cells = wf->Line(row);
    const int hot = int(std::max_element(cells.begin(), cells.end()) - cells.begin());
    double lo = 0, hi = 0;
    wf->YAxis()->homeRange(lo, hi);
    const double hot_mm = lo + (hot + 0.5) * (hi - lo) / double(cells.size());
    EXPECT_NEAR(hot_mm, beam->axis_mm, 1.0);
    const sonavix::ScopeChannel* curve = (*w.fr_dia3->Scope->Channels())[0];
    const auto top = std::max_element(curve->YData().begin(), curve->YData().end());
    EXPECT_GT(curve->XData()[std::size_t(top - curve->YData().begin())], 0);
    for (const bool inverse : {false, true, false}) {
        SCOPED_TRACE(inverse ? "Y inverse" : "as measured");
        w.cb_inverse->setChecked(inverse);
        w.cb_inverseClick();
        save_picture(w.fr_2dia, inverse ? QStringLiteral("field_image_inverse.png") : QStringLiteral("field_image.png"));
        const double centre = wf->ValueToPixel(row, 0).x(), at = wf->ValueToPixel(row, hot_mm).x();
        EXPECT_EQ(at > centre, !inverse);
        EXPECT_NE(at, centre);
    }
}
