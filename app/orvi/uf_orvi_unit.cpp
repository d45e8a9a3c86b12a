// Tf_orvi: the unit's information, the acquisition's start and stop, and the USB connection.
#include "app/orvi/uf_orvi.h"

#include "app/def/uf_def.h"
#include "app/main/uf_main.h"
#include "app/settings/uf_config.h"
#include "foundation/ui/ui_services.h"
#include "instrument/orvi/k_orvi.h"

#include <cmath>
#include <cstdlib>

namespace {

// A Single of the set as an item index; -1 (nothing selected) for what is no number.
int item_of(float v)
{
    return std::isfinite(v) && std::fabs(v) < 1e6f ? static_cast<int>(std::lrint(v)) : -1;
}

// The configuration window's "parameters enabled during measurement"; checked by default, and
// the configuration window does not exist yet.
bool params_enabled_while_measuring() { return !f_config || f_config->cb_paramsenable->isChecked(); }

// Sets para_changing for a scope and puts back what it was.
class ChangeGuard {
public:
    explicit ChangeGuard(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~ChangeGuard() { flag_ = was_; }
    ChangeGuard(const ChangeGuard&) = delete;
    ChangeGuard& operator=(const ChangeGuard&) = delete;

private:
    bool& flag_;
    bool was_;
};

} // namespace

bool Tf_orvi::get_mcinfo()
{
    const bool was = in_mcinfo_;
    in_mcinfo_ = true;
    if (o_orvi) {
        o_orvi->get_MCinfos(); // a unit that does not answer leaves the set as it is
        o_orvi->Tarr->head2para(&aparaset);
    }
    paraset_to_controls(&aparaset);
    {
        ChangeGuard g(para_changing);
        update_mcinfo();
    }
    if (oninfochange)
        oninfochange(this);
    para_change(this);
    in_mcinfo_ = was;
    return true;
}

void Tf_orvi::get_info()
{
    if (!o_orvi)
        return;
    const int level = o_orvi->get_infos();
    show_ss();
    if (level == para_level_display) {
        ChangeGuard g(para_changing);
        update_mcinfo();
    } else if (level >= para_level_block) {
        {
            ChangeGuard g(para_changing);
            const r_headrow& hr = aparaset.rzeile.headrow;
            rg_rt->set_ItemIndex(item_of(hr.rt));
            rg_gain->set_ItemIndex(item_of(hr.igain));
            rg_output->set_ItemIndex(item_of(hr.ioutput));
            if (level == para_level_setup)
                rg_trigger->set_ItemIndex(item_of(aparaset.headarr.triggerset));
            knobs_to_values();
        }
        para_change(this);
        if (f_main)
            f_main->change_it_paramain(1);
    }
    if (level != para_level_none) {
        lastinfochange = level;
        if (oninfochange)
            oninfochange(this);
        lastinfochange = 0;
    }
}

void Tf_orvi::update_mcinfo()
{
    const r_headarr& h = aparaset.headarr;
    const r_headrow& r = aparaset.rzeile.headrow;
    rg_trigger->set_ItemIndex(item_of(h.triggerset));
    rg_rt->set_ItemIndex(item_of(r.rt));
    rg_gain->set_ItemIndex(item_of(r.igain));
    rg_output->set_ItemIndex(item_of(r.ioutput));
    rg_sk1->set_ItemIndex(item_of(h.sk1));
    rg_sk2->set_ItemIndex(item_of(h.sk2));
    show_ss();
}

void Tf_orvi::show_ss()
{
    const float ss = aparaset.rzeile.headrow.ss;
    sv_ss->set_l1_text("digit: " + value_text(ss, 0));
    sv_ss->set_l2_text("V    : " + value_text(ss * 1.96, 1));
}

void Tf_orvi::set_rg_trigger(int index)
{
    // The driver reports the trigger bit in the middle of a fetch: the choice only shows it here,
    // the next get_info takes it into the parameters (a restart inside the fetch would follow).
    ChangeGuard g(para_changing);
    rg_trigger->set_ItemIndex(index);
}

bool Tf_orvi::Start_ADC()
{
    if (f_main && f_main->ts_params)
        f_main->ts_params->setEnabled(params_enabled_while_measuring());
    take_form_values();
    if (!o_orvi)
        return false;
    const bool r = o_orvi->start_adc(rg_typ->ItemIndex());
    TOrviarr* arr = o_orvi->Tarr;
    if (r && arr->simul) {
        // The simulation file's header becomes the parameter set.
        if (!arr->init_arr1(&aparaset))
            return false;
        arr->head2para(&aparaset);
        paraset_to_controls(&aparaset);
        arr->para2head(&aparaset);
        lparaset.headarr = aparaset.headarr;
        lparaset.rzeile.headrow = aparaset.rzeile.headrow;
        set_time_axis();
        replay_settings_ = true;
    }
    return r;
}

bool Tf_orvi::take_unit_state()
{
    if (!replay_settings_ || !o_orvi || o_orvi->Tarr->simul || !o_orvi->are_open || o_orvi->running())
        return false;
    replay_settings_ = false;
    // The recording's run fields (a CT's geometry, a B-scan's row travel) describe its rows,
    // not the unit's: a recording made online must not carry them.
    aparaset.headarr.reserve = zero_headarr.reserve;
    // The set takes the front switches (the controls were skipped while the ring replayed),
    // then the unit's switches and probes come in over the recording's.
    {
        ChangeGuard g(para_changing);
        rg_Schalter->set_ItemIndex(1);
    }
    take_form_values();
    get_mcinfo();
    return true;
}

void Tf_orvi::Stop_ADC()
{
    // The type the stopped acquisition ran with; a stop with nothing running names the last
    // one, which a run may have set for itself and given back already.
    if (o_orvi) {
        const bool was_running = o_orvi->running();
        const int mode = std::abs(o_orvi->stop_adc());
        if (was_running)
            rg_typ->set_ItemIndex(mode);
        show_mc(this);
    }
    if (f_main && f_main->ts_params)
        f_main->ts_params->setEnabled(true);
}

void Tf_orvi::update_usb(QObject*)
{
    if (!o_orvi)
        return;
    const TOrvi& d = *o_orvi;
    QString text;
    if (d.are_open)
        text = d.cha->usb_info_string() + "\r" + d.chb->usb_info_string() + "\rADC-Version: " + d.adcversionstr +
               "\rT/R-Version: " + d.trversionstr;
    else
        text = d.errstr(d.err()) + "\r" + d.cha->allserials;
    l_adcinfo->setText(sonavix::ui_text(text));
    bsw_usb->set_Down(d.are_open);
    if (onorvichange)
        onorvichange(this);
}

void Tf_orvi::show_mc(QObject*)
{
    if (!o_orvi)
        return;
    int i = -1;
    switch (o_orvi->MCstatus) {
    case mcnone: i = 0; break;
    case mcloop: i = 1; break;
    case mcsync: i = 2; break;
    case mcasync: i = 3; break;
    }
    rg_MCstatus->set_ItemIndex(i);
    rg_MCstatus->setTitle("MCstatus:  Versions = " + o_orvi->adcversionstr + " | " + o_orvi->trversionstr);
}

void Tf_orvi::bsw_usbClick(QObject*)
{
    if (!o_orvi)
        return;
    if (bsw_usb->Down()) {
        o_orvi->init(e_usbini1->text(), e_usbini2->text());
        o_orvi->open_usb();
    } else if (bp_measure->checked() || o_orvi->running()) {
        // A running measurement would reopen the link at its next fetch and go on: the
        // link stays open, and the button shows it again.
        update_usb(this);
        sonavix::ui().message(QString(), QStringLiteral("Stop measure before closing USB"));
        return;
    } else {
        o_orvi->close_usb();
    }
    update_usb(this);
}

void Tf_orvi::fb_mcinfoClick(QObject*) { get_mcinfo(); }
