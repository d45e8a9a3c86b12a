// The diagram frame: its controls, set-up, cursors, store and colours. Exports, setups and
// printing are in ufr_dia_io.cpp.
#include "app/diagrams/ufr_dia.h"

#include "foundation/controls/k_CollapsePanel.h"
#include "foundation/controls/k_valuewins_sv.h"
#include "foundation/controls/k_valuewins_toggles.h"
#include "foundation/types/bkvar.h"
#include "foundation/ui/live_control.h"
#include "foundation/widgets/k_navi.h"
#include "foundation/widgets/k_zoom.h"
#include "platform/flatbutton/flatbutton.h"
#include "platform/flatpanel/flatpanel.h"
#include "platform/plot/scope.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QToolBar>

#include <algorithm>

using namespace sonavix;

// One flag for the whole program, not one per frame: Init of whichever frame clears it for the
// others too.
bool save_picture_pending = false;

namespace {

// Watches a widget for resizes (and moves) and runs a handler.
class ResizeWatch : public QObject {
public:
    // The watched widget becomes the parent and so deletes the watcher, which is why callers can
    // drop the pointer from new. The handler has to stay callable for as long as that widget
    // lives.
    ResizeWatch(QWidget* w, std::function<void()> f, bool moves = false)
        : QObject(w), f_(std::move(f)), moves_(moves)
    {
        w->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // A filter runs before the widget's own event handler, but the widget already has its new
        // geometry by then, so f_ may read the new size.
        if (e->type() == QEvent::Resize || (moves_ && e->type() == QEvent::Move))
            f_();
        // False passes the event on; true would keep the widget from ever handling its own resize.
        return false;
    }

private:
    std::function<void()> f_;
    bool moves_;
};

TFlatPanel* make_panel(QWidget* parent, const char* name)
{
    auto* p = new TFlatPanel(parent);
    p->setObjectName(QLatin1String(name));
    p->set_BevelOuter(vcl::bvNone);
    return p;
}


// Placed by fixed coordinates and given no alignment, so the caption has to fit 90 by 17 pixels
// and the caller has to keep neighbours apart.
Tfcb* make_check(QWidget* parent, const char* name, const QString& caption, int left, int top)
{
    auto* c = new Tfcb(parent);
    c->setObjectName(QLatin1String(name));
    c->setText(caption);
    c->setGeometry(left, top, 90, 17);
    return c;
}

} // namespace


// A null read-out is skipped. Highlight and shadow get the same colour, so the edge shows in one
// tone, while the three text panels blend into the background col1.
void dia_colour_readout(Tfsv* s, TColor col1, TColor col2)
{
    if (!s)
        return;
    s->set_Color(col1);
    s->set_ColorHighLight(col2);
    s->set_ColorShadow(col2);
    s->set_FontColor(col2);
    s->set_l0_color(col1);
    s->set_l1_color(col1);
    s->set_l2_color(col1);
}

void dia_colour_checkbox(sonavix::TFlatCheckBox* b, TColor col1, TColor col2)
{
    if (!b)
        return;
    b->set_Color(col1);
    b->set_FontColor(col2);
    b->set_ColorBorder(col2);
    b->set_ColorCheck(col2);
    // Focus and pressed state use the background colour too, so the box keeps its look while it is
    // used.
    b->set_ColorFocused(col1);
    b->set_ColorDown(col1);
}

QToolBar* dia_make_infobar(QWidget* frame)
{
    auto* tb = new QToolBar(frame);
    tb->setObjectName(QStringLiteral("tb1"));
    tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The four actions start without text, so whoever fills the bar only sets texts on actions
    // that already exist.
    for (int i = 0; i < 4; ++i)
        tb->addAction(QString());
    vcl::set_height(tb, 22);
    vcl::set_align(tb, vcl::alBottom);
    return tb;
}

Tfsv* dia_make_readout(QWidget* parent, const char* name, const QString& caption, bool patch)
{
    auto* f = new Tfsv(parent);
    f->setObjectName(QLatin1String(name));
    f->set_l0_text(caption);
    f->set_l2_visible(false);
    f->set_farbpanel_visible(patch);
    // Width and height are only starting values: dia_layout_readouts sets both again once the
    // texts are known.
    vcl::set_width(f, 120);
    vcl::set_height(f, 26);
    vcl::set_align(f, vcl::alLeft);
    vcl::set_margins(f, QMargins(2, 2, 2, 2));
    // Without this flag the margins would not count in the alignment, while dia_layout_readouts
    // reserves room for them.
    vcl::set_align_with_margins(f, true);
    return f;
}

// Measures the texts first, then picks one arrangement for all three read-outs, so they stay
// alike. The value texts have to be set before the call, as show_cursor does, and the margins of a
// stand for all three. Setting the panel's height can resize it and so lead back into
// fp_cursorsResize; a caller holds resizeactive meanwhile.
int dia_layout_readouts(TFlatPanel* panel, Tfsv* a, Tfsv* b, Tfsv* c)
{
    Tfsv* const outs[3] = {a, b, c};
    const QMargins m = vcl::margins(a);
    // For a client width of 400 and margins of 2 a third is (400 - 8 - 5) / 3 = 129 and a whole
    // row 396. The lower limit of 0 keeps a very narrow panel from giving negative widths.
    const int third = std::max(0, (panel->ClientWidth() - 2 * (m.left() + m.right()) - 5) / 3);
    const int whole = std::max(0, panel->ClientWidth() - m.left() - m.right());
    // What each read-out needs: its patch and frame, and room for its texts in their panels.
    struct Need {
        int around, caption, value;
    } need[3];
    for (int i = 0; i < 3; ++i) {
        Tfsv* f = outs[i];
        const QFontMetrics fm = f->fl_na->fontMetrics();
        const int text_pad = 2 * (f->BevelWidth() + 2) + 4;
        // The space around the texts is taken from the present widths of the read-out and its
        // inner panel, so it counts the colour patch where there is one.
        need[i] = {f->width() - f->mainp->width() + 2 * f->BorderWidth(), fm.horizontalAdvance(f->l0_text()) + text_pad,
                   fm.horizontalAdvance(f->l1_text()) + text_pad};
    }
    // One read-out that does not fit decides for all three. With caption 50, value 70 and 20
    // around them, beside needs 140 and above needs 90: a third of 129 puts the captions above, a
    // third of 85 leads to rows.
    auto fits = [&](int width, bool beside) {
        for (const Need& n : need)
            if ((beside ? n.caption + n.value : std::max(n.caption, n.value)) + n.around > width)
                return false;
        return true;
    };
    const int line = a->fl_na->fontMetrics().height();
    const int beside_h = 26, above_h = 2 * line + 8;
    const bool rows = !fits(third, true) && !fits(third, false);
    // 30 is a read-out of 26 plus margins of 2 above and below. Rows start at 4 and add each
    // read-out with its margins, so three of 26 give 4 + 3 * 30 = 94.
    int height = rows ? 4 : 30; // one line as designed
    for (int i = 0; i < 3; ++i) {
        Tfsv* f = outs[i];
        const int width = rows ? whole : third;
        // Beside is also the fallback when a width suits neither form, which can happen in rows on
        // a very narrow panel; the texts then have less room than they need.
        const bool beside = fits(width, true) || !fits(width, false);
        // The caption gets at least the room it needs beside the value.
        const int inner = std::max(1, width - need[i].around);
        // Unchanged parts are left alone: each setter lays the read-out out and repaints it.
        const int proz = beside ? std::clamp((need[i].caption * 100 + inner - 1) / inner, 35, 90) : 34;
        if (f->proz() != proz)
            f->set_proz(proz);
        if (f->nebeneinander() != beside)
            f->set_nebeneinander(beside);
        vcl::set_align(f, rows ? vcl::alTop : vcl::alLeft);
        vcl::set_width(f, width);
        vcl::set_height(f, beside ? beside_h : above_h);
        if (rows)
            height += f->height() + m.top() + m.bottom();
        else if (!beside)
            height = std::max(height, above_h + m.top() + m.bottom() + 4);
    }
    vcl::set_height(panel, height);
    return height;
}

// Only builds and connects the controls. Init stays with the host because it reads oldversion,
// which can be set only after construction, and because a virtual call from here would not reach a
// derived frame's override.
Tfr_dia::Tfr_dia(QWidget* parent, const QString& name) : TFrame(parent)
{
    setObjectName(name);
    resize(451, 305);
    // Zoom, cursors, store, export, print and setups change only the diagram: live in a run.
    sonavix::keep_live(this);
    build();
}

Tfr_dia::~Tfr_dia() = default;

// Runs once. Each widget, menu and action gets a Qt parent, so the frame deletes them and the
// public pointers own nothing. The signals are connected at the end, when the controls their
// handlers use exist.
void Tfr_dia::build()
{
    // The information bar lies outermost at the bottom while it is shown.
    tb1 = dia_make_infobar(this);

    pnBottom = make_panel(this, "pnBottom");
    vcl::set_height(pnBottom, 20);
    vcl::set_align(pnBottom, vcl::alBottom);
    // Fills the corner below the vertical slider bar, so that the horizontal slider starts where
    // the plot does. Its width has to equal that of pnLeft; redraw keeps the two together.
    pnBlock = make_panel(pnBottom, "pnBlock");
    vcl::set_width(pnBlock, 20);
    vcl::set_align(pnBlock, vcl::alLeft);
    Navix = new TNavi(pnBottom);
    Navix->setObjectName(QStringLiteral("Navix"));
    vcl::set_visible(Navix, false);
    Zoomx = new TZoom(pnBottom);
    Zoomx->setObjectName(QStringLiteral("Zoomx"));
    vcl::set_align(Zoomx, vcl::alClient);

    pnLeft = make_panel(this, "pnLeft");
    vcl::set_width(pnLeft, 20);
    vcl::set_align(pnLeft, vcl::alLeft);
    Naviy = new TNavi(pnLeft);
    Naviy->setObjectName(QStringLiteral("Naviy"));
    Naviy->set_waagerecht(false);
    vcl::set_visible(Naviy, false);
    Zoomy = new TZoom(pnLeft);
    Zoomy->setObjectName(QStringLiteral("Zoomy"));
    Zoomy->set_Orientation(TZoom::Vertical);
    vcl::set_align(Zoomy, vcl::alClient);

    p_dia = make_panel(this, "p_dia");
    vcl::set_align(p_dia, vcl::alClient);

    cp_more = new Tcollapse(p_dia);
    cp_more->setObjectName(QStringLiteral("cp_more"));
    cp_more->set_headercaption(QStringLiteral("more"));
    // Folds open and shut from its header like every other folding panel.
    cp_more->set_Collapsedenabled(true);
    vcl::set_height(cp_more, 64);
    vcl::set_align(cp_more, vcl::alTop);
    cb_cursor = make_check(cp_more, "cb_cursor", QStringLiteral("cursor"), 8, 20);
    cb_showstore = make_check(cp_more, "cb_showstore", QStringLiteral("Show Store"), 8, 40);
    b_store = new TFlatButton(cp_more);
    b_store->setObjectName(QStringLiteral("b_store"));
    b_store->set_Caption(QStringLiteral("Store"));
    b_store->setGeometry(110, 36, 60, 22);

    fp_cursors = make_panel(p_dia, "fp_cursors");
    vcl::set_height(fp_cursors, 30);
    vcl::set_align(fp_cursors, vcl::alBottom);
    fsv_cur1 = dia_make_readout(fp_cursors, "fsv_cur1", QStringLiteral("Cursor 1"), true);
    fsv_cur2 = dia_make_readout(fp_cursors, "fsv_cur2", QStringLiteral("Cursor 2"), true);
    fsv_curd = dia_make_readout(fp_cursors, "fsv_curd", QStringLiteral("delta Cursors"), false);

    fp_options = make_panel(p_dia, "fp_options");
    fp_options->set_Caption(QStringLiteral("options:"));
    fp_options->setGeometry(2, 2, 60, 18);

    Scope = new TSLScope(p_dia);
    Scope->setObjectName(QStringLiteral("Scope"));
    vcl::set_align(Scope, vcl::alClient);
    Scope->Title()->setText(QStringLiteral("scope"));
    Scope->Title()->setFontBold(true);
    Scope->YAxis()->setLabel(QStringLiteral("Y Axis"));
    Scope->YAxis()->Min()->setDataValue(-1);
    Scope->YAxis()->Max()->setDataValue(1);
    Scope->XAxis()->Min()->setDataValue(0);
    Scope->XAxis()->Max()->setDataValue(1024);
    for (PlotAxis* a : {Scope->XAxis(), Scope->YAxis()}) {
        a->setPrecision(3);
        a->setMinZoomSpan(1e-7);
        a->setGridStyle(PlotEnums::psDot);
    }
    Scope->Legend()->setVisible(false);
    Scope->setColor(3355443);
    // Only a first set of four channels and two cursors; reset_it adds the rest up to
    // scope_min_items.
    for (int i = 0; i < 4; ++i)
        Scope->Channels()->Add()->setPointSize(1);
    for (int i = 0; i < 2; ++i) {
        PlotCursor* c = Scope->Cursors()->Add();
        c->setKind(PlotEnums::ckBothLines);
        c->setVisible(false);
        // Far outside the starting axis ranges, and hidden as well, until reset_it gives the
        // cursors their places.
        c->setPosition(-1e6, -1e6);
    }

    Pop_save = new QMenu(this);
    Pop_save->setObjectName(QStringLiteral("Pop_save"));
    m_savepicture = Pop_save->addAction(QStringLiteral("save picture"));
    m_savedata = Pop_save->addAction(QStringLiteral("save data"));
    Pop_save->addSeparator();
    savediagramsettings1 = Pop_save->addAction(QStringLiteral("save diagram settings"));
    loaddiagramseetings1 = Pop_save->addAction(QStringLiteral("load diagram seetings"));

    Pop_options = new QMenu(this);
    Pop_options->setObjectName(QStringLiteral("Pop_options"));
    m_cursor = Pop_options->addAction(QStringLiteral("cursor"));
    m_cursor->setCheckable(true);
    m_cursorvalues = Pop_options->addAction(QStringLiteral("cursor values"));
    m_cursorvalues->setCheckable(true);
    // Without this policy Qt does not send customContextMenuRequested, and the options menu would
    // not open from the panel.
    fp_options->setContextMenuPolicy(Qt::CustomContextMenu);

    // Qt toggles a checkable action before triggered: the handlers only apply the state.
    connect(m_cursor, &QAction::triggered, this, [this] { fp_cursorsResize(m_cursor); });
    connect(m_cursorvalues, &QAction::triggered, this, [this] { fp_cursorsResize(m_cursorvalues); });
    // The ticks are brought up to date just before the menu shows, so the toggle that follows a
    // click starts from what is on the screen.
    connect(Pop_options, &QMenu::aboutToShow, this, [this] { Pop_optionsPopup(Pop_options); });
    connect(fp_options, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { Pop_options->popup(fp_options->mapToGlobal(p)); });
    connect(m_savepicture, &QAction::triggered, this, [this] { m_savepictureClick(m_savepicture); });
    connect(m_savedata, &QAction::triggered, this, [this] { m_savedataClick(m_savedata); });
    connect(savediagramsettings1, &QAction::triggered, this,
            [this] { savediagramsettings1Click(savediagramsettings1); });
    connect(loaddiagramseetings1, &QAction::triggered, this,
            [this] { loaddiagramseetings1Click(loaddiagramseetings1); });

    // A check box set in code runs its handler as a click would.
    connect(cb_cursor, &QAbstractButton::toggled, this, [this] { cb_cursorClick(cb_cursor); });
    connect(cb_showstore, &QAbstractButton::toggled, this, [this] { cb_showstoreClick(cb_showstore); });
    connect(b_store, &TFlatButtonBase::OnClick, this, [this](QObject* s) { b_storeClick(s); });
    // A click on a read-out counts as a click on the panel below it. The casts give the list a
    // single element type.
    for (TFlatPanel* p : {static_cast<TFlatPanel*>(fp_cursors), static_cast<TFlatPanel*>(fsv_cur1),
                          static_cast<TFlatPanel*>(fsv_cur2), static_cast<TFlatPanel*>(fsv_curd)})
        connect(p, &TFlatPanel::OnClick, this, [this](QObject* s) { fp_cursorsClick(s); });
    // Installed after the menus and read-outs exist, since fp_cursorsResize reads the menu actions
    // and ends in show_cursor, which uses the scope and the read-outs.
    new ResizeWatch(fp_cursors, [this] { fp_cursorsResize(fp_cursors); });
    // Moves count here as well as resizes. The call goes to a virtual handler that does nothing in
    // this class, so a derived frame can follow the scope's place by overriding ScopeResize.
    new ResizeWatch(Scope, [this] { ScopeResize(Scope); }, true);

    // Called through the virtual ScopeMouseDown, so an override in a derived frame takes effect
    // without another connection.
    connect(Scope, &PlotWidget::MouseDown, this,
            [this](Qt::MouseButton b, ShiftState s, int x, int y) { ScopeMouseDown(Scope, b, s, x, y); });
    connect(Scope->Cursors(), &PlotCursors::PositionChange, this, [this](int) { ScopeCursorsPositionChange(Scope); });
}

void Tfr_dia::resizeEvent(QResizeEvent* e)
{
    TFrame::resizeEvent(e);
    vcl::realign(this);
}

// Only adds items and removes none, so further calls keep the counts. Each call does put the two
// measuring cursors back to their starting places and loses where the user had moved them.
void Tfr_dia::reset_it()
{
    ScopeChannels* ch = Scope->Channels();
    // In a fresh frame the four channels from build already count, so the first one added has
    // index 4 and takes channel_colors[4]; the earlier ones keep their colours. The table needs an
    // entry for each index up to scope_min_items - 1.
    while (ch->Count() < scope_min_items) {
        const int n = ch->Count();
        ScopeChannel* c = ch->Add();
        c->setColor(channel_colors[std::size_t(n)]);
        c->setVisible(false);
        c->setLineWidth(1);
        c->setPointsVisible(false);
        c->setPointSize(1);
    }
    PlotCursors* cu = Scope->Cursors();
    while (cu->Count() < scope_min_items) {
        const int n = cu->Count();
        PlotCursor* c = cu->Add();
        c->setColor(cursor_colors[std::size_t(n)]);
        c->setVisible(false);
    }
    PlotCursor* c0 = cu->Items(0);
    c0->setName(QStringLiteral("Cursor 1"));
    c0->setKind(PlotEnums::ckBothLines);
    c0->setPosition(0, -1);
    PlotCursor* c1 = cu->Items(1);
    c1->setName(QStringLiteral("Cursor 2"));
    c1->setKind(PlotEnums::ckBothLines);
    c1->setPosition(100, 1);

    ChannelLinks* cl = Scope->ChannelLinks();
    while (cl->Count() < scope_min_items) {
        ChannelLink* l = cl->Add();
        l->setVisible(false);
        l->setLineWidth(1);
    }
    // Both kinds of zone share one type, so one loop tops up both, hidden like the other spare
    // items.
    for (PlotZones* z : {Scope->Zones(), Scope->Ellipses()})
        while (z->Count() < scope_min_items)
            z->Add()->setVisible(false);
    while (Scope->Labels()->Count() < scope_min_items)
        Scope->Labels()->Add()->setVisible(false);
}

// pnBlock takes the same thickness as pnLeft, otherwise the horizontal slider would no longer line
// up with the plot.
void Tfr_dia::redraw()
{
    vcl::set_height(pnBottom, zoomhw);
    vcl::set_width(pnLeft, zoomhw);
    vcl::set_width(pnBlock, zoomhw);
}

// Sets starting values, so host settings made earlier are lost: channel visibility, cursor digits
// and zoomhw have to be set after it. The exception is oldversion, which has to be set before,
// since its effects are applied here.
void Tfr_dia::Init()
{
    dia_route_picture_messages();
    tb1->hide();
    reset_it();
    cx_digit = cursor_digits{TFloatFormat::ffFixed, 4, 2};
    cy_digit = cursor_digits{TFloatFormat::ffFixed, 4, 2};
    for (int i = 0; i < Scope->Channels()->Count(); ++i)
        Scope->Channels()->Items(i)->setVisible(false);
    resizeactive = false;
    Scope->setPointLimit(16385);

    // A host that wants another thickness sets zoomhw after Init and calls redraw again.
    zoomhw = 20;
    redraw();

    p_dia->set_ParentColor(true);
    // Start 0 and finish 100 on a scale from 0 to 100 mean that both sliders cover the full range.
    for (TZoom* z : {Zoomx, Zoomy}) {
        z->set_Min(0);
        z->set_Max(100);
        z->set_Start(0);
        z->set_Finish(100);
    }

    // One of two ways to zoom is offered: with oldversion the scope's mouse zoom and tool bars,
    // without it the two slider bars.
    const bool old = foldversion;
    vcl::set_visible(pnBottom, !old);
    vcl::set_visible(pnLeft, !old);
    Scope->setMouseZoom(old);
    Scope->XAxis()->ToolBar()->setVisible(old);
    Scope->YAxis()->ToolBar()->setVisible(old);
    PlotToolButtons* b = Scope->ToolBar()->Buttons();
    for (PlotButton* x : {b->Copy(), b->ZoomXY(), b->ZoomIn(), b->ZoomMode(), b->NextZoom(), b->ZoomOff(), b->PrevZoom()})
        x->setVisible(old);

    bind_zoom_events();
    Scope->ToolBar()->setOffset(old ? 0 : -30);

    save_picture_pending = false;
    // Applies the menu state, which is unchecked in a fresh frame, so cursors and read-outs start
    // hidden. It ends in show_cursor, so a host already connected to Oncursorchange hears from the
    // frame during Init.
    fp_cursorsResize(this);
    vcl::set_visible(fp_options, false);
    if (!cp_more->Collapsed())
        cp_more->set_Collapsed(true);
}

// Connected from Init and not from build, so these buttons reach the frame's handlers only after
// Init. The flag keeps a second Init from connecting again, which would run each handler twice per
// click.
void Tfr_dia::bind_zoom_events()
{
    if (zoom_bound_)
        return;
    zoom_bound_ = true;
    PlotToolButtons* b = Scope->ToolBar()->Buttons();
    // The signal hands over a pointer to the flag and the handler takes a reference; the local
    // copy is written back so that the sender sees the handler's answer.
    connect(b->Save(), &PlotButton::Click, this, [this](bool* h) {
        bool handled = *h;
        ScopeToolBarButtonsSaveClick(Scope, handled);
        *h = handled;
    });
    connect(b->Print(), &PlotButton::Click, this, [this](bool* h) {
        bool handled = *h;
        ScopeToolBarButtonsPrintClick(Scope, handled);
        *h = handled;
    });
    // Zooming is heard from the plot itself and from its buttons. A click that also makes the plot
    // send ZoomChanged gives two Onzoom signals, so a listener has to bear repeats.
    connect(Scope, &PlotWidget::ZoomChanged, this, [this] { ZoomChanged(Scope); });
    QList<PlotButton*> zoomers = {b->ZoomXY(), b->ZoomIn(), b->NextZoom(), b->ZoomOff(), b->ZoomOut(), b->PrevZoom()};
    for (PlotAxis* a : {Scope->XAxis(), Scope->YAxis()}) {
        AxisToolButtons* ab = a->ToolBar()->Buttons();
        zoomers << ab->ZoomIn() << ab->ZoomOff() << ab->ZoomOut();
    }
    for (PlotButton* z : zoomers)
        connect(z, &PlotButton::Click, this, [this, z](bool*) { ZoomClick(z); });
}

// Both zoom handlers end here and drop their sender: the listener gets the frame, not the button
// or the scope.
void Tfr_dia::fire_zoom() { emit Onzoom(this); }

void Tfr_dia::ZoomChanged(QObject*) { fire_zoom(); }

void Tfr_dia::ZoomClick(QObject*) { fire_zoom(); }

// ---- cursors ----

void Tfr_dia::set_cursordigits(TFloatFormat xformat, int xd1, int xd2, TFloatFormat yformat, int yd1, int yd2)
{
    // Only stores the formats; the read-outs change with the next show_cursor. Init sets both back
    // to fixed with 4 and 2.
    cx_digit = cursor_digits{xformat, xd1, xd2};
    cy_digit = cursor_digits{yformat, yd1, yd2};
}

// With fewer than two cursors the texts stay as they were, but the layout and the signal still
// follow. Oncursorchange is sent even while the read-out panel is hidden, so hosts can follow the
// cursors without it.
void Tfr_dia::show_cursor()
{
    PlotCursors* cu = Scope->Cursors();
    if (cu->Count() >= 2) {
        const PlotCursor* c0 = cu->Items(0);
        const PlotCursor* c1 = cu->Items(1);
        fsv_cur1->set_farbpanel_color(c0->Color());
        fsv_cur2->set_farbpanel_color(c1->Color());
        auto fx = [this](double v) { return float_to_strf(v, cx_digit.format, cx_digit.d1, cx_digit.d2); };
        auto fy = [this](double v) { return float_to_strf(v, cy_digit.format, cy_digit.d1, cy_digit.d2); };
        auto pair = [](const QString& a, const QString& b) {
            return QStringLiteral("(") + a + QStringLiteral(" : ") + b + QStringLiteral(")");
        };
        fsv_cur1->set_l1_text(pair(fx(c0->X()), fy(c0->Y())));
        fsv_cur2->set_l1_text(pair(fx(c1->X()), fy(c1->Y())));
        // Second cursor minus first, with its sign, taken from the unrounded values. It can differ
        // from the shown figures: at two decimals 0.004 and 1.006 show as 0.00 and 1.01, their
        // difference as 1.00.
        fsv_curd->set_l1_text(pair(fx(c1->X() - c0->X()), fy(c1->Y() - c0->Y())));
    }
    // Longer values may need another layout; the guard keeps the panel's own resize out.
    if (vcl::visible(fp_cursors) && !resizeactive) {
        resizeactive = true;
        dia_layout_readouts(fp_cursors, fsv_cur1, fsv_cur2, fsv_curd);
        resizeactive = false;
    }
    emit Oncursorchange(this);
}

// The one place that turns the two menu actions into what is visible: other handlers set the
// actions and then call this. It also runs when the panel is resized, and returns at once if that
// resize comes from its own work or from the layout.
void Tfr_dia::fp_cursorsResize(QObject*)
{
    if (resizeactive)
        return;
    resizeactive = true;
    // Values without cursors would have nothing to show, so they switch the cursors on. setChecked
    // sends toggled but not triggered, so the connected handlers do not run again from here.
    if (m_cursorvalues->isChecked())
        m_cursor->setChecked(true);
    if (!m_cursor->isChecked())
        m_cursorvalues->setChecked(false);
    PlotCursors* cu = Scope->Cursors();
    for (int i = 0; i < 2 && i < cu->Count(); ++i)
        cu->Items(i)->setVisible(m_cursor->isChecked());
    vcl::set_visible(fp_cursors, m_cursorvalues->isChecked());
    // Released before show_cursor, which skips the layout while the flag is set.
    resizeactive = false;
    show_cursor(); // lays the read-outs out for their texts
}

// The box stands for both menu actions at once: checking it shows the cursor lines together with
// their read-outs, unchecking it hides both.
void Tfr_dia::cb_cursorClick(QObject*)
{
    m_cursor->setChecked(cb_cursor->isChecked());
    m_cursorvalues->setChecked(cb_cursor->isChecked());
    fp_cursorsResize(cb_cursor);
}

// Hides the read-outs only; the cursor lines stay, because m_cursor is left as it is.
void Tfr_dia::fp_cursorsClick(QObject*)
{
    m_cursorvalues->setChecked(false);
    fp_cursorsResize(fp_cursors);
}

// Flips the action itself, so it is for callers other than the menu. Connected to triggered it
// would undo the toggle that Qt has already made.
void Tfr_dia::m_cursorClick(QObject*)
{
    m_cursor->setChecked(!m_cursor->isChecked());
    fp_cursorsResize(m_cursor);
}

void Tfr_dia::m_cursorvaluesClick(QObject*)
{
    m_cursorvalues->setChecked(!m_cursorvalues->isChecked());
    fp_cursorsResize(m_cursorvalues);
}

// Reads the widgets instead of the old ticks, since cursors can also be shown or hidden directly
// on the scope. One visible cursor of the two is enough for the tick.
void Tfr_dia::Pop_optionsPopup(QObject*)
{
    PlotCursors* cu = Scope->Cursors();
    bool shown = false;
    for (int i = 0; i < 2 && i < cu->Count(); ++i)
        shown = shown || cu->Items(i)->Visible();
    m_cursor->setChecked(shown);
    m_cursorvalues->setChecked(vcl::visible(fp_cursors));
}

void Tfr_dia::ScopeMouseDown(QObject*, Qt::MouseButton Button, ShiftState Shift, int X, int Y)
{
    if (Shift.testFlag(ssDouble)) {
        // The point under the mouse before the read-outs change the scope's size.
        const QPointF v = Scope->PixelToValue(X, Y);
        // Runs cb_cursorClick through toggled, but only when the box was unchecked; otherwise
        // nothing happens here.
        cb_cursor->setChecked(true);
        // A left double click places the first cursor and a right one the second. Another button
        // gives -1: the cursors are switched on but none is moved.
        const int k = Button == Qt::LeftButton ? 0 : Button == Qt::RightButton ? 1 : -1;
        if (k >= 0 && k < Scope->Cursors()->Count())
            Scope->Cursors()->Items(k)->setPosition(v.x(), v.y());
        show_cursor();
    }
    // Pressing both buttons together switches the cursors on or off.
    if (Shift.testFlag(ssLeft) && Shift.testFlag(ssRight))
        cb_cursor->setChecked(!cb_cursor->isChecked());
    show_cursor();
}

void Tfr_dia::ScopeCursorsPositionChange(QObject*) { show_cursor(); }

void Tfr_dia::ScopeResize(QObject*) {}

// ---- store ----

void Tfr_dia::b_storeClick(QObject*)
{
    ScopeChannels* ch = Scope->Channels();
    // Live channel i is stored in i + 5, so channel 2 goes to 7. The second condition ends the
    // loop early on a scope with too few channels, such as the four that build adds.
    for (int i = 0; i < 5 && i + 5 < ch->Count(); ++i) {
        const ScopeChannel* src = ch->Items(i);
        // A hidden channel is passed over, so its slot keeps whatever was stored there before.
        if (!src->Visible())
            continue;
        ScopeChannel* dst = ch->Items(i + 5);
        const std::vector<double> x = src->XData();
        const std::vector<double> y = src->YData();
        dst->SetXYData(x, y);
        // Built from the live channel's name each time, so storing again does not pile up
        // prefixes.
        dst->setName(QStringLiteral("Stored_") + src->Name());
    }
    // setChecked sends toggled only on a change. With the box already checked the handler has to
    // be called directly, or newly stored channels would stay hidden.
    if (cb_showstore->isChecked())
        cb_showstoreClick(cb_showstore);
    else
        cb_showstore->setChecked(true);
}

// A stored curve shows only while its live channel does. That is looked up at the time of the
// call, so after a change of a live channel's visibility this has to run again.
void Tfr_dia::cb_showstoreClick(QObject*)
{
    ScopeChannels* ch = Scope->Channels();
    for (int i = 0; i < 5 && i + 5 < ch->Count(); ++i)
        ch->Items(i + 5)->setVisible(ch->Items(i)->Visible() && cb_showstore->isChecked());
}

// ---- colours ----

void Tfr_dia::set_colors(TColor col1, TColor col2)
{
    p_dia->set_Color(col1);
    p_dia->set_ColorHighLight(col2);
    p_dia->set_ColorShadow(col2);
    p_dia->set_FontColor(col2);

    Scope->setColor(col1);
    Scope->HitPoint()->setFontColor(col2);
    Scope->HitPoint()->setChannelColor(true);
    Scope->Title()->setFontColor(col2);
    Scope->setZoomColor(col2);
    // The trails keep mark_color in each scheme instead of following col2.
    Scope->Trails()->setColor(mark_color);
    Scope->Trails()->setFontColor(mark_color);
    for (PlotAxis* a : {Scope->XAxis(), Scope->YAxis()}) {
        a->setColor(col2);
        a->setTickFontColor(col2);
        a->setLabelFontColor(col2);
        a->setGridColor(col2);
        a->setZeroLineColor(col2);
    }

    dia_colour_checkbox(cb_cursor, col1, col2);

    fp_options->set_Color(col1);
    fp_options->set_ColorHighLight(col2);
    fp_options->set_ColorShadow(col2);
    fp_options->set_FontColor(col2);
    fp_cursors->set_Color(col1);
    // Edges in the background colour make this panel's border disappear, unlike that of
    // fp_options.
    fp_cursors->set_ColorHighLight(col1);
    fp_cursors->set_ColorShadow(col1);
    fp_cursors->set_FontColor(col2);

    for (Tfsv* f : {fsv_cur1, fsv_cur2, fsv_curd})
        dia_colour_readout(f, col1, col2);
    PlotCursors* cu = Scope->Cursors();
    // The patches show the cursors' own colours, which the scheme does not change, so each
    // read-out can still be matched to its line.
    if (cu->Count() >= 2) {
        fsv_cur1->set_farbpanel_color(cu->Items(0)->Color());
        fsv_cur2->set_farbpanel_color(cu->Items(1)->Color());
    }
}

// The index is not checked here: after Init 0 to 9 exist, before it only the first four. Init also
// hides the channels, so a page calls this afterwards.
void dia_channel(Tfr_dia* fr, int i, const QString& name, bool visible)
{
    sonavix::ScopeChannel* c = (*fr->Scope->Channels())[i];
    c->setName(name);
    c->setVisible(visible);
}

// The y label comes before the x label; both are strings, so the compiler does not notice a swap.
void dia_labels(Tfr_dia* fr, const QString& title, const QString& y, const QString& x)
{
    fr->Scope->Title()->setText(title);
    fr->Scope->YAxis()->setLabel(y);
    fr->Scope->XAxis()->setLabel(x);
}

// Automatic scaling goes off at both ends before the limits are set, so that it cannot replace
// them. The caller has to pass lo below hi; the order is not checked.
void dia_fixed_y(Tfr_dia* fr, double lo, double hi)
{
    sonavix::PlotAxis* y = fr->Scope->YAxis();
    y->Min()->setAutoScale(false);
    y->Max()->setAutoScale(false);
    y->Min()->setDataValue(lo);
    y->Max()->setDataValue(hi);
}

// Hands both ends back to automatic scaling and so undoes dia_fixed_y; the old limits are not kept
// for a later return.
void dia_auto_y(Tfr_dia* fr)
{
    fr->Scope->YAxis()->Min()->setAutoScale(true);
    fr->Scope->YAxis()->Max()->setAutoScale(true);
}
