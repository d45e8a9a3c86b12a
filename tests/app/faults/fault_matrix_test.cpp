// The running program under device faults: for each way of measuring and each fault of the
// unit, the stage or the disk, the run ends, a message says what happened, the stage's
// currents are off where a move was under way, every file already written reads back to its
// last whole row, and a later A-scan start works. Each case leaves its outcome in
// test-output/app/fault_matrix/<case>.txt.
#include "app/bmode/uf_bmode.h"
#include "app/ct/u_ctsave.h"
#include "app/ct/uf_ct.h"
#include "app/scanner/u_scanner.h"
#include "app/sfs/u_sfsmessen.h"
#include "app/sfs/uf_sfs.h"
#include "foundation/tools/bk_fileseam.h"
#include "instrument/raw/orvi_arr.h"
#include "instrument/stage/k_axo.h"
#include "tests/app/program/program_fixture.h"
#include "tests/file_size_limit.h"

#include <QTimer>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>

namespace {

enum class Sit { ascan, rawsave, mainraw, recorder, bscan, ct_step, ct_cont, line, angle };
enum class Fault {
    unit_unplug,   // the unit goes away in the middle of a frame
    unit_silent,   // no shot, channel A silent
    garbled,       // junk before a frame, then a frame cut short
    lost_pulses,   // shots lost on their trigger pulses
    stage_unplug,  // the stage's cable pulled during a move
    stage_silent,  // the stage answers nothing during a move
    stage_garbled, // replies with wrong check values during a move
    stage_late,    // replies late during a move
    disk_full,     // the file system takes no more bytes
    read_only,     // the data folder takes no new file
};

struct Case {
    const char* name;
    Sit sit;
    Fault fault;
    const char* expect; // a text one of the messages contains
};

std::ostream& operator<<(std::ostream& o, const Case& c) { return o << c.name; }

const char* sit_name(Sit s)
{
    switch (s) {
    case Sit::ascan: return "A-scan streaming";
    case Sit::rawsave: return "raw recording on";
    case Sit::mainraw: return "raw recording by the main window";
    case Sit::recorder: return "A-scan recorder";
    case Sit::bscan: return "B-scan continuous";
    case Sit::ct_step: return "CT step-and-shoot";
    case Sit::ct_cont: return "CT continuous";
    case Sit::line: return "line scan";
    case Sit::angle: return "angle scan";
    }
    return "";
}

const char* fault_name(Fault f)
{
    switch (f) {
    case Fault::unit_unplug: return "unit unplugged mid-stream";
    case Fault::unit_silent: return "unit silent";
    case Fault::garbled: return "late and short frames";
    case Fault::lost_pulses: return "lost trigger pulses";
    case Fault::stage_unplug: return "stage unplugged mid-move";
    case Fault::stage_silent: return "stage silent mid-move";
    case Fault::stage_garbled: return "stage garbled replies mid-move";
    case Fault::stage_late: return "stage late replies mid-move";
    case Fault::disk_full: return "disk full";
    case Fault::read_only: return "read-only data folder";
    }
    return "";
}

using sonavix_test::FileSizeLimit;

class FaultMatrix : public ProgramTest, public ::testing::WithParamInterface<Case> {
protected:
    // The lab outlives a test: a reset or a late reply of the last case is timed on its clock.
    // The controller starts afresh on this clock, its axes at their zero point.
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Every case's clock starts after anything the lab timed in an earlier one.
        clock.advance_us(std::int64_t{3600} * 1'000'000 * ++case_hours);
        heal();
        auto& st = lab->stage;
        st.rts_changed(st.port(), true);
        st.rts_changed(st.port(), false);
        st.rts_changed(st.port(), true);
        for (auto& a : st.axes)
            a.position = 0;
    }

    void TearDown() override
    {
        limit.lift();
        write_denied_hook() = nullptr;
        heal();
        ProgramTest::TearDown();
    }

    void heal()
    {
        lab->orvi.plug();
        lab->orvi.stream_silent = false;
        lab->orvi.lose_shots = 0;
        lab->orvi.unplug_after_frames = -1;
        lab->orvi.late_head_bytes = 0;
        lab->orvi.short_frame_bytes = 0;
        lab->stage.plug();
        lab->stage.silent = false;
        lab->stage.corrupt_replies = 0;
        lab->stage.late_replies = 0;
    }

    // The fault, switched on once the run is under way.
    void inject(Fault f)
    {
        injected = true;
        switch (f) {
        case Fault::unit_unplug: lab->orvi.unplug_after_frames = 2; break;
        case Fault::unit_silent: lab->orvi.stream_silent = true; break;
        case Fault::garbled:
            lab->orvi.late_head_bytes = 37;
            lab->orvi.short_frame_bytes = 100;
            break;
        case Fault::lost_pulses: lab->orvi.lose_shots = 1000; break;
        case Fault::stage_unplug: lab->stage.unplug(); break;
        case Fault::stage_silent: lab->stage.silent = true; break;
        case Fault::stage_garbled: lab->stage.corrupt_replies = 1000; break;
        case Fault::stage_late:
            lab->stage.late_replies = 1000;
            lab->stage.late_by_us = 3'000'000;
            break;
        case Fault::disk_full: full_disk(); break;
        case Fault::read_only: {
            const Sit s = GetParam().sit;
            const QString data = (s == Sit::ct_step || s == Sit::ct_cont ? QFileInfo(ct_amp_name()).absolutePath()
                                  : s == Sit::angle                     ? QFileInfo(sfs_anglefile()).absolutePath()
                                                                        : QFileInfo(o_orvi->Tarr->rawdat).absolutePath()) +
                                 u'/';
            write_denied_hook() = [data](const QString& p) { return p.startsWith(data); };
            break;
        }
        }
    }

    void full_disk()
    {
        // The files being written may grow by a part of a row, no more; under the angle scan
        // its table's next line is cut too.
        if (GetParam().sit == Sit::angle) {
            limit.set(sfs_angle_bytes() + 10);
            return;
        }
        if (GetParam().sit == Sit::ct_step || GetParam().sit == Sit::ct_cont) {
            limit.set(ct_largest_file_bytes() + 25);
            return;
        }
        qint64 biggest = 0;
        for (const QString& f : files_written())
            biggest = std::max(biggest, QFileInfo(f).size());
        limit.set(biggest + 25);
    }

    QStringList files_written() const
    {
        const Sit s = GetParam().sit;
        if (s == Sit::rawsave || s == Sit::mainraw)
            return {o_orvi->Tarr->rawdat};
        if (s == Sit::recorder)
            return {record_name};
        if (s == Sit::ct_step || s == Sit::ct_cont)
            return {ct_amp_name(), ct_vel_name(), ct_org_name(), ct_orgbin_name()};
        if (s == Sit::line)
            return {sfs_linescan_raw()};
        if (s == Sit::angle)
            return {sfs_anglescan_raw(), sfs_anglefile()};
        return {};
    }

    bool stage_fault() const
    {
        const Fault f = GetParam().fault;
        return f == Fault::stage_unplug || f == Fault::stage_silent || f == Fault::stage_garbled || f == Fault::stage_late;
    }

    // --- the situations ---

    void run_ascan(Sit s)
    {
        if (s == Sit::rawsave) {
            f_orvi->cb_rawsave->setChecked(true);
            f_orvi->cb_rawsaveClick(f_orvi->cb_rawsave);
        }
        press_measure();
        if (s == Sit::mainraw) {
            // Ctrl+R while the A-scan runs; a folder that takes no file is so from the start.
            if (GetParam().fault == Fault::read_only)
                inject(Fault::read_only);
            f_main->m_rawsave->trigger();
            EXPECT_TRUE(f_main->m_rawsave->isChecked() || GetParam().fault == Fault::read_only);
        }
        for (int i = 0; i < 10; ++i)
            tick(20000);
        if (s == Sit::recorder) {
            f_ascan->autosave_folder = prog;
            f_ascan->ev_autosave->set_value(0);
            f_ascan->fb_autosave->doclick();
            ASSERT_TRUE(f_ascan->fb_autosave->Down());
            f_ascan->autosavetimerTimer();
            record_name = f_ascan->recorder.file_name();
        }
        if (!injected)
            inject(GetParam().fault);
        // A restart of the acquisition counts missed shots anew: the most seen counts.
        int missed = 0;
        for (int i = 0; i < 30; ++i) {
            if (GetParam().fault == Fault::garbled)
                inject(Fault::garbled); // every frame
            tick(20000);
            missed = std::max(missed, o_orvi->Tarr->datarr.run_f);
            if (s == Sit::recorder)
                f_ascan->autosavetimerTimer();
        }
        if (s == Sit::recorder) {
            trace.push_back({"caption", "autosave", f_ascan->cp_autosave->headercaption().toStdString(), 0});
            const int before = f_ascan->recorder.count;
            limit.lift();
            f_ascan->autosavetimerTimer(); // with room again, records follow the last whole one
            EXPECT_EQ(f_ascan->recorder.count, before + 1);
        }
        if (GetParam().fault == Fault::garbled) {
            // The frames are found again by their head; the cut ones count as missed shots.
            // (A head searched for after a cut can be a false one, as the unit's head holds
            // nothing but its mark to be found by; in front-switch mode its information bytes
            // then restart the acquisition.)
            EXPECT_GT(missed, 0);
            file_notes << QStringLiteral("missed shots: %1").arg(missed);
        }
        if (s == Sit::recorder && f_ascan->fb_autosave->Down())
            f_ascan->fb_autosave->doclick();
        f_main->bsw_measure->set_Down(false);
        f_main->bsw_measureClick();
        if (s == Sit::rawsave)
            o_orvi->Tarr->close_files();
        if (s == Sit::mainraw) {
            // Raw saving has stopped in both windows and stays off. The user is told once, in
            // a box to confirm once the measuring step is over: the message window would be
            // closed by the next whole fetch.
            QApplication::processEvents();
            EXPECT_FALSE(o_orvi->Tarr->rawsave);
            EXPECT_FALSE(f_orvi->cb_rawsave->isChecked());
            EXPECT_FALSE(f_main->fb_rawsave->Down());
            EXPECT_FALSE(f_main->m_rawsave->isChecked());
            int told = 0;
            for (const auto& a : script.asked())
                told += a.text.contains(QStringLiteral("raw saving stopped"));
            EXPECT_EQ(told, 1);
        }
    }

    void run_bscan()
    {
        f_main->rg_ctonline->set_ItemIndex(0);
        f_main->b_refreshClick();
        ASSERT_FALSE(o_axo->simul);
        f_main->bsw_bmode->set_Down(true);
        f_main->modeshow(f_main->bsw_bmode);
        ASSERT_EQ(mode_nr, 2);
        f_bmode->show_it();
        f_bmode->rg_scantyp->set_ItemIndex(1);
        f_bmode->cb_externaltrigger->setChecked(true);
        f_bmode->ev_ctwidth->set_value(30);
        f_bmode->ev_ctaccu->set_value(1);
        f_bmode->rg_direction->set_ItemIndex(1);
        f_bmode->ev_ctspeed->set_value(100);
        f_bmode->return_margin_ms = 2000;
        const Fault f = GetParam().fault;
        if (f == Fault::lost_pulses)
            inject(f); // before the start: the whole pass runs without shots
        QTimer t;
        QObject::connect(&t, &QTimer::timeout, [&] {
            if (injected && f == Fault::garbled)
                inject(f); // every frame
            if (injected || !f_bmode->bsw_start->Down() || lab->stage.moving_axis() < 0 || o_orvi->Tarr->datarr.wpos < 20)
                return;
            was_moving = true;
            inject(f);
        });
        t.start(0);
        f_bmode->bsw_start->set_Down(true);
        f_bmode->bsw_startClick(f_bmode->bsw_start);
        t.stop();
    }

    void run_ct(bool continuous)
    {
        f_main->bsw_ctmode->set_Down(true);
        f_main->modeshow(f_main->bsw_ctmode);
        ASSERT_EQ(mode_nr, 4);
        f_ct->ev_length->set_value(10);
        f_ct->ev_accu->set_value(2);
        f_ct->ev_angle->set_value(90);
        f_ct->ev_velorange->set_value(20);
        f_ct->cb_ctresults->setChecked(true);
        // Under a full disk or a read-only folder the A-scans go along: as text in steps, as
        // floats when continuous.
        const bool disk = GetParam().fault == Fault::disk_full || GetParam().fault == Fault::read_only;
        f_ct->rg_ctorg->set_ItemIndex(!disk ? 0 : continuous ? 2 : 1);
        f_ct->cb_externaltrigger->setChecked(continuous);
        const Fault f = GetParam().fault;
        QTimer t;
        QObject::connect(&t, &QTimer::timeout, [&] {
            if (injected && f == Fault::garbled && scan_starttime >= 0)
                inject(f); // every frame
            if (injected || scan_starttime < 0 || scan_nr < 1)
                return;
            if (stage_fault() && !o_axo->inmove)
                return;
            if (f == Fault::disk_full && !ct_files_open())
                return;
            was_moving = o_axo->inmove;
            inject(f);
        });
        t.start(0);
        if (f == Fault::read_only)
            inject(f); // no result file can be made from the start
        // "Start Scans?", then No to every repeat or retry, the results under their fixed names.
        script.answer(sonavix::mb_yes).cancel_save();
        scan_nr = 0;
        f_ct->b_startClick(f_ct->b_start);
        t.stop();
    }

    // A line (kind 1) or angle scan (kind 2) with its second raw file and, for the arcs, the
    // table; short geometries keep a case quick.
    void run_sfs(int kind)
    {
        f_main->bsw_SFS->set_Down(true);
        f_main->modeshow(f_main->bsw_SFS);
        ASSERT_EQ(mode_nr, 6);
        Tf_sfs& w = *f_sfs;
        f_ct->ev_velorange->set_value(20);
        w.ev_accul->set_value(0.5);
        w.ev_length->set_value(kind == 1 ? 20 : 5);
        w.cb_centerl->setChecked(kind == 1);
        w.ev_acculvaluechanged();
        w.rg_direction->set_ItemIndex(1);
        w.ev_lineoffset->set_value(40);
        w.ev_width->set_value(20);
        w.ev_accuw->set_value(0.5);
        w.ev_anganz->set_value(2);
        w.ev_anglelength->set_value(20);
        w.cb_sfsrawsave->setChecked(true);
        w.cb_angledat->setChecked(kind == 2);
        const Fault f = GetParam().fault;
        QTimer t;
        QObject::connect(&t, &QTimer::timeout, [&] {
            if (injected && f == Fault::garbled)
                inject(f); // every frame
            if (injected || !scan_active)
                return;
            if (f == Fault::disk_full) {
                // Once the evaluation writes the raw rows (and the arcs' table).
                if (!o_orvi->Tarr->fraw2.is_open() || QFileInfo(sfs_linescan_raw()).size() + QFileInfo(sfs_anglescan_raw()).size() < 4000)
                    return;
            } else if (lab->stage.moving_axis() < 0) {
                return;
            }
            was_moving = f != Fault::disk_full;
            inject(f);
        });
        t.start(0);
        if (f == Fault::read_only)
            inject(f); // no file can be made from the start
        // "Start Scans?", No to the first repeat (go on without it), Cancel to any later one.
        script.answer(sonavix::mb_yes).answer(sonavix::mb_no);
        w.startClick(kind);
        t.stop();
    }

    // --- the checks ---

    static QByteArray older_bytes(const QString& f) { return "older " + QFileInfo(f).fileName().toLatin1() + "\r\n"; }
    static void write_older(const QString& f)
    {
        QFile o(f);
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        o.write(older_bytes(f));
    }
    static QByteArray read_bytes(const QString& f)
    {
        QFile i(f);
        return i.open(QIODevice::ReadOnly) ? i.readAll() : QByteArray();
    }

    // Every message of the run: message window texts, boxes and questions.
    QStringList messages() const
    {
        QStringList m;
        for (const Trace& t : trace)
            if (t.what == "show" || t.what == "caption")
                m << QString::fromStdString(t.title + ": " + t.text);
        for (const auto& a : script.asked())
            if (!a.text.isEmpty())
                m << a.title + QStringLiteral(": ") + a.text;
        return m;
    }

    // The file's rows are all whole: the raw file replays to its end, the text files end
    // with a line break and have as many fields on every line as on their first.
    void check_file(const QString& name)
    {
        SCOPED_TRACE(name.toStdString());
        if (!QFileInfo::exists(name))
            return;
        if (name.endsWith(QStringLiteral(".barr"))) {
            TOrviarr arr;
            r_paraset p;
            arr.simdat = name;
            ASSERT_TRUE(arr.load_head(&p));
            const qint64 size = QFileInfo(name).size();
            int rows = 0;
            while (arr.load_zeile(&p) >= 0)
                ++rows;
            EXPECT_TRUE(arr.simende());
            EXPECT_GT(size, 0);
            file_notes << QStringLiteral("%1: %2 rows").arg(QFileInfo(name).fileName()).arg(rows);
            return;
        }
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        if (name.endsWith(QStringLiteral(".bin"))) {
            // Records of n + 2 floats, n in the first one.
            float n = 0;
            ASSERT_GE(all.size(), 4);
            std::memcpy(&n, all.constData(), 4);
            const qsizetype record = (qsizetype(n) + 2) * 4;
            ASSERT_GT(record, 8);
            EXPECT_EQ(all.size() % record, 0) << "a cut record";
            file_notes << QStringLiteral("%1: %2 records").arg(QFileInfo(name).fileName()).arg(all.size() / record);
            return;
        }
        if (all.isEmpty()) {
            file_notes << QFileInfo(name).fileName() + QStringLiteral(": empty");
            return;
        }
        EXPECT_TRUE(all.endsWith("\r\n")) << "last line cut";
        const QList<QByteArray> lines = all.split('\n');
        const char sep = all.left(all.indexOf('\n')).contains('\t') ? '\t' : ';';
        // The rows have the fields of the first row (a recording's header has fewer).
        const qsizetype fields = lines.size() > 2 ? lines[1].count(sep) : -1;
        int n = 0;
        for (const QByteArray& l : lines) {
            if (l.isEmpty())
                continue;
            if (n > 0) {
                EXPECT_EQ(l.count(sep), fields) << "line " << n;
            }
            ++n;
        }
        file_notes << QStringLiteral("%1: %2 lines").arg(QFileInfo(name).fileName()).arg(n);
    }

    // A fresh A-scan start after the fault brings rows.
    bool ascan_responds()
    {
        heal();
        if (f_main->bsw_measure->Down()) {
            f_main->bsw_measure->set_Down(false);
            f_main->bsw_measureClick();
        }
        f_main->bsw_amode->set_Down(true);
        f_main->modeshow(f_main->bsw_amode);
        if (mode_nr != 1)
            return false;
        press_measure();
        const int frames = lab->orvi.frames_sent();
        const int rows = o_orvi->Tarr->datarr.run_z;
        for (int i = 0; i < 20; ++i)
            tick(20000);
        const bool ok = f_main->bsw_measure->Down() && !o_orvi->Tarr->simul && lab->orvi.frames_sent() > frames &&
                        o_orvi->Tarr->datarr.run_z != rows;
        f_main->bsw_measure->set_Down(false);
        f_main->bsw_measureClick();
        return ok;
    }

    void note(const Case& c, const QStringList& msgs, bool currents_off, bool responds)
    {
        const QString dir = qEnvironmentVariable("SONAVIX_TEST_OUTPUT");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir + QStringLiteral("/app/fault_matrix"));
        QFile f(dir + QStringLiteral("/app/fault_matrix/") + QString::fromLatin1(c.name) + QStringLiteral(".txt"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
            return;
        QStringList uniq;
        for (const QString& x : msgs)
            if (!uniq.contains(x))
                uniq << x;
        QString m = uniq.join(QStringLiteral(" || "));
        m.replace(u'\r', QStringLiteral(" / "));
        const QString line = QStringLiteral("%1 | %2 | messages: %3 | currents off: %4 | files: %5 | A-scan after: %6\n")
                                 .arg(QString::fromLatin1(sit_name(c.sit)), QString::fromLatin1(fault_name(c.fault)), m,
                                      currents_off ? QStringLiteral("yes") : QStringLiteral("NO"),
                                      file_notes.isEmpty() ? QStringLiteral("-") : file_notes.join(QStringLiteral(", ")),
                                      responds ? QStringLiteral("works") : QStringLiteral("FAILS"));
        f.write(line.toUtf8());
    }

    FileSizeLimit limit;
    QString record_name;
    bool injected = false;
    bool was_moving = false;
    QStringList file_notes;
    static inline int case_hours = 0;
};

TEST_P(FaultMatrix, ProgramKeepsRunningAndSaysWhatHappened)
{
    const Case& c = GetParam();
    koenner = c.sit == Sit::angle; // the angle scan is an expert's
    start_program();
    ASSERT_NE(f_main, nullptr);
    trace.clear();
    script.clear();
    // Results of an earlier run under the names this run writes: each is replaced by a whole
    // new file or stays as it was.
    const bool results = c.sit == Sit::ct_step || c.sit == Sit::ct_cont || c.sit == Sit::angle;
    QStringList olders;
    if (results) {
        olders = c.sit == Sit::angle ? QStringList{sfs_anglefile()} : QStringList{ct_amp_name(), ct_vel_name(), ct_org_name(), ct_orgbin_name()};
        QDir().mkpath(QFileInfo(olders[0]).absolutePath());
        for (const QString& f : olders)
            write_older(f);
    }
    switch (c.sit) {
    case Sit::ascan:
    case Sit::rawsave:
    case Sit::mainraw:
    case Sit::recorder: run_ascan(c.sit); break;
    case Sit::bscan: run_bscan(); break;
    case Sit::ct_step: run_ct(false); break;
    case Sit::ct_cont: run_ct(true); break;
    case Sit::line: run_sfs(1); break;
    case Sit::angle: run_sfs(2); break;
    }
    ASSERT_TRUE(injected) << "the run ended before the fault";
    limit.lift();
    write_denied_hook() = nullptr;
    QApplication::processEvents(); // what was told after a measuring step
    const QStringList msgs = messages();
    EXPECT_TRUE(msgs.join(u'\n').contains(QString::fromLatin1(c.expect))) << msgs.join(u'\n').toStdString();
    // The run has ended, and a CT never passes for a complete one (cut frames among whole
    // ones still give every point a fresh A-scan).
    EXPECT_FALSE(scan_active);
    if ((c.sit == Sit::ct_step || c.sit == Sit::ct_cont) && c.fault != Fault::garbled) {
        for (const auto& a : script.asked())
            EXPECT_NE(a.text, QStringLiteral("CT finished!")) << "success reported after the fault";
    }
    if (c.sit == Sit::bscan) {
        EXPECT_FALSE(f_bmode->bsw_start->Down());
    }
    // The stage's currents are off where a move was under way; an unplugged stage cannot be
    // reached, so it owes the switch until Refresh finds it again.
    heal();
    bool currents_off = true;
    if (c.sit == Sit::bscan || c.sit == Sit::ct_step || c.sit == Sit::ct_cont || c.sit == Sit::line || c.sit == Sit::angle) {
        if (c.fault == Fault::stage_unplug && was_moving) {
            EXPECT_TRUE(currents_owed());
            const bool on = lab->stage.axes[0].current_on || lab->stage.axes[1].current_on || lab->stage.axes[2].current_on;
            EXPECT_TRUE(on) << "the stage was reached after all";
            f_main->b_refreshClick();
            EXPECT_FALSE(currents_owed());
        }
        for (const auto& a : lab->stage.axes)
            currents_off = currents_off && !a.current_on;
        if (was_moving) {
            EXPECT_TRUE(currents_off);
        }
    }
    for (const QString& f : files_written()) {
        if (olders.contains(f) && read_bytes(f) == older_bytes(f)) {
            // Kept: this run did not write it, or says why it could not.
            const bool chosen = f != ct_org_name() && f != ct_orgbin_name() ? true
                                : f == ct_org_name() ? f_ct->rg_ctorg->ItemIndex() == 1
                                                     : f_ct->rg_ctorg->ItemIndex() == 2;
            if (chosen) {
                EXPECT_TRUE(msgs.join(u'\n').contains(QStringLiteral("not saved to ") + f + QStringLiteral(": "))) << f.toStdString();
            }
            file_notes << QFileInfo(f).fileName() + QStringLiteral(": older file kept");
            continue;
        }
        check_file(f);
    }
    if (results) {
        // No temporary file is left beside the results.
        for (const QString& left : QDir(QFileInfo(olders[0]).absolutePath()).entryList(QDir::Files | QDir::Hidden))
            for (const QString& f : olders)
                EXPECT_FALSE(left.startsWith(QFileInfo(f).fileName() + u'.')) << left.toStdString();
    }
    const bool responds = ascan_responds();
    EXPECT_TRUE(responds);
    note(c, msgs, currents_off, responds);
}

// What each case must say; "" where the fault leaves no trace the user has to act on.
const Case cases[] = {
    {"Ascan_UnitUnplugged", Sit::ascan, Fault::unit_unplug, "moment please, no data from device"},
    {"Ascan_UnitSilent", Sit::ascan, Fault::unit_silent, "moment please, no data from device"},
    {"Ascan_Garbled", Sit::ascan, Fault::garbled, ""},
    {"Raw_DiskFull", Sit::rawsave, Fault::disk_full, "raw saving stopped"},
    {"Raw_UnitUnplugged", Sit::rawsave, Fault::unit_unplug, "moment please, no data from device"},
    {"MainRaw_DiskFull", Sit::mainraw, Fault::disk_full, "rawdat.barr\rFile too large\rraw saving stopped"},
    {"MainRaw_ReadOnly", Sit::mainraw, Fault::read_only, "rawdat.barr\rPermission denied\rraw saving stopped"},
    {"Recorder_DiskFull", Sit::recorder, Fault::disk_full, "save file not open !!!"},
    {"Bscan_UnitUnplugged", Sit::bscan, Fault::unit_unplug, "more than 10% Ascans lost!"},
    {"Bscan_UnitSilent", Sit::bscan, Fault::unit_silent, "more than 10% Ascans lost!"},
    {"Bscan_Garbled", Sit::bscan, Fault::garbled, ""},
    {"Bscan_LostPulses", Sit::bscan, Fault::lost_pulses, "more than 10% Ascans lost!"},
    {"Bscan_StageUnplugged", Sit::bscan, Fault::stage_unplug, "error: 1\rerror moving the path"},
    {"Bscan_StageSilent", Sit::bscan, Fault::stage_silent, "error: 1\rerror moving the path"},
    {"Bscan_StageGarbled", Sit::bscan, Fault::stage_garbled, "error: 1\rerror moving the path"},
    {"Bscan_StageLate", Sit::bscan, Fault::stage_late, "error: 1\rerror moving the path"},
    {"CtStep_UnitUnplugged", Sit::ct_step, Fault::unit_unplug, "no data from device\rplease Check Connection and Trigger\rscan will be canceled"},
    {"CtStep_UnitSilent", Sit::ct_step, Fault::unit_silent, "no data from device\rplease Check Connection and Trigger\rscan will be canceled"},
    {"CtStep_Garbled", Sit::ct_step, Fault::garbled, ""},
    {"CtStep_StageUnplugged", Sit::ct_step, Fault::stage_unplug, "Error moving position"},
    {"CtStep_StageSilent", Sit::ct_step, Fault::stage_silent, "Error moving position"},
    {"CtStep_StageGarbled", Sit::ct_step, Fault::stage_garbled, "Error moving position"},
    {"CtStep_StageLate", Sit::ct_step, Fault::stage_late, "Error moving position"},
    {"CtStep_DiskFull", Sit::ct_step, Fault::disk_full, "not all results could be written"},
    {"CtStep_ReadOnly", Sit::ct_step, Fault::read_only, "not all results could be written:\rCT results not saved to "},
    {"CtCont_LostPulses", Sit::ct_cont, Fault::lost_pulses, "More than 10% Ascan lost!"},
    {"CtCont_UnitUnplugged", Sit::ct_cont, Fault::unit_unplug, "More than 10% Ascan lost!"},
    {"CtCont_UnitSilent", Sit::ct_cont, Fault::unit_silent, "More than 10% Ascan lost!"},
    {"CtCont_Garbled", Sit::ct_cont, Fault::garbled, ""},
    {"CtCont_StageUnplugged", Sit::ct_cont, Fault::stage_unplug, "Error moving position"},
    {"CtCont_StageSilent", Sit::ct_cont, Fault::stage_silent, "Error moving position"},
    {"CtCont_StageGarbled", Sit::ct_cont, Fault::stage_garbled, "Error moving position"},
    {"CtCont_StageLate", Sit::ct_cont, Fault::stage_late, "Error moving position"},
    {"CtCont_DiskFull", Sit::ct_cont, Fault::disk_full, "not all results could be written:\rCT results not saved to "},
    {"Line_UnitUnplugged", Sit::line, Fault::unit_unplug, "More than 10% Ascan lost!"},
    {"Line_UnitSilent", Sit::line, Fault::unit_silent, "More than 10% Ascan lost!"},
    {"Line_Garbled", Sit::line, Fault::garbled, ""},
    {"Line_LostPulses", Sit::line, Fault::lost_pulses, "More than 10% Ascan lost!"},
    {"Line_StageUnplugged", Sit::line, Fault::stage_unplug, "Error moving position"},
    {"Line_StageSilent", Sit::line, Fault::stage_silent, "Error moving position"},
    {"Line_StageGarbled", Sit::line, Fault::stage_garbled, "Error moving position"},
    {"Line_StageLate", Sit::line, Fault::stage_late, "Error moving position"},
    {"Line_DiskFull", Sit::line, Fault::disk_full, "last_linescan.barr: File too large"},
    {"Angle_UnitUnplugged", Sit::angle, Fault::unit_unplug, "More than 10% Ascan lost!"},
    {"Angle_UnitSilent", Sit::angle, Fault::unit_silent, "More than 10% Ascan lost!"},
    {"Angle_Garbled", Sit::angle, Fault::garbled, ""},
    {"Angle_LostPulses", Sit::angle, Fault::lost_pulses, "More than 10% Ascan lost!"},
    {"Angle_StageUnplugged", Sit::angle, Fault::stage_unplug, "Error moving position"},
    {"Angle_StageSilent", Sit::angle, Fault::stage_silent, "Error moving position"},
    {"Angle_StageGarbled", Sit::angle, Fault::stage_garbled, "Error moving position"},
    {"Angle_StageLate", Sit::angle, Fault::stage_late, "Error moving position"},
    {"Angle_DiskFull", Sit::angle, Fault::disk_full, "last-angle.dat: File too large"},
    {"Angle_ReadOnly", Sit::angle, Fault::read_only, "last-angle.dat: Permission denied"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FaultMatrix, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

} // namespace
