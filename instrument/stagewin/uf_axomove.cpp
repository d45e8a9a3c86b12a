/*
 * Builds the window for moving the stage by hand and displays what the controller reports. The
 * handlers that start a move return when there is no stage or a run holds it, clear movecanceled
 * and then call the stage. The stage pointer is tested again after calls during which the stage
 * may disappear. FormShow() adapts the window to the link: the status and moving panels appear
 * only while it is open, and the height follows the panels in use. Controls without an alignment
 * are placed by arrange_moveto() and cp_statusResize(), which run again whenever their rows change
 * size.
 */
#include "instrument/stagewin/uf_axomove.h"

#include "foundation/stopwatch/bk_otimer.h"
#include "foundation/types/bkvar.h"
#include "foundation/ui/live_control.h"
#include "foundation/ui/ui_services.h"
#include "instrument/stagewin/axo_windows.h"
#include "instrument/stagewin/stagewin_build.h"

#include <QApplication>
#include <QLocale>
#include <QMenuBar>

#include <cmath>
#include <initializer_list>

using namespace sonavix::vcl;
using stagewin::add;
using stagewin::label;
using stagewin::row;

namespace {

// Rounds to the nearest nanometre, since a plain cast would cut off products that fall just below
// a whole number. An int ends at 2147483647, so about 2147 mm is the longest distance that fits;
// the largest path of 2000 mm gives 2000000000.
int to_nm(double mm) { return static_cast<int>(std::nearbyint(mm * 1000000)); }

// The library's window: paths up to 1000 mm and its command test button always shown.
constexpr double max_path_mm = stagewin::library_build ? 1000 : 2000;
constexpr bool test_always_shown = stagewin::library_build;

// A real with two significant digits in the general format, with the locale's separator.
QString general2(double v)
{
    // QString::number writes a point in any locale, hence the replacement below. The general
    // format changes to an exponent for large values: 0.123 becomes 0.12 and 12.3 becomes 12, but
    // 123 becomes 1.2e+02.
    QString s = QString::number(v, 'g', 2);
    s.replace(u'.', QLocale().decimalPoint());
    return s;
}

stagewin::Tcp* panel(QWidget* parent, const char* name, const QString& caption, int height)
{
    auto* p = add<stagewin::Tcp>(parent, name, alTop, height);
    p->set_headercaption(caption);
    p->set_Collapsedenabled(true);
    return p;
}

Tb* button(QWidget* parent, const char* name, const QString& caption, TAlign align, int size)
{
    auto* b = add<Tb>(parent, name, align, size);
    b->setText(caption);
    return b;
}

stagewin::Tev* number(QWidget* parent, const char* name, const QString& caption, double lo, double hi, int decimals,
            double step, double value, TAlign align = alTop, int size = 24)
{
    auto* e = add<stagewin::Tev>(parent, name, align, size);
    e->set_text(caption);
    e->set_valmin(lo);
    e->set_valmax(hi);
    e->set_anzstellen(decimals);
    e->set_increment(step);
    e->set_value(value);
    return e;
}

// The index is set last because it refers to the items. With -1 nothing is selected, which suits
// read-outs that have no value yet.
Trg* choice(QWidget* parent, const char* name, const QString& caption, const QStringList& items, int index,
            TAlign align, int size, int columns = 1)
{
    auto* r = add<Trg>(parent, name, align, size);
    r->setTitle(caption);
    r->set_Items(items);
    r->set_Columns(columns);
    r->set_ItemIndex(index);
    return r;
}

stagewin::Tsv* display(QWidget* parent, const char* name, const QString& t0, const QString& t1, const QString& t2)
{
    auto* s = add<stagewin::Tsv>(parent, name, alTop, 22);
    s->set_l0_text(t0);
    s->set_l1_text(t1);
    s->set_l2_text(t2);
    return s;
}

// Keeps a display out of the settings in both directions. A stored position would describe an
// earlier session and not where the stage stands now.
void not_stored(stagewin::Tsv* s)
{
    s->freg_read = m_anaus::aus;
    s->freg_write = m_anaus::aus;
}

} // namespace

Tf_axomove::Tf_axomove(Taxo* stage_, QWidget* owner) : stagewin::Form(owner), stage(stage_)
{
    setObjectName(QStringLiteral("f_axomove"));
    setWindowTitle(QStringLiteral("movetest"));
    // The panels are taller than a laptop screen's free area: a window made lower scrolls them.
    sa_body = new QScrollArea(this);
    sa_body->setObjectName(QStringLiteral("sa_body"));
    sa_body->setFrameShape(QFrame::NoFrame);
    sa_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body follows the width of the area. Scrolling starts once the body's minimum height,
    // which FormShow() and eventFilter() maintain, exceeds the visible part.
    sa_body->setWidgetResizable(true);
    sa_body->setBackgroundRole(QPalette::Window);
    auto* c = new QWidget;
    c->setObjectName(QStringLiteral("p_body"));
    // The scroll area takes ownership of the body here, which is why it is created without a
    // parent.
    sa_body->setWidget(c);
    setCentralWidget(sa_body);

    // Menu.
    m_resolution = menuBar()->addAction(QStringLiteral("definitions && resolutions"));
    m_resolution->setObjectName(QStringLiteral("m_resolution"));
    QMenu* kn = menuBar()->addMenu(QStringLiteral("koenner"));
    m_koenner = kn->menuAction();
    m_koenner->setObjectName(QStringLiteral("m_koenner"));
    m_koenner->setVisible(false);
    m_mill = kn->addAction(QStringLiteral("mill "));
    m_mill->setObjectName(QStringLiteral("m_mill"));
    m_mill->setCheckable(true);
    m_mill->setChecked(true);
    m_about = menuBar()->addAction(QStringLiteral("about"));
    m_about->setObjectName(QStringLiteral("m_about"));
    // The expert switch works by its shortcut while its menu is hidden.
    auto* koenner_key = new QAction(this);
    koenner_key->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+T")));
    addAction(koenner_key);
    connect(koenner_key, &QAction::triggered, this, [this] { m_koennerClick(); });
    connect(m_resolution, &QAction::triggered, this, [this] { m_resolutionClick(); });
    connect(m_about, &QAction::triggered, this, [this] { m_aboutClick(); });

    // "buttons"
    // Header, two rows of buttons and the version line.
    cp_buttons = panel(c, "cp_buttons", QStringLiteral("buttons"), 112);
    auto* r1 = row(cp_buttons, "p_buttons1", 28);
    b_close = button(r1, "b_close", QStringLiteral("close"), alLeft, 60);
    bp_usbopen = add<Tbp>(r1, "bp_usbopen", alLeft, 130);
    bp_usbopen->set_Caption(QStringLiteral("USB Open / Close"));
    // The literal is split because C is also a hex digit and would otherwise be read as part of
    // the escape before it. The same holds for the other captions with this sign.
    b_mcreset = button(r1, "b_mcreset", QString::fromUtf8("\xc2\xb5" "C reset"), alLeft, 80);
    b_fixoff = button(r1, "b_fixoff", QStringLiteral("all current off"), alClient, 0);
    auto* r2 = row(cp_buttons, "p_buttons2", 40);
    b_stop = button(r2, "b_stop", QStringLiteral("stop move"), alLeft, 90);
    // A stop of the stage is never held, not even by a run.
    sonavix::keep_live(b_stop);
    l_error = label(r2, "l_error", QStringLiteral("error messages"), alClient, 0);
    l_version = label(cp_buttons, "l_version", QString::fromUtf8("\xc2\xb5" "C version: "), alTop, 18);
    connect(b_close, &Tb::OnClick, this, [this] { b_closeClick(); });
    connect(bp_usbopen, &Tbp::OnClick, this, [this] { bp_usbopenClick(); });
    connect(b_mcreset, &Tb::OnClick, this, [this] { b_mcresetClick(); });
    connect(b_fixoff, &Tb::OnClick, this, [this] { b_fixoffClick(); });
    connect(b_stop, &Tb::OnClick, this, [this] { b_stopClick(); });

    // Both calls must come before the loop, which installs the event filter on the panels they
    // create.
    build_status();
    build_moving();
    for (QWidget* p : {cp_buttons, cp_status, cp_moving})
        p->installEventFilter(this);
    resize(430, 700);
}

void Tf_axomove::build_status()
{
    cp_status = panel(body(), "cp_status", QStringLiteral("status"), 300);
    // status_item() returns positions in this list, so captions and that function have to change
    // together. Nothing is selected until a first state is shown.
    rg_MC = choice(cp_status, "rg_MC", QString::fromUtf8("Status \xc2\xb5" "C "),
                   {QStringLiteral("polling"), QStringLiteral("data"), QStringLiteral("pc move"),
                    QStringLiteral("manual  move"), QStringLiteral("no connection"), QStringLiteral("undefined")},
                   -1, alTop, 64, 3);
    // A read-out only; the user cannot choose a state.
    rg_MC->setEnabled(false);
    auto* body = row(cp_status, "p_statusbody", 206);
    // Not aligned, because cp_statusResize() puts this panel and p_currents side by side.
    p_positions = add<sonavix::TFlatPanel>(body, "p_positions", alNone, 200);
    p_positions->set_Caption(QString());
    label(p_positions, "l_positions", QStringLiteral("positions"), alTop, 16);
    sv_xap = display(p_positions, "sv_xap", QStringLiteral("X:"), {}, {});
    sv_yap = display(p_positions, "sv_yap", QStringLiteral("Y:"), {}, {});
    sv_zap = display(p_positions, "sv_zap", QStringLiteral("Z:"), {}, {});
    for (stagewin::Tsv* s : {sv_xap, sv_yap, sv_zap})
        not_stored(s);
    // The signs at both ends are coloured by TaxoWindows::show_switches(); the axis letter stands
    // between them.
    sv_xep = display(p_positions, "sv_xep", QStringLiteral("-"), QStringLiteral("X"), QStringLiteral("+"));
    sv_yep = display(p_positions, "sv_yep", QStringLiteral("-"), QStringLiteral("Y"), QStringLiteral("+"));
    sv_zep = display(p_positions, "sv_zep", QStringLiteral("-"), QStringLiteral("Z"), QStringLiteral("+"));

    p_currents = add<sonavix::TFlatPanel>(body, "p_currents", alNone, 200);
    p_currents->set_Caption(QString());
    label(p_currents, "l_currents", QStringLiteral("currents"), alTop, 16);
    rg_vollstrom = choice(p_currents, "rg_vollstrom", QStringLiteral("all axes current"),
                          {QStringLiteral("full"), QStringLiteral("half")}, -1, alTop, 44, 2);
    rg_vollstrom->setEnabled(false);
    // It shows the current of the stage's last move, which a run sets as any move does: a
    // read-out, kept out of the settings both ways.
    rg_vollstrom->freg_read = m_anaus::aus;
    rg_vollstrom->freg_write = m_anaus::aus;
    auto* axes = row(p_currents, "p_axes", 120);
    const char* names[3][3] = {{"p_xaxis", "cb_xfix", "rg_xreduce"},
                               {"p_yaxis", "cb_yfix", "rg_yreduce"},
                               {"p_zaxis", "cb_zfix", "rg_zreduce"}};
    std::array<Tcb*, 3> cbs{};
    std::array<Trg*, 3> rgs{};
    for (int i = 0; i < 3; ++i) {
        p_axis[i] = add<sonavix::TFlatPanel>(axes, names[i][0], alNone, 60);
        p_axis[i]->set_Caption(QString());
        label(p_axis[i], "", QString(QLatin1Char(static_cast<char>('X' + i))), alTop, 16);
        cbs[i] = add<Tcb>(p_axis[i], names[i][1], alTop, 20);
        cbs[i]->setText(QStringLiteral("on"));
        rgs[i] = choice(p_axis[i], names[i][2], QString(), {QStringLiteral("max"), QStringLiteral("min")}, -1, alTop,
                        60);
        rgs[i]->setEnabled(false);
        // Only the reading is switched off, so loading settings does not select an item here. The
        // selection comes from TaxoWindows::show_currentreduce().
        rgs[i]->freg_read = m_anaus::aus;
    }
    // The loop builds the axes alike through arrays; the named members are what TaxoWindows uses
    // to reach the controls.
    cb_xfix = cbs[0];
    cb_yfix = cbs[1];
    cb_zfix = cbs[2];
    rg_xreduce = rgs[0];
    rg_yreduce = rgs[1];
    rg_zreduce = rgs[2];
    body->installEventFilter(this);
}

// Builds the three ways of moving: single paths along one axis, a move to absolute X, Y and Z, and
// a common X/Y move. Below them come the command test button and its label.
void Tf_axomove::build_moving()
{
    cp_moving = panel(body(), "cp_moving", QStringLiteral("Moving"), 420);
    p_moveone = add<sonavix::TFlatPanel>(cp_moving, "p_moveone", alTop, 250);
    p_moveone->set_Caption(QString());
    label(p_moveone, "l_moveone", QStringLiteral("move one "), alTop, 16);
    auto* choices = row(p_moveone, "p_choices", 60);
    rg_axis = choice(choices, "rg_axis", QStringLiteral("axis"), {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")},
                     0, alLeft, 150, 3);
    rg_direction = choice(choices, "rg_direction", QStringLiteral("direction"),
                          {QStringLiteral("+ right / up"), QStringLiteral("-  left   / down")}, 0, alClient, 0);
    auto* sp = row(p_moveone, "p_speed", 24);
    // The upper limit of 200 also keeps the speed within a uint8_t, to which the handlers cast it.
    ev_speed = number(sp, "ev_speed", QStringLiteral("speed [%]"), 1, 200, 0, 5, 100, alLeft, 220);
    l_speed = label(sp, "l_speed", QStringLiteral("speed ~ "), alClient, 0);
    for (int i = 0; i < 4; ++i) {
        auto* r = row(p_moveone, QStringLiteral("p_move%1").arg(i + 1).toLatin1().constData(), 24);
        // The object name has a function: b_moveClick() takes the number at its end to find the
        // path field that belongs to the button.
        const QByteArray bn = QStringLiteral("b_move%1").arg(i + 1).toLatin1();
        const QByteArray en = QStringLiteral("ev_fahr%1").arg(i + 1).toLatin1();
        b_move[i] = button(r, bn.constData(), QStringLiteral("move%1").arg(i + 1), alRight, 80);
        ev_fahr[i] = number(r, en.constData(), QStringLiteral("path%1 [mm] ").arg(i + 1), 0, max_path_mm, 2, 1, 50,
                            alClient, 0);
        // The sender is passed on, so one handler serves all four buttons.
        connect(b_move[i], &Tb::OnClick, this, [this](QObject* s) { b_moveClick(s); });
    }
    auto* rr = row(p_moveone, "p_repeat", 24);
    // The library's window moves once per click.
    evrepeat = stagewin::library_build ? nullptr
                                       : number(rr, "evrepeat", QStringLiteral("repetitions"), 1, 5000, 0, 1, 1, alLeft, 200);
    l_moved = label(rr, "l_moved", QStringLiteral("moved"), alClient, 0);
    connect(ev_speed, &stagewin::Tev::valuechanged, this, [this] { changed(); });
    connect(rg_axis, &Trg::OnClick, this, [this] { changed(); });

    p_moveto = add<sonavix::TFlatPanel>(cp_moving, "p_moveto", alTop, 64);
    p_moveto->set_Caption(QString());
    // The three fields and the buttons below them carry no alignment and are placed by
    // arrange_moveto().
    ev_xp = number(p_moveto, "ev_xp", QStringLiteral("X: "), -500, 500, 2, 10, 0, alNone);
    ev_yp = number(p_moveto, "ev_yp", QStringLiteral("Y:"), -500, 500, 2, 10, 0, alNone);
    ev_zp = number(p_moveto, "ev_zp", QStringLiteral("Z: "), -500, 500, 2, 10, 0, alNone);
    b_zero = button(p_moveto, "b_zero", QStringLiteral("set zero"), alNone, 24);
    b_movetozero = button(p_moveto, "b_movetozero", QStringLiteral("move to zero"), alNone, 24);
    b_moveto = button(p_moveto, "b_moveto", QStringLiteral("move to"), alNone, 24);
    connect(b_zero, &Tb::OnClick, this, [this] { b_zeroClick(); });
    connect(b_movetozero, &Tb::OnClick, this, [this] { b_movetozeroClick(); });
    connect(b_moveto, &Tb::OnClick, this, [this] { b_movetoClick(); });
    p_moveto->installEventFilter(this);

    p_movexy = add<sonavix::TFlatPanel>(cp_moving, "p_movexy", alTop, 44);
    p_movexy->set_Caption(QString());
    label(p_movexy, "l_movexy", QStringLiteral("move xy"), alTop, 16);
    b_movexy = button(p_movexy, "b_movexy", QStringLiteral("move XY"), alRight, 80);
    evp_xy = add<stagewin::Tevp>(p_movexy, "evp_xy", alClient, 0);
    evp_xy->set_text(QStringLiteral("move X / Y mm"));
    evp_xy->set_valmin(-500);
    evp_xy->set_valmax(500);
    evp_xy->set_val_anzstellen(2);
    connect(b_movexy, &Tb::OnClick, this, [this] { b_movexyClick(); });

    bp_test = add<Tbp>(cp_moving, "bp_test", alTop, 24);
    bp_test->set_Caption(QStringLiteral("bp_test"));
    // Outside the library's build the button appears only in expert mode, which FormShow() checks
    // again at each run.
    bp_test->setVisible(test_always_shown);
    Label5 = label(cp_moving, "Label5", QStringLiteral("use FTDI Version 2.0.6 !!!"), alTop, 18);
    // Stays hidden until bp_testClick() shows it and replaces the caption with the count and the
    // time.
    Label5->setVisible(false);
    connect(bp_test, &Tbp::OnClick, this, [this] { bp_testClick(); });
}

Tf_axomove::~Tf_axomove()
{
    // Controls that go with the window may still report a change while they are destroyed
    // (the library's number field does when it loses the focus); the window is gone by then.
    for (QObject* c : findChildren<QObject*>())
        QObject::disconnect(c, nullptr, this, nullptr);
}

void Tf_axomove::FormCreate()
{
    l_moved->clear();
    resize(430, height());
    // Both layouts compute from the widths of their rows, so they follow the resize above.
    arrange_moveto();
    cp_statusResize();
}

void Tf_axomove::arrange_moveto()
{
    // Each of the three columns has a field at the top and a button below. At a width of 430 a
    // column is 138 wide, and the columns start at 0, 143 and 286. The rows at 4 and 34 with a
    // height of 24 end at 58, inside the 64 of the panel.
    const int w = p_moveto->width() / 3 - 5;
    stagewin::Tev* evs[3] = {ev_xp, ev_yp, ev_zp};
    Tb* bs[3] = {b_zero, b_movetozero, b_moveto};
    for (int i = 0; i < 3; ++i) {
        set_geometry(evs[i], QRect(i * (w + 5), 4, w, 24));
        set_geometry(bs[i], QRect(i * (w + 5), 34, w, 24));
    }
}

void Tf_axomove::cp_statusResize()
{
    QWidget* body = p_positions->parentWidget();
    // At 430 pixels each half is 210 wide and the second starts at 215. An axis column is then 65
    // wide, with starts at 0, 70 and 140.
    const int w = body->width() / 2 - 5;
    const int h = body->height();
    set_geometry(p_positions, QRect(0, 0, w, h));
    set_geometry(p_currents, QRect(w + 5, 0, w, h));
    // Reads the width that p_currents was given just above, so it must stay below that call.
    const int aw = p_currents->width() / 3 - 5;
    for (int i = 0; i < 3; ++i)
        set_geometry(p_axis[i], QRect(i * (aw + 5), 0, aw, p_axis[i]->parentWidget()->height()));
}

void Tf_axomove::showEvent(QShowEvent* e)
{
    stagewin::Form::showEvent(e);
    FormShow();
}

// Brings the window in line with expert mode and link state. It runs at each show, after a click
// on the USB button and when expert mode is switched. The order matters: first visibility, then
// the height derived from it, then the layouts that read the resulting widths.
void Tf_axomove::FormShow()
{
    bp_test->setVisible(test_always_shown || koenner);
    changed();
    const bool open = stage && stage->is_open();
    bp_usbopen->set_checked(open);
    // Without an open link there is nothing to move or to report, so the window shrinks to its
    // buttons.
    cp_moving->setVisible(open);
    cp_status->setVisible(open);
    // Auto-size: the window follows the panels that are shown, as far as the screen allows.
    const int content = content_height();
    // The body keeps the full height of its panels even if the window gets less, which makes the
    // area scroll instead of squeezing them.
    body()->setMinimumHeight(content);
    const int h = (menuBar()->isVisible() ? menuBar()->sizeHint().height() : 0) + content;
    resize(width(), h);
    keep_on_screen();
    arrange_moveto();
    cp_statusResize();
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

// Sum of the panels not hidden. At the heights they are built with this is 112 + 300 + 420 = 832
// pixels with an open link, and 112 with a closed one. isHidden() also gives the right answer
// before the window is shown.
int Tf_axomove::content_height() const
{
    int h = 0;
    for (stagewin::Tcp* p : {cp_buttons, cp_status, cp_moving})
        if (!p->isHidden())
            h += p->height();
    return h;
}

void Tf_axomove::hold(bool on)
{
    // The buttons are listed singly because Qt disables the children of a disabled widget:
    // switching off cp_buttons as a whole would include the row that holds b_stop.
    for (QWidget* w : std::initializer_list<QWidget*>{bp_usbopen, b_mcreset, b_fixoff, p_axis[0], p_axis[1], p_axis[2], cp_moving})
        w->setEnabled(!on);
}

// Writes no text itself. The speed label is filled by show_calculations(), which is reached
// through TaxoWindows.
void Tf_axomove::changed()
{
    if (stage)
        stage->calc_resolutions();
}

void Tf_axomove::show_calculations()
{
    if (!stage)
        return;
    // The items count from 0 and the stage's axes from 1. With nothing selected the index is -1
    // and the X axis is used.
    const int axis = std::max(rg_axis->ItemIndex(), 0) + 1;
    const double v = stage->calc_speed(static_cast<std::uint8_t>(axis), static_cast<std::uint8_t>(ev_speed->rvalue()));
    l_speed->setText("< " + value_text(v, 1) + " mm/s");
}

void Tf_axomove::m_koennerClick()
{
    koenner = !koenner;
    FormShow();
}

void Tf_axomove::m_resolutionClick()
{
    if (f_axodef)
        f_axodef->show();
}

void Tf_axomove::m_aboutClick()
{
    // The about box is optional; when none is set, the menu item does nothing.
    if (show_about_box)
        show_about_box();
}

void Tf_axomove::b_closeClick() { close(); }

void Tf_axomove::bp_usbopenClick()
{
    // During a run the link must stay as it is, so the button only returns to the real state.
    if (held())
        bp_usbopen->set_checked(stage->is_open());
    else if (stage)
        bp_usbopen->set_checked(stage->open(bp_usbopen->checked()));
    // The link may have changed, so the status and moving panels appear or vanish with it.
    FormShow();
}

void Tf_axomove::b_stopClick()
{
    // Stops a run's moves as well.
    if (!stage)
        return;
    stage->move_stop();
    stage->show_erg();
}

void Tf_axomove::b_fixoffClick()
{
    // This method is also called at the end of b_movexyClick(), after a move during which the
    // stage may have gone.
    if (!stage || held())
        return;
    for (std::uint8_t a = 1; a <= 3; ++a)
        stage->axes_enabled(a, false);
}

void Tf_axomove::b_zeroClick()
{
    if (stage && !held())
        stage->set_zero();
}

void Tf_axomove::b_movetozeroClick()
{
    if (!stage || held())
        return;
    // Cleared before the move, here and in the other handlers that start one, so that an earlier
    // cancel is not carried over into the new move.
    stage->movecanceled = false;
    stage->move_to_zero();
    stage->show_erg();
}

void Tf_axomove::b_movetoClick()
{
    if (!stage || held())
        return;
    stage->movecanceled = false;
    const int3arr target{to_nm(ev_xp->value()), to_nm(ev_yp->value()), to_nm(ev_zp->value())};
    // A closed link is opened on demand, so the move does not need a click on the USB button
    // first.
    if (!stage->is_open())
        stage->open(true);
    stage->move_to(static_cast<std::uint8_t>(ev_speed->rvalue()), target);
    stage->show_erg();
}

void Tf_axomove::b_movexyClick()
{
    if (!stage || held())
        return;
    stage->movecanceled = false;
    int px = 0;
    int py = 0;
    const int code = stage->move_xy(100, to_nm(evp_xy->val1()), to_nm(evp_xy->val2()), &px, &py);
    // The currents of all axes are switched off after the X/Y move, whether it succeeded or not,
    // and before a message box can hold things up.
    b_fixoffClick();
    // The stage is needed for the error text and may have gone since the move began.
    if (code != 0 && stage)
        sonavix::ui().message(QString(), "Error XY = " + QString::number(code) + "\r" + stage->errtxt(code),
                              sonavix::MsgKind::Error);
}

void Tf_axomove::b_moveClick(QObject* Sender)
{
    if (!stage || held())
        return;
    stage->movecanceled = false;
    int moved = 0;
    const QString name = Sender ? Sender->objectName() : QString();
    // The number follows the six characters of "b_move": "b_move3" gives 3 and so ev_fahr[2]. A
    // missing sender, another name or a text that is not a number gives 0, and the handler
    // returns.
    const int nr = name.startsWith(QStringLiteral("b_move")) ? name.mid(6).toInt() : 0;
    if (nr < 1 || nr > 4)
        return;
    int dist = to_nm(ev_fahr[nr - 1]->value());
    // Item 1 is the minus direction. A path of 50 mm then becomes -50000000 nm.
    if (rg_direction->ItemIndex() == 1)
        dist = -dist;
    if (!stage->is_open())
        stage->open(true);
    // Tested anew, because opening can fail and the stage can disappear meanwhile.
    if (stage && stage->is_open()) {
        const auto axis = static_cast<std::uint8_t>(std::max(rg_axis->ItemIndex(), 0) + 1);
        // Without the repetition field there is exactly one move.
        const int n = evrepeat ? evrepeat->rvalue() : 1;
        // The stage is tested before each pass, since it may be destroyed while a move is under
        // way.
        for (int i = 0; i < n && stage; ++i) {
            // A stop, a refusal or an error ends the series, not only the move under way.
            if (stage->move_it(static_cast<std::uint8_t>(ev_speed->rvalue()), axis, dist, &moved) != 0)
                break;
        }
    }
    if (!stage)
        return;
    // If no move ran because the link did not open, moved is still 0 and the label shows 0.00 mm.
    l_moved->setText("moved =" + value_text(moved / 1000000.0, 2) + " mm" + "  (" + general2(stage->last_speed) +
                     " mm/s)");
    stage->show_erg();
}

void Tf_axomove::b_mcresetClick()
{
    if (!stage || held())
        return;
    l_error->setText(QStringLiteral("resetting"));
    // Painted at once. A normal update would wait until this handler returns, and "resetting"
    // would already be replaced by the result.
    l_error->repaint();
    const QString t = stage->make_reset() ? QStringLiteral("reset ok") : QStringLiteral("no reset !!!");
    // The stage may have gone during the reset, and mc_var is read from it below.
    if (!stage)
        return;
    l_error->setText(sonavix::ui_text(t + "\r" + "mc_var= " + QString::number(stage->mc_var)));
    l_error->repaint();
}

// Repeats the stage's test for as long as the button stays pressed. The click that releases the
// button calls this handler again from within the loop; that inner call returns at once, and the
// outer loop then sees the button released.
void Tf_axomove::bp_testClick()
{
    if (!bp_test->checked())
        return;
    if (held()) {
        bp_test->set_checked(false);
        return;
    }
    Label5->setVisible(true);
    o_timer ot;
    ot.init(10);
    int i = 0;
    // Ends when the button is released, when a test fails, since that releases the button too, or
    // when the stage is gone.
    while (bp_test->checked() && stage) {
        if (stage->test()) {
            stagewin::set_label_colour(Label5, sonavix::clLime);
        } else {
            stagewin::set_label_colour(Label5, sonavix::clRed);
            bp_test->set_checked(false);
        }
        // Shows the number of passes and the mean time of one. If lz() gives 50000 after 10
        // passes, 5000 per pass divided by 1000 is shown as 5.00 ms.
        Label5->setText(QString::number(i + 1) + " : " + value_text(ot.lz() / (i + 1) / 1000, 2) + "ms");
        // Without this the window would neither repaint nor receive the click that ends the loop.
        QCoreApplication::processEvents();
        ++i;
    }
}

// Repeats the manual layouts when their rows change size and keeps the scrollable height up to
// date when a panel changes outside FormShow(). The window's own height is left alone here. Events
// are only watched; the base class decides on the result.
bool Tf_axomove::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::Resize) {
        if (o == p_moveto)
            arrange_moveto();
        else if (o == p_positions->parentWidget())
            cp_statusResize();
    }
    // A panel that collapses, opens, shows or hides changes what there is to scroll.
    if ((e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::Hide) &&
        (o == cp_buttons || o == cp_status || o == cp_moving))
        body()->setMinimumHeight(content_height());
    return stagewin::Form::eventFilter(o, e);
}
