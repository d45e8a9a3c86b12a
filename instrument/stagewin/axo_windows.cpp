/*
 * Carries settings and results between a stage object and its two windows. Questions from the
 * stage are answered from the controls of the definitions window, or by the headless fallback once
 * that window is gone. Results are written into whichever window still exists. Both windows are
 * held through QPointer, so one destroyed by its parent reads as null here and calls meant for it
 * do nothing. use_stage_windows() has to run before a stage is created for that stage to get
 * windows.
 */
#include "instrument/stagewin/axo_windows.h"

#include "foundation/controls/k_valuewins_base.h"
#include "foundation/ui/ui_services.h"
#include "instrument/stagewin/stagewin_build.h"

#include <QPalette>
#include <QWidget>

#include <cmath>

Tf_axodef* f_axodef = nullptr;
Tf_axomove* f_axomove = nullptr;

void stagewin::set_label_colour(QLabel* l, TColor c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, sonavix::to_qcolor(c));
    l->setPalette(p);
}

// The result is the position of the caption in rg_MC, which need not follow the order of the enum:
// mc_data gives 1 ("data") and mc_pcf gives 2 ("pc move"). A change to the captions there needs
// the same change here.
int status_item(TMCS s)
{
    switch (s) {
    case mc_poll: return 0;
    case mc_pcf: return 2;
    case mc_manf: return 3;
    case mc_data: return 1;
    case mc_noconn: return 4;
    case mc_undef: return 5;
    default: return -1;
    }
}

TaxoWindows::TaxoWindows(Taxo& stage, QObject* owner)
{
    // The cast gives null for a missing owner and for one that is not a widget. In both cases the
    // windows have no parent and the destructor has to free them.
    auto* parent = qobject_cast<QWidget*>(owner);
    owned_ = parent != nullptr;
    def = TFautoform::create<Tf_axodef>(&stage, parent);
    move = TFautoform::create<Tf_axomove>(&stage, parent);
    def->hide();
    move->hide();
    f_axodef = def;
    f_axomove = move;
}

TaxoWindows::~TaxoWindows()
{
    if (!owned_)
        free_windows();
}

void TaxoWindows::free_windows()
{
    // The globals may already point to the windows of a later stage, so they are cleared only
    // while they still point to this object's own.
    if (f_axodef == def)
        f_axodef = nullptr;
    if (f_axomove == move)
        f_axomove = nullptr;
    // The QPointers turn null with the delete, so a second call finds nothing left to delete.
    delete def.data();
    delete move.data();
}

QString TaxoWindows::ids() const { return def ? def->e_ids->text() : fallback_.ids(); }

void TaxoWindows::set_ids(const QString& s)
{
    if (def)
        def->e_ids->setText(s);
}

bool TaxoWindows::full_current() const { return def ? def->cb_vollstrom->isChecked() : fallback_.full_current(); }

bool TaxoWindows::reduce_after_moving() const
{
    return def ? def->cb_reduceaftermove->isChecked() : fallback_.reduce_after_moving();
}

axis_settings TaxoWindows::axis_values(int achse) const
{
    return def ? def->axis_values(achse) : fallback_.axis_values(achse);
}

int TaxoWindows::xy_stepsize() const { return def ? def->ev_xystepsize->rvalue() : fallback_.xy_stepsize(); }

void TaxoWindows::show_calculations()
{
    if (def)
        def->show_calculations();
    if (move)
        move->show_calculations();
}

void TaxoWindows::show_status(TMCS s)
{
    if (move)
        move->rg_MC->set_ItemIndex(status_item(s));
}

void TaxoWindows::show_positions(const int3arr& pos_nm)
{
    if (!move || !move->isVisible())
        return;
    stagewin::Tsv* sv[3] = {move->sv_xap, move->sv_yap, move->sv_zap};
    for (int i = 0; i < 3; ++i) {
        // A position of 2500000 nm is handed on as 2.5 with two places for the mm text and as
        // 2500000 for the nm text.
        sv[i]->set_l1_text(value_text(pos_nm[static_cast<std::size_t>(i)] / 1000000.0, 2) + "mm");
        sv[i]->set_l2_text(value_text(pos_nm[static_cast<std::size_t>(i)], 0) + "nm");
    }
}

void TaxoWindows::show_switches(const std::array<switch_colours, 3>& c)
{
    if (!move)
        return;
    stagewin::Tsv* sv[3] = {move->sv_xep, move->sv_yep, move->sv_zep};
    for (int i = 0; i < 3; ++i) {
        // The displays carry "-" in l0 and "+" in l2, so third colours the plus side and first the
        // minus side.
        sv[i]->set_l2_color(c[static_cast<std::size_t>(i)].third);
        sv[i]->set_l0_color(c[static_cast<std::size_t>(i)].first);
    }
}

void TaxoWindows::show_currents(const std::array<bool, 3>& enabled)
{
    if (!move)
        return;
    Tcb* cb[3] = {move->cb_xfix, move->cb_yfix, move->cb_zfix};
    for (int i = 0; i < 3; ++i)
        cb[i]->setChecked(enabled[static_cast<std::size_t>(i)]);
}

void TaxoWindows::show_currentreduce(const std::array<int, 3>& item)
{
    if (!move)
        return;
    Trg* rg[3] = {move->rg_xreduce, move->rg_yreduce, move->rg_zreduce};
    for (int i = 0; i < 3; ++i)
        rg[i]->set_ItemIndex(item[static_cast<std::size_t>(i)]);
}

void TaxoWindows::show_error(const QString& text, std::int32_t colour)
{
    // A missing window leaves a null entry, which is skipped so that the other one still shows the
    // message.
    for (QLabel* l : {def ? def->l_error : nullptr, move ? move->l_error : nullptr}) {
        if (!l)
            continue;
        l->setText(sonavix::ui_text(text));
        stagewin::set_label_colour(l, colour);
    }
}

void TaxoWindows::show_usbinfo(const QString& text)
{
    if (def)
        def->l_usbinfo->setText(sonavix::ui_text(text));
}

void TaxoWindows::show_open(bool open)
{
    if (def)
        def->bp_usbopen->set_checked(open);
    if (move)
        move->bp_usbopen->set_checked(open);
}

void TaxoWindows::show_version(const QString& text)
{
    if (move)
        move->l_version->setText(text);
}

void TaxoWindows::show_vollstrom(int item)
{
    if (move)
        move->rg_vollstrom->set_ItemIndex(item);
}

void TaxoWindows::show_held(bool held)
{
    if (def)
        def->hold(held);
    if (move)
        move->hold(held);
}

void use_stage_windows()
{
    set_taxo_views_factory([](Taxo& stage, QObject* owner) -> std::unique_ptr<TaxoViews> {
        return std::make_unique<TaxoWindows>(stage, owner);
    });
}
