// Tf_orvi: the window's life (creation, set-up, closing, destruction), the driver's link back into
// the window and the wiring of the controls.
#include "app/orvi/uf_orvi.h"

#include <algorithm>

#include "app/def/uf_def.h"
#include "app/diagrams/ufr_dia.h"
#include "app/main/uf_main.h"
#include "foundation/ui/ui_services.h"
#include "foundation/widgets/k_fbutton.h"
#include "instrument/orvi/k_orvi.h"
#include "platform/plot/scope.h"

#include <QCloseEvent>

using namespace sonavix::vcl;

// What the driver asks of the window.
class Tf_orvi::Link final : public TOrviControl {
public:
    // Keeps a plain reference to the window. The window owns the Link through link_ and takes it
    // off the driver in its destructor, so the driver does not hold it longer than the window
    // lives.
    explicit Link(Tf_orvi& w) : w_(w) {}
    bool get_mcinfo() override { return w_.get_mcinfo(); }
    void messung_anzeigen(int count) override { w_.messung_anzeigen(count); }
    bool visible() const override { return w_.isVisible(); }
    void set_rg_trigger(int index) override { w_.set_rg_trigger(index); }
    // A tick counts only while the box is enabled. A ticked but greyed box answers false, so the
    // driver sees a single shot.
    bool cb_double() const override { return enabled(w_.cb_double) && w_.cb_double->isChecked(); }

private:
    Tf_orvi& w_;
};

// The Link is made before any control exists, which works because its constructor just stores the
// reference.
Tf_orvi::Tf_orvi(QWidget* owner) : TFautoform(owner), link_(std::make_unique<Link>(*this))
{
    setObjectName(QStringLiteral("f_orvi"));
    setWindowTitle(QStringLiteral("parameter"));
    resize(1280, 880);

    // build_columns has to come first: it creates p_col1 and p_col2, which the following builders
    // use as parents.
    build_columns();
    build_top();
    build_params();
    build_knobs_files();
    build_pc();
    build_dias();
    build_service();

    // The scroll area's content follows the folding of the panels.
    for (auto* col : {p_col1, p_col2})
        for (QObject* o : col->children())
            if (o->isWidgetType())
                o->installEventFilter(this);
    // Sets the first height by hand. The filters see later changes of the children present now; a
    // panel added to a column afterwards needs its own filter.
    fit_controls();
}

Tf_orvi::~Tf_orvi()
{
    // Controls may still report a change while they are destroyed; the window is gone by then.
    for (QObject* c : findChildren<QObject*>())
        QObject::disconnect(c, nullptr, this, nullptr);
    // The callbacks are cut before the delete, so nothing the driver does while it goes down
    // reaches a half-destroyed window. Its f_orvi is cleared only if it still points to this
    // window's Link, which leaves another registered control alone.
    if (o_orvi) {
        o_orvi->onorvichange = nullptr;
        if (o_orvi->f_orvi == link_.get())
            o_orvi->f_orvi = nullptr;
        delete o_orvi;
        o_orvi = nullptr;
    }
    if (f_orvi == this)
        f_orvi = nullptr;
}

TOrviControl* Tf_orvi::control() const { return link_.get(); }

// Resets the fetch statistics, wires the controls, links the driver and then applies the controls
// through init. The handlers are connected before cp_memo folds, so its fold signal already finds
// FP_diaResize.
void Tf_orvi::FormCreate()
{
    meas_timer.init(0);
    meas_mean.clear(20);
    last_show_time = prev_call_time = cur_call_time = 0;
    show_count = refresh_step = short_count = max_rb1 = max_rb2 = max_rounds = 0;
    connect_handlers();
    cp_memo->set_Collapsed(true);
    if (o_orvi) {
        o_orvi->onorvichange = [this] { update_usb(o_orvi); };
        o_orvi->f_orvi = link_.get();
    }
    // Runs after the link is set, so questions the driver asks while the parameters are applied
    // reach this window.
    init();
    set_align(cp_memo, alTop);
    cb_correctreading->setChecked(true);
    // init has already copied the box's earlier state to the driver; since the box was forced on
    // after that, the flag is set once more.
    if (o_orvi)
        o_orvi->correct_reading = true;
    // Called directly to lay out the diagrams for the box's present state, without waiting for a
    // click.
    cb_dia2Click(cb_dia2);
}

// Brings driver, ring and diagrams in line with the controls. Without a driver it returns at once,
// and the diagrams are then not set up either.
void Tf_orvi::init()
{
    if (!o_orvi)
        return;
    para_changing = false;
    reconcile_files();
    para_change(this);
    o_orvi->set_inverted(cb_invert->isChecked() ? -1 : 1);
    o_orvi->correct_reading = cb_correctreading->isChecked();
    ev_paratoutvaluechanged(this);
    ev_latenz_changed(this);
    o_orvi->Tarr->simrepeat = cb_repeatsimul->isChecked();
    o_orvi->Tarr->rawsave = cb_rawsave->isChecked();
    o_orvi->Tarr->autoname = cb_autoname->isChecked();
    // The mode cannot be switched while the measure button is down.
    rg_typ->setEnabled(!bp_measure->checked());
    show_it();
    set_align(FP_dia, alClient);

    struct Setup {
        Tfr_dia* fr;
        sonavix::vcl::TAlign align;
        QString title, ylabel, xlabel;
    };
    // These two bytes are the micro sign in UTF-8; written as escapes, they do not depend on the
    // encoding of the source.
    const QString mu = QString::fromUtf8("\xc2\xb5");
    const Setup setups[3] = {
        {fr_dia1, alClient, QStringLiteral("tests"), QStringLiteral("Amplitude [V]"), "Depth [" + mu + "s] without triger delay"},
        {fr_dia2, alBottom, QStringLiteral("errors"), QString(), QString()},
        {fr_dia3, alBottom, QStringLiteral("buffer %"), QStringLiteral("%"), QString()},
    };
    for (const Setup& s : setups) {
        s.fr->set_oldversion(dia_oldversion);
        s.fr->Init();
        if (align(s.fr) != s.align) // keeps fr_dia2 above fr_dia3
            set_align(s.fr, s.align);
        sonavix::TSLScope* sc = s.fr->Scope;
        sc->Title()->setText(s.title);
        sc->YAxis()->setLabel(s.ylabel);
        sc->XAxis()->setLabel(s.xlabel);
        // Channel names count from 1, so index 0 is shown as "1". The first two channels get point
        // size 1, the other two keep what Init gave them.
        for (int k = 0; k < 4; ++k) {
            sonavix::ScopeChannel* ch = (*sc->Channels())[k];
            ch->setName(QString::number(k + 1));
            ch->setVisible(true);
            if (k < 2)
                ch->setPointSize(1);
        }
        sc->YAxis()->Min()->setAutoScale(true);
        sc->YAxis()->Max()->setAutoScale(true);
    }
    // Init gives every scope its standard point limit; the ring's curves need one point per row.
    for (Tfr_dia* fr : {fr_dia2, fr_dia3})
        fr->Scope->setPointLimit(ev_spl->rvalue());
    rg_rt->setEnabled(false);
}

// Refuses to close while the measure button is down, because the blocking measure loop would
// otherwise go on in a closed window. An accepted close brings the main window back, if there is
// one.
void Tf_orvi::closeEvent(QCloseEvent* e)
{
    if (bp_measure->checked()) {
        sonavix::ui().message(QString(), QStringLiteral("Stop measure before close"));
        e->ignore();
        return;
    }
    e->accept();
    if (f_main)
        f_main->show();
}

// Goes through closeEvent, so a running measurement blocks this button too.
void Tf_orvi::b_closeClick(QObject*) { close(); }

bool Tf_orvi::bp_measure_down() const { return bp_measure->checked(); }

void Tf_orvi::release_measure()
{
    bp_measure->set_checked(false);
    show_it();
}

// Watches the column children for the scroll height and FP_dia and cp_memo for the diagram layout.
// Show and Hide count as well as Resize, since fit_controls leaves hidden panels out. The event is
// passed on to the base class and not swallowed.
bool Tf_orvi::eventFilter(QObject* o, QEvent* e)
{
    const auto t = e->type();
    if (t == QEvent::Resize || t == QEvent::Show || t == QEvent::Hide) {
        if (o == FP_dia || o == cp_memo)
            FP_diaResize(o);
        else if (o->parent() == p_col1 || o->parent() == p_col2)
            fit_controls();
    }
    return TFautoform::eventFilter(o, e);
}

// Makes p_controls as high as the taller column plus 4 pixels: column sums of 958 and 1226 give
// 1230.
void Tf_orvi::fit_controls()
{
    int h = 0;
    for (auto* col : {p_col1, p_col2}) {
        int sum = 0;
        for (QObject* o : col->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // isHidden is used because isVisible is false for all children until the window itself
            // is shown, which would make the sum 0 during construction.
            if (w && !w->isHidden() && align(w) == alTop)
                sum += w->height();
        }
        h = std::max(h, sum);
    }
    // Resizing only on a real difference ends the chain of resize events that the filter would
    // otherwise feed.
    if (p_controls->height() != h + 4)
        p_controls->resize(p_controls->width(), h + 4);
}

void Tf_orvi::ev_paratoutvaluechanged(QObject*)
{
    if (o_orvi)
        o_orvi->para_tout = ev_paratout->rvalue();
}

void Tf_orvi::ev_latenz_changed(QObject*)
{
    if (!o_orvi)
        return;
    // Clamped before the cast because a byte wraps: 300 would become 44, here it becomes 255.
    o_orvi->latenz_fast = static_cast<std::uint8_t>(std::clamp(ev_latenz_fast->rvalue(), 0, 255));
    o_orvi->latenz_slow = static_cast<std::uint8_t>(std::clamp(ev_latenz_slow->rvalue(), 0, 255));
}

// Passing this as the context object of the lambdas lets the destructor remove them with a
// disconnect by receiver.
void Tf_orvi::connect_handlers()
{
    auto on_click = [this](Trg* r, void (Tf_orvi::*f)(QObject*)) {
        connect(r, &Trg::OnClick, this, [this, f](QObject* s) { (this->*f)(s); });
    };
    auto on_check = [this](Tcb* c, void (Tf_orvi::*f)(QObject*)) {
        connect(c, &Tcb::OnClick, this, [this, f](QObject* s) { (this->*f)(s); });
    };
    auto on_value = [this](Tev* v, void (Tf_orvi::*f)(QObject*)) {
        connect(v, &Tev::valuechanged, this, [this, f](QObject* s) { (this->*f)(s); });
    };
    for (Trg* r : {rg_samplerate, rg_adcset, rg_trigger, rg_rt, rg_output, rg_gain})
        on_click(r, &Tf_orvi::para_change);
    for (Trg* r : rg_sc)
        on_click(r, &Tf_orvi::para_change);
    for (Trg* r : rg_rtn)
        on_click(r, &Tf_orvi::para_change);
    // The main window's trigger status shows the choice in use, however it changed (a run, the
    // trigger test, the unit's report, the user).
    connect(rg_trigger, &Trg::OnClick, this, [this] {
        if (f_main && f_main->is_init)
            f_main->warning(6, rg_trigger->ItemIndex() == 1);
    });
    // Both choices share one handler.
    on_click(rg_Schalter, &Tf_orvi::rg_SchalterClick);
    on_click(rg_syncrefresh, &Tf_orvi::rg_SchalterClick);
    on_click(rg_typ, &Tf_orvi::rg_typClick);
    // ev_prf is not in the list: it is a locked display and has no handler. The value fields with
    // their own handlers follow.
    for (Tev* v : {ev_danz, ev_delay, ev_prt, ev_trans, ev_gain, ev_Filter1, ev_Filter2, ev_spldauer})
        on_value(v, &Tf_orvi::para_change);
    on_value(ev_timer, &Tf_orvi::ev_timervaluechanged);
    on_value(ev_average, &Tf_orvi::ev_averagevaluechanged);
    on_value(ev_prfsoll, &Tf_orvi::ev_prfsollvaluechanged);
    on_value(ev_scanz, &Tf_orvi::ev_scanzvaluechanged);
    on_value(ev_spl, &Tf_orvi::ev_splvaluechanged);
    on_value(ev_paratout, &Tf_orvi::ev_paratoutvaluechanged);
    on_value(ev_latenz_fast, &Tf_orvi::ev_latenz_changed);
    on_value(ev_latenz_slow, &Tf_orvi::ev_latenz_changed);
    for (Tcb* c : {cb_invert, cb_repeatsimul, cb_autoname})
        on_check(c, &Tf_orvi::para_change);
    on_check(cb_double, &Tf_orvi::cb_doubleClick);
    on_check(cb_correctreading, &Tf_orvi::cb_correctreadingClick);
    on_check(cb_rawsave, &Tf_orvi::cb_rawsaveClick);
    on_check(cb_dia2, &Tf_orvi::cb_dia2Click);
    connect(b_close, &Tb::OnClick, this, [this](QObject* s) { b_closeClick(s); });
    connect(b_mcreset, &Tb::OnClick, this, [this](QObject* s) { btnResetClick(s); });
    connect(b_readonemore, &Tb::OnClick, this, [this](QObject* s) { b_readonemoreClick(s); });
    connect(fb_mcinfo, &Tfbutton::OnClick, this, [this](QObject* s) { fb_mcinfoClick(s); });
    connect(bsw_usb, &sonavix::TFlatSpeedButton::OnClick, this, [this](QObject* s) { bsw_usbClick(s); });
    // Folding the memo leads to the same layout routine as the resize events caught by the filter.
    connect(cp_memo, &Tcollapse::Oncollapse, this, [this](QObject* s) { FP_diaResize(s); });
    connect_service();
}
