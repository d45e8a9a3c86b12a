// Tf_orvi: the controls and the parameter set. The flag para_changing stops the nested calls that
// setting control values from code would otherwise cause (every value change runs para_change).
#include "app/orvi/uf_orvi.h"

#include "app/cycle/cycle_rules.h"
#include "app/def/uf_def.h"
#include "app/diagrams/ufr_dia.h"
#include "app/main/uf_main.h"
#include "instrument/orvi/k_orvi.h"
#include "foundation/ui/ui_services.h"
#include "platform/flatpanel/vcl_control.h"
#include "platform/plot/scope.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

// Item index, with "nothing selected" taken as the first item.
int idx(const Trg* r) { return std::max(r->ItemIndex(), 0); }

std::uint8_t to_byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Output and gain values of the front knobs' positions.
constexpr int output_knob[8] = {0, 15, 26, 46, 82, 144, 255, 255};
constexpr int gain_knob[8] = {0, 36, 73, 109, 146, 182, 219, 255};

// Rows of the ring for a repetition rate, a duration and a channel count.
double ring_rows(double prf, double seconds, int channels)
{
    return std::trunc(prf * seconds / std::max(channels, 1) - 0.5) + 1;
}

} // namespace

void Tf_orvi::para_change(QObject*)
{
    if (para_changing)
        return;
    ev_average->set_valmax(ev_spl->value());
    const int level = take_form_values();
    // Inside get_mcinfo the driver is starting: the start takes the new block itself.
    if ((level == para_level_block || level == para_level_setup) && o_orvi && o_orvi->running() && !in_mcinfo_) {
        const bool v = o_orvi->restart_adc(rg_typ->ItemIndex());
        if (f_main && f_main->bsw_measure)
            f_main->bsw_measure->set_Down(v);
    }
    if (f_main && !hold_follow_)
        f_main->follow_unit();
    // The Info column names the gain and output in use, also while a run holds the window.
    if (f_main)
        f_main->show_front_levels();
    if (isVisible()) {
        set_time_axis();
        show_it();
    }
    ev_autosavetimevaluechanged(this);
}

int Tf_orvi::take_form_values()
{
    if (para_changing || !o_orvi)
        return 0;
    para_changing = true;
    r_paraset old; // without the sample arrays, which the comparison does not look at
    old.syncpara = aparaset.syncpara;
    old.headarr = aparaset.headarr;
    old.rzeile.headrow = aparaset.rzeile.headrow;
    TOrviarr* arr = o_orvi->Tarr;
    controls_to_paraset(&aparaset);
    arr->para2byte(true, &bytepara, &aparaset.syncpara);
    para_changing = false;
    paraset_to_controls(&aparaset);
    show_it();
    const int level = arr->check_paraset(&aparaset, &old, arr->simul);
    arr->para2head(&aparaset);
    lparaset.syncpara = aparaset.syncpara;
    lparaset.headarr = aparaset.headarr;
    lparaset.rzeile.headrow = aparaset.rzeile.headrow;
    return level;
}

void Tf_orvi::controls_to_paraset(p_paraset p)
{
    // A replayed file brings its own parameters.
    if (o_orvi && o_orvi->Tarr->simul)
        return;
    if (rg_Schalter->ItemIndex() == 1)
        rg_rt1->set_ItemIndex(rg_rt->ItemIndex());
    else
        rg_rt->set_ItemIndex(rg_rt1->ItemIndex());
    r_syncpara& s = p->syncpara;
    s.schalterset = to_byte(idx(rg_Schalter));
    s.setrefresh = to_byte(idx(rg_syncrefresh));
    knobs_to_values(p);
    s.rt = to_byte(idx(rg_rt));
    s.gain = to_byte(255 - ev_gain->rvalue());
    s.trans = to_byte(255 - ev_trans->rvalue());
    s.igain = to_byte(idx(rg_gain));
    s.itrans = to_byte(idx(rg_output));
    s.filter1 = to_byte(ev_Filter1->rvalue());
    s.filter2 = to_byte(ev_Filter2->rvalue());
    s.prt = static_cast<std::uint16_t>(std::clamp(ev_prt->rvalue(), 0, 32767));
    s.danz = static_cast<std::uint16_t>(std::clamp(ev_danz->rvalue(), 0, 16383));
    s.trig_delay = static_cast<std::uint16_t>(std::clamp(ev_delay->rvalue(), 0, 32767));
    s.samplerate = to_byte(idx(rg_samplerate));
    s.adc = to_byte(idx(rg_adcset));
    s.triggerset = to_byte(idx(rg_trigger));
    s.sc_anz = to_byte(std::clamp(ev_scanz->rvalue(), 1, orvi_max_channels));
    for (int i = 1; i <= orvi_max_channels; ++i) {
        s.sc_cha[i] = to_byte(rg_sc[i - 1]->ItemIndex() + 1);
        s.sc_rt[i] = to_byte(idx(rg_rtn[i - 1]));
    }
    s.channel = s.sc_cha[1];
    ev_prf->set_value(1 / ev_prt->value() * 1000000);
    ev_spl->set_value(ring_rows(ev_prf->value(), ev_spldauer->value(), s.sc_anz));
    p->headarr.spl = static_cast<float>(ev_spl->value());
}

void Tf_orvi::paraset_to_controls(p_paraset p)
{
    if (para_changing)
        return;
    para_changing = true;
    const r_syncpara& s = p->syncpara;
    rg_Schalter->set_ItemIndex(s.schalterset);
    rg_syncrefresh->set_ItemIndex(s.setrefresh);
    rg_rt->set_ItemIndex(s.rt);
    rg_gain->set_ItemIndex(s.igain);
    rg_output->set_ItemIndex(s.itrans);
    ev_gain->set_value(255 - s.gain);
    ev_trans->set_value(255 - s.trans);
    rg_adcset->set_ItemIndex(s.adc);
    rg_trigger->set_ItemIndex(s.triggerset);
    ev_Filter1->set_value(s.filter1);
    ev_Filter2->set_value(s.filter2);
    rg_samplerate->set_ItemIndex(s.samplerate);
    ev_prt->set_value(s.prt);
    ev_danz->set_value(s.danz);
    ev_delay->set_value(s.trig_delay);
    ev_scanz->set_value(s.sc_anz);
    for (int i = 1; i <= orvi_max_channels; ++i) {
        rg_sc[i - 1]->set_ItemIndex(s.sc_cha[i] - 1);
        rg_rtn[i - 1]->set_ItemIndex(s.sc_rt[i]);
        const bool used = ev_scanz->value() >= i;
        rg_sc[i - 1]->setEnabled(used);
        rg_rtn[i - 1]->setEnabled(used);
    }
    if (rg_Schalter->ItemIndex() == 1) {
        // The front T/R switch rules the first channel and every further TGC channel.
        rg_rt1->setEnabled(false);
        rg_rt1->set_ItemIndex(rg_rt->ItemIndex());
        for (int i = 2; i <= orvi_max_channels; ++i)
            if (rg_sc[i - 1]->ItemIndex() == 2)
                rg_rtn[i - 1]->set_ItemIndex(rg_rt->ItemIndex());
    } else {
        rg_rt->set_ItemIndex(rg_rt1->ItemIndex());
    }
    if (o_orvi && o_orvi->Tarr->simul) // the duration the file's ring covers
        ev_spldauer->set_value(s.sc_anz * double(p->headarr.spl) * s.prt / 1000000);
    ev_prf->set_value(1 / ev_prt->value() * 1000000);
    ev_spl->set_value(ring_rows(ev_prf->value(), ev_spldauer->value(), s.sc_anz));
    p->headarr.spl = static_cast<float>(ev_spl->value());
    ev_spl->set_value(p->headarr.spl);
    para_changing = false;
}

void Tf_orvi::knobs_to_values(const r_paraset* p)
{
    if (p->syncpara.schalterset == 0)
        return;
    const int o = rg_output->ItemIndex();
    if (o >= 0 && o <= 7)
        ev_trans->set_value(output_knob[o]);
    const int g = rg_gain->ItemIndex();
    if (g >= 0 && g <= 7)
        ev_gain->set_value(gain_knob[g]);
}

QString Tf_orvi::output_text() const
{
    if (rg_Schalter->ItemIndex() == 0)
        return QStringLiteral("PC ") + QString::number(ev_trans->rvalue());
    const int out = rg_output->ItemIndex();
    const QString knob = rg_output->Items().value(out);
    return out == 0 ? knob : knob + QStringLiteral(" dB");
}

QString Tf_orvi::gain_text() const
{
    if (rg_Schalter->ItemIndex() == 0)
        return QStringLiteral("PC ") + QString::number(ev_gain->rvalue());
    return rg_gain->Items().value(rg_gain->ItemIndex()) + QStringLiteral(" dB");
}

void Tf_orvi::show_switchmode(int mode)
{
    if (mode != 0 && mode != 1)
        return;
    // With the front switches the panel takes no input (its displays stay readable).
    const bool pc = mode == 0;
    cp_knobs->HeaderPanel->setEnabled(pc);
    cp_knobs->Collapser->setEnabled(pc);
    ev_gain->setEnabled(pc);
    ev_trans->setEnabled(pc);
    rg_trigger->setEnabled(pc);
    // The switches' positions with the front switches, the PC's numbers without: only the
    // values in use are shown.
    rg_gain->setVisible(!pc);
    rg_output->setVisible(!pc);
    ev_gain->setVisible(pc);
    ev_trans->setVisible(pc);
    // A control shown again comes back where the stack left it when it was hidden: the panel
    // keeps its own order.
    int y = 0;
    for (QWidget* w : {static_cast<QWidget*>(rg_trigger), static_cast<QWidget*>(rg_rt), static_cast<QWidget*>(rg_output),
                       static_cast<QWidget*>(rg_gain), static_cast<QWidget*>(ev_trans), static_cast<QWidget*>(ev_gain),
                       static_cast<QWidget*>(rg_sk1), static_cast<QWidget*>(rg_sk2), static_cast<QWidget*>(sv_ss)})
        sonavix::vcl::set_top(w, y++);
    sonavix::vcl::realign(rg_gain->parentWidget());
    // The knob positions and probe codes are only shown.
    for (QWidget* w : {static_cast<QWidget*>(rg_output), static_cast<QWidget*>(rg_gain),
                       static_cast<QWidget*>(rg_sk1), static_cast<QWidget*>(rg_sk2)})
        w->setEnabled(false);
}

void Tf_orvi::show_it()
{
    if (!o_orvi)
        return;
    TOrviarr* arr = o_orvi->Tarr;
    o_orvi->set_inverted(cb_invert->isChecked() ? -1 : 1);
    arr->simrepeat = cb_repeatsimul->isChecked();
    arr->rawsave = cb_rawsave->isChecked();
    arr->autoname = cb_autoname->isChecked();
    show_switchmode(rg_Schalter->ItemIndex());
    const bool measuring = bp_measure->checked();
    rg_typ->setEnabled(!measuring);
    rg_Schalter->setEnabled(!measuring);
    bp_measure->set_FontColor(measuring && arr->simul ? sonavix::clRed : sonavix::clBlack);
    const bool async = rg_typ->ItemIndex() == 2;
    cb_double->setEnabled(async);
    if (async && cb_double->isChecked()) {
        // The double shot reads two frames of the same source.
        ev_scanz->set_value(2);
        rg_sc2->set_ItemIndex(rg_sc1->ItemIndex());
    }
    show_mc(this);
    sv_circle->set_l0_text("messtime=" + value_text(aparaset.rzeile.headrow.runtime * 0.000001, 2) + "s");
}

void Tf_orvi::set_time_axis()
{
    try {
        const r_syncpara& s = aparaset.syncpara;
        const double sps = TOrvi::get_sps(s.samplerate);
        const double dx = sps > 0 ? 1000000 / sps : 1;
        time_axis.resize(s.danz);
        for (std::size_t i = 0; i < time_axis.size(); ++i)
            time_axis[i] = static_cast<float>(double(i) * dx);
        sonavix::ScopeChannels* chs = fr_dia1->Scope->Channels();
        for (int k = 0; k < orvi_max_channels && k < chs->count(); ++k)
            (*chs)[k]->setVisible(k < s.sc_anz && s.sc_cha[k + 1] != 0);
    } catch (...) {
        // Out of memory for the axis: the diagram keeps what it has.
    }
}

int Tf_orvi::messtimer_interval() const { return cycle::timer_interval_ms(ev_timer->value()); }

// --- handlers ---------------------------------------------------------------------------------

void Tf_orvi::rg_SchalterClick(QObject* Sender)
{
    para_change(Sender);
    show_switchmode(rg_Schalter->ItemIndex());
}

void Tf_orvi::rg_typClick(QObject*)
{
    if (rg_typ->ItemIndex() == 2)
        for (Trg* r : rg_rtn)
            r->setEnabled(false);
}

void Tf_orvi::cb_doubleClick(QObject* Sender)
{
    para_change(Sender);
    // Only a running acquisition takes the new mode; a stopped one is not started from here.
    if (o_orvi && o_orvi->running())
        o_orvi->restart_adc(rg_typ->ItemIndex());
}

void Tf_orvi::cb_correctreadingClick(QObject*)
{
    if (o_orvi)
        o_orvi->correct_reading = cb_correctreading->isChecked();
}

void Tf_orvi::b_readonemoreClick(QObject*)
{
    if (o_orvi)
        o_orvi->readonemore = true;
}

void Tf_orvi::cb_rawsaveClick(QObject*)
{
    if (!o_orvi)
        return;
    TOrviarr* arr = o_orvi->Tarr;
    arr->rawsave = cb_rawsave->isChecked();
    if (!arr->rawsave) {
        arr->fraw.fclose();
        arr->fraw2.fclose();
    }
    // The user's own switch ends a hold: switched on, the next row begins a recording.
    if (f_main)
        f_main->release_raw_hold();
    else
        arr->raw_held = false;
}

void Tf_orvi::raw_saving_stopped(const QString& text)
{
    if (!o_orvi)
        return;
    TOrviarr* arr = o_orvi->Tarr;
    arr->rawsave = false;
    // Only the raw file: a scan may be writing the second one.
    arr->fraw.fclose();
    {
        const QSignalBlocker quiet(cb_rawsave);
        cb_rawsave->setChecked(false);
    }
    if (f_main)
        f_main->show_it();
    // Told after the measuring step that found it, which must not wait for the box.
    QMetaObject::invokeMethod(
        this, [text] { sonavix::ui().message(QStringLiteral("raw data"), text, sonavix::MsgKind::Error); },
        Qt::QueuedConnection);
}

void Tf_orvi::btnResetClick(QObject*)
{
    if (o_orvi)
        o_orvi->recycle();
}

void Tf_orvi::ev_prfsollvaluechanged(QObject*)
{
    ev_prt->set_value(1000000 / (ev_prfsoll->value() * ev_scanz->value()));
}

void Tf_orvi::ev_scanzvaluechanged(QObject* Sender)
{
    ev_prfsollvaluechanged(Sender);
    para_change(Sender);
}

void Tf_orvi::ev_splvaluechanged(QObject* Sender)
{
    for (Tfr_dia* fr : {fr_dia2, fr_dia3})
        fr->Scope->setPointLimit(ev_spl->rvalue());
    para_change(Sender);
}

void Tf_orvi::ev_timervaluechanged(QObject*)
{
    // The scopes here repaint when their data change; only the measuring timer follows the rate.
    if (f_def)
        f_def->set_messtimer_interval(messtimer_interval());
}

void Tf_orvi::ev_averagevaluechanged(QObject* Sender)
{
    if (!o_orvi)
        return;
    TOrviarr* arr = o_orvi->Tarr;
    arr->average_anz = ev_average->rvalue();
    if (arr->init_zeile1(&aparaset, &arr->average_zeile))
        para_change(Sender);
    // Set here or limited by a smaller ring: the main window shows the count in use.
    if (f_main && f_main->is_init)
        f_main->show_average();
}
