// Raw recordings across the runs: with raw saving on, each kind of run records its rows into the
// raw-data file, and the A-scan the run gives back (when one ran before) does not record over
// them: the file stays as the run left it until the user starts the A-scan or raw saving again,
// and the Info column says so meanwhile. The recording the user then begins has a header that
// describes its rows, not the run's.
#include "app/bmode/uf_bmode.h"
#include "app/ct/uf_ct.h"
#include "app/scanner/run_hold.h"
#include "app/sfs/uf_sfs.h"
#include "instrument/raw/orvi_arr.h"
#include "instrument/raw/raw_format.h"
#include "instrument/stage/k_axo.h"
#include "tests/app/program/program_fixture.h"

#include <QTimer>

#include <cstring>
#include <ostream>

namespace {

enum class Kind { b_continuous, b_step, m_scan, ct, line, angle };

struct RecCase {
    const char* name;
    Kind run;
    bool ascan_before; // the A-scan streams (and records) when the run starts
};

std::ostream& operator<<(std::ostream& o, const RecCase& c) { return o << c.name; }

// A raw file as bytes: its header and row heads, whole rows only.
struct RawFile {
    QByteArray bytes;
    r_headarr head;
    raw_layout layout;
    std::vector<r_headrow> rows;
    qint64 cut = 0; // bytes after the last whole row
    bool ok = false;
};

RawFile read_file(const QString& name)
{
    RawFile r;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    r.bytes = f.readAll();
    const auto* p = reinterpret_cast<const std::uint8_t*>(r.bytes.constData());
    if (raw_parse_front(p, static_cast<std::size_t>(r.bytes.size()), &r.head, &r.layout) != raw_fault::none)
        return r;
    const qint64 rowb = r.layout.row_bytes();
    qint64 at = r.layout.first_row();
    for (; at + rowb <= r.bytes.size(); at += rowb) {
        std::array<float, 16> h;
        raw_get_singles(h.data(), p + at, h.size());
        r.rows.push_back(headrow_from_singles(h));
    }
    r.cut = r.bytes.size() - at;
    r.ok = true;
    return r;
}

class RawRecordingTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        clock.advance_us(std::int64_t{3600} * 1'000'000 * ++case_hours);
        auto& st = lab->stage;
        st.rts_changed(st.port(), true);
        st.rts_changed(st.port(), false);
        st.rts_changed(st.port(), true);
        for (auto& a : st.axes)
            a.position = 0;
    }

    void TearDown() override
    {
        delete watcher.data();
        ProgramTest::TearDown();
    }

    QString raw_name() const { return o_orvi->Tarr->rawdat; }

    // The measuring timer's ticks for a while: none while the measurement is off.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            if (f_def->messtimer->isActive())
                tick(20000);
            else
                clock.advance_us(20000);
        }
    }

    // The user's own start of the A-scan, as the button's click gives it.
    void user_starts_ascan()
    {
        f_main->bsw_measure->set_Down(true);
        f_main->bsw_measure->Click();
        ASSERT_TRUE(f_main->bsw_measure->Down());
    }

    void user_stops_ascan()
    {
        f_main->bsw_measure->set_Down(false);
        f_main->bsw_measure->Click();
    }

    // While the run records: the set its rows are taken with, and the raw file as it grows.
    void watch_run()
    {
        auto* t = new QTimer(f_main);
        watcher = t;
        t->setInterval(0);
        QObject::connect(t, &QTimer::timeout, t, [this] {
            if (!RunHold::active() || !o_orvi->running() || !o_orvi->Tarr->fraw.is_open())
                return;
            run_set = aparaset.syncpara;
            run_reserve = aparaset.headarr.reserve;
            run_seen = true;
            if (QFileInfo(raw_name()).size() != during_run.size())
                during_run = read_file(raw_name()).bytes;
        });
        t->start();
    }

    void to_mode(sonavix::TFlatSpeedButton* b, int nr)
    {
        b->set_Down(true);
        f_main->modeshow(b);
        ASSERT_EQ(mode_nr, nr);
    }

    void stage_online()
    {
        f_main->rg_ctonline->set_ItemIndex(0);
        f_main->b_refreshClick();
        ASSERT_FALSE(o_axo->simul);
    }

    void run_bmode(Kind r)
    {
        if (r == Kind::m_scan) {
            to_mode(f_main->bsw_mmode, 3);
            // The M-scan runs until its button is released.
            auto* t = new QTimer(f_main);
            int passes = 0;
            t->setInterval(0);
            QObject::connect(t, &QTimer::timeout, t, [t, &passes, this] {
                clock.advance_us(20000);
                if (++passes < 60)
                    return;
                t->stop();
                f_bmode->bsw_start->set_Down(false);
                f_bmode->bsw_startClick(f_bmode->bsw_start);
            });
            t->start();
            f_bmode->bsw_start->set_Down(true);
            f_bmode->bsw_startClick(f_bmode->bsw_start);
            delete t;
            return;
        }
        stage_online();
        to_mode(f_main->bsw_bmode, 2);
        f_bmode->show_it();
        f_bmode->rg_scantyp->set_ItemIndex(1);
        f_bmode->cb_externaltrigger->setChecked(r == Kind::b_continuous);
        f_bmode->ev_ctwidth->set_value(r == Kind::b_continuous ? 20 : 6);
        f_bmode->ev_ctaccu->set_value(r == Kind::b_continuous ? 1 : 3);
        f_bmode->rg_direction->set_ItemIndex(1);
        f_bmode->ev_ctspeed->set_value(100);
        f_bmode->return_margin_ms = 2000;
        f_bmode->bsw_start->set_Down(true);
        f_bmode->bsw_startClick(f_bmode->bsw_start);
    }

    void run_ct()
    {
        stage_online();
        to_mode(f_main->bsw_ctmode, 4);
        f_ct->ev_length->set_value(6);
        f_ct->ev_accu->set_value(2);
        f_ct->ev_angle->set_value(90);
        f_ct->ev_velorange->set_value(20);
        f_ct->cb_ctresults->setChecked(false);
        f_ct->rg_ctorg->set_ItemIndex(0);
        f_ct->cb_externaltrigger->setChecked(false);
        script.answer(sonavix::mb_yes); // "Start Scans?"
        scan_nr = 0;
        f_ct->b_startClick(f_ct->b_start);
    }

    void run_sfs(int kind)
    {
        koenner = true;
        stage_online();
        to_mode(f_main->bsw_SFS, 6);
        Tf_sfs& w = *f_sfs;
        f_ct->ev_velorange->set_value(20);
        w.ev_accul->set_value(0.5);
        w.ev_length->set_value(kind == 1 ? 6 : 5);
        w.cb_centerl->setChecked(kind == 1);
        w.ev_acculvaluechanged();
        w.rg_direction->set_ItemIndex(1);
        w.ev_lineoffset->set_value(40);
        w.ev_width->set_value(6);
        w.ev_accuw->set_value(0.5);
        w.ev_anganz->set_value(2);
        w.ev_anglelength->set_value(6);
        if (kind == 2) {
            // The arcs' range as the scan sets it, so every row has the same length.
            f_main->ev_beginms->set_value(17);
            f_main->ev_endms->set_value(37);
        }
        script.answer(sonavix::mb_yes).answer(sonavix::mb_no);
        w.startClick(kind);
    }

    void run(Kind r)
    {
        switch (r) {
        case Kind::b_continuous:
        case Kind::b_step:
        case Kind::m_scan: run_bmode(r); break;
        case Kind::ct: run_ct(); break;
        case Kind::line: run_sfs(1); break;
        case Kind::angle: run_sfs(2); break;
        }
    }

    // The header describes rows taken with the set s: channels, samples, rate, repetition,
    // codes; every row head has the set's delay and the code of its last channel, and the shot
    // counter only grows (one recording, not two). An angle scan's arcs each have their own
    // delay (own_delays): its rows' delays only grow, up to the last arc's.
    static void expect_describes(const RawFile& f, const r_syncpara& s, bool own_delays = false)
    {
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.cut, 0) << "a cut row";
        EXPECT_EQ(f.head.sc_anz, s.sc_anz);
        EXPECT_EQ(f.head.danz, s.danz);
        EXPECT_EQ(f.head.samplerate, s.samplerate);
        EXPECT_EQ(f.head.prt, s.prt);
        for (int i = 1; i <= s.sc_anz; ++i)
            EXPECT_EQ(f.head.sc_cha[i], s.sc_cha[i]) << i;
        float last = -1;
        for (std::size_t k = 0; k < f.rows.size(); ++k) {
            const r_headrow& h = f.rows[k];
            if (!own_delays) {
                EXPECT_EQ(h.trig_delay, s.trig_delay) << "row " << k;
            } else if (k > 0) {
                EXPECT_GE(h.trig_delay, f.rows[k - 1].trig_delay) << "row " << k;
            }
            EXPECT_EQ(h.reserve[6], s.sc_cha[s.sc_anz]) << "row " << k;
            EXPECT_GT(h.allz, last) << "row " << k;
            last = h.allz;
        }
    }

    static inline int case_hours = 0;
    QPointer<QTimer> watcher;
    bool run_seen = false;
    r_syncpara run_set;
    arr1<float, 12> run_reserve;
    QByteArray during_run; // the raw file as last seen while the run recorded
};

class RawRecording : public RawRecordingTest, public ::testing::WithParamInterface<RecCase> {};

TEST_P(RawRecording, RunKeepsItsRecordingUntilTheUserStartsANewOne)
{
    const RecCase& c = GetParam();
    start_program();
    const arr1<float, 12> own_reserve = aparaset.headarr.reserve;
    // Raw saving switched on by the user.
    f_orvi->cb_rawsave->setChecked(true);
    ASSERT_TRUE(o_orvi->Tarr->rawsave);
    if (c.ascan_before) {
        user_starts_ascan();
        ticks(5);
        ASSERT_GT(read_file(raw_name()).rows.size(), 0u);
    }

    watch_run();
    run(c.run);
    ASSERT_TRUE(run_seen) << "the run took no rows";
    ASSERT_FALSE(RunHold::active());
    EXPECT_EQ(f_main->bsw_measure->Down(), c.ascan_before);

    // The run's recording, as the run left it: every row seen while it ran is still there.
    const RawFile scan = read_file(raw_name());
    ASSERT_TRUE(scan.ok);
    ASSERT_GT(scan.rows.size(), 0u);
    ASSERT_FALSE(during_run.isEmpty());
    EXPECT_TRUE(scan.bytes.startsWith(during_run)) << "the run's rows were replaced";
    {
        SCOPED_TRACE("the run's recording");
        expect_describes(scan, run_set, c.run == Kind::angle);
        if (c.run == Kind::ct) {
            for (int i = 1; i <= 3; ++i)
                EXPECT_EQ(scan.head.reserve[i], run_reserve[i]) << i;
            EXPECT_EQ(scan.head.reserve[1], 90);
        }
        if (c.run == Kind::line || c.run == Kind::angle) {
            for (int i = 1; i <= 9; ++i)
                EXPECT_EQ(scan.head.reserve[i], run_reserve[i]) << i;
        }
    }

    // The given-back A-scan streams but records nothing; the Info column says why.
    EXPECT_EQ(f_def->messtimer->isActive(), c.ascan_before);
    ticks(10);
    QApplication::processEvents();
    EXPECT_EQ(read_file(raw_name()).bytes, scan.bytes) << "the run's recording was replaced";
    EXPECT_TRUE(o_orvi->Tarr->rawsave);
    EXPECT_TRUE(f_orvi->cb_rawsave->isChecked());
    EXPECT_EQ(f_main->l_rawhold->isVisibleTo(f_main), c.ascan_before);
    if (c.ascan_before) {
        EXPECT_TRUE(f_main->l_rawhold->text().contains(QFileInfo(raw_name()).fileName()));
    }

    // The user's start begins a new recording, described by its own header: raw saving switched
    // off and on while the given-back A-scan runs, or the A-scan started.
    if (c.ascan_before) {
        f_main->m_rawsaveClick();
        f_main->m_rawsaveClick();
        ASSERT_TRUE(o_orvi->Tarr->rawsave);
    } else {
        to_mode(f_main->bsw_amode, 1);
        user_starts_ascan();
    }
    EXPECT_FALSE(f_main->l_rawhold->isVisibleTo(f_main));
    ticks(10);
    const r_syncpara now = aparaset.syncpara;
    const float ring_spl = o_orvi->Tarr->datarr.headarr.spl;
    user_stops_ascan();
    const RawFile ascan = read_file(raw_name());
    SCOPED_TRACE("the A-scan's recording after the run");
    ASSERT_GT(ascan.rows.size(), 0u);
    EXPECT_NE(ascan.bytes, scan.bytes);
    expect_describes(ascan, now);
    EXPECT_EQ(ascan.head.spl, ring_spl);
    EXPECT_EQ(ascan.head.reserve, own_reserve) << "the run's fields in the A-scan's header";
}

const RecCase rec_cases[] = {
    {"BContinuousAfterAScan", Kind::b_continuous, true}, {"BContinuousAlone", Kind::b_continuous, false},
    {"BStepAfterAScan", Kind::b_step, true},             {"BStepAlone", Kind::b_step, false},
    {"MScanAfterAScan", Kind::m_scan, true},             {"MScanAlone", Kind::m_scan, false},
    {"CtAfterAScan", Kind::ct, true},                    {"CtAlone", Kind::ct, false},
    {"LineAfterAScan", Kind::line, true},                {"LineAlone", Kind::line, false},
    {"AngleAfterAScan", Kind::angle, true},              {"AngleAlone", Kind::angle, false},
};

INSTANTIATE_TEST_SUITE_P(Runs, RawRecording, ::testing::ValuesIn(rec_cases),
                         [](const ::testing::TestParamInfo<RecCase>& i) { return std::string(i.param.name); });

// A replay recorded again holds the replayed file's rows from its first one on, each as it is.
TEST_F(RawRecordingTest, RecordedReplayStartsAtTheFilesFirstRow)
{
    start_program();
    f_main->rg_ascanonline->set_ItemIndex(1); // "Echoscope": Simulation
    f_orvi->cb_rawsave->setChecked(true);
    user_starts_ascan();
    ASSERT_TRUE(o_orvi->Tarr->simul);
    for (int i = 0; i < 5; ++i)
        tick(50000);
    const QString replayed = o_orvi->Tarr->simdat;
    user_stops_ascan();
    const RawFile sim = read_file(replayed);
    const RawFile rec = read_file(raw_name());
    ASSERT_TRUE(sim.ok && rec.ok);
    ASSERT_EQ(rec.layout.row_bytes(), sim.layout.row_bytes());
    ASSERT_GT(rec.rows.size(), 1u);
    ASSERT_LE(rec.rows.size(), sim.rows.size());
    const qint64 rowb = rec.layout.row_bytes();
    for (qsizetype k = 0; k < qsizetype(rec.rows.size()); ++k)
        EXPECT_EQ(rec.bytes.mid(rec.layout.first_row() + k * rowb, rowb), sim.bytes.mid(sim.layout.first_row() + k * rowb, rowb))
            << "row " << k;
}

} // namespace
