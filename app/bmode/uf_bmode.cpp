/*
 * Builds the B-mode page's widgets, lays its three diagrams out side by side and keeps the image's
 * axes, colours and zoom in step with the settings. The constructor creates the controls and
 * connects them; FormCreate then prepares the diagrams and sets ready_, before which the layout
 * and level handlers return at once. After that, control signals and filtered panel events drive
 * the handlers. Width changes reset the image counters and end in timewidthchange, diagram choices
 * end in p_mitteResize, and image zooms pass through the samples in ascan_x to the A-scan and TGC
 * diagrams.
 */
#include "app/bmode/uf_bmode.h"

#include "app/ascan/ascan_splitter.h"
#include "app/def/uf_def.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/diagrams/ufr_diaf.h"
#include "app/main/app_build.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "app/scanner/run_hold.h"
#include "app/scanner/scanner_panel.h"
#include "foundation/globals/bktools.h"
#include "foundation/ui/live_control.h"
#include "instrument/params/orvi_type.h"
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <cmath>
#include <initializer_list>

float image_share = 0.5f;
float ascan_share = 0.5f;
bool bscan_lines_by_loop = false;

using namespace sonavix::vcl;

namespace {

constexpr int splitter_size = 3;

// In the default rounding mode halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int rounded(double v) { return static_cast<int>(std::nearbyint(v)); }

// Depth downwards along y, its range fixed until the measuring range sets it.
void upright(Tfr_dia* fr, int channel)
{
    (*fr->Scope->Channels())[channel]->setVisible(true);
    sonavix::PlotAxis* y = fr->Scope->YAxis();
    y->setReversed(true);
    y->Min()->setAutoScale(false);
    y->Max()->setAutoScale(false);
    y->Min()->setDataValue(0);
    y->Min()->setValue(0);
    y->Max()->setDataValue(100);
    y->Max()->setValue(100);
    fr->Scope->XAxis()->Max()->setAutoScale(false);
}

void x_range(Tfr_dia* fr, double lo, double hi)
{
    sonavix::PlotAxis* x = fr->Scope->XAxis();
    x->Min()->setAutoScale(false);
    x->Min()->setValue(lo);
    x->Min()->setDataValue(lo);
    x->Max()->setValue(hi);
    x->Max()->setDataValue(hi);
}

} // namespace

Tf_bmode::Tf_bmode(QWidget* owner) : TFautoform(owner)
{
    setObjectName(QStringLiteral("f_bmode"));
    setWindowTitle(QStringLiteral("b-mode"));
    resize(1000, 700);
    build_mitte();
    build_controls();
    // The three panels are also held in QPointers, which turn null when a widget is deleted. Since
    // the panels can live in another window's widgets, the raw pointers alone would not show that
    // they are gone.
    own_mitte_ = p_mitte;
    own_scrollbox_ = pc_scrollbox;
    own_buttons_ = fp_buttons;
}

Tf_bmode::~Tf_bmode()
{
    // This comes first, while the controls still exist, because free_lent at the end gives up the
    // panels that hold them.
    write_on_destroy();
    // The global is cleared when it still points to this page, so a page created in the meantime
    // keeps its own entry.
    if (f_bmode == this)
        f_bmode = nullptr;
    // Panels living in the main window's widgets go with the page.
    appbuild::free_lent(this, {own_mitte_, own_scrollbox_, own_buttons_});
}

void Tf_bmode::build_mitte()
{
    p_mitte = appbuild::plain_panel(client(), "p_mitte", alClient, 0);
    fr_2dia = new Tfr_2dia(p_mitte, QStringLiteral("fr_2dia"));
    set_width(fr_2dia, 450);
    set_align(fr_2dia, alLeft);
    // A splitter is created with the frame to its left, so that frame has to exist first. The
    // creation order here, image, splitter, A-scan, splitter, TGC, is also the left-to-right order
    // that p_mitteResize restores.
    spl_x1 = new Tsplitter(p_mitte, fr_2dia, false);
    spl_x1->setObjectName(QStringLiteral("spl_x1"));
    set_width(spl_x1, splitter_size);
    set_align(spl_x1, alLeft);
    fr_dia1 = new Tfr_diaf(p_mitte, QStringLiteral("fr_dia1"));
    set_width(fr_dia1, 225);
    set_align(fr_dia1, alLeft);
    spl_x2 = new Tsplitter(p_mitte, fr_dia1, false);
    spl_x2->setObjectName(QStringLiteral("spl_x2"));
    set_width(spl_x2, splitter_size);
    set_align(spl_x2, alLeft);
    fr_dia2 = new Tfr_dia(p_mitte, QStringLiteral("fr_dia2"));
    set_align(fr_dia2, alClient);
    l_nothing = new QLabel(p_mitte);
    l_nothing->setObjectName(QStringLiteral("l_nothing"));
    // Dragging a splitter runs the same handler as the diagram check boxes, so the new image width
    // is measured into image_share before the layout is redone.
    for (Tsplitter* s : {spl_x1, spl_x2})
        connect(s, &Tsplitter::Moved, this, &Tf_bmode::diaselection);
    // The panel is a plain widget without a resize handler of its own here; eventFilter catches
    // its Resize events and starts the layout.
    p_mitte->installEventFilter(this);

    fp_buttons = appbuild::plain_panel(client(), "fp_buttons", alTop, 40);
    bsw_start = appbuild::toggle(fp_buttons, "bsw_start", QStringLiteral("Start B-scan"), alLeft, 120);
    appbuild::not_stored(bsw_start);
    connect(bsw_start, &sonavix::TFlatSpeedButton::OnClick, this, &Tf_bmode::bsw_startClick);
}

void Tf_bmode::build_controls()
{
    p_scrollbox = appbuild::scrollbox(client(), pc_scrollbox, 200);
    QWidget* box = p_scrollbox;

    cp_diaselection = appbuild::panel(box, "cp_diaselection", QStringLiteral("Diagram selection"), 3 * 20 + 24);
    cb_dia1 = appbuild::check(cp_diaselection, "cb_dia1", QStringLiteral("Dia 1"), true);
    cb_dia2 = appbuild::check(cp_diaselection, "cb_dia2", QStringLiteral("Dia 2"), true);
    cb_dia3 = appbuild::check(cp_diaselection, "cb_dia3", QStringLiteral("Dia 3"), true);

    rg_scantyp = appbuild::choice(box, "rg_scantyp", QStringLiteral("Scan mode"),
                                  {QStringLiteral("manual"), QStringLiteral("Scanner")}, 0, alTop, 35, 2);
    rg_scantyp->setToolTip(QStringLiteral("depends from USB selection"));

    // The height is added up from the contents: 20 for a check box, 26 for a number field and 24
    // on top, here 4 * 20 + 2 * 26 + 24 = 156. A control added to the group needs its share added
    // here too.
    cp_levels = appbuild::panel(box, "cp_levels", QStringLiteral("Image Levels"), 4 * 20 + 2 * 26 + 24);
    cb_showlevel = appbuild::check(cp_levels, "cb_showlevel", QStringLiteral("Show levels"), false);
    cb_levelgray = appbuild::check(cp_levels, "cb_levelgray", QStringLiteral("Gray scale"), false);
    cb_levelinvert = appbuild::check(cp_levels, "cb_levelinvert", QStringLiteral("inverted"), false);
    cb_levelminmax = appbuild::check(cp_levels, "cb_levelminmax", QStringLiteral("Auto min/max"), true);
    ev_levelmax = appbuild::number(cp_levels, "ev_levelmax", QStringLiteral("Level max"), -1.5, 1.5, 1, 0.1, 1);
    ev_levelmin = appbuild::number(cp_levels, "ev_levelmin", QStringLiteral("Level min"), -1.5, 1.5, 1, 0.1, 0);
    // The levels colour the image and nothing else.
    for (QWidget* w : std::initializer_list<QWidget*>{cb_showlevel, cb_levelgray, cb_levelinvert, cb_levelminmax, ev_levelmax, ev_levelmin})
        sonavix::keep_live(w);

    cp_width = appbuild::panel(box, "cp_width", QStringLiteral("Image width"), 2 * 26 + 2 * 22 + 20 + 24);
    // The ring holds at most 100 s of shots ("spl-dauer[sec]"): the width keeps to that.
    ev_mmodewidth = appbuild::number(cp_width, "ev_mmodewidth", QStringLiteral("Image width [s]"), 1, 100, 0, 1, 20);
    sv_shots = appbuild::display(cp_width, "sv_shots", QStringLiteral("Shot numbers"));
    sv_shots->setToolTip(QStringLiteral("lost | got shots,   depend from PRF & data number"));
    sv_mtime = appbuild::display(cp_width, "sv_mtime", QStringLiteral("Measurement time [s]"));
    cb_mtime = appbuild::check(cp_width, "cb_mtime", QStringLiteral("is equal to"), false);
    ev_pathlength = appbuild::number(cp_width, "ev_pathlength", QStringLiteral("Path length [mm]"), 0, 1000, 1, 1, 20);
    appbuild::not_stored(sv_shots);
    appbuild::not_stored(sv_mtime);
    // "Measurement time [s]" on one line; the values of both displays stay in one column.
    for (Tsv* s : {sv_shots, sv_mtime})
        s->set_proz(55);

    cp_scannercontrol = appbuild::panel(box, "cp_scannercontrol", QStringLiteral("Image Scanner Control"), 4 * 26 + 20 + 44 + 24);
    ev_ctspeed = appbuild::number(cp_scannercontrol, "ev_ctspeed", QStringLiteral("Speed [%]"), 1, 1000, 0, 1, 100);
    cb_externaltrigger = appbuild::check(cp_scannercontrol, "cb_externaltrigger", QStringLiteral("Use external trigger"), true);
    ev_ctwidth = appbuild::number(cp_scannercontrol, "ev_ctwidth", QStringLiteral("Image width[mm]"), 10, 1000, 0, 1, 100);
    ev_ctaccu = appbuild::number(cp_scannercontrol, "ev_ctaccu", QStringLiteral("Line width [mm]"), 0.5, 1000, 1, 0.1, 1);
    rg_direction = appbuild::choice(cp_scannercontrol, "rg_direction", QStringLiteral("Direction"),
                                    {QStringLiteral("left"), QStringLiteral("right")}, 0, alTop, 44, 2);

    for (Tcb* c : {cb_dia1, cb_dia2, cb_dia3})
        connect(c, &Tcb::OnClick, this, &Tf_bmode::diaselection);
    for (Tcb* c : {cb_showlevel, cb_levelgray, cb_levelinvert, cb_levelminmax})
        connect(c, &Tcb::OnClick, this, &Tf_bmode::ev_levelchanged);
    for (Tev* e : {ev_levelmax, ev_levelmin})
        connect(e, &Tev::valuechanged, this, &Tf_bmode::ev_levelchanged);
    // Speed, width and line width of the stage go through the same handler as the image width in
    // seconds, so changing one of them also clears the image and resets the counters.
    for (Tev* e : {ev_mmodewidth, ev_ctspeed, ev_ctwidth, ev_ctaccu})
        connect(e, &Tev::valuechanged, this, &Tf_bmode::ev_mmodewidthvaluechanged);
    connect(cb_mtime, &Tcb::OnClick, this, &Tf_bmode::timewidthchange);
    connect(rg_scantyp, &Trg::OnClick, this, &Tf_bmode::rg_scantypClick);
    // Folding a group changes the height of the column's contents, so the scroll box is fitted
    // again after each fold or unfold.
    for (Tcollapse* c : {cp_diaselection, cp_levels, cp_width, cp_scannercontrol})
        connect(c, &TcollapseBase::Oncollapse, this, [this](QObject*) { appbuild::fit_to_contents(p_scrollbox); });
    // The pointer entering the column triggers show_it through eventFilter, which brings the scan
    // mode choice up to date with the scanner's status before it is used.
    pc_scrollbox->installEventFilter(this);
    appbuild::fit_to_contents(p_scrollbox);
}

void Tf_bmode::setup_frames()
{
    fr_dia1->set_oldversion(dia_oldversion);
    fr_dia1->Init();
    fr_dia1->zoomhw = 10;
    fr_dia1->Scope->Title()->setText(QStringLiteral("A-scan"));
    fr_dia1->Scope->XAxis()->setLabel(QStringLiteral("Amplitude [V]"));
    fr_dia1->Scope->YAxis()->setLabel(QStringLiteral("Depth"));
    (*fr_dia1->Scope->Channels())[0]->setName(QStringLiteral("HF"));
    (*fr_dia1->Scope->Channels())[1]->setName(QStringLiteral("Amplitude"));
    (*fr_dia1->Scope->Channels())[0]->setVisible(true);
    for (int c : {0, 1})
        (*fr_dia1->Scope->Channels())[c]->setPointSize(1);
    // The A-scan diagram is turned upright on channel 1, "Amplitude", while channel 0, "HF", was
    // made visible just above; upright also shows the channel it is given.
    upright(fr_dia1, 1);
    x_range(fr_dia1, 0, 1);
    fr_dia1->Init();

    fr_dia2->set_oldversion(dia_oldversion);
    fr_dia2->Init();
    fr_dia2->zoomhw = 10;
    fr_dia2->Scope->Title()->setText(QStringLiteral("TGC"));
    fr_dia2->Scope->XAxis()->setLabel(QStringLiteral("TGC [dB]"));
    fr_dia2->Scope->YAxis()->setLabel(QStringLiteral("Depth"));
    (*fr_dia2->Scope->Channels())[0]->setName(QStringLiteral("TGC"));
    upright(fr_dia2, 0);
    x_range(fr_dia2, -1, 35);
    fr_dia2->Scope->XAxis()->setAutoSize(true);

    fr_2dia->set_oldversion(dia_oldversion);
    fr_2dia->Init();
    sonavix::TSLWaterfall* w = fr_2dia->wscope;
    w->Title()->setText(QStringLiteral("B-scan"));
    w->Title()->setFontSize(fr_dia1->Scope->Title()->FontSize());
    w->XAxis()->setLabel(QStringLiteral("Time [s]"));
    w->YAxis()->setLabel(QStringLiteral("Depth"));
    w->Levels()->setVisible(false);
    w->Legend()->setVisible(false);
    w->XAxis()->setAutoSize(true);
    w->YAxis()->setAutoSize(true);

    // Zooms reach the image handler from two sides, the scope itself and the frame around it. Both
    // pass no range: the handler reads the current one from the axis.
    connect(w, &sonavix::PlotWidget::ZoomChanged, this, [this] { fr_2diawscopeZoomChanged(fr_2dia); });
    connect(fr_2dia, &Tfr_2dia::Onzoom, this, &Tf_bmode::fr_2diawscopeZoomChanged);
    connect(fr_dia1, &Tfr_dia::Oncursorchange, this, &Tf_bmode::cursorchange);
    connect(fr_dia1->Scope, &sonavix::PlotWidget::ZoomChanged, this, [this] { zoom_change(fr_dia1); });
    connect(fr_dia1, &Tfr_dia::Onzoom, this, &Tf_bmode::zoom_change);
    // The zoom-off button of the x axis is connected as well, so the TGC diagram follows when the
    // A-scan's zoom is taken back there.
    connect(fr_dia1->Scope->XAxis()->ToolBar()->Buttons()->ZoomOff(), &sonavix::PlotButton::Click, this,
            [this](bool*) { zoom_change(fr_dia1); });
    // The label handlers overwrite the text when the page has one of its own. An empty result
    // leaves the scope's label standing, which is how image_ylabel and image_xlabel decline a
    // value.
    connect(w->YAxis(), &sonavix::PlotAxis::CustomLabel, this, [this](double v, QString* text) {
        const QString t = image_ylabel(v);
        if (!t.isEmpty())
            *text = t;
    });
    connect(w->XAxis(), &sonavix::PlotAxis::CustomLabel, this, [this](double v, QString* text) {
        const QString t = image_xlabel(v);
        if (!t.isEmpty())
            *text = t;
    });
}

void Tf_bmode::FormCreate()
{
    fr_2dia_inzooming = false;
    // Setting up the frames can raise signals and resizes. With ready_ false the level and layout
    // handlers ignore them, so they don't work on half-prepared diagrams; the level settings are
    // applied once, after ready_ is set.
    ready_ = false;
    init_nothing_label(l_nothing);
    fp_buttons->set_Caption(QString());
    fp_buttons->hide();
    setup_frames();
    show_waterfall_depth(fr_2dia, {});
    ready_ = true;
    ev_levelchanged(this);
}

void Tf_bmode::walk_controls(bool raus, const QString& section)
{
    // The walk starts from the three panels rather than from the form, because they may have been
    // moved into another window and would no longer be found among the form's children. A panel
    // already deleted is skipped.
    for (const QPointer<QWidget>& p : {own_scrollbox_, own_mitte_, own_buttons_})
        if (p)
            walk(p, raus, section);
}

bool Tf_bmode::eventFilter(QObject* o, QEvent* e)
{
    // The panel is passed as the sender, which lets p_mitteResize tell a mere resize from a change
    // of the diagram selection. The event is not consumed; it goes on to the base class.
    if (o == p_mitte && e->type() == QEvent::Resize && ready_)
        p_mitteResize(p_mitte);
    if (o == pc_scrollbox && e->type() == QEvent::Enter)
        show_it();
    return TFautoform::eventFilter(o, e);
}

void Tf_bmode::show_it()
{
    // isHidden tells whether the status panel itself was hidden. isVisible would also be false
    // while a parent is not shown, and would then wrongly drop the choice to manual.
    const bool scanner = f_main && f_main->cp_scannerstatus && !f_main->cp_scannerstatus->isHidden();
    if (!scanner)
        rg_scantyp->set_ItemIndex(0);
    rg_scantyp->setEnabled(scanner);
}

void Tf_bmode::cursorchange(QObject*) { sync_ascan_cursors(0); }

// --- the image's axes ---

QString Tf_bmode::image_ylabel(double v) const
{
    // Row v shows sample danz - 1 - v (the lines hold the A-scan in reverse order).
    const double danz = static_cast<double>(ascan_x.size()) - 1;
    // An A-scan with fewer than two points leaves danz at 0 or below, and the scope's own label
    // stays.
    if (danz <= 0)
        return {};
    // With 101 entries in ascan_x, danz is 100: v = 0 is labelled with sample 99 and v = 99 with
    // sample 0. The sample's offset begin_mys is added before depth_fak scales the sum.
    return float_to_strf(((danz - 1 - v) * dx_mys + begin_mys) * depth_fak, TFloatFormat::ffFixed, 4, 1);
}

QString Tf_bmode::image_xlabel(double v) const
{
    // Once the maximum has a fixed value, as after timewidthchange, the axis already runs in
    // seconds or millimetres, and converting column numbers to time would be wrong.
    if (mode_nr != 2 || !fr_2dia->wscope->XAxis()->Max()->AutoScale())
        return {};
    const double prf = f_orvi && f_orvi->ev_prf ? f_orvi->ev_prf->value() : 0.0;
    const int sc_anz = std::max<int>(1, aparaset.syncpara.sc_anz);
    // Written as a negation so that NaN is turned away along with zero and negative rates.
    if (!(prf > 0))
        return {};
    // The shots are shared among sc_anz channels: at a rate of 1000 and 2 channels, 500 columns
    // make a second, so column 250 reads 0.5. The lower bound of 1 on sc_anz keeps the division
    // valid.
    return float_to_strf(v / (prf / sc_anz), TFloatFormat::ffFixed, 4, 1);
}

void Tf_bmode::timewidthchange(QObject*)
{
    sonavix::TSLWaterfall* w = fr_2dia->wscope;
    sonavix::PlotAxis* x = w->XAxis();
    // Fixed bounds come first in every mode. The ranges themselves are set for modes 2 and 3; in
    // other modes the axis keeps the values it has.
    x->Min()->setAutoScale(false);
    x->Max()->setAutoScale(false);
    const int spl = f_orvi ? rounded(f_orvi->ev_spl->value()) : 0;
    auto range = [x](double hi, double lo = 0) {
        x->Min()->setValue(lo);
        x->Min()->setDataValue(lo);
        x->Max()->setValue(hi);
        x->Max()->setDataValue(hi);
    };
    if (mode_nr == 2) {
        ev_pathlength->show();
        // After a run the image has as many columns as were drawn (xpos); before one, the planned
        // shot count stands in. With neither, the column count is left as it is.
        const int columns = xpos != 0 ? xpos : spl;
        if (columns > 0)
            w->setSamples(columns);
        if (!cb_mtime->isChecked()) {
            x->setLabel(QStringLiteral("Time [s]"));
            range(bmesstime != 0 ? bmesstime : ev_mmodewidth->value());
        } else {
            x->setLabel(QStringLiteral("Width [mm]"));
            // A stage run's columns are a pitch wide and centred on their shots: the first
            // column's centre is the path's start.
            const int n = w->samples();
            // With 101 columns 1 mm apart the axis runs from -0.5 to 100.5 mm, so column 0 is
            // centred on 0 and the last on 100. Starting at 0 instead would shift the image by
            // half a column.
            if (column_pitch_mm > 0 && n > 0)
                range((n - 0.5) * column_pitch_mm, -0.5 * column_pitch_mm);
            else
                range(ev_pathlength->value());
        }
    } else if (mode_nr == 3) {
        ev_pathlength->hide();
        if (spl > 0)
            w->setSamples(spl);
        range(ev_mmodewidth->value());
        x->setLabel(QStringLiteral("Time [s]"));
    }
    // The "is equal to" box follows the path length field, so this has to come after the branches
    // that show or hide it. isHidden is used because the field may sit in a group that is itself
    // not visible.
    cb_mtime->setVisible(!ev_pathlength->isHidden());
    w->Refresh();
    fr_2dia->show_cursor();
}

void Tf_bmode::ev_mmodewidthvaluechanged(QObject*)
{
    // The new duration goes to the other page first, since timewidthchange at the end reads the
    // shot count from that page.
    if (f_orvi)
        f_orvi->ev_spldauer->set_value(ev_mmodewidth->value());
    fr_2dia->wscope->Clear();
    sv_mtime->set_l1_text(float_to_strf(ev_mmodewidth->value(), TFloatFormat::ffFixed, 4, 1) + QStringLiteral("s"));
    // Both counters must be zero before timewidthchange runs; otherwise it would take the column
    // count and the duration of the previous image instead of the new settings.
    xpos = 0;
    bmesstime = 0;
    timewidthchange(this);
}

void Tf_bmode::ev_levelchanged(QObject*)
{
    if (!ready_)
        return;
    sonavix::TSLWaterfall* w = fr_2dia->wscope;
    fr_2dia->scopecolor(cb_levelgray->isChecked(), cb_levelinvert->isChecked());
    w->Levels()->setVisible(cb_showlevel->isChecked());
    sonavix::PlotAxis* l = w->Levels()->Axis();
    const bool automatic = cb_levelminmax->isChecked();
    l->Min()->setAutoScale(automatic);
    l->Max()->setAutoScale(automatic);
    // Fixed limits are written just in manual mode; in automatic mode the scope finds them itself
    // and the two number fields are disabled below.
    if (!automatic) {
        l->Min()->setValue(ev_levelmin->value());
        l->Min()->setDataValue(ev_levelmin->value());
        l->Max()->setValue(ev_levelmax->value());
        l->Max()->setDataValue(ev_levelmax->value());
    }
    ev_levelmin->setEnabled(!automatic);
    ev_levelmax->setEnabled(!automatic);
    w->Refresh();
}

void Tf_bmode::rg_scantypClick(QObject*)
{
    // The index alone doesn't decide: a choice squeezed to a height of 10 or less counts as
    // manual, even with "Scanner" selected. The two settings groups then swap, so one of them is
    // shown at a time.
    const bool scanner = rg_scantyp->height() > 10 && rg_scantyp->ItemIndex() == 1;
    cp_scannercontrol->setVisible(scanner);
    cp_width->setVisible(!scanner);
    appbuild::fit_to_contents(p_scrollbox);
}

// --- layout ---

void Tf_bmode::diaselection(QObject*)
{
    if (!ready_)
        return;
    const int cw = p_mitte->width();
    // The boxes already hold the new selection while the widths are still the old ones. An image
    // just switched on has width 0 and is not measured; one that filled the panel until now gives
    // a share near 1, which the limits below reject. The share from the last side-by-side layout
    // thus survives.
    if (cb_dia1->isChecked() && (cb_dia2->isChecked() || cb_dia3->isChecked()) && fr_2dia->width() > 0 && cw > 0) {
        const double s = double(fr_2dia->width()) / cw;
        if (s > 0.05 && s < 0.95)
            image_share = static_cast<float>(s);
    }
    // The sender is the page, not p_mitte, so the channel count is set from the TGC box even while
    // a run is held.
    p_mitteResize(this);
    p_mitteResize(this);
    // Pending events are handled here, so other handlers can run before this one returns; nothing
    // after this line relies on state read earlier.
    QCoreApplication::processEvents();
    p_mitte->repaint();
}

void Tf_bmode::p_mitteResize(QObject* Sender)
{
    // Moving and sizing the parts, or checking a box below, can lead back here. arranging_ stops
    // that recursion, and it has to be cleared together with the update lock at the end: an early
    // return in between would leave the panel frozen.
    if (arranging_ || !ready_)
        return;
    arranging_ = true;
    // A resize during a run only lays out: the run chose the channels.
    if (f_orvi && !(Sender == p_mitte && RunHold::active()))
        f_orvi->ev_scanz->set_value(cb_dia3->isChecked() ? 2 : 1);
    p_mitte->setUpdatesEnabled(false);
    ascan_share = 0.5f;
    const int W = p_mitte->width();
    // With no box checked the panel would be empty, so the image is switched back on before the
    // flags are read.
    if (!cb_dia1->isChecked() && !cb_dia2->isChecked() && !cb_dia3->isChecked())
        cb_dia1->setChecked(true);
    const bool img = cb_dia1->isChecked(), asc = cb_dia2->isChecked(), tgc = cb_dia3->isChecked();

    // Left-aligned controls stack by their x: the order image, splitter, A-scan, splitter, TGC.
    QWidget* order[] = {fr_2dia, spl_x1, fr_dia1, spl_x2, fr_dia2};
    // The x positions 0 to 4 serve as sort keys alone. Parts that had width 0 could share an x and
    // swap places when shown again.
    for (int i = 0; i < 5; ++i)
        order[i]->move(i, 0);
    auto place = [](QWidget* w, sonavix::vcl::TAlign a, int width) {
        // A panel narrower than its splitters makes the remaining width negative, hence the lower
        // bound of 0.
        set_align(w, a);
        set_width(w, std::max(0, width));
    };
    if (img && (asc || tgc)) {
        // For W = 1000 and both shares at one half, the image gets 500, the A-scan 250 and the TGC
        // diagram 1000 - 500 - 6 - 250 = 244.
        const int iw = rounded(W * double(image_share));
        place(fr_2dia, alLeft, iw);
        place(spl_x1, alLeft, splitter_size);
        if (asc && tgc) {
            const int aw = rounded((W - iw) * double(ascan_share));
            place(fr_dia1, alLeft, aw);
            place(spl_x2, alLeft, splitter_size);
            place(fr_dia2, alClient, W - iw - 2 * splitter_size - aw);
        } else {
            // Parts not shown are parked on the right with width 0, so the one aligned to the
            // client area fills what the image and its splitter leave.
            place(spl_x2, alRight, 0);
            place(asc ? fr_dia2 : fr_dia1, alRight, 0);
            place(asc ? fr_dia1 : fr_dia2, alClient, W - iw - splitter_size);
        }
    } else if (!img) {
        place(fr_2dia, alLeft, 0);
        place(spl_x1, alLeft, 0);
        if (asc && tgc) {
            const int aw = rounded(W * double(ascan_share));
            place(fr_dia1, alLeft, aw);
            place(spl_x2, alLeft, 0);
            place(fr_dia2, alClient, W - splitter_size - aw);
        } else {
            place(spl_x2, alRight, 0);
            place(asc ? fr_dia2 : fr_dia1, alRight, 0);
            place(asc ? fr_dia1 : fr_dia2, alClient, W);
        }
    } else {
        place(spl_x1, alRight, 0);
        place(spl_x2, alRight, 0);
        place(fr_dia1, alRight, 0);
        place(fr_dia2, alRight, 0);
        place(fr_2dia, alClient, W);
    }
    // The new alignments and widths are laid out in one go while updates are still off, so the
    // intermediate states are not painted.
    realign(p_mitte);
    l_nothing->hide();
    p_mitte->setUpdatesEnabled(true);
    arranging_ = false;
}

// --- zoom coupling ---

void Tf_bmode::zoom_change(QObject*)
{
    double lo = 0, hi = 0;
    fr_dia1->Scope->YAxis()->currentRange(lo, hi);
    // The coupling runs one way: the TGC diagram takes over the A-scan's depth range, and the
    // image is not zoomed from here.
    fr_dia2->Scope->YAxis()->ZoomTo(lo, hi);
}

void Tf_bmode::fr_2diawscopeZoomChanged(QObject*)
{
    // Zooming the two diagrams below can raise further zoom signals; the flag keeps them from
    // entering this handler again. Without an A-scan there are no depths to convert rows into.
    if (fr_2dia_inzooming || ascan_x.empty())
        return;
    fr_2dia_inzooming = true;
    double ylo = 0, yhi = 0;
    fr_2dia->wscope->YAxis()->currentRange(ylo, yhi);
    const int danz = static_cast<int>(ascan_x.size()) - 1;
    if (danz <= 0) {
        // The flag has to be released on this way out too, or later image zooms would be ignored.
        fr_2dia_inzooming = false;
        return;
    }
    // Row r shows sample danz - 1 - r, as in the lines, the labels and the read-out.
    auto at = [danz](int row) { return double(ascan_x[static_cast<std::size_t>(std::clamp(danz - 1 - row, 0, danz - 1))]); };
    // Rows run against the samples: with danz = 100, a zoom to rows 20 to 79 gives samples 79 to
    // 20, so the ends are put in order before zooming. The clamp in at keeps a range reaching
    // beyond the image on the first or last sample.
    const double a = at(rounded(yhi)), b = at(rounded(ylo));
    for (Tfr_dia* fr : {static_cast<Tfr_dia*>(fr_dia1), fr_dia2})
        fr->Scope->YAxis()->ZoomTo(std::min(a, b), std::max(a, b));
    fr_2dia_inzooming = false;
}
