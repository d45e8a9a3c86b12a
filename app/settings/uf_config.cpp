/*
 * Pushes the check boxes and the workplace text of one window out to the rest of the program. A
 * click on a box, or closing the window, runs fb_setClick, which refreshes the information bar and
 * then sets tabs, save2ini flags and diagram toolbars through the global window pointers. The bar
 * is built in the main window by fill_infobar; tball repeats that fill and copies the texts to
 * another toolbar, which print code reaches through the dia_fill_infobar hook set in FormCreate.
 * The settings live in the controls themselves, and mode_titel is the one text supplied from
 * outside.
 */
#include "app/settings/uf_config.h"

#include "app/ascan/uf_ascan.h"
#include "app/bmode/uf_bmode.h"
#include "app/ct/uf_ct.h"
#include "app/sfs/uf_sfs.h"
#include "app/ct/ufr_ct.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/def/uf_def.h"
#include "app/diagrams/ufr_dia.h"
#include "app/diagrams/ufr_diaf.h"
#include "app/main/app_build.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "app/settings/uf_params.h"
#include "app/settings/uf_presets.h"
#include "app/spectra/uf_fft.h"
#include "foundation/ui/ui_services.h"
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QLocale>
#include <QToolBar>

#include <algorithm>
#include <cmath>

using namespace sonavix::vcl;
using appbuild::add;

namespace {

// Halves go to the even neighbour in the default rounding mode: 2.5 gives "2" and 3.5 gives "4".
// The integer cast keeps decimals and exponents out of the text.
QString rounded(double v) { return QString::number(static_cast<long long>(std::nearbyint(v))); }

// Brings the bar to exactly n actions and keeps those at the front, so repeated fills reuse them.
// A bar of 12 with n = 10 loses its last two.
void set_button_count(QToolBar* tb, int n)
{
    while (tb->actions().size() < n)
        tb->addAction(QString());
    while (tb->actions().size() > n) {
        QAction* a = tb->actions().constLast();
        // removeAction only takes the action off the bar; the delete frees it, so repeated
        // shrinking leaves no orphans.
        tb->removeAction(a);
        delete a;
    }
}

} // namespace

Tf_config::Tf_config(QWidget* owner) : TFautoform(owner)
{
    setObjectName(QStringLiteral("f_config"));
    setWindowTitle(QStringLiteral("Config"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QWidget* c = client();
    auto* rb = appbuild::row(c, "p_buttons", 30);
    rb->setParent(c);
    set_align(rb, alBottom);
    fb_close = appbuild::button(rb, "fb_close", QStringLiteral("Close"), alLeft, 110);
    fb_save = appbuild::button(rb, "fb_save", QStringLiteral("Save"), alClient, 0);
    connect(fb_close, &Tb::OnClick, this, [this] { fb_closeClick(); });
    connect(fb_save, &Tb::OnClick, this, [this] { fb_saveClick(); });

    cb_save2ini = appbuild::check(c, "cb_save2ini", QStringLiteral("auto save ini file"), true);
    cb_save2ini->setToolTip(QStringLiteral("save all parameters when exit program, "));
    cb_paramsenable = appbuild::check(c, "cb_paramsenable", QStringLiteral("parameters enabled during measurement"), true);
    cb_simulenabled = appbuild::check(c, "cb_simulenabled", QStringLiteral("simulation enabled"), true);
    appbuild::label(c, "l_workplace", QStringLiteral("Workplace description"), alTop, 18);
    ed_workplace = add<Ted>(c, "ed_workplace", alTop, 24);
    connect(ed_workplace, &QLineEdit::textChanged, this, [this] {
        if (is_init() && f_main)
            f_main->show_it();
    });
    // Each group is a fixed panel that cannot be folded away; the returned panel becomes the
    // parent of its check boxes.
    auto group = [&](const char* name, const QString& caption) {
        auto* p = appbuild::panel(c, name, caption, 48);
        p->set_Collapsedenabled(false);
        return p;
    };
    auto* gd = group("cp_diagrams", QStringLiteral("Diagram main toolbars"));
    cb_diavis = appbuild::check(gd, "cb_diavis", QStringLiteral("visible"), true);
    auto* gdr = group("cp_drawtab", QStringLiteral("Draw tab"));
    cb_drawen = appbuild::check(gdr, "cb_drawen", QStringLiteral("enabled"), true, alLeft, 100);
    cb_drawvis = appbuild::check(gdr, "cb_drawvis", QStringLiteral("visible"), true, alClient, 0);
    auto* gu = group("cp_usbtab", QStringLiteral("USB tab"));
    cb_usbvis = appbuild::check(gu, "cb_usbvis", QStringLiteral("visible"), true, alLeft, 100);
    cb_usben = appbuild::check(gu, "cb_usben", QStringLiteral("enabled"), true, alClient, 0);
    auto* gp = group("cp_presettab", QStringLiteral("Preset tab"));
    cb_preset = appbuild::check(gp, "cb_preset", QStringLiteral("visible"), false);
    // All nine boxes share one handler that reapplies the complete state, so a new box takes
    // effect by joining this list and being read in fb_setClick.
    for (Tcb* b : {cb_save2ini, cb_paramsenable, cb_simulenabled, cb_diavis, cb_drawen, cb_drawvis, cb_usbvis, cb_usben,
                   cb_preset})
        connect(b, &Tcb::OnClick, this, [this] {
            if (is_init())
                fb_setClick();
        });
    resize(250, 460);
}

Tf_config::~Tf_config()
{
    // Cleared only if the global still points here, so destroying a second instance does not drop
    // the pointer to the live one.
    if (f_config == this)
        f_config = nullptr;
}

void Tf_config::FormCreate()
{
    // 250 pixels wide, or as wide as its longest check box caption needs.
    int need = 250;
    // The left offset is counted on both sides, plus 8 pixels: a caption of 240 at x = 8 asks for
    // 240 + 16 + 8 = 264.
    for (const Tcb* c : findChildren<Tcb*>())
        need = std::max(need, c->sizeHint().width() + 2 * c->x() + 8);
    resize(need, height());
    mode_titel.clear();
    // Every print path fills its information bar from here.
    dia_fill_infobar = [](QToolBar* tb) {
        // The hook captures nothing and looks up the global on each call, so it may outlive the
        // window; once the destructor has cleared f_config, the toolbar is left as it was.
        if (f_config)
            f_config->tball(tb);
    };
}

void Tf_config::closeEvent(QCloseEvent* e)
{
    // Applied before the base class handles the event, so the outcome of the close does not matter
    // to it.
    fb_setClick();
    TFautoform::closeEvent(e);
}

void Tf_config::fb_closeClick() { close(); }

void Tf_config::fb_saveClick()
{
    if (!f_presets)
        return;
    // An empty name makes save() write the program's own settings file. On failure it has set
    // last_file and last_error, which the message shows.
    if (!f_presets->save(QString()))
        sonavix::ui().message(product_name,
                              QStringLiteral("settings not saved:\r") + f_presets->last_file + QStringLiteral("\r") +
                                  f_presets->last_error,
                              sonavix::MsgKind::Error);
}

// Reads the boxes and writes only to other windows, so running it twice gives the same result.
// Windows that do not exist are skipped.
void Tf_config::fb_setClick()
{
    fill_infobar();
    if (f_main) {
        // Pages are looked up by widget, not by a fixed number, so the tabs can be reordered
        // without touching this code.
        QTabWidget* pc = f_main->PC_main;
        pc->setTabVisible(pc->indexOf(f_main->ts_presets), cb_preset->isChecked());
        pc->setTabVisible(pc->indexOf(f_main->ts_usb), cb_usbvis->isChecked());
        pc->setTabEnabled(pc->indexOf(f_main->ts_usb), cb_usben->isChecked());
        pc->setTabVisible(pc->indexOf(f_main->ts_draw), cb_drawvis->isChecked());
        pc->setTabEnabled(pc->indexOf(f_main->ts_draw), cb_drawen->isChecked());
    }
    const bool save = cb_save2ini->isChecked();
    // The casts give the list one element type, without which the loop would not compile; a null
    // pointer stays null. This window is not in the list, so its own flag is left alone.
    for (TFautoform* w : {static_cast<TFautoform*>(f_main), static_cast<TFautoform*>(f_orvi),
                          static_cast<TFautoform*>(f_params), static_cast<TFautoform*>(f_ascan),
                          static_cast<TFautoform*>(f_bmode), static_cast<TFautoform*>(f_ct),
                          static_cast<TFautoform*>(f_sfs), static_cast<TFautoform*>(f_def),
                          static_cast<TFautoform*>(f_fft), static_cast<TFautoform*>(f_hilbert),
                          static_cast<TFautoform*>(f_cepstrum)})
        if (w)
            w->save2ini = save;
    const bool bars = cb_diavis->isChecked();
    QList<Tfr_dia*> frames;
    QList<sonavix::TSLWaterfall*> images;
    if (f_ascan)
        frames << f_ascan->fr_dia1 << f_ascan->fr_dia2 << f_ascan->fr_dia3 << f_ascan->fr_dia4;
    if (f_bmode) {
        frames << f_bmode->fr_dia1 << f_bmode->fr_dia2;
        if (f_bmode->fr_2dia)
            images << f_bmode->fr_2dia->wscope;
    }
    if (f_ct) {
        frames << f_ct->fr_dia1 << f_ct->fr_dia2 << f_ct->fr_dia3;
        for (Tfr_ct* fr : {f_ct->fr_amp1, f_ct->fr_amp2, f_ct->fr_amp3, f_ct->fr_vel1, f_ct->fr_vel2, f_ct->fr_vel3})
            if (fr)
                images << fr->wscope;
    }
    if (f_sfs) {
        frames << f_sfs->fr_dia1 << f_sfs->fr_dia2 << f_sfs->fr_dia3;
        images << f_sfs->fr_2dia->wscope;
    }
    // A frame may be missing, or exist without its Scope, so both are tested before the toolbar is
    // reached.
    for (Tfr_dia* fr : frames)
        if (fr && fr->Scope)
            fr->Scope->ToolBar()->setVisible(bars);
    for (sonavix::TSLWaterfall* w : images)
        if (w)
            w->ToolBar()->setVisible(bars);
}

void Tf_config::fill_infobar()
{
    if (!f_main || !f_main->tb1)
        return;
    QToolBar* tb = f_main->tb1;
    // Only grows the bar: the fixed indices up to a[9] below need ten actions, while surplus ones
    // stay and are merely blanked. A further cell needs a higher infobar_buttons.
    if (tb->actions().size() < infobar_buttons)
        set_button_count(tb, infobar_buttons);
    // Taken after the count is settled, because actions() returns a copy that would lack actions
    // added later.
    const QList<QAction*> a = tb->actions();
    for (QAction* x : a)
        x->setText(QString());
    const QLocale loc;
    const QDateTime now = QDateTime::currentDateTime();
    // Spelled as UTF-8 bytes, so the sign does not depend on the source file's encoding.
    const QString mu = QString::fromUtf8("\xc2\xb5");
    a[0]->setText(loc.toString(now.date(), QLocale::ShortFormat));
    a[1]->setText(loc.toString(now.time(), QLocale::LongFormat));
    a[2]->setText(mode_titel);
    // A value of 12.6 appears as 13; the edit field keeps its decimals.
    a[3]->setText(QStringLiteral("Start: ") + rounded(f_main->ev_beginms->value()) + QStringLiteral(" ") + mu + QStringLiteral("s"));
    a[4]->setText(QStringLiteral("Stop: ") + rounded(f_main->ev_endms->value()) + QStringLiteral(" ") + mu + QStringLiteral("s"));
    a[5]->setText(float_to_strf(f_main->ev_soundspeed->value(), TFloatFormat::ffFixed, 4, 0) + QStringLiteral(" m/s"));
    a[6]->setText(f_main->sv_rt->l2_text());
    a[7]->setText(QStringLiteral("Probe1: ") + f_main->sv_probe1->l1_text());
    a[8]->setText(QStringLiteral("Probe2: ") + f_main->sv_probe2->l1_text());
    a[9]->setText(ed_workplace->text());
}

void Tf_config::tball(QToolBar* toolbar)
{
    fill_infobar();
    // The main window's own bar is complete after the fill; going on would pad its texts with
    // spaces and dock it again.
    if (!toolbar || !f_main || toolbar == f_main->tb1)
        return;
    const QList<QAction*> src = f_main->tb1->actions();
    // Equal counts make each index of src valid in dst, and drop surplus actions left on the
    // target.
    set_button_count(toolbar, static_cast<int>(src.size()));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const QList<QAction*> dst = toolbar->actions();
    for (qsizetype i = 0; i < src.size(); ++i)
        dst[i]->setText(QStringLiteral(" ") + src[i]->text() + QStringLiteral(" "));
    // Only a QMainWindow has toolbar areas; under another parent the bar is aligned to the bottom
    // edge instead.
    if (auto* mw = qobject_cast<QMainWindow*>(toolbar->parentWidget()))
        mw->addToolBar(Qt::BottomToolBarArea, toolbar);
    else
        set_align(toolbar, alBottom);
}
