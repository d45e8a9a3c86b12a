/*
 * Builds the four-diagram A-scan page with its control column, keeps arrangement, filter settings
 * and x zoom in step, and drives the timed recorder. The constructor creates the widgets and the
 * timer, FormCreate sets up axes and channels, and the filter and layout handlers do nothing until
 * is_init() holds. Check boxes and panel resizes lead to p_mitteResize, which applies the two
 * split ratios, while a finished splitter drag only reads them back. Filter edits run through
 * filter_changed, which hands the values to the spectrum windows before the analysis and the
 * redraw.
 */
#include "app/ascan/uf_ascan.h"

#include "app/ascan/ascan_splitter.h"
#include "app/cycle/u_messen.h"
#include "app/def/uf_def.h"
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_diaf.h"
#include "app/main/app_build.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "app/scanner/run_hold.h"
#include "app/spectra/uf_fft.h"
#include "foundation/widgets/k_zoom.h"
#include "instrument/params/orvi_type.h"
#include "platform/plot/scope.h"

#include <QEvent>

#include <cmath>

// Both ratios start at an even split. take_ratios accepts only values strictly between 0 and 1, so
// a hidden column or diagram does not overwrite the last useful split.
float ascan_xratio = 0.5f;
float ascan_yratio = 0.5f;

using namespace sonavix::vcl;

namespace {

constexpr int splitter_size = 3;

// std::nearbyint follows the current rounding mode; in the default one ties go to the even number,
// so 2.5 gives 2 and 3.5 gives 4.
int rounded(double v) { return static_cast<int>(std::nearbyint(v)); }

} // namespace

Tf_ascan::Tf_ascan(QWidget* owner) : TFautoform(owner)
{
    setObjectName(QStringLiteral("f_ascan"));
    setWindowTitle(QStringLiteral("A-scan"));
    resize(1000, 700);
    build_mitte();
    build_controls();
    // These guarded copies turn null when a panel is deleted by its new parent. walk_controls and
    // the destructor go through them instead of the plain pointers.
    own_mitte_ = p_mitte;
    own_scrollbox_ = pc_scrollbox;
    fft_range_master = fr_dia1;
    fft_range_text = fsv_fftxsource;

    autosavetimer = new QTimer(this);
    autosavetimer->setObjectName(QStringLiteral("autosavetimer"));
    connect(autosavetimer, &QTimer::timeout, this, &Tf_ascan::autosavetimerTimer);
}

Tf_ascan::~Tf_ascan()
{
    autosavetimer->stop();
    // Stopping only forgets the file name. Each record was already written and closed on its own,
    // so nothing is left to flush.
    recorder.stop();
    // The settings are written while the panels still exist, wherever the main window put them.
    write_on_destroy();
    // Each global is cleared only while it still points at this page's widget; one that has been
    // set to something else meanwhile is kept.
    if (fft_range_master == fr_dia1)
        fft_range_master = nullptr;
    if (fft_range_text == fsv_fftxsource)
        fft_range_text = nullptr;
    // Panels that live in the main window's widgets go with the page.
    appbuild::free_lent(this, {own_mitte_, own_scrollbox_});
}

// The left column p_mil holds fr_dia1 above fr_dia2, the right column p_mir holds fr_dia3 above
// fr_dia4. In each column the upper diagram has a set height and the lower one fills the rest, so
// a splitter has to size just one control: spl_x the left column, Spl_yl fr_dia1 and Spl_yr
// fr_dia3.
void Tf_ascan::build_mitte()
{
    p_mitte = appbuild::plain_panel(client(), "p_mitte", alClient, 0);
    p_mil = appbuild::plain_panel(p_mitte, "p_mil", alLeft, 500);
    spl_x = new Tsplitter(p_mitte, p_mil, false);
    spl_x->setObjectName(QStringLiteral("spl_x"));
    set_width(spl_x, splitter_size);
    set_align(spl_x, alLeft);
    p_mir = appbuild::plain_panel(p_mitte, "p_mir", alClient, 0);

    fr_dia1 = new Tfr_diaf(p_mil, QStringLiteral("fr_dia1"));
    set_height(fr_dia1, 300);
    set_align(fr_dia1, alTop);
    Spl_yl = new Tsplitter(p_mil, fr_dia1, true);
    Spl_yl->setObjectName(QStringLiteral("Spl_yl"));
    set_height(Spl_yl, splitter_size);
    set_align(Spl_yl, alTop);
    fr_dia2 = new Tfr_dia(p_mil, QStringLiteral("fr_dia2"));
    set_align(fr_dia2, alClient);

    fr_dia3 = new Tfr_dia(p_mir, QStringLiteral("fr_dia3"));
    set_height(fr_dia3, 300);
    set_align(fr_dia3, alTop);
    Spl_yr = new Tsplitter(p_mir, fr_dia3, true);
    Spl_yr->setObjectName(QStringLiteral("Spl_yr"));
    set_height(Spl_yr, splitter_size);
    set_align(Spl_yr, alTop);
    fr_dia4 = new Tfr_dia(p_mir, QStringLiteral("fr_dia4"));
    set_align(fr_dia4, alClient);

    l_nothing = new QLabel(p_mitte);
    l_nothing->setObjectName(QStringLiteral("l_nothing"));

    fsv_fftxsource = new Tfsv(fr_dia3->Scope);
    fsv_fftxsource->setObjectName(QStringLiteral("fsv_fftxsource"));
    fsv_fftxsource->set_l0_text(QStringLiteral("Cursorpos in Ascan"));
    fsv_fftxsource->set_proz(100);
    fsv_fftxsource->set_l2_visible(false);
    fsv_fftxsource->resize(150, 20);
    appbuild::not_stored(fsv_fftxsource);
    spectrum_scope_ = fr_dia3->Scope;
    spectrum_scope_->installEventFilter(this);

    for (Tsplitter* s : {spl_x, Spl_yl, Spl_yr})
        connect(s, &Tsplitter::Moved, this, &Tf_ascan::diaselection);
    // The panel is resized by whatever holds it, not by this page, so its size changes are picked
    // up with an event filter.
    p_mitte->installEventFilter(this);
}

void Tf_ascan::build_controls()
{
    p_scrollbox = appbuild::scrollbox(client(), pc_scrollbox, 200);
    QWidget* box = p_scrollbox;

    cp_cepfilter = appbuild::panel(box, "cp_cepfilter", QStringLiteral("Cepstrum filter"), 4 * 26 + 24);
    ev_cepwidth = appbuild::number(cp_cepfilter, "ev_cepwidth", QStringLiteral("Width"), 0, 1000, 2, 0.1, 20);
    ev_cepslope = appbuild::number(cp_cepfilter, "ev_cepslope", QStringLiteral("Gate form:"), -1000, 1000, 0, 1, 20);
    ev_cepmiddle = appbuild::number(cp_cepfilter, "ev_cepmiddle", QStringLiteral("Middle"), 0, 1000, 2, 0.1, 0);
    bsw_cep = appbuild::toggle(cp_cepfilter, "bsw_cep", QStringLiteral("Cepstrum filter on"), alTop, 24);

    cp_fftfilter = appbuild::panel(box, "cp_fftfilter", QStringLiteral("FFT filter"), 4 * 26 + 24);
    ev_fftslope = appbuild::number(cp_fftfilter, "ev_fftslope", QStringLiteral("Gate form:"), -1000, 1000, 0, 1, 5);
    ev_fftwidth = appbuild::number(cp_fftfilter, "ev_fftwidth", QStringLiteral("Width [MHz]"), 0, 1000, 2, 0.1, 2);
    ev_fftmiddle = appbuild::number(cp_fftfilter, "ev_fftmiddle", QStringLiteral("Middle [MHz]"), 0, 1000, 2, 0.1, 2);
    bsw_fft = appbuild::toggle(cp_fftfilter, "bsw_fft", QStringLiteral("FFT filter on"), alTop, 24);

    cp_diaselection = appbuild::panel(box, "cp_diaselection", QStringLiteral("Diagram selection"), 4 * 20 + 24);
    cb_dia1 = appbuild::check(cp_diaselection, "cb_dia1", QStringLiteral("Dia 1"), true);
    cb_dia2 = appbuild::check(cp_diaselection, "cb_dia2", QStringLiteral("Dia 2"), true);
    cb_dia3 = appbuild::check(cp_diaselection, "cb_dia3", QStringLiteral("Dia 3"), true);
    cb_dia4 = appbuild::check(cp_diaselection, "cb_dia4", QStringLiteral("Dia 4"), true);

    cp_singleshot = appbuild::panel(box, "cp_singleshot", QStringLiteral("single shots show"), 20 + 26 + 20 + 48 + 24);
    cb_singleshot = appbuild::check(cp_singleshot, "cb_singleshot", QStringLiteral("single shot show"), false);
    // Only expert mode shows the box, and the program starts outside it: a box restored
    // checked would hold every measurement at its first shot, unseen.
    cb_singleshot->freg_read = m_anaus::aus;
    bf_singleshot = appbuild::flat_button(cp_singleshot, "bf_singleshot", QStringLiteral("continue"), alTop, 26, true);
    l_singleinfo = appbuild::label(cp_singleshot, "l_singleinfo", QStringLiteral("info"), alTop, 20);
    l_singlenote = appbuild::label(cp_singleshot, "l_singlenote",
                                   QStringLiteral("nach deaktivieren unbedingt \"CONTINUE\" sonst bleibt gesamte Messung steghen"),
                                   alTop, 48);

    cp_autosave = appbuild::panel(box, "cp_autosave", QStringLiteral("scan auto save"), 26 + 26 + 24);
    fb_autosave = appbuild::flat_button(cp_autosave, "fb_autosave", QStringLiteral("start autosave"), alTop, 26, true);
    ev_autosave = appbuild::number(cp_autosave, "ev_autosave", QStringLiteral("time [sec]"), 0, 3600, 0, 10, 60);

    for (Tev* e : {ev_cepwidth, ev_cepslope, ev_cepmiddle, ev_fftslope, ev_fftwidth, ev_fftmiddle})
        connect(e, &Tev::valuechanged, this, &Tf_ascan::filter_changed);
    for (Tcb* c : {cb_dia1, cb_dia2, cb_dia3, cb_dia4})
        connect(c, &Tcb::OnClick, this, &Tf_ascan::p_mitteResize);
    connect(bsw_cep, &sonavix::TFlatButtonBase::OnClick, this, &Tf_ascan::bsw_cepClick);
    // The handler looks at bsw_cep and not at the sender, so "continue" takes the same path as the
    // cepstrum switch and ends in filter_changed.
    connect(bf_singleshot, &sonavix::TFlatButtonBase::OnClick, this, &Tf_ascan::bsw_cepClick);
    connect(bsw_fft, &sonavix::TFlatButtonBase::OnClick, this, &Tf_ascan::bsw_fftClick);
    connect(fb_autosave, &sonavix::TFlatButtonBase::OnClick, this, &Tf_ascan::fb_autosaveClick);
    connect(ev_autosave, &Tev::valuechanged, this, &Tf_ascan::ev_autosavevaluechanged);
    // Folding a panel changes the height the column needs, so the content is fitted again after
    // each one.
    for (Tcollapse* c : {cp_cepfilter, cp_fftfilter, cp_diaselection, cp_singleshot, cp_autosave})
        connect(c, &TcollapseBase::Oncollapse, this, [this](QObject*) { appbuild::fit_to_contents(p_scrollbox); });
    appbuild::fit_to_contents(p_scrollbox);
}

void Tf_ascan::setup_frames()
{
    // fr_dia1 has the derived type Tfr_diaf; the cast gives the list one element type, without
    // which it could not be deduced.
    for (Tfr_dia* fr : {static_cast<Tfr_dia*>(fr_dia1), fr_dia2, fr_dia3, fr_dia4}) {
        fr->set_oldversion(dia_oldversion);
        fr->Init();
        fr->zoomhw = 10;
        fr->redraw();
        // The x axes follow the data (the depth axis' minimum is set with the range).
        fr->Scope->XAxis()->Min()->setAutoScale(true);
        fr->Scope->XAxis()->Max()->setAutoScale(true);
    }

    fr_dia1->set_cursordigits(TFloatFormat::ffFixed, 4, 3, TFloatFormat::ffFixed, 4, 3);
    dia_labels(fr_dia1, QStringLiteral("A-scan"), QStringLiteral("Amplitude [V]"), QStringLiteral("Depth"));
    dia_channel(fr_dia1, 0, QStringLiteral("HF"), true);
    dia_channel(fr_dia1, 1, QStringLiteral("Amplitude"), true);
    dia_fixed_y(fr_dia1, -1, 1);

    fr_dia2->pnLeft->hide();
    fr_dia2->pnBottom->hide();
    fr_dia2->Zoomy->set_Start(10);
    dia_labels(fr_dia2, QStringLiteral("TGC"), QStringLiteral("TGC [dB]"), QStringLiteral("Depth"));
    dia_channel(fr_dia2, 0, QStringLiteral("TGC"), true);
    dia_fixed_y(fr_dia2, -1, 35);

    dia_labels(fr_dia3, QStringLiteral("Spectrum FFT"), QStringLiteral("FFT"), QStringLiteral("Frequency [MHz]"));
    dia_channel(fr_dia3, 0, QStringLiteral("FFT"), true);
    dia_channel(fr_dia3, 1, QStringLiteral("FFT filtered "), false);
    dia_channel(fr_dia3, 2, QStringLiteral("gate filter"), false);
    dia_auto_y(fr_dia3);

    dia_labels(fr_dia4, QStringLiteral("Cepstrum"), QStringLiteral("Cepstrum"), QStringLiteral("Distance | Gap | Interval"));
    dia_channel(fr_dia4, 0, QStringLiteral("Cepstrum"), true);
    dia_channel(fr_dia4, 1, QStringLiteral("Cepstrum filtered "), false);
    dia_channel(fr_dia4, 2, QStringLiteral("gate filter"), false);
    dia_auto_y(fr_dia4);

    fr_dia1->m_cursor->setChecked(true);
    fr_dia1->fp_cursorsResize();
    // The page is the context object of the lambda, so Qt drops the connection when the page is
    // destroyed.
    connect(fr_dia1, &Tfr_dia::Oncursorchange, this, [](QObject*) { sync_ascan_cursors(0); });
    connect(fr_dia1, &Tfr_dia::Onzoom, this, &Tf_ascan::couple_xzoom);
    // The click is marked as handled and answered by the page's own routine, which keeps the y
    // zoom and takes the TGC diagram along.
    connect(fr_dia1->Scope->XAxis()->ToolBar()->Buttons()->ZoomOff(), &sonavix::PlotButton::Click, this,
            [this](bool* handled) {
                *handled = true;
                fr_dia1ScopeXAxisZoomOffClick(fr_dia1);
            });
}

void Tf_ascan::FormCreate()
{
    autosavetimer->stop();
    init_nothing_label(l_nothing);
    setup_frames();
    const TColor back = fr_dia1->Scope->Color();
    p_mil->set_Color(back);
    p_mir->set_Color(back);
    show_it();
    p_mitteResize(this);
}

// The panels may sit in another window's widget tree, where a walk from this page would not reach
// them, so each is walked from its own root. A panel that is already gone is skipped.
void Tf_ascan::walk_controls(bool raus, const QString& section)
{
    if (own_scrollbox_)
        walk(own_scrollbox_, raus, section);
    if (own_mitte_)
        walk(own_mitte_, raus, section);
}

bool Tf_ascan::eventFilter(QObject* o, QEvent* e)
{
    // The range read-out keeps to the spectrum's top right corner, clear of its tool bar.
    if (o == spectrum_scope_ && e->type() == QEvent::Resize)
        fsv_fftxsource->move(std::max(3, spectrum_scope_->width() - fsv_fftxsource->width() - 3), 3);
    if (o == p_mitte && e->type() == QEvent::Resize && is_init())
        p_mitteResize(p_mitte);
    // Both resize cases only react to the event; it still goes on to the base class and is not
    // swallowed here.
    return TFautoform::eventFilter(o, e);
}

void Tf_ascan::show_it()
{
    cp_singleshot->setVisible(koenner);
    cp_autosave->setVisible(koenner);
    // Showing or hiding the expert panels changes the height of the column, so the fit has to come
    // after both visibility calls.
    appbuild::fit_to_contents(p_scrollbox);
}

// --- filters ---

void Tf_ascan::filter_changed(QObject*)
{
    // Value changes that arrive before the form is initialised are dropped, as the diagrams may
    // not be set up yet.
    if (!is_init())
        return;
    // The bands go out before the analysis, and titles and diagrams follow it, so what is drawn
    // belongs to the new settings.
    filters_to_spectra();
    calc_analysis();
    set_diatitles();
    show_dias();
}

void Tf_ascan::filters_to_spectra()
{
    // Either spectrum window may be absent. Its copy is then skipped, and the other window still
    // gets its values.
    auto copy = [](Tf_fft* f, Tev* middle, Tev* width, Tev* slope) {
        if (!f)
            return;
        f->ev_middle->set_value(middle->value());
        f->ev_width->set_value(width->value());
        f->ev_slope->set_value(slope->value());
    };
    copy(f_fft, ev_fftmiddle, ev_fftwidth, ev_fftslope);
    copy(f_cepstrum, ev_cepmiddle, ev_cepwidth, ev_cepslope);
}

void Tf_ascan::bsw_cepClick(QObject* Sender)
{
    // Only switching on touches the other filter, so both may be off at once. The other switch is
    // released before the refresh, which therefore runs with one filter at most.
    if (bsw_cep->Down())
        bsw_fft->set_Down(false);
    filter_changed(Sender);
}

// Mirror of bsw_cepClick: pressing the FFT switch while the cepstrum filter is on releases the
// cepstrum switch first, then runs the same refresh.
void Tf_ascan::bsw_fftClick(QObject* Sender)
{
    if (bsw_fft->Down())
        bsw_cep->set_Down(false);
    filter_changed(Sender);
}

// --- arrangement ---

void Tf_ascan::p_mitteResize(QObject* Sender)
{
    // arranging_ turns away nested calls that the size changes below can set off, so a layout pass
    // is not restarted halfway through.
    if (arranging_ || !is_init())
        return;
    arranging_ = true;
    // The boxes decide more than the layout: Dia 2 also sets ev_scanz to 2 when checked and to 1
    // when not.
    const bool d1 = cb_dia1->isChecked(), d2 = cb_dia2->isChecked();
    const bool d3 = cb_dia3->isChecked(), d4 = cb_dia4->isChecked();
    // A resize during a run only lays out: the run chose the channels.
    if (f_orvi && f_orvi->ev_scanz && !(Sender == p_mitte && RunHold::active()))
        f_orvi->ev_scanz->set_value(d2 ? 2 : 1);

    // Updates are held instead of hiding the panel, so the main window's choice of the shown
    // page is left alone.
    p_mitte->setUpdatesEnabled(false);
    // The x position of p_mil serves as the border width and is assumed to be the same on the
    // right: x = 2 in a panel 1000 wide leaves a room of 996.
    const int margin = 2 * p_mil->x();
    const int room = std::max(0, p_mitte->width() - margin);
    // Bit 0 stands for the left column, bit 1 for the right one. Dia 2 alone gives 1; Dia 1 with
    // Dia 4 gives 1 + 2 = 3, the two-column case.
    const int code = (d1 || d2 ? 1 : 0) + (d3 || d4 ? 2 : 0);
    // A client-aligned panel takes all the space that is left, so p_mir has to give up that
    // alignment before a width of 0 can hold.
    set_align(p_mir, code == 0 ? alRight : alClient);
    switch (code) {
    case 0:
        set_width(p_mil, 0);
        set_width(spl_x, 0);
        set_width(p_mir, 0);
        break;
    case 1:
        set_width(p_mil, room);
        set_width(spl_x, 0);
        break;
    // p_mir needs no width here: it is client-aligned and grows into the space the left column and
    // the bar give up.
    case 2:
        set_width(p_mil, 0);
        set_width(spl_x, 0);
        break;
    default:
        // A room of 996 at ratio 0.5 gives the left column 498; the bar takes 3 and the right
        // column gets the remaining 495.
        set_width(p_mil, rounded(room * double(ascan_xratio)));
        set_width(spl_x, splitter_size);
        break;
    }
    // Only the top diagram and the bar are sized, as the lower diagram fills the rest. In a column
    // 600 high at ratio 0.5 the top gets 300, the bar 3 and the lower one 297. With only the lower
    // box checked, top and bar go to 0 and the lower one gets all 600.
    auto column = [](QWidget* col, bool upper, bool lower, Tfr_dia* top, Tsplitter* spl) {
        if (upper && lower) {
            set_height(top, rounded(col->height() * double(ascan_yratio)));
            set_height(spl, splitter_size);
        } else {
            set_height(spl, 0);
            set_height(top, upper ? col->height() : 0);
        }
    };
    column(p_mil, d1, d2, fr_dia1, Spl_yl);
    column(p_mir, d3, d4, fr_dia3, Spl_yr);
    // The sizes of a panel that is not on screen are not the user's choice.
    if (p_mitte->isVisible())
        take_ratios();
    l_nothing->setVisible(code == 0);
    l_nothing->raise();
    p_mitte->setUpdatesEnabled(true);
    arranging_ = false;
}

void Tf_ascan::take_ratios()
{
    // This must be the same room as in p_mitteResize, so that a width set there reads back as its
    // own ratio: 498 of 996 is 0.5 again.
    const int room = p_mitte->width() - 2 * p_mil->x();
    if (room > 0) {
        const double r = double(p_mil->width()) / room;
        // A hidden column gives exactly 0 or 1 here. Refusing both keeps the old split for the
        // time when the column is shown again.
        if (r > 0 && r < 1)
            ascan_xratio = static_cast<float>(r);
    }
    // Both columns share one vertical ratio, so the value at entry is kept to see whether the
    // right side differs from it. With columns 600 high and 0.5 before, a left drag to 180 stores
    // 0.3, and the right side, still 0.5, does not override it. A right drag to 420 reads 0.5 on
    // the left first, then stores 0.7.
    const float before = ascan_yratio;
    if (p_mil->height() > 0) {
        const double r = double(fr_dia1->height()) / p_mil->height();
        if (r > 0 && r < 1)
            ascan_yratio = static_cast<float>(r);
    }
    if (p_mir->height() > 0) {
        const float r = static_cast<float>(double(fr_dia3->height()) / p_mir->height());
        if (r > 0 && r < 1 && r != before)
            ascan_yratio = r;
    }
}

void Tf_ascan::diaselection(QObject*)
{
    // Nothing is laid out here; the other column takes over the shared vertical ratio at the next
    // p_mitteResize.
    take_ratios();
}

// --- zoom coupling ---

void Tf_ascan::couple_xzoom(QObject*)
{
    sonavix::PlotAxis* from = fr_dia1->Scope->XAxis();
    sonavix::PlotAxis* to = fr_dia2->Scope->XAxis();
    // A zoomed A-scan axis passes its range on. If it is not zoomed, a zoom left on the TGC axis
    // is released, and with neither zoomed the x axes are left alone.
    if (from->Zoomed()) {
        double lo = 0, hi = 0;
        from->currentRange(lo, hi);
        to->ZoomTo(lo, hi);
    } else if (to->Zoomed()) {
        to->ZoomOff();
    }
    if (fr_dia2->Scope->YAxis()->Zoomed())
        fr_dia2->Scope->YAxis()->ZoomOff();
}

void Tf_ascan::fr_dia1ScopeXAxisZoomOffClick(QObject*)
{
    sonavix::PlotAxis* y = fr_dia1->Scope->YAxis();
    const bool y_zoomed = y->Zoomed();
    double lo = 0, hi = 0;
    // The y range is read before the scope's ZoomOff, which resets more than the x axis;
    // afterwards it would be too late to restore it.
    y->currentRange(lo, hi);
    fr_dia1->Scope->ZoomOff();
    if (y_zoomed)
        y->ZoomTo(lo, hi);
    // The coupling is run explicitly, so the TGC diagram lets go of its x range together with the
    // A-scan.
    couple_xzoom(this);
}

// --- recorder ---

void Tf_ascan::ev_autosavevaluechanged(QObject*)
{
    // QTimer counts in milliseconds. The seconds are rounded first, so 60 gives 60000 and anything
    // that rounds to 0 is caught below. If the field returns to a positive value while the button
    // is down, the timer starts again.
    autosavetimer->setInterval(rounded(ev_autosave->value()) * 1000);
    // An interval of 0 s writes no timed records (a zero timer would spin).
    if (autosavetimer->interval() <= 0)
        autosavetimer->stop();
    else if (fb_autosave->Down() && !autosavetimer->isActive())
        autosavetimer->start();
}

static int record_samples()
{
    // The smaller of the set count and the samples at hand is used: danz 4096 with 2000 samples
    // gives 2000.
    return std::min<int>(aparaset.syncpara.danz, static_cast<int>(ascan_hf.size()));
}

// The button's state after the click decides: down starts a recording, up ends it. A failed start
// releases the button again, so the second half of the method then restores the captions as for a
// normal stop.
void Tf_ascan::fb_autosaveClick(QObject*)
{
    recorder.sep = QStringLiteral(";");
    autosavetimer->stop();
    // The interval is taken from the field again. With the button down this may already start the
    // timer, which is why the stop branch below stops it once more.
    ev_autosavevaluechanged(this);
    if (fb_autosave->Down()) {
        const bool ok = recorder.start(autosave_folder);
        fb_autosave->set_Down(ok);
        if (ok) {
            fb_autosave->set_Caption(QStringLiteral("Stop autosave"));
            // The first record is written at once and not after a full interval. With an interval
            // of 0 it is the only one until the interval is raised.
            recorder.write_record(record_samples(), ascan_x, ascan_hf);
            cp_autosave->set_headercaption(QStringLiteral("saved = ") + QString::number(recorder.count));
        }
    }
    // This is a separate test and not an else, because a failed start has just changed the state
    // of the button.
    if (!fb_autosave->Down()) {
        recorder.stop();
        cp_autosave->set_headercaption(QStringLiteral("scan auto save"));
        fb_autosave->set_Caption(QStringLiteral("Start autosave"));
        autosavetimer->stop();
    } else if (autosavetimer->interval() > 0) {
        // Starting a running timer restarts it, so the next record comes a full interval after the
        // first.
        autosavetimer->start();
    }
}

void Tf_ascan::autosavetimerTimer()
{
    // The box is cleared along with pressing the button, so later ticks skip this step until the
    // user checks the box again.
    if (cb_singleshot->isChecked()) {
        // The measuring step waits for "continue": it is pressed for the user.
        cb_singleshot->setChecked(false);
        bf_singleshot->set_Down(true);
        bsw_cepClick(bf_singleshot);
    }
    // False covers both a recording that is not open and a record that could not be written whole.
    // The timer keeps running either way, so the next tick tries again, and the counter shows
    // whole records only.
    if (recorder.write_record(record_samples(), ascan_x, ascan_hf))
        cp_autosave->set_headercaption(QStringLiteral("saved = ") + QString::number(recorder.count));
    else
        cp_autosave->set_headercaption(QStringLiteral("save file not open !!!"));
    cp_autosave->update();
}
