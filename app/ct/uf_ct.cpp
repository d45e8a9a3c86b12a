// The CT window: building, the arrangement of its displays, image levels and filters, and the
// stage link it opens for every mode.
#include "app/ct/uf_ct.h"

#include "app/ct/u_ctcalc.h"
#include "app/ct/ufr_ct.h"
#include "app/def/uf_def.h"
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_dia.h"
#include "app/diagrams/ufr_diaf.h"
#include "app/main/app_build.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "app/scanner/run_hold.h"
#include "app/scanner/scanner_panel.h"
#include "app/scanner/u_scanner.h"
#include "foundation/ui/live_control.h"
#include "foundation/ui/ui_services.h"
#include "foundation/widgets/k_zoom.h"
#include "instrument/stage/k_axo.h"
#include "instrument/stagewin/axo_windows.h"
#include "instrument/stagewin/uf_axomove.h"
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"

#include <QEvent>

#include <cmath>
#include <initializer_list>

using namespace sonavix::vcl;
using appbuild::add;

namespace {

// The stage's ID string: the main window's scanner ID field.
QString scanner_id() { return f_main ? f_main->e_usbini_scanner->text() : QStringLiteral("BKCT"); }

QLabel* scanner_info_label() { return f_main ? f_main->l_scannerinfo : nullptr; }

} // namespace

Tf_ct::Tf_ct(QWidget* owner) : TFautoform(owner)
{
    setObjectName(QStringLiteral("f_ct"));
    setWindowTitle(QStringLiteral("CT"));
    resize(1200, 700);
    build_params();
    build_buttons();
    build_mitte();
    own_mitte_ = p_mitte;
    own_scrollbox_ = pc_scrollbox;
    own_buttons_ = fp_buttons;
}

Tf_ct::~Tf_ct()
{
    if (o_axo)
        o_axo->open(false);
    write_on_destroy();
    appbuild::free_lent(this, {own_mitte_, own_scrollbox_, own_buttons_});
}

void Tf_ct::build_params()
{
    p_scrollbox = appbuild::scrollbox(client(), pc_scrollbox, 220);
    QWidget* box = p_scrollbox;

    cp_ctparams = appbuild::panel(box, "cp_ctparams", QStringLiteral("CT parameters"), 6 * 26 + 24);
    ev_speed = appbuild::number(cp_ctparams, "ev_speed", QStringLiteral("Speed [%]"), 10, 100, 0, 10, 100);
    ev_length = appbuild::number(cp_ctparams, "ev_length", QStringLiteral("Length [mm]"), 5, 500, 1, 5, 80);
    ev_length->setToolTip(QStringLiteral("scan length"));
    ev_angle = appbuild::number(cp_ctparams, "ev_angle", QString::fromUtf8("Angle [°]"), 0, 180, 1, 5, 21.2);
    ev_angle->setToolTip(QStringLiteral("scan angle "));
    ev_accu = appbuild::number(cp_ctparams, "ev_accu", QStringLiteral("Accuracy [mm]"), 0.1, 5, 1, 0.1, 0.5);
    ev_accu->setToolTip(QStringLiteral("scan step size"));
    ev_velorange = appbuild::number(cp_ctparams, "ev_velorange", QStringLiteral("Treshold [mV] for velocity"), 0, 500, 0, 1, 50);
    cb_externaltrigger = appbuild::check(cp_ctparams, "cb_externaltrigger", QStringLiteral("Use external trigger"), true);

    cp_diaselection = appbuild::panel(box, "cp_diaselection", QStringLiteral("Diagram selection"), 3 * 20 + 24);
    auto* cols = appbuild::plain_panel(cp_diaselection, "p_diacols", alClient, 0);
    Tmcb** boxes[3][3] = {{&cb_dia11, &cb_dia12, &cb_dia13}, {&cb_dia21, &cb_dia22, &cb_dia23}, {&cb_dia31, &cb_dia32, &cb_dia33}};
    for (int c = 0; c < 3; ++c) {
        const QByteArray pname = "p_diacol" + QByteArray::number(c + 1);
        auto* col = appbuild::plain_panel(cols, pname.constData(), c < 2 ? alLeft : alClient, 80);
        for (int r = 0; r < 3; ++r) {
            const QByteArray name = "cb_dia" + QByteArray::number(c + 1) + QByteArray::number(r + 1);
            *boxes[c][r] = appbuild::check_panel(col, name.constData(), true, QStringLiteral(""));
        }
    }

    cp_levels = appbuild::panel(box, "cp_levels", QStringLiteral("Image Levels"), 2 * 24 + 4 * 20 + 24);
    cb_showlevel = appbuild::check_panel(cp_levels, "cb_showlevel", false, QStringLiteral("Show levels"));
    cb_levelgray = appbuild::check_panel(cp_levels, "cb_levelgray", false, QStringLiteral("Gray scale"));
    cb_levelinvert = appbuild::check_panel(cp_levels, "cb_levelinvert", false, QStringLiteral("inverted  "));
    cb_levelminmax = appbuild::check_panel(cp_levels, "cb_levelminmax", true, QStringLiteral("      Auto min/max"));
    ev_levelmin = appbuild::number(cp_levels, "ev_levelmin", QStringLiteral("Level min"), -1.5, 1.5, 2, 0.1, 0);
    ev_levelmax = appbuild::number(cp_levels, "ev_levelmax", QStringLiteral("Level max"), -50, 50, 2, 0.1, 1);
    // The levels colour the images and nothing else.
    for (QWidget* w : std::initializer_list<QWidget*>{cb_showlevel, cb_levelgray, cb_levelinvert, cb_levelminmax, ev_levelmin, ev_levelmax})
        sonavix::keep_live(w);

    cp_savedata = appbuild::panel(box, "cp_savedata", QStringLiteral("save data"), 20 + 44 + 20 + 24);
    cb_ctresults = appbuild::check(cp_savedata, "cb_ctresults", QStringLiteral("save results to ASCII"), false);
    rg_ctorg = appbuild::choice(cp_savedata, "rg_ctorg", QStringLiteral("  save original data to:  "),
                                {QStringLiteral("none"), QStringLiteral("ASCII"), QStringLiteral("binear")}, 0, alTop, 44, 3);
    cb_ctrawsave = appbuild::check(cp_savedata, "cb_ctrawsave", QStringLiteral("CT raw save"), false);
    cb_ctrawsave->setToolTip(QStringLiteral("only with external trigger"));
    appbuild::not_stored(cb_ctrawsave);
    cb_ctrawsave->hide();

    cp_special = appbuild::panel(box, "cp_special", QStringLiteral("special"), 3 * 26 + 24);
    bsw_sharp = appbuild::flat_button(cp_special, "bsw_sharp", QStringLiteral("Sharp"), alTop, 26, false);
    bsw_org = appbuild::flat_button(cp_special, "bsw_org", QStringLiteral("Original"), alTop, 26, false);
    bsw_smooth = appbuild::flat_button(cp_special, "bsw_smooth", QStringLiteral("Smooth"), alTop, 26, false);

    for (Tev* e : {ev_levelmin, ev_levelmax})
        connect(e, &Tev::valuechanged, this, [this] { ev_levelchanged(this); });
    for (Tmcb* m : {cb_showlevel, cb_levelgray, cb_levelinvert, cb_levelminmax})
        connect(m, &Tmcb::onclick, this, [this] { ev_levelchanged(this); });
    for (Tmcb* m : {cb_dia11, cb_dia12, cb_dia13, cb_dia21, cb_dia22, cb_dia23, cb_dia31, cb_dia32, cb_dia33})
        connect(m, &Tmcb::onclick, this, [this] { diaselection(this); });
    connect(bsw_sharp, &sonavix::TFlatButtonBase::OnClick, this, [this] { bsw_sharpClick(bsw_sharp); });
    connect(bsw_org, &sonavix::TFlatButtonBase::OnClick, this, [this] { bsw_orgClick(bsw_org); });
    connect(bsw_smooth, &sonavix::TFlatButtonBase::OnClick, this, [this] { bsw_smoothClick(bsw_smooth); });
    for (Tcollapse* c : {cp_ctparams, cp_diaselection, cp_levels, cp_savedata, cp_special})
        connect(c, &TcollapseBase::Oncollapse, this, [this](QObject*) { appbuild::fit_to_contents(p_scrollbox); });
}

void Tf_ct::build_buttons()
{
    fp_buttons = appbuild::plain_panel(client(), "fp_buttons", alTop, 36);
    b_start = appbuild::flat_button(fp_buttons, "b_start", QStringLiteral("Start CT"), alLeft, 70, false);
    b_cancel = appbuild::flat_button(fp_buttons, "b_cancel", QStringLiteral("Cancel CT"), alLeft, 0, false);
    bsw_break = appbuild::flat_button(fp_buttons, "bsw_break", QStringLiteral("Break CT"), alLeft, 0, true);
    cb_linebreak = appbuild::check(fp_buttons, "cb_linebreak", QStringLiteral("Line break"), false, alLeft, 90);
    cb_linebreak->setToolTip(QStringLiteral("makes a break after each line"));
    cb_shotbreak = appbuild::check(fp_buttons, "cb_shotbreak", QStringLiteral("Shot break"), false, alLeft, 90);
    cb_shotbreak->setToolTip(QStringLiteral("makes a break after each shot"));
    cb_showall = appbuild::check(fp_buttons, "cb_showall", QStringLiteral("show all shots"), true, alLeft, 110);
    connect(b_start, &sonavix::TFlatButtonBase::OnClick, this, [this] { b_startClick(b_start); });
    connect(b_cancel, &sonavix::TFlatButtonBase::OnClick, this, [this] { b_cancelClick(b_cancel); });
    connect(bsw_break, &sonavix::TFlatButtonBase::OnClick, this, [this] { bsw_breakClick(bsw_break); });
}

void Tf_ct::build_mitte()
{
    p_mitte = appbuild::plain_panel(client(), "p_mitte", alClient, 0);
    cp_mil = add<Tcollapse>(p_mitte, "cp_mil", alLeft, 400);
    cp_amp = add<Tcollapse>(p_mitte, "cp_amp", alLeft, 300);
    cp_vel = add<Tcollapse>(p_mitte, "cp_vel", alClient, 0);
    for (Tcollapse* c : {cp_mil, cp_amp, cp_vel})
        c->set_Collapsedenabled(false);
    cp_mil->setToolTip(QStringLiteral("Ascan"));
    cp_amp->setToolTip(QStringLiteral("amp"));
    cp_vel->setToolTip(QStringLiteral("velo"));

    fr_dia1 = new Tfr_diaf(cp_mil, QStringLiteral("fr_dia1"));
    fr_dia2 = new Tfr_dia(cp_mil, QStringLiteral("fr_dia2"));
    fr_dia3 = new Tfr_dia(cp_mil, QStringLiteral("fr_dia3"));
    auto image = [](QWidget* parent, const char* name) { return new Tfr_ct(parent, QString::fromLatin1(name)); };
    fr_amp1 = image(cp_amp, "fr_amp1");
    fr_amp2 = image(cp_amp, "fr_amp2");
    fr_amp3 = image(cp_amp, "fr_amp3");
    fr_vel1 = image(cp_vel, "fr_vel1");
    fr_vel2 = image(cp_vel, "fr_vel2");
    fr_vel3 = image(cp_vel, "fr_vel3");
    l_nothing = new QLabel(p_mitte);
    l_nothing->setObjectName(QStringLiteral("l_nothing"));
    p_mitte->installEventFilter(this);
}

void Tf_ct::setup_frames()
{
    for (Tfr_dia* fr : {static_cast<Tfr_dia*>(fr_dia1), fr_dia2, fr_dia3}) {
        fr->set_oldversion(dia_oldversion);
        fr->Init();
        fr->zoomhw = 10;
        fr->Scope->XAxis()->Min()->setAutoScale(true);
        fr->Scope->XAxis()->Max()->setAutoScale(true);
    }
    dia_labels(fr_dia1, QStringLiteral("A-scan"), QStringLiteral("Amplitude [V]"), QStringLiteral("Depth"));
    dia_channel(fr_dia1, 0, QStringLiteral("HF"), true);
    dia_channel(fr_dia1, 1, QStringLiteral("Amplitude"), true);
    for (int i : {0, 1})
        (*fr_dia1->Scope->Channels())[i]->setPointSize(1);
    for (int k : {0, 1})
        fr_dia1->Scope->Cursors()->Items(k)->setVisible(true);
    dia_fixed_y(fr_dia1, -1, 1);

    fr_dia2->pnLeft->hide();
    fr_dia2->pnBottom->hide();
    fr_dia2->Zoomy->set_Start(10);
    dia_labels(fr_dia2, QStringLiteral("TGC"), QStringLiteral("TGC [dB]"), QStringLiteral("Depth"));
    dia_channel(fr_dia2, 0, QStringLiteral("TGC"), true);
    dia_fixed_y(fr_dia2, -1, 35);

    dia_labels(fr_dia3, QStringLiteral("Attenuation / Sound velocity"), QString(), QStringLiteral("scan length [mm]"));
    dia_channel(fr_dia3, 0, QStringLiteral("Attenuation"), true);
    dia_channel(fr_dia3, 1, QStringLiteral("Sound velocity"), true);
    for (int k : {0, 1})
        fr_dia3->Scope->Cursors()->Items(k)->setVisible(false);
    fr_dia3->Scope->YAxis()->Min()->setAutoScale(true);
    fr_dia3->Scope->YAxis()->Max()->setAutoScale(true);

    connect(fr_dia1, &Tfr_dia::Onzoom, this, [this](QObject*) {
        sonavix::PlotAxis* from = fr_dia1->Scope->XAxis();
        sonavix::PlotAxis* to = fr_dia2->Scope->XAxis();
        double lo = 0, hi = 0;
        from->currentRange(lo, hi);
        if (from->Zoomed())
            to->ZoomTo(lo, hi);
        else if (to->Zoomed())
            to->ZoomOff();
    });
    connect(fr_dia1->Scope->XAxis()->ToolBar()->Buttons()->ZoomOff(), &sonavix::PlotButton::Click, this, [this](bool* handled) {
        *handled = true;
        fr_dia1ScopeXAxisZoomOffClick(fr_dia1);
    });
    // A cursor move computes the analysis and draws the diagrams again.
    connect(fr_dia1, &Tfr_dia::Oncursorchange, this, [](QObject*) { sync_ascan_cursors(0); });

    struct I {
        Tfr_ct* fr;
        const char* title;
    };
    const I images[] = {{fr_amp1, "last scan amplitude"}, {fr_amp2, "amplitude unfiltered"}, {fr_amp3, "amplitude filtered Shep-Logan"},
                        {fr_vel1, "last scan velocity"},  {fr_vel2, "velocity unfiltered"},  {fr_vel3, "velocity filtered Shep-Logan"}};
    for (const I& i : images) {
        i.fr->Init();
        i.fr->cp_main->set_headercaption(QString::fromLatin1(i.title));
        i.fr->onaxislabel = [this](double v, QString* t) { wscopeAxisCustomLabel(v, t); };
    }
}

void Tf_ct::FormCreate()
{
    from_diaselection = false;
    fis_init = false;
    const char* captions[] = {"Dia 11 ", "Dia 12 ", "Dia 13 ", "Dia 21 ", "Dia 22 ", "Dia 23 ", "Dia 31 ", "Dia 32 ", "Dia 33 "};
    Tmcb* boxes[] = {cb_dia11, cb_dia12, cb_dia13, cb_dia21, cb_dia22, cb_dia23, cb_dia31, cb_dia32, cb_dia33};
    for (int i = 0; i < 9; ++i)
        boxes[i]->set_Caption(QString::fromLatin1(captions[i]));
    ev_length->set_valmin(5);
    init_nothing_label(l_nothing);
    setup_frames();
    const TColor back = fr_dia1->Scope->Color();
    for (Tcollapse* c : {cp_mil, cp_amp, cp_vel}) {
        c->set_Color(back);
        c->set_headercaption(QString());
    }
    fp_buttons->set_Caption(QString());
    fp_buttons->hide();
    fis_init = true;
    ev_levelchanged(this);
    show_scanner_status();
    show_it();
    appbuild::fit_to_contents(p_scrollbox);
    p_mitteResize(this);
}

void Tf_ct::walk_controls(bool raus, const QString& section)
{
    for (QPointer<QWidget>* p : {&own_scrollbox_, &own_buttons_, &own_mitte_})
        if (*p)
            walk(*p, raus, section);
}

bool Tf_ct::eventFilter(QObject* o, QEvent* e)
{
    if (o == p_mitte && e->type() == QEvent::Resize && fis_init)
        p_mitteResize(p_mitte);
    return TFautoform::eventFilter(o, e);
}

void Tf_ct::show_it()
{
    cb_showall->setVisible(koenner);
    cp_special->setVisible(koenner);
    cb_ctrawsave->setVisible(koenner);
    appbuild::fit_to_contents(p_scrollbox);
}

void Tf_ct::activate()
{
    if (o_axo && !o_axo->is_open())
        check_scanner();
    set_width(b_start, 70);
    set_width(bsw_break, 0);
    set_width(b_cancel, 0);
    fit_buttons();
}

void Tf_ct::fit_buttons() { appbuild::fit_button_bar(fp_buttons); }

// --- stage link ---

bool Tf_ct::openscanner()
{
    QLabel* info = scanner_info_label();
    if (info)
        info->adjustSize();
    const QString id = scanner_id();
    if (id.toUpper().contains(QStringLiteral("ORVI"))) {
        sonavix::ui().message(product_name, QStringLiteral("wrong IDstring for Scanner, please use an other one"), sonavix::MsgKind::Warning);
        if (f_main)
            f_main->bsw_openscanner->set_Down(false);
        closescanner();
        return false;
    }
    if (!o_axo)
        return false;
    QString text;
    const bool open = o_axo->openstr(id);
    if (open) {
        text = o_axo->usb_info_string();
        if (auto* w = dynamic_cast<TaxoWindows*>(&o_axo->views()); w && w->move)
            text += QStringLiteral("\r") + w->move->l_version->text();
        if (f_main)
            f_main->sv_scannerini->set_l1_text(id);
    } else {
        text = o_axo->errtxt(o_axo->err());
    }
    if (f_main)
        f_main->bsw_openscanner->set_Down(open);
    if (info) {
        info->setText(sonavix::ui_text(text));
        f_main->fit_scannerusb();
    }
    o_axo->update_eps();
    show_scanner_status();
    return open;
}

void Tf_ct::closescanner()
{
    if (o_axo)
        o_axo->open(false);
    if (f_main)
        f_main->bsw_openscanner->set_Down(o_axo && o_axo->is_open());
    if (QLabel* info = scanner_info_label())
        info->setText(QStringLiteral("scanner connection closed"));
}

bool Tf_ct::check_scanner()
{
    const bool open = openscanner();
    if (o_axo)
        o_axo->simul = !open;
    if (f_main)
        f_main->usb_available();
    return open;
}

// --- levels, filters, labels ---

void Tf_ct::ev_levelchanged(QObject*)
{
    if (!fis_init)
        return;
    const bool autorange = cb_levelminmax->checked();
    for (Tfr_ct* fr : {fr_amp1, fr_amp2, fr_amp3, fr_vel1, fr_vel2, fr_vel3}) {
        fr->scopecolor(cb_levelgray->checked(), cb_levelinvert->checked());
        sonavix::LevelDisplay* l = fr->wscope->Levels();
        l->setVisible(cb_showlevel->checked());
        l->Axis()->Min()->setAutoScale(autorange);
        l->Axis()->Max()->setAutoScale(autorange);
        if (!autorange) {
            l->Axis()->Min()->setDataValue(ev_levelmin->value());
            l->Axis()->Max()->setDataValue(ev_levelmax->value());
        }
        fr->wscope->update();
    }
    ev_levelmin->setEnabled(!autorange);
    ev_levelmax->setEnabled(!autorange);
}

void Tf_ct::wscopeAxisCustomLabel(double value, QString* text)
{
    if (!text)
        return;
    const double v = (pos_half - std::nearbyint(value)) * ev_accu->value();
    *text = float_to_strf(v, TFloatFormat::ffFixed, 4, 1);
}

void Tf_ct::apply_filter(const RealMatrix* kernel)
{
    if (kernel) {
        convolve3x3(*kernel, ct_att_show);
        convolve3x3(*kernel, ct_vel_show);
    } else {
        ct_att_show = ct_att_sum;
        ct_vel_show = ct_vel_sum;
    }
    fr_amp1->show_image(ct_att_show);
    fr_vel1->show_image(ct_vel_show);
}

void Tf_ct::bsw_sharpClick(QObject*) { apply_filter(&ct_sharpen); }
void Tf_ct::bsw_smoothClick(QObject*) { apply_filter(&ct_smooth); }
void Tf_ct::bsw_orgClick(QObject*) { apply_filter(nullptr); }

void Tf_ct::show_images()
{
    fr_amp1->show_image(ct_att_last);
    fr_amp2->show_image(ct_att_sum);
    fr_amp3->show_image(ct_att_sum_f);
    fr_vel1->show_image(ct_vel_last);
    fr_vel2->show_image(ct_vel_sum);
    fr_vel3->show_image(ct_vel_sum_f);
}

void Tf_ct::clear_images()
{
    for (Tfr_ct* fr : {fr_amp1, fr_amp2, fr_amp3, fr_vel1, fr_vel2, fr_vel3})
        fr->clear_image();
}

void Tf_ct::set_image_area_enabled(bool on)
{
    for (Tcollapse* c : {cp_amp, cp_vel})
        c->setEnabled(on);
}

// --- arrangement ---

void Tf_ct::fr_dia1ScopeXAxisZoomOffClick(QObject*)
{
    ascan_zoom_off_keep_y(fr_dia1, fr_dia2);
}

void Tf_ct::diaselection(QObject*)
{
    from_diaselection = true;
    p_mitteResize(this);
    from_diaselection = false;
    p_mitte->setUpdatesEnabled(true);
}

void Tf_ct::p_mitteResize(QObject* Sender)
{
    if (!fis_init || arranging_)
        return;
    arranging_ = true;
    // A resize during a run only lays out: the run chose the channels.
    if (f_orvi && f_orvi->ev_scanz && !(Sender == p_mitte && RunHold::active()))
        f_orvi->ev_scanz->set_value(cb_dia12->checked() ? 2 : 1);
    // Updates are held instead of hiding the area, so the main window's choice of the shown
    // page is left alone.
    p_mitte->setUpdatesEnabled(false);
    const bool c1 = cb_dia11->checked() || cb_dia12->checked() || cb_dia13->checked();
    const bool c2 = cb_dia21->checked() || cb_dia22->checked() || cb_dia23->checked();
    const bool c3 = cb_dia31->checked() || cb_dia32->checked() || cb_dia33->checked();
    arrange_dias(c1, c2, c3, p_mitte, cp_mil, cp_amp, cp_vel, 3);
    if (c1) {
        arrange_dias(cb_dia11->checked(), cb_dia12->checked(), cb_dia13->checked(), cp_mil, fr_dia1, fr_dia2, fr_dia3, 1);
        for (Tfr_dia* fr : {static_cast<Tfr_dia*>(fr_dia1), fr_dia2, fr_dia3})
            fr->Scope->ZoomOff();
        sonavix::PlotCursor* c = fr_dia3->Scope->Cursors()->Items(0);
        const bool v = c->Visible();
        c->setVisible(false);
        c->setVisible(v);
    }
    if (c2) {
        arrange_dias(cb_dia21->checked(), cb_dia22->checked(), cb_dia23->checked(), cp_amp, fr_amp1, fr_amp2, fr_amp3, 1);
        for (Tfr_ct* fr : {fr_amp1, fr_amp2, fr_amp3})
            fr->frameResize();
    }
    if (c3) {
        arrange_dias(cb_dia31->checked(), cb_dia32->checked(), cb_dia33->checked(), cp_vel, fr_vel1, fr_vel2, fr_vel3, 1);
        for (Tfr_ct* fr : {fr_vel1, fr_vel2, fr_vel3})
            fr->frameResize();
    }
    l_nothing->setVisible(!c1 && !c2 && !c3);
    l_nothing->raise();
    if (!from_diaselection)
        p_mitte->setUpdatesEnabled(true);
    cb_ctrawsave->setVisible(koenner);
    arranging_ = false;
}
