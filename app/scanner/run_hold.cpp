#include "app/scanner/run_hold.h"

#include "app/def/uf_def.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "app/scanner/scanner_tab.h"
#include "instrument/stage/k_axo.h"

#include <QAction>
#include <QEvent>
#include <QWidget>

#include <initializer_list>

namespace {

const RunHold* holder = nullptr;

} // namespace

bool RunHold::active() { return holder != nullptr; }

void RunHold::hold(QWidget* w)
{
    if (!w)
        return;
    widgets_.push_back({w, !w->testAttribute(Qt::WA_ForceDisabled)});
    w->setEnabled(false);
    w->installEventFilter(this);
}

void RunHold::hold(QAction* a)
{
    if (!a || !a->isEnabled())
        return;
    a->setEnabled(false);
    actions_.emplace_back(a);
}

RunHold::RunHold()
{
    if (holder) {
        refused_ = true;
        return;
    }
    holder = this;
    holding_ = true;
    stage_ = o_axo;
    if (stage_)
        stage_->set_held(true);
    if (f_main) {
        Tf_main& m = *f_main;
        if (Tscannertab* t = m.scanner_tab)
            for (QWidget* w : std::initializer_list<QWidget*>{t->rg_direction, t->ev_length, t->ev_angle, t->ev_speed, t->b_movepath,
                                                              t->b_moveangle, t->b_movecancel, t->ev_zeropath, t->rg_zerodir,
                                                              t->b_move2zero, t->b_defzero, t->cb_allcurrent})
                hold(w);
        // Parameters with measure and freeze, the connection and parameter tabs, presets, modes and
        // the front panel's Refresh, which checks the connections anew.
        for (QWidget* w : {static_cast<QWidget*>(m.cp_paramain), m.ts_usb, m.ts_params, m.ts_presets,
                           static_cast<QWidget*>(m.fp_mode), static_cast<QWidget*>(m.fb_refreshfront)})
            hold(w);
        for (QAction* a : {m.m_getdata, m.m_rawsave, m.m_selectsimdat, m.m_useselectedsimdat})
            hold(a);
    }
    if (f_orvi) {
        Tf_orvi& o = *f_orvi;
        for (QWidget* w : std::initializer_list<QWidget*>{o.p_top, o.cp_params1, o.cp_params2, o.cp_readcorrected, o.cp_knobs,
                                                          o.cp_files, o.cp_channels, o.cp_tr, o.b_triggertest, o.cb_autosavetime,
                                                          o.ev_autosavetime})
            hold(w);
    }
}

bool RunHold::eventFilter(QObject* o, QEvent* e)
{
    // The program enabled a held control (a measurement's start does so with the parameters):
    // it takes that state at the end and no input until then.
    if (holding_ && e->type() == QEvent::EnabledChange) {
        auto* w = static_cast<QWidget*>(o);
        if (!w->testAttribute(Qt::WA_ForceDisabled))
            for (Held& h : widgets_)
                if (h.w == w) {
                    h.enabled = true;
                    w->setEnabled(false);
                    break;
                }
    }
    return QObject::eventFilter(o, e);
}

void RunHold::release()
{
    if (!holding_)
        return;
    holding_ = false;
    for (const Held& h : widgets_)
        if (h.w) {
            h.w->removeEventFilter(this);
            h.w->setEnabled(h.enabled);
        }
    widgets_.clear();
    for (const QPointer<QAction>& a : actions_)
        if (a)
            a->setEnabled(true);
    actions_.clear();
    if (stage_)
        stage_->set_held(false);
    holder = nullptr;
}

RunHold::~RunHold() { release(); }
