// The sound-field window: building, the arrangement of its displays, the waterfall levels and
// the basin limit of the angle scan's parameters.
#include "app/sfs/uf_sfs.h"

#include "app/ascan/ascan_splitter.h"
#include "app/ct/uf_ct.h"
#include "app/def/uf_def.h"
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/diagrams/ufr_dia.h"
#include "app/diagrams/ufr_diaf.h"
#include "app/main/app_build.h"
#include "app/orvi/uf_orvi.h"
#include "app/scanner/u_scanner.h"
#include "app/sfs/sfs_rules.h"
#include "app/sfs/u_sfsmessen.h"
#include "foundation/ui/live_control.h"
#include "foundation/ui/ui_services.h"
#include "foundation/widgets/k_zoom.h"
#include "instrument/stage/k_axo.h"
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"

#include <QEvent>

#include <cmath>
#include <initializer_list>

using namespace sonavix::vcl;
using appbuild::add;

namespace {

// Colours of the arcs' channels (TColor).
constexpr int channel_colours[] = {1127142, 15120657, 2995300, 9502909, 0x00FFFF, 0x00FF00, 0xFF0000, 0x008000, 0xFFFF00, 0x0000FF};

} // namespace

Tf_sfs::Tf_sfs(QWidget* owner) : TFautoform(owner)
{
    setObjectName(QStringLiteral("f_sfs"));
    setWindowTitle(QStringLiteral("Sound Field Scans"));
    resize(1200, 700);
    inchange_length = true;
    build_params();
    build_buttons();
    build_mitte();
    own_mitte_ = p_mitte;
    own_scrollbox_ = pc_scrollbox;
    own_buttons_ = fp_buttons;
}

Tf_sfs::~Tf_sfs()
{
    all_axes_current(false);
    if (o_axo)
        o_axo->open(false);
    write_on_destroy();
    appbuild::free_lent(this, {own_mitte_, own_scrollbox_, own_buttons_});
}

void Tf_sfs::build_params()
{
    pc_scrollbox = add<QScrollArea>(client(), "pc_scrollbox", alLeft, 220);
    pc_scrollbox->setWidgetResizable(true);
    pc_scrollbox->setFrameShape(QFrame::NoFrame);
    pc_scrollbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p_scrollbox = new sonavix::TFlatPanel();
    p_scrollbox->setObjectName(QStringLiteral("p_scrollbox"));
    p_scrollbox->set_BevelOuter(bvNone);
    pc_scrollbox->setWidget(p_scrollbox);
    QWidget* box = p_scrollbox;

    cp_scanparams = appbuild::panel(box, "cp_scanparams", QStringLiteral(" Scan parameters"), 24 + 44 + 20 + 24);
    ev_speed = appbuild::number(cp_scanparams, "ev_speed", QStringLiteral("Speed [%]"), 10, 100, 0, 10, 100);
    rg_direction = appbuild::choice(cp_scanparams, "rg_direction", QStringLiteral("Start Direction"), {QStringLiteral("Left"), QStringLiteral("Right")},
                                    0, alTop, 44, 2);
    cb_externaltrigger = appbuild::check(cp_scanparams, "cb_externaltrigger", QStringLiteral("Use external trigger"), true);
    cb_externaltrigger->setEnabled(false);
    appbuild::not_stored(cb_externaltrigger);

    cp_lineparams = appbuild::panel(box, "cp_lineparams", QStringLiteral("Line Scan parameters"), 2 * 24 + 20 + 24);
    ev_length = appbuild::number(cp_lineparams, "ev_length", QStringLiteral("Length [mm]"), 5, 500, 1, 5, 80);
    ev_length->setToolTip(QStringLiteral("scan length"));
    ev_accul = appbuild::number(cp_lineparams, "ev_accul", QStringLiteral("Accuracy [mm] length"), 0.1, 10, 1, 0.1, 0.5);
    ev_accul->setToolTip(QStringLiteral("scan step size"));
    cb_centerl = appbuild::check(cp_lineparams, "cb_centerl", QStringLiteral("center start length"), false);

    cp_angleparams = appbuild::panel(box, "cp_angleparams", QStringLiteral("Angle Scan parameters"), 6 * 24 + 2 * 20 + 24);
    ev_lineoffset = appbuild::number(cp_angleparams, "ev_lineoffset", QStringLiteral("line offset [mm]"), 0, 300, 1, 5, 10);
    ev_lineoffset->setToolTip(QStringLiteral("distance transmitter reciever at start point = radius of angle scan"));
    ev_width = appbuild::number(cp_angleparams, "ev_width", QStringLiteral("Width [mm]"), 0, 180, 1, 5, 50);
    ev_accuw = appbuild::number(cp_angleparams, "ev_accuw", QStringLiteral("Accuracy [mm] width"), 0.1, 10, 1, 0.1, 0.5);
    ev_accuw->setToolTip(QStringLiteral("scan step size"));
    ev_anganz = appbuild::number(cp_angleparams, "ev_anganz", QStringLiteral("Scan numbers"), 1, 500, 0, 1, 1);
    ev_anganz->setToolTip(QStringLiteral("scan step size"));
    ev_anglelength = appbuild::number(cp_angleparams, "ev_anglelength", QStringLiteral("last scan depth [mm]"), 0, 400, 0, 1, 20);
    ev_angdl = appbuild::number(cp_angleparams, "ev_angdl", QStringLiteral("Delta length [mm]"), 0, 400, 2, 1, 20);
    ev_angdl->setEnabled(false);
    cb_angledat = appbuild::check(cp_angleparams, "cb_angledat", QStringLiteral("save angle data"), false);
    appbuild::not_stored(cb_angledat);
    cb_winfak = appbuild::check(cp_angleparams, "cb_winfak", QStringLiteral("one direction scans"), false);

    cp_special = appbuild::panel(box, "cp_special", QStringLiteral("special"), 26 + 24);
    fb_resetsfsdia = appbuild::flat_button(cp_special, "fb_resetsfsdia", QStringLiteral("reset sfs dia"), alTop, 26, false);

    cp_diaselection = appbuild::panel(box, "cp_diaselection", QStringLiteral("Diagram selection"), 4 * 20 + 24);
    cb_dia11 = appbuild::check_panel(cp_diaselection, "cb_dia11", true);
    cb_dia12 = appbuild::check_panel(cp_diaselection, "cb_dia12", true);
    cb_dia13 = appbuild::check_panel(cp_diaselection, "cb_dia13", true);
    cb_dia2 = appbuild::check_panel(cp_diaselection, "cb_dia2", false);
    cb_dia2->set_Caption(QStringLiteral("Dia 2  "));

    cp_sfspara = appbuild::panel(box, "cp_sfspara", QStringLiteral("sfs para"), 24 + 3 * 20 + 24);
    evp_sfscolor = add<Tevp>(cp_sfspara, "evp_sfscolor", alTop, 24);
    evp_sfscolor->set_text(QStringLiteral("color range"));
    evp_sfscolor->set_cb_visible(false);
    evp_sfscolor->set_valmin(-1000);
    evp_sfscolor->set_valmax(1000);
    evp_sfscolor->set_increment(0.1);
    evp_sfscolor->set_val_anzstellen(2);
    evp_sfscolor->set_val1(0);
    evp_sfscolor->set_val2(1);
    cb_autocolor = appbuild::check(cp_sfspara, "cb_autocolor", QStringLiteral("auto color"), true);
    appbuild::not_stored(cb_autocolor);
    cb_inverse = appbuild::check(cp_sfspara, "cb_inverse", QStringLiteral("Y inverse"), false);
    cb_vertical = appbuild::check(cp_sfspara, "cb_vertical", QStringLiteral("vertical"), true);
    // The colour range and the orientation change only the waterfall.
    for (QWidget* w : std::initializer_list<QWidget*>{evp_sfscolor, cb_autocolor, cb_inverse, cb_vertical})
        sonavix::keep_live(w);

    for (Tev* e : {ev_length, ev_accul})
        connect(e, &Tev::valuechanged, this, [this] { ev_acculvaluechanged(this); });
    connect(cb_centerl, &Tcb::clicked, this, [this] { ev_acculvaluechanged(this); });
    for (Tev* e : {ev_lineoffset, ev_anganz, ev_anglelength, ev_angdl})
        connect(e, &Tev::valuechanged, this, [this] { check_beckenlength(); });
    for (Tmcb* m : {cb_dia11, cb_dia12, cb_dia13, cb_dia2})
        connect(m, &Tmcb::onclick, this, [this] { diaselection(this); });
    connect(fb_resetsfsdia, &sonavix::TFlatButtonBase::OnClick, this, [this] { fb_resetsfsdiaClick(fb_resetsfsdia); });
    connect(evp_sfscolor, &Tevp::value1changed, this, [this] { evp_sfscolorvaluechanged(this); });
    connect(evp_sfscolor, &Tevp::value2changed, this, [this] { evp_sfscolorvaluechanged(this); });
    connect(cb_autocolor, &Tcb::clicked, this, [this] { cb_autocolorClick(this); });
    connect(cb_inverse, &Tcb::clicked, this, [this] { cb_inverseClick(this); });
    connect(cb_vertical, &Tcb::clicked, this, [this] { cb_verticalClick(this); });
    for (Tcollapse* c : {cp_scanparams, cp_lineparams, cp_angleparams, cp_special, cp_diaselection, cp_sfspara})
        connect(c, &TcollapseBase::Oncollapse, this, [this](QObject*) { appbuild::fit_to_contents(p_scrollbox); });
}

void Tf_sfs::build_buttons()
{
    fp_buttons = appbuild::plain_panel(client(), "fp_buttons", alTop, 36);
    b_startls = appbuild::flat_button(fp_buttons, "b_startls", QStringLiteral("Start Line Scan"), alLeft, 100, false);
    b_startas = appbuild::flat_button(fp_buttons, "b_startas", QStringLiteral("Start Angle Scan"), alLeft, 100, false);
    b_cancel = appbuild::flat_button(fp_buttons, "b_cancel", QStringLiteral("Cancel Scan"), alLeft, 0, false);
    bsw_break = appbuild::flat_button(fp_buttons, "bsw_break", QStringLiteral("Break Scan"), alLeft, 0, true);
    cb_linebreak = appbuild::check(fp_buttons, "cb_linebreak", QStringLiteral("Line break"), false, alLeft, 90);
    cb_shotbreak = appbuild::check(fp_buttons, "cb_shotbreak", QStringLiteral("Shot break"), false, alLeft, 90);
    cb_showall = appbuild::check(fp_buttons, "cb_showall", QStringLiteral("show all shots"), true, alLeft, 110);
    cb_sfsrawsave = appbuild::check(fp_buttons, "cb_sfsrawsave", QStringLiteral("rawsave"), false, alLeft, 90);
    cb_sfsrawsave->setToolTip(QStringLiteral("only with external trigger"));
    appbuild::not_stored(cb_sfsrawsave);
    connect(b_startls, &sonavix::TFlatButtonBase::OnClick, this, [this] { b_startlsClick(b_startls); });
    connect(b_startas, &sonavix::TFlatButtonBase::OnClick, this, [this] { b_startasClick(b_startas); });
    connect(b_cancel, &sonavix::TFlatButtonBase::OnClick, this, [this] { b_cancelClick(b_cancel); });
    connect(bsw_break, &sonavix::TFlatButtonBase::OnClick, this, [this] { bsw_breakClick(bsw_break); });
}

void Tf_sfs::build_mitte()
{
    p_mitte = appbuild::plain_panel(client(), "p_mitte", alClient, 0);
    cp_sfs = add<Tcollapse>(p_mitte, "cp_sfs", alRight, 400);
    spl_x = new Tsplitter(p_mitte, cp_sfs, false);
    spl_x->setObjectName(QStringLiteral("spl_x"));
    set_width(spl_x, 3);
    set_align(spl_x, alRight);
    cp_mil = add<Tcollapse>(p_mitte, "cp_mil", alClient, 0);
    for (Tcollapse* c : {cp_mil, cp_sfs})
        c->set_Collapsedenabled(false);
    cp_mil->setToolTip(QStringLiteral("Ascan"));
    cp_sfs->setToolTip(QStringLiteral("sfs"));
    fr_dia1 = new Tfr_diaf(cp_mil, QStringLiteral("fr_dia1"));
    fr_dia2 = new Tfr_dia(cp_mil, QStringLiteral("fr_dia2"));
    fr_dia3 = new Tfr_dia(cp_mil, QStringLiteral("fr_dia3"));
    fr_2dia = new Tfr_2dia(cp_sfs, QStringLiteral("fr_2dia"));
    set_align(fr_2dia, alClient);
    l_nothing = new QLabel(p_mitte);
    l_nothing->setObjectName(QStringLiteral("l_nothing"));
    p_mitte->installEventFilter(this);
    connect(spl_x, &Tsplitter::Moved, this, [this] { diaselection(this); });
}

void Tf_sfs::setup_frames()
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
    for (int k : {0, 1})
        fr_dia1->Scope->Cursors()->Items(k)->setVisible(true);
    dia_fixed_y(fr_dia1, -1, 1);

    fr_dia2->pnLeft->hide();
    fr_dia2->pnBottom->hide();
    fr_dia2->Zoomy->set_Start(10);
    dia_labels(fr_dia2, QStringLiteral("TGC"), QStringLiteral("TGC [dB]"), QStringLiteral("Depth"));
    dia_channel(fr_dia2, 0, QStringLiteral("TGC"), true);
    dia_fixed_y(fr_dia2, -1, 35);

    dia_labels(fr_dia3, QStringLiteral("Sound Field Scan"), QString(), QStringLiteral("Scanner Position [mm]"));
    dia_channel(fr_dia3, 0, QStringLiteral("Amplitude"), true);
    for (int k : {0, 1})
        fr_dia3->Scope->Cursors()->Items(k)->setVisible(false);
    fr_dia3->Scope->YAxis()->Min()->setAutoScale(true);
    fr_dia3->Scope->YAxis()->Max()->setAutoScale(true);

    connect(fr_dia1->Scope->XAxis()->ToolBar()->Buttons()->ZoomOff(), &sonavix::PlotButton::Click, this, [this](bool* handled) {
        *handled = true;
        fr_dia1ScopeXAxisZoomOffClick(fr_dia1);
    });
    // A cursor move computes the analysis and draws the diagrams again.
    connect(fr_dia1, &Tfr_dia::Oncursorchange, this, [](QObject*) { sync_ascan_cursors(0); });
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

    fr_2dia->set_oldversion(dia_oldversion);
    fr_2dia->Init();
    sonavix::TSLWaterfall* w = fr_2dia->wscope;
    w->Title()->setText(QStringLiteral("Scans"));
    w->Title()->setFontSize(fr_dia1->Scope->Title()->FontSize());
    w->Title()->setFontName(fr_dia1->Scope->Title()->FontName());
    w->Legend()->setVisible(false);
    w->Levels()->setVisible(false);
    connect(w, &sonavix::PlotWidget::ZoomChanged, this, [this] { zoom_fr2dia(fr_2dia); });
    connect(fr_2dia, &Tfr_2dia::Onzoom, this, [this](QObject*) { zoom_fr2dia(fr_2dia); });
}

void Tf_sfs::FormCreate()
{
    inchange_length = true;
    from_diaselection = false;
    fis_init = false;
    cp_sfs->set_headercaption(QString());
    splx_proz = 0.7f;
    const char* captions[] = {"Dia 11 ", "Dia 12 ", "Dia 13 "};
    Tmcb* boxes[] = {cb_dia11, cb_dia12, cb_dia13};
    for (int i = 0; i < 3; ++i)
        boxes[i]->set_Caption(QString::fromLatin1(captions[i]));
    init_nothing_label(l_nothing);
    setup_frames();
    const TColor back = fr_dia1->Scope->Color();
    for (Tcollapse* c : {cp_mil, cp_sfs}) {
        c->set_Color(back);
        c->set_headercaption(QString());
    }
    fp_buttons->set_Caption(QString());
    fp_buttons->hide();
    fis_init = true;
    fb_resetsfsdiaClick(this);
    cb_autocolorClick(this);
    cb_inverseClick(this);
    cb_verticalClick(this);
    show_it();
    appbuild::fit_to_contents(p_scrollbox);
    p_mitteResize(this);
    inchange_length = false;
    // The restore ran with the check held off: the delta length follows the restored values.
    check_beckenlength();
}

void Tf_sfs::walk_controls(bool raus, const QString& section)
{
    for (QPointer<QWidget>* p : {&own_scrollbox_, &own_buttons_, &own_mitte_})
        if (*p)
            walk(*p, raus, section);
}

bool Tf_sfs::eventFilter(QObject* o, QEvent* e)
{
    if (o == p_mitte && e->type() == QEvent::Resize && fis_init)
        p_mitteResize(p_mitte);
    return TFautoform::eventFilter(o, e);
}

void Tf_sfs::show_it()
{
    for (QWidget* w : {static_cast<QWidget*>(cb_showall), static_cast<QWidget*>(cp_angleparams), static_cast<QWidget*>(cb_dia2),
                       static_cast<QWidget*>(cb_linebreak), static_cast<QWidget*>(cb_shotbreak), static_cast<QWidget*>(cb_sfsrawsave),
                       static_cast<QWidget*>(cp_special)})
        w->setVisible(koenner);
    set_width(b_startas, koenner && b_startls->width() > 0 ? 100 : 0);
    b_startas->setVisible(koenner);
    appbuild::fit_to_contents(p_scrollbox);
    fit_buttons();
}

void Tf_sfs::activate()
{
    show_it();
    if (o_axo && !o_axo->is_open() && f_ct)
        f_ct->check_scanner();
    set_width(b_startls, 100);
    set_width(b_startas, koenner ? 100 : 0);
    set_width(bsw_break, 0);
    set_width(b_cancel, 0);
    fit_buttons();
}

void Tf_sfs::fit_buttons() { appbuild::fit_button_bar(fp_buttons); }

void Tf_sfs::set_display_enabled(bool on) { p_mitte->setEnabled(on); }

void Tf_sfs::ev_acculvaluechanged(QObject*)
{
    if (inchange_length)
        return;
    sfs_prepare_line(cb_centerl->isChecked());
}

void Tf_sfs::check_beckenlength()
{
    if (inchange_length)
        return;
    inchange_length = true;
    const sfs_basin b = sfs_check_basin(ev_lineoffset->value(), ev_anglelength->value(), static_cast<int>(std::lrint(ev_anganz->value())));
    ev_anglelength->set_value(b.depth);
    ev_angdl->set_value(b.delta);
    anglescanlength = static_cast<float>(b.length);
    inchange_length = false;
    if (b.reduced)
        sonavix::ui().message(product_name, sfs_basin_text());
}

void Tf_sfs::fb_resetsfsdiaClick(QObject*)
{
    sonavix::ScopeChannels* ch = fr_dia3->Scope->Channels();
    for (int i = 0; i < ch->count(); ++i) {
        sonavix::ScopeChannel* c = (*ch)[i];
        c->setName(QStringLiteral("Channel") + QString::number(i));
        c->Clear();
        c->setVisible(false);
        c->setLineStyle(sonavix::PlotEnums::psSolid);
        c->setColor(channel_colours[i % 10]);
    }
    chnr = 0;
    arcs_shown = false;
    if ((*ch)[0])
        (*ch)[0]->setVisible(true);
    sonavix::PlotLegend* l = fr_dia3->Scope->Legend();
    l->setVisible(false);
    l->setShowChannelLinks(false);
    l->setShowCursors(false);
    l->setShowCursorLinks(false);
    l->setShowEllipses(false);
    l->setShowZones(false);
    l->setShowLabels(false);
}

void Tf_sfs::cb_autocolorClick(QObject*)
{
    sonavix::LevelDisplay* l = fr_2dia->wscope->Levels();
    const bool autorange = cb_autocolor->isChecked();
    l->Axis()->Min()->setAutoScale(autorange);
    l->Axis()->Max()->setAutoScale(autorange);
    evp_sfscolor->set_Enabled(!autorange);
    if (!autorange) {
        double lo = 0, hi = 0;
        l->range(lo, hi);
        evp_sfscolor->set_val1(lo);
        evp_sfscolor->set_val2(hi);
        evp_sfscolorvaluechanged(this);
    }
    fr_2dia->wscope->update();
}

void Tf_sfs::evp_sfscolorvaluechanged(QObject*)
{
    if (cb_autocolor->isChecked())
        return;
    sonavix::LevelDisplay* l = fr_2dia->wscope->Levels();
    l->Axis()->Min()->setDataValue(evp_sfscolor->val1());
    l->Axis()->Max()->setDataValue(evp_sfscolor->val2());
    fr_2dia->wscope->update();
}

// The image's positions run as the curve's beside it, positive to the right; "Y inverse" mirrors them.
void Tf_sfs::cb_inverseClick(QObject*) { fr_2dia->wscope->YAxis()->setReversed(cb_inverse->isChecked()); }

void Tf_sfs::cb_verticalClick(QObject*)
{
    fr_2dia->wscope->setVertical(cb_vertical->isChecked());
    image_axes();
}

void Tf_sfs::image_axes()
{
    sonavix::TSLWaterfall* w = fr_2dia->wscope;
    // Each axis is titled by what it carries: the arcs' radii (one row per mm) and the
    // sideways position r tan(phi) in mm, named as on the "Sound Field Scan" curve.
    w->XAxis()->setLabel(QStringLiteral("Depth"));
    w->YAxis()->setLabel(QStringLiteral("Scanner Position [mm]"));
    // An arc's cells lie across the scan width around the beam, also before the first scan:
    // one accuracy each, centred on the positions they hold.
    const double half = sfs_row_half_extent(static_cast<float>(ev_accuw->value()),
                                            sfs_row_cells(static_cast<float>(ev_width->value()), static_cast<float>(ev_accuw->value())));
    w->YAxis()->Min()->setAutoScale(false);
    w->YAxis()->Max()->setAutoScale(false);
    w->YAxis()->Min()->setDataValue(-half);
    w->YAxis()->Max()->setDataValue(half);
    // A row per millimetre of depth, row k centred on k mm.
    const int rows = w->samples();
    w->XAxis()->Min()->setAutoScale(false);
    w->XAxis()->Max()->setAutoScale(false);
    w->XAxis()->Min()->setDataValue(-0.5);
    w->XAxis()->Max()->setDataValue(rows - 0.5);
    w->update();
}

void Tf_sfs::zoom_fr2dia(QObject*)
{
    const int danz = static_cast<int>(ascan_x.size()) - 1;
    if (danz < 1)
        return;
    double lo = 0, hi = 0;
    fr_2dia->wscope->YAxis()->currentRange(lo, hi);
    const int a = std::clamp(danz - static_cast<int>(std::lrint(hi)), 0, danz);
    const int b = std::clamp(danz - static_cast<int>(std::lrint(lo)), 0, danz);
    const double x0 = ascan_x[static_cast<std::size_t>(std::min(a, b))];
    const double x1 = ascan_x[static_cast<std::size_t>(std::max(a, b))];
    if (x1 > x0)
        for (Tfr_dia* fr : {static_cast<Tfr_dia*>(fr_dia1), fr_dia2})
            fr->Scope->YAxis()->ZoomTo(x0, x1);
}

void Tf_sfs::fr_dia1ScopeXAxisZoomOffClick(QObject*)
{
    ascan_zoom_off_keep_y(fr_dia1, fr_dia2);
}

void Tf_sfs::diaselection(QObject*)
{
    from_diaselection = true;
    p_mitteResize(this);
    from_diaselection = false;
    p_mitte->setUpdatesEnabled(true);
}

void Tf_sfs::p_mitteResize(QObject*)
{
    if (!fis_init || arranging_)
        return;
    arranging_ = true;
    p_mitte->setUpdatesEnabled(false);
    const int area = p_mitte->width();
    if (!cp_mil->isHidden() && !cp_sfs->isHidden() && !spl_x->isHidden() && area > 0 && cp_sfs->width() > 0)
        splx_proz = static_cast<float>(cp_sfs->width()) / area;
    const bool left = cb_dia11->checked() || cb_dia12->checked() || cb_dia13->checked();
    const bool right = cb_dia2->checked();
    cp_mil->setVisible(left);
    cp_sfs->setVisible(right);
    spl_x->setVisible(left && right);
    if (!left && !right) {
        set_width(cp_sfs, 0);
    } else if (right && !left) {
        set_align(cp_sfs, alClient);
    } else if (left && !right) {
        set_align(cp_sfs, alRight);
        set_width(cp_sfs, 0);
    } else {
        set_align(cp_sfs, alRight);
        set_width(cp_sfs, static_cast<int>(std::lrint(area * splx_proz)));
        set_width(spl_x, 3);
    }
    if (left) {
        arrange_dias(cb_dia11->checked(), cb_dia12->checked(), cb_dia13->checked(), cp_mil, fr_dia1, fr_dia2, fr_dia3, 1);
        for (Tfr_dia* fr : {static_cast<Tfr_dia*>(fr_dia1), fr_dia2, fr_dia3})
            fr->Scope->ZoomOff();
        sonavix::PlotCursor* c = fr_dia3->Scope->Cursors()->Items(0);
        const bool v = c->Visible();
        c->setVisible(false);
        c->setVisible(v);
    }
    l_nothing->setVisible(!left && !right);
    l_nothing->raise();
    if (!from_diaselection)
        p_mitte->setUpdatesEnabled(true);
    arranging_ = false;
}
