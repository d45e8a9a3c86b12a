// Tf_orvi: the service functions for testing the unit, the USB throughput and the stage trigger
// without the main window's modes: the window's own measure loop, the trigger test, circle files
// on demand and on a timer, raw-to-text conversion, the choice of the raw and simulation files,
// and the size of the main window.
#include "app/orvi/uf_orvi.h"

#include "app/ct/u_ctmessen.h"
#include "app/ct/uf_ct.h"
#include "app/cycle/u_messen.h"
#include "app/def/uf_def.h"
#include "app/diagrams/ufr_dia.h"
#include "app/main/app_build.h"
#include "app/main/uf_main.h"
#include "app/orvi/orvi_service_rules.h"
#include "app/scanner/run_hold.h"
#include "app/scanner/scan_borrow.h"
#include "app/scanner/scanner_tab.h"
#include "app/scanner/u_scanner.h"
#include "app/spectra/uf_fft.h"
#include "foundation/globals/bktools.h"
#include "foundation/ui/ui_services.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/stage/k_axo.h"
#include "platform/plot/scope.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <cmath>

using namespace sonavix::vcl;
using appbuild::add;
using appbuild::button;
using appbuild::check;
using appbuild::choice;
using appbuild::number;
using appbuild::row;

namespace {

// A panel of three texts: caption, value, and a hidden third one (the files' full names).
Tsv* file_panel(QWidget* parent, const char* name, const QString& caption)
{
    auto* s = add<Tsv>(parent, name, alTop, 22);
    s->set_l0_text(caption);
    s->set_proz(34);
    s->set_l2_visible(false);
    s->set_path_part(2); // the file's full name
    s->setToolTip(QStringLiteral("click to choose the file"));
    return s;
}

Tsv* result_panel(QWidget* parent, const char* name, const QString& caption)
{
    auto* s = add<Tsv>(parent, name, alTop, 22);
    s->set_l0_text(caption);
    s->set_proz(40);
    appbuild::not_stored(s);
    return s;
}

constexpr int main_sizes[6][2] = {{800, 580}, {1024, 748}, {1280, 780}, {1366, 748}, {1280, 1004}, {1920, 1060}};

} // namespace

// --- building ---------------------------------------------------------------------------------

void Tf_orvi::build_service()
{
    cp_service = appbuild::panel(p_col1, "cp_service", QStringLiteral("service"), 22 + 20 + 26 + 20 + 24 + 26 + 22 + 22 + 84);
    cb_fft = check(cp_service, "cb_fft", QStringLiteral("fft"), false);
    auto* r = row(cp_service, "p_circle", 26);
    b_savecircle = button(r, "b_savecircle", QStringLiteral("save circle"), alLeft, 120);
    b_convert2ascii = button(r, "b_convert2ascii", QStringLiteral("convert 2 ASCII"), alClient, 0);
    cb_autosavetime = check(cp_service, "cb_autosavetime", QStringLiteral("auto save circle"), false);
    cb_autosavetime->freg_read = m_anaus::aus;
    ev_autosavetime = number(cp_service, "ev_autosavetime", QStringLiteral("auto save time [min]"), 1, 60, 2, 1, 5);
    autocircletimer = new QTimer(this);
    autocircletimer->setObjectName(QStringLiteral("autocircletimer"));
    b_triggertest = button(cp_service, "b_triggertest", QStringLiteral("tiggertest"), alTop, 26);
    sv_trig = result_panel(cp_service, "sv_trig", QStringLiteral("gerechnet  soll/ist"));
    sv_trig2 = result_panel(cp_service, "sv_trig2", QStringLiteral("gemessen soll/ist"));
    rg_mainsize = choice(cp_service, "rg_mainsize", QStringLiteral("fmain window size"),
                         {QStringLiteral("800   x  580"), QStringLiteral("1024 x  748"), QStringLiteral("1280 x  780"),
                          QStringLiteral("1366 x  748"), QStringLiteral("1280 x 1004"), QStringLiteral("1920 x 1060")},
                         -1, alTop, 84, 2);

    // The raw recording file and the four simulation files, under the boxes of "files".
    set_height(cp_files, sonavix::vcl::height(cp_files) + 5 * 22);
    sv_rawdat = file_panel(cp_files, "sv_rawdat", QStringLiteral("rawdat:"));
    sv_simamode = file_panel(cp_files, "sv_simamode", QStringLiteral("sim Amode"));
    sv_simbmode = file_panel(cp_files, "sv_simbmode", QStringLiteral("sim Bmode"));
    sv_simmmode = file_panel(cp_files, "sv_simmmode", QStringLiteral("sim Mmode"));
    sv_simctmode = file_panel(cp_files, "sv_simctmode", QStringLiteral("simCTmode"));
}

void Tf_orvi::connect_service()
{
    connect(bp_measure, &Tbp::OnClick, this, [this](QObject* s) { bp_measureClick(s); });
    connect(b_triggertest, &Tb::OnClick, this, [this](QObject* s) { b_triggertestClick(s); });
    connect(b_savecircle, &Tb::OnClick, this, [this](QObject* s) { b_savecircleClick(s); });
    connect(b_convert2ascii, &Tb::OnClick, this, [this](QObject* s) { b_convert2asciiClick(s); });
    connect(cb_autosavetime, &Tcb::OnClick, this, [this](QObject* s) { cb_autosavetimeClick(s); });
    connect(ev_autosavetime, &Tev::valuechanged, this, [this](QObject* s) { ev_autosavetimevaluechanged(s); });
    connect(autocircletimer, &QTimer::timeout, this, [this] { autocircletimerTimer(); });
    connect(rg_mainsize, &Trg::OnClick, this, [this](QObject* s) { rg_mainsizeClick(s); });
    connect(sv_rawdat, &TsvBase::OnClick, this, [this](QObject* s) { sv_rawdatClick(s); });
    connect(sv_simamode, &TsvBase::OnClick, this, [this](QObject* s) { sv_simamodeClick(s); });
    connect(sv_simbmode, &TsvBase::OnClick, this, [this](QObject* s) { sv_simbmodeClick(s); });
    connect(sv_simmmode, &TsvBase::OnClick, this, [this](QObject* s) { sv_simmmodeClick(s); });
    connect(sv_simctmode, &TsvBase::OnClick, this, [this](QObject* s) { sv_simctmodeClick(s); });
}

// --- the window's own measurement ----------------------------------------------------------------

void Tf_orvi::bp_measureClick(QObject*)
{
    rg_typ->setEnabled(!bp_measure->checked());
    if (bp_measure->checked()) {
        short_count = 0;
        if (f_main)
            f_main->release_raw_hold();
        para_change(this);
        if (o_orvi)
            o_orvi->get_MCstatus();
        bp_measure->set_checked(o_orvi && Start_ADC());
        meas_timer.init(10);
        meas_mean.clear(20);
        ev_autosavetimevaluechanged(this);
        if (cb_autosavetime->isChecked())
            autocircletimer->start();
        else
            autocircletimer->stop();
        QPointer<Tf_orvi> self(this);
        if (bp_measure->checked())
            measure_loop();
        if (!self)
            return;
        Stop_ADC();
    }
    show_it();
}

void Tf_orvi::measure_loop()
{
    if (!o_orvi)
        return;
    for (Tfr_dia* fr : {fr_dia2, fr_dia3}) {
        sonavix::ScopeChannels* chs = fr->Scope->Channels();
        for (int k = 0; k < chs->count(); ++k)
            (*chs)[k]->Clear();
    }
    show_it();
    get_info();
    ev_averagevaluechanged(this);
    o_orvi->hole_Data(cb_bufleer->isChecked());
    double t0 = otimer->lz();
    QPointer<Tf_orvi> self(this);
    while (self && o_orvi && bp_measure->checked()) {
        TOrviarr* arr = o_orvi->Tarr;
        int n = o_orvi->hole_Data(cb_bufleer->isChecked());
        arr->get_zeile(arr->datarr.wpos, &aparaset);
        if (arr->simul) {
            if (arr->simende())
                release_measure();
        } else if (n < 0) {
            n = o_orvi->hole_Data(cb_bufleer->isChecked());
            if (n < 0 && aparaset.headarr.triggerset == 0)
                o_orvi->start_adc(o_orvi->adcmode());
        }
        if (cb_fft->isChecked() && f_fft && n > 1 && time_axis.size() > 1) {
            Arrsingle& ch1 = aparaset.rzeile.data[1];
            const int m = std::min<int>(n, static_cast<int>(ch1.size()));
            f_fft->fft(&ch1, &ch1, 0, m - 1, time_axis[1] - time_axis[0], false);
            const int shown = std::min<int>(m, static_cast<int>(time_axis.size()));
            (*fr_dia1->Scope->Channels())[2]->SetXYData(time_axis.data(), ch1.data(), shown);
        }
        QApplication::processEvents();
        if (!self)
            return;
        const double t = otimer->lz();
        dz_show = static_cast<float>(std::fabs(t - t0));
        t0 = t;
    }
}

// --- trigger test -----------------------------------------------------------------------------

void Tf_orvi::b_triggertestClick(QObject*)
{
    if (!o_orvi || !o_axo || RunHold::active())
        return;
    // The test holds the stage and the acquisition to its end. The unit shoots on the stage's
    // pulses, one channel a shot, as in a continuous scan, so that every pulse is one frame and
    // one row; whichever way the test ends, the trigger output goes off, the currents follow
    // "current on/off (normally off !)", the measurement, the unit's trigger and channels are
    // the user's again and the caption comes back. The rows stay in the ring for a look at them
    // (or a circle file) unless the measurement runs on. The test has no stop of its own:
    // "Cancel moving" ends its move.
    RunHold hold;
    if (hold.refused())
        return;
    QPointer<Tf_orvi> self(this);
    const QString caption = b_triggertest->text();
    const int trigger = rg_trigger->ItemIndex();
    const int schalter = rg_Schalter->ItemIndex();
    const int typ = rg_typ->ItemIndex();
    const double channels = ev_scanz->value();
    const bool measuring = f_main && f_main->bsw_measure->Down();
    bool switched = false;
    auto measure = [](bool on) {
        if (!f_main)
            return;
        f_main->bsw_measure->set_Down(on);
        f_main->bsw_measureClick();
    };
    const auto finish = qScopeGuard([&] {
        if (o_orvi)
            o_orvi->Tarr->scan_mode = false;
        if (o_axo && !o_axo->simul) {
            o_axo->trigger_on(false);
            end_run_currents(ct_currents_wanted());
            refresh_scanner(true);
        }
        hold.release();
        if (!self)
            return;
        if (switched && f_main)
            resume_measurement(measuring);
        if (switched && o_orvi) {
            set_rg_trigger(trigger);
            rg_Schalter->set_ItemIndex(schalter);
            rg_typ->set_ItemIndex(typ);
            ev_scanz->set_value(channels);
            para_change(this);
        }
        b_triggertest->setText(caption);
    });
    b_triggertest->setText(QStringLiteral("-1"));

    orvi_service::trigger_scan scan;
    if (f_ct)
        scan = {f_ct->ev_length->value(), f_ct->ev_accu->value(), f_ct->ev_speed->value()};
    const bool left = !(f_main && f_main->scanner_tab) || f_main->scanner_tab->rg_direction->ItemIndex() == 0;
    const orvi_service::trigger_plan plan = orvi_service::plan_trigger(scan.length_mm, scan.step_mm, left, o_axo->ax(1).mindist);
    if (!plan.ok)
        return; // a zero step gives no pulses to count
    TOrviarr* arr = o_orvi->Tarr;
    switched = true;
    // The user's start of the test: its rows are recorded with raw saving on.
    if (f_main)
        f_main->release_raw_hold();
    // The unit takes its trigger while it does not stream: a running measurement stops first.
    if (measuring)
        measure(false);
    choose_scan_acquisition(arr->simul, true);
    if (f_main)
        f_main->starten(0);
    // A close of the program given meanwhile: the stage does not set off.
    if (!self || !o_orvi || RunHold::ending())
        return;
    arr = o_orvi->Tarr;
    arr->scan_fak = plan.scan_fak;

    o_axo->trigger_weg(1, plan.A_nm);
    o_axo->trigger_on(true);

    {
        // The ring gets one row per pulse; the rows are not a parameter change of the unit.
        const bool was = para_changing;
        para_changing = true;
        ev_spl->set_value(plan.e1 + 1);
        para_changing = was;
    }
    aparaset.headarr.spl = plan.e1 + 1;
    arr->scan_mode = true;
    if (!arr->init_arr1(&aparaset))
        return;

    const auto speed = static_cast<std::uint8_t>(std::clamp<long>(std::lrint(scan.speed), 0, 255));
    o_axo->move_los(speed, 1, plan.L_nm);
    blocks_read = 0;

    do {
        do_messung();
        QApplication::processEvents();
        if (!self || !o_axo || !o_orvi)
            return;
    } while (!o_axo->ende_fahren());

    if (std::lrint(plan.e1 - arr->datarr.wpos) > 0) {
        // The last row is stored at the end of the scan even when its shots were missed. Its
        // counter is the first one plus the shots to the end (the ring places a counter c at
        // (c - first) * scan_fak).
        aparaset.rzeile.headrow.allz = static_cast<float>(arr->scan_firstallz + plan.e1 / arr->scan_fak);
        arr->add_zeile(&aparaset);
        // Frames of the last pulses may still come in with the next step and move the write
        // position back to their rows: the mark goes to the row just set.
        const int filled = arr->datarr.wpos;
        do_messung();
        messung_anzeigen(aparaset.syncpara.danz);
        if (filled >= 0 && filled < static_cast<int>(arr->datarr.errors.size()))
            arr->datarr.errors[static_cast<std::size_t>(filled)] = 1;
    }
    if (cb_dia2->isChecked()) {
        show_ring_curves();
        fr_dia2->Scope->Refresh();
        fr_dia3->Scope->Refresh();
    }
    QApplication::processEvents();
    if (!self || !o_orvi)
        return;
    o_orvi->Tarr->scan_mode = false;
    sv_trig->set_l1_text(value_text(plan.e1, 0));
    sv_trig->set_l2_text(value_text(plan.e2, 0));
    sv_trig2->set_l1_text(QString::number(blocks_read));
    sv_trig2->set_l2_text(QString::number(o_orvi->Tarr->datarr.wpos));
}

// --- circle files -----------------------------------------------------------------------------

void Tf_orvi::b_savecircleClick(QObject*)
{
    // The auto save timer may fire while a failure's box waits: one dump at a time.
    if (!o_orvi || !b_savecircle->isEnabled())
        return;
    b_savecircle->setEnabled(false);
    const QString name = orvi_service::circle_file_name(orvi_service::circle_now());
    TOrviarr* arr = o_orvi->Tarr;
    arr->rawdat2 = name;
    // A file that could not be created was reported by the ring.
    if (arr->save_arr2(&aparaset) >= 0)
        sv_circle->set_l2_text(name);
    b_savecircle->setEnabled(true);
}

void Tf_orvi::ev_autosavetimevaluechanged(QObject*)
{
    const orvi_service::autosave_period p = orvi_service::plan_autosave(ev_autosavetime->value(), ev_spldauer->value());
    if (p.raised)
        ev_autosavetime->set_value(p.minutes); // runs this handler again with the raised time
    if (p.ok)
        autocircletimer->setInterval(p.interval_ms);
    else
        sonavix::ui().message(QString(), QStringLiteral("auto save time < circle time !?"));
}

void Tf_orvi::cb_autosavetimeClick(QObject*)
{
    if (cb_autosavetime->isChecked())
        autocircletimer->start();
    else
        autocircletimer->stop();
}

void Tf_orvi::autocircletimerTimer()
{
    if (!bp_measure->checked()) {
        autocircletimer->stop();
        return;
    }
    const int d = ev_danz->rvalue();
    b_savecircleClick(this);
    // Each change runs para_change: a running acquisition restarts with an empty ring.
    // The data number ends as it was: the main window does not follow the passing value.
    hold_follow_ = true;
    ev_danz->set_value(100);
    hold_follow_ = false;
    ev_danz->set_value(d);
}

// --- files ------------------------------------------------------------------------------------

void Tf_orvi::b_convert2asciiClick(QObject*)
{
    if (!o_orvi)
        return;
    shared_opendialog->Filter = QStringLiteral("*.barr|*.barr|*.*|*.*");
    shared_opendialog->FilterIndex = 1;
    const QString file = run_dialog_use(shared_opendialog, QStringLiteral("convert 2 ASCII"),
                                        QFileInfo(o_orvi->Tarr->rawdat).absolutePath(), QString());
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    // The conversion lets pending messages run: no second one starts meanwhile.
    b_convert2ascii->setEnabled(false);
    bool cut = false;
    QString why;
    const bool done = o_orvi->Tarr->convert2ascii(file, QStringLiteral(";"), &cut, &why);
    b_convert2ascii->setEnabled(true);
    if (!done)
        sonavix::ui().message(QString(),
                              file + QStringLiteral(" error converting ") + file + QStringLiteral(" to ASCII") +
                                  (why.isEmpty() ? QString() : QStringLiteral("\r") + why),
                              sonavix::MsgKind::Error);
    else if (cut)
        sonavix::ui().message(QString(),
                              file + QStringLiteral(" successfull converted to ASCII\r") + file +
                                  QStringLiteral(": the last row is cut short and was not converted"),
                              sonavix::MsgKind::Warning);
    else
        sonavix::ui().message(QString(), file + QStringLiteral(" successfull converted to ASCII"));
}

void Tf_orvi::set_file_panel(Tsv* panel, const QString& file)
{
    panel->set_l1_text(QFileInfo(file).fileName());
    panel->set_l2_text(file);
}

void Tf_orvi::sv_rawdatClick(QObject*)
{
    if (!o_orvi)
        return;
    TOrviarr* arr = o_orvi->Tarr;
    shared_savedialog->Filter = QStringLiteral("*.barr|*.barr|*.*|*.*");
    shared_savedialog->FilterIndex = 1;
    const QString name =
        run_dialog_use(shared_savedialog, QStringLiteral("rawdat:"), QFileInfo(arr->rawdat).absolutePath(), arr->rawdat);
    if (name.isEmpty())
        return;
    arr->rawdat = name;
    set_file_panel(sv_rawdat, name);
    show_it();
}

void Tf_orvi::choose_simfile(QString& name, Tsv* panel)
{
    shared_opendialog->Filter = QStringLiteral("*.barr|*.barr|*.*|*.*");
    shared_opendialog->FilterIndex = 1;
    const QString file = run_dialog_use(shared_opendialog, panel->l0_text(), QFileInfo(name).absolutePath(), name);
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    name = file;
    set_file_panel(panel, file);
    if (o_orvi) {
        o_orvi->Tarr->fsimul.fclose();
        o_orvi->Tarr->simdat = file;
    }
    show_it();
    raise();
    activateWindow();
}

void Tf_orvi::sv_simamodeClick(QObject*) { choose_simfile(simamode_file, sv_simamode); }
void Tf_orvi::sv_simbmodeClick(QObject*) { choose_simfile(simbmode_file, sv_simbmode); }
void Tf_orvi::sv_simmmodeClick(QObject*) { choose_simfile(simmmode_file, sv_simmmode); }
void Tf_orvi::sv_simctmodeClick(QObject*) { choose_simfile(simctmode_file, sv_simctmode); }

void Tf_orvi::reconcile_files()
{
    const std::pair<Tsv*, QString*> files[] = {{sv_rawdat, &rawdat_file},
                                               {sv_simamode, &simamode_file},
                                               {sv_simbmode, &simbmode_file},
                                               {sv_simmmode, &simmmode_file},
                                               {sv_simctmode, &simctmode_file}};
    for (const auto& [panel, name] : files) {
        const QString stored = panel->l2_text();
        if (!stored.isEmpty() && QFileInfo::exists(stored))
            *name = stored;
        set_file_panel(panel, *name);
    }
    if (o_orvi)
        o_orvi->Tarr->rawdat = rawdat_file;
}

void Tf_orvi::rg_mainsizeClick(QObject*)
{
    const int i = rg_mainsize->ItemIndex();
    if (!f_main || i < 0 || i >= 6)
        return;
    f_main->resize(main_sizes[i][0], main_sizes[i][1]);
}
