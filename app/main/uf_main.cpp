/*
 * Builds the main window in code: a menu bar, a left column with the measuring buttons and
 * settings tabs, the mode buttons in the centre, and a right column of status cells. The
 * constructor runs the four build methods in turn; they fill the member pointers that the click
 * handlers use later. Controls are created inside their parent and aligned there, get their
 * starting values, and are then connected to handlers of the window. The window also installs
 * itself in the shared function dia_switch_scheme, and its destructor takes that back. Controls
 * that must keep working during a run are marked with keep_live, and values that must stay out of
 * the settings with not_stored.
 */
#include "app/main/uf_main.h"

#include "app/ascan/uf_ascan.h"
#include "app/def/uf_def.h"
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_dia.h"
#include "app/main/app_build.h"
#include "app/orvi/uf_orvi.h"
#include "app/scanner/run_hold.h"
#include "app/scanner/scanner_panel.h"
#include "app/scanner/scanner_tab.h"
#include "app/scanner/u_scanner.h"
#include "app/settings/uf_config.h"
#include "app/settings/uf_params.h"
#include "app/settings/uf_presets.h"
#include "app/spectra/uf_fft.h"
#include "foundation/about/k_about.h"
#include "foundation/about/ufr_about.h"
#include "foundation/print/bk_special.h"
#include "foundation/ui/live_control.h"
#include "foundation/ui/ui_services.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/stage/k_axo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <initializer_list>

using namespace sonavix::vcl;
using sonavix::TFlatPanel;
using sonavix::TFlatSpeedButton;
using namespace appbuild;

// The array has one slot more than warning_count, so warning_count itself is a valid index. All
// entries start as false.
std::array<bool, warning_count + 1> warnings{};

// The build methods must run before the window is used, because the handlers follow member
// pointers without checking them. For example, the scheme switch installed at the end needs
// rg_diacolors, which build_left creates.
Tf_main::Tf_main(QWidget* owner) : TFautoform(owner)
{
    setObjectName(QStringLiteral("f_main"));
    setWindowTitle(QStringLiteral("RQView"));
    resize(1200, 760);
    build_menus();
    build_left();
    build_right();
    build_centre();
    tb1 = new QToolBar(this);
    tb1->setObjectName(QStringLiteral("tb1"));
    sonavix::keep_live(tb1); // information only
    addToolBar(Qt::BottomToolBarArea, tb1);
    // The tool bar takes no room until something shows it.
    tb1->hide();
    // Frames print in this window's "Bright" scheme and put back what was chosen.
    dia_switch_scheme = [this](int item) {
        // Returning the previous index lets the caller undo the switch with a second call. With
        // "Dark" (0) chosen, a call with 1 selects "Bright" and returns 0, and a call with 0 then
        // brings "Dark" back.
        const int was = rg_diacolors->ItemIndex();
        rg_diacolors->set_ItemIndex(item);
        // Runs the same handler as a click on the scheme list, so a switch made by code takes the
        // same path as one made by the user.
        rg_diacolorsClick();
        return was;
    };
}

Tf_main::~Tf_main()
{
    // The installed function holds a pointer to this window and must not outlive it. Its
    // replacement touches no window and returns -1, which is the index of neither scheme.
    dia_switch_scheme = [](int) { return -1; };
    // The shared pointer, the hook and the closing flag are reset only by the window that f_main
    // names, so destroying a different instance leaves them as they are.
    if (f_main == this) {
        f_main = nullptr;
        sonavix::set_boxes_answered_hook(nullptr);
        RunHold::set_program_closing(false);
    }
}

void Tf_main::build_menus()
{
    // The menu bar belongs to the main window, and QMainWindow creates it on the first call to
    // menuBar().
    mainmenu = menuBar();
    // Creates one action, names it and connects it. With a null menu the action goes straight onto
    // the menu bar, as "Exit", "About" and "Print" do. The window is the context of the
    // connection, so the handler is not called once the window is gone.
    auto act = [this](QMenu* m, const char* name, const QString& caption, const QString& key, auto handler) {
        QAction* a = m ? m->addAction(caption) : mainmenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(QKeySequence(key));
        // Shortcuts keep working while their menu is hidden.
        a->setShortcutContext(Qt::ApplicationShortcut);
        // The window holds the action as well as the menu. Without this second holder, Ctrl+S or
        // Ctrl+R would stop working once the "special" menu is hidden at the end of this method.
        addAction(a);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    m_exit = act(nullptr, "m_exit", QStringLiteral("E&xit"), {}, [this] { m_exitClick(); });
    m_about = act(nullptr, "m_about", QStringLiteral("Ab&out"), {}, [] { oabout2.show(); });
    m_print = act(nullptr, "m_print", QStringLiteral("&Print"), {}, [this] { m_printClick(); });
    m_special = mainmenu->addMenu(QStringLiteral("special"));
    m_special->setObjectName(QStringLiteral("m_special"));
    m_getdata = act(m_special, "m_getdata", QStringLiteral("get_data"), {}, [this] { m_getdataClick(); });
    m_StartStop = act(m_special, "m_StartStop", QStringLiteral("Start-Stop"), QStringLiteral("Ctrl+S"), [this] { m_StartStopClick(); });
    // Starts B-scans and CTs.
    m_rawsave = act(m_special, "m_rawsave", QStringLiteral("rawsave"), QStringLiteral("Ctrl+R"), [this] { m_rawsaveClick(); });
    m_rawsave->setCheckable(true); // shows whether raw saving is on
    // Shows a hidden window and hides a shown one. A null pointer is ignored, so the action does
    // nothing while its window does not exist.
    auto toggle_window = [](QWidget* w) {
        if (w)
            w->setVisible(!w->isVisible());
    };
    // The window pointer is read when the action is triggered, not here, so the tool windows may
    // be created after this menu. Only the small helper toggle_window is copied into the handler.
    m_hilbert = act(m_special, "m_hilbert", QStringLiteral("show Hilbert"), {}, [=] { toggle_window(f_hilbert); });
    m_fft = act(m_special, "m_fft", QStringLiteral("show FFT"), {}, [=] { toggle_window(f_fft); });
    m_cepstrum = act(m_special, "m_cepstrum", QStringLiteral("show Cepstrum"), {}, [=] { toggle_window(f_cepstrum); });
    m_showdef = act(m_special, "m_showdef", QStringLiteral("show def"), {}, [=] { toggle_window(f_def); });
    m_orvi = act(m_special, "m_orvi", QStringLiteral("orvi"), QStringLiteral("Ctrl+Alt+G"), [=] { toggle_window(f_orvi); });
    m_koenner = act(m_special, "m_koenner", QStringLiteral("koenner"), QStringLiteral("Ctrl+Alt+T"), [this] {
        // The flag must change before show_it runs, so that the refresh works with the new value.
        koenner = !koenner;
        show_it();
    });
    m_selectsimdat = act(m_special, "m_selectsimdat", QStringLiteral("select simdat"), QStringLiteral("Ctrl+Alt+S"),
                         [this] { m_selectsimdatClick(); });
    m_useselectedsimdat = act(m_special, "m_useselectedsimdat", QStringLiteral("use selected simdat"), QStringLiteral("0"),
                              [this] { m_useselectedsimdatClick(); });
    m_useselectedsimdat->setCheckable(true);
    m_useselectedsimdat->setShortcutContext(Qt::WidgetShortcut); // the "0"/"1" mark is a label, not a key
    m_setup = mainmenu->addMenu(QStringLiteral("Setup"));
    m_setup->setObjectName(QStringLiteral("m_setup"));
    m_config = act(m_setup, "m_config", QStringLiteral("Config"), QStringLiteral("Ctrl+C"), [=] { toggle_window(f_config); });
    // Overrides the application-wide context that act has just set, so this line has to follow the
    // call.
    m_config->setShortcutContext(Qt::WindowShortcut); // copying in the tool windows keeps Ctrl+C
    m_presets = act(m_setup, "m_presets", QStringLiteral("Presets "), QStringLiteral("Ctrl+P"), [=] { toggle_window(f_presets); });
    m_params = act(m_special, "m_params", QStringLiteral("show params"), QStringLiteral("Ctrl+Alt+P"), [=] { toggle_window(f_params); });
    // Only the two menu titles are hidden. The actions themselves stay visible and enabled, which
    // their shortcuts need.
    m_setup->menuAction()->setVisible(false);
    m_special->menuAction()->setVisible(false);
    // Showing or hiding a window stays possible in a run; the window's controls are held.
    for (QAction* a : {m_hilbert, m_fft, m_cepstrum, m_showdef, m_orvi, m_params, m_config, m_presets})
        sonavix::keep_live(a);
}

// The left side has two forms: the full column p_navil and the narrow strip fp_navil with a "+"
// button. The strip's button and the collapse header both call switch_side_panel, with true for
// the left side and opposite second arguments.
void Tf_main::build_left()
{
    QWidget* c = client();
    p_navil = add<TFlatPanel>(c, "p_navil", alLeft, 262);
    p_navil->set_BevelOuter(bvNone);
    fp_navil = add<TFlatPanel>(c, "fp_navil", alLeft, 18);
    fp_navil->set_BevelOuter(bvNone);
    auto* plus_l = button(fp_navil, "b_navilplus", QStringLiteral("+"), alTop, 22);
    connect(plus_l, &Tb::OnClick, this, [this] { switch_side_panel(true, true); });
    sonavix::keep_live(plus_l);
    // The window starts with the full column, so the strip is hidden until the column is
    // collapsed.
    fp_navil->hide();

    // For alClient, add sets neither width nor height: the control fills what its neighbours
    // leave, and the 0 is not used as a size.
    cp_navil = add<Tcollapse>(p_navil, "cp_navil", alClient, 0);
    cp_navil->set_headercaption(QStringLiteral("Parameters"));
    cp_navil->set_Collapsedenabled(true);
    connect(cp_navil, &Tcollapse::Oncollapse, this, [this] { switch_side_panel(true, false); });

    // The rows inside are 34, 44 and 26 high, 104 together, which leaves room within the 150. Keep
    // the sum in mind when adding a row.
    cp_paramain = add<Tcollapse>(cp_navil, "cp_paramain", alBottom, 150);
    auto* r = row(cp_paramain, "p_measure", 34);
    bsw_measure = toggle(r, "bsw_measure", QStringLiteral("&Start A-scan"), alLeft, 125);
    bsw_freeze = toggle(r, "bsw_freeze", QStringLiteral("&Freeze"), alClient, 0);
    connect(bsw_measure, &TFlatSpeedButton::OnClick, this, [this] {
        // The button's state after the click decides: when it is down, the raw hold is released
        // before bsw_measureClick starts the work. A click that lets the button up skips the
        // release.
        if (bsw_measure->Down())
            release_raw_hold();
        bsw_measureClick();
    });
    connect(bsw_freeze, &TFlatSpeedButton::OnClick, this, [this] { bsw_freezeClick(); });
    // The index counts from 0, so the 1 preselects "Amp". The last argument puts the three items
    // side by side in three columns.
    rg_hfamp = choice(cp_paramain, "rg_hfamp", QStringLiteral("A-scan selection"),
                      {QStringLiteral("HF"), QStringLiteral("Amp"), QStringLiteral("HF + Amp")}, 1, alTop, 44, 3);
    connect(rg_hfamp, &Trg::OnClick, this, [this] { rg_hfampClick(); });
    auto* r2 = row(cp_paramain, "p_rawsave", 26);
    fb_rawsave = toggle(r2, "fb_rawsave", QStringLiteral("&raw save"), alLeft, 100);
    // Goes to the same handler as Ctrl+R and the right mouse button on "Refresh", so a change to
    // raw saving belongs in m_rawsaveClick and not here.
    connect(fb_rawsave, &TFlatSpeedButton::OnClick, this, [this] { m_rawsaveClick(); });
    cb_paramsslowmode = check(r2, "cb_paramsslowmode", QStringLiteral("params slow mode"), false, alClient, 0);
    cb_paramsslowmode->setToolTip(QStringLiteral("stop the measure, when changing parameters, then on again"));

    PC_main = add<sonavix::TPageControl>(cp_navil, "PC_main", alClient, 0);
    // The page is created without a parent because addTab hands it to PC_main, which then owns it.
    // The order of the calls below is the order of the tabs.
    auto page = [this](const char* name, const QString& caption) {
        auto* w = new QWidget();
        w->setObjectName(QString::fromLatin1(name));
        PC_main->addTab(w, caption);
        return w;
    };
    ts_params = page("ts_params", QStringLiteral("Params"));
    ts_usb = page("ts_usb", QStringLiteral(" USB"));
    ts_draw = page("ts_draw", QStringLiteral("Draw"));
    ts_scanner = page("ts_scanner", QStringLiteral("Scanner"));
    ts_amode = page("ts_amode", QStringLiteral("A-mode"));
    ts_bmode = page("ts_bmode", QStringLiteral("B-mode"));
    ts_ctmode = page("ts_ctmode", QStringLiteral("CT-mode"));
    ts_sfs = page("ts_sfs", QStringLiteral("SFS"));
    ts_presets = page("ts_presets", QStringLiteral("Presets"));
    scanner_tab = add<Tscannertab>(ts_scanner, "p_scannertab", alClient, 0);

    // Params
    auto* gp = panel(ts_params, "cp_ascanparams", QStringLiteral("A-scan parameters"), 290);
    rg_samplerate = choice(gp, "rg_samplerate", QStringLiteral("Sample rate  in MHz"),
                           {QStringLiteral("100"), QStringLiteral("50"), QStringLiteral("25"), QStringLiteral("10")}, 1, alTop, 44, 4);
    rg_unit = choice(gp, "rg_unit", QStringLiteral("Unit in diagrams"), {QString::fromUtf8("µs"), QStringLiteral("mm")}, 0, alTop, 44, 2);
    // The numbers after the caption are lowest value, highest value, decimals, step and starting
    // value. The begin may thus run from 0 to 16000 with one decimal, moves in steps of 1 and
    // starts at 0; the end below starts at 50.
    ev_beginms = number(gp, "ev_beginms", QString::fromUtf8("Begin [µs]"), 0, 16000, 1, 1, 0);
    ev_endms = number(gp, "ev_endms", QString::fromUtf8("End [µs]"), 5, 1000000, 1, 1, 50);
    ev_soundspeed = number(gp, "ev_soundspeed", QStringLiteral("Sound Velocity [m/s]"), 5, 20000, 0, 10, 1480);
    ev_beginmm = number(gp, "ev_beginmm", QStringLiteral("Begin [mm]"), -1e9, 1e9, 1, 0, 0);
    ev_endmm = number(gp, "ev_endmm", QStringLiteral("End [mm]"), -1e9, 1e9, 1, 0, 0);
    // The two mm fields cannot be edited and are left out of the settings. The inputs are the µs
    // pair and the sound velocity, which are connected to change_paramain below.
    for (Tev* e : {ev_beginmm, ev_endmm}) {
        e->setEnabled(false);
        not_stored(e);
    }
    auto* ga = panel(ts_params, "cp_additionals", QStringLiteral("Additionals"), 250);
    cb_yoff = check(ga, "cb_yoff", QStringLiteral("Delete amplitude offset"), false);
    ev_prf = number(ga, "ev_prf", QStringLiteral("PRF [Hz]"), 10, 500, 0, 10, 60);
    ev_average = number(ga, "ev_average", QStringLiteral("Averaging"), 1, 10000, 0, 1, 1);
    ev_average->setToolTip(QStringLiteral("only for Ascan mode !!!"));
    bsw_parasave = button(ga, "bsw_parasave", QStringLiteral("Save parameters"), alTop, 28);
    bsw_paraload = button(ga, "bsw_paraload", QStringLiteral("Load parameters"), alTop, 28);
    connect(bsw_parasave, &Tb::OnClick, this, [this] { bsw_parasaveClick(); });
    connect(bsw_paraload, &Tb::OnClick, this, [this] { bsw_paraloadClick(); });
    ev_framerate = number(ga, "ev_framerate", QStringLiteral("frame rate [Hz]"), 1, 50, 0, 1, 20);
    // These connections come after the controls have received their starting values, so setting up
    // the page does not call change_paramain. PRF, averaging and frame rate have handlers of their
    // own.
    for (Trg* g : {rg_samplerate, rg_unit})
        connect(g, &Trg::OnClick, this, [this] { change_paramain(); });
    for (Tev* e : {ev_beginms, ev_endms, ev_soundspeed})
        connect(e, &Tev::valuechanged, this, [this] { change_paramain(); });
    connect(ev_prf, &Tev::valuechanged, this, [this] { ev_prfvaluechanged(); });
    connect(ev_average, &Tev::valuechanged, this, [this] { ev_averagevaluechanged(); });
    connect(ev_framerate, &Tev::valuechanged, this, [this] { ev_frameratevaluechanged(); });

    // USB
    auto* gu = panel(ts_usb, "cp_echoscope", QStringLiteral("Echoscope"), 230);
    rg_ascanonline = choice(gu, "rg_ascanonline", QStringLiteral("Echoscope"), {QStringLiteral("Online"), QStringLiteral("Simulation")}, 0, alTop, 44, 2);
    e_usbini_ascan = add<Ted>(gu, "e_usbini_ascan", alTop, 24);
    e_usbini_ascan->setText(QStringLiteral("ORVI"));
    e_usbini_ascan->setToolTip(QStringLiteral("ID string"));
    bsw_usbascan = toggle(gu, "bsw_usbascan", QStringLiteral("Open USB to echoscope"), alTop, 28);
    connect(bsw_usbascan, &TFlatSpeedButton::OnClick, this, [this] { bsw_usbascanClick(); });
    l_adcinfo = label(gu, "l_adcinfo", {}, alTop, 90);
    cp_ctcontrol = panel(ts_usb, "cp_ctcontrol", QStringLiteral("CT control"), 180);
    QWidget* gc = cp_ctcontrol;
    rg_ctonline = choice(gc, "rg_ctonline", QStringLiteral("CT control"), {QStringLiteral("Online"), QStringLiteral("Simulation")}, 0, alTop, 44, 2);
    connect(rg_ctonline, &Trg::OnClick, this, [this] { rg_ctonlineClick(); });
    // Groups the controls of the USB connection on one panel, so they can be shown, hidden or
    // moved together.
    p_scannerusb = plain_panel(gc, "p_scannerusb", alTop, 130);
    e_usbini_scanner = add<Ted>(p_scannerusb, "e_usbini_scanner", alTop, 24);
    e_usbini_scanner->setText(QStringLiteral("BKCT"));
    e_usbini_scanner->setToolTip(QStringLiteral("ID string"));
    not_stored(e_usbini_scanner); // sv_scannerini keeps it
    bsw_openscanner = toggle(p_scannerusb, "bsw_openscanner", QStringLiteral("Open USB to CT control"), alTop, 28);
    connect(bsw_openscanner, &TFlatSpeedButton::OnClick, this, [this] { bsw_openscannerClick(); });
    l_scannerinfo = label(p_scannerusb, "l_scannerinfo", {}, alTop, 40);
    l_scannerinfo->setWordWrap(true);
    sv_scannerini = display(p_scannerusb, "sv_scannerini", QStringLiteral("ID string"), QStringLiteral("BKCT"));
    b_refresh = button(ts_usb, "b_refresh", QStringLiteral("Refresh connection status"), alTop, 28);
    connect(b_refresh, &Tb::OnClick, this, [this] { b_refreshClick(); });
    l_usbinfos = label(ts_usb, "l_usbinfos", QStringLiteral("no device found"), alTop, 60);
    l_usbinfos->hide(); // its panel is hidden

    // Draw
    auto* gd = panel(ts_draw, "cp_colors", QStringLiteral("Diagram colors"), 170);
    rg_diacolors = choice(gd, "rg_diacolors", QStringLiteral("Select scheme"), {QStringLiteral("Dark"), QStringLiteral("Bright")}, 0, alTop, 44, 2);
    connect(rg_diacolors, &Trg::OnClick, this, [this] { rg_diacolorsClick(); });
    auto* rc = row(gd, "p_colbuttons", 28);
    bsw_colbackground = button(rc, "bsw_colbackground", QStringLiteral("Background"), alLeft, 110);
    bsw_coltext = button(rc, "bsw_coltext", QStringLiteral("Axes / text"), alClient, 0);
    bsw_coldefault = button(gd, "bsw_coldefault", QStringLiteral("All default colors"), alTop, 28);
    connect(bsw_coldefault, &Tb::OnClick, this, [this] { bsw_coldefaultClick(); });
    // Changes one colour of the scheme selected in the list: value 1 is the background, value 2
    // the axes and text. The present colour is offered first, and nothing is stored if
    // choose_colour returns false. The members evp_dark and evp_bright are read at click time, so
    // they may be created further down.
    auto pick = [this](int value) {
        Tevp* scheme = rg_diacolors->ItemIndex() == 1 ? evp_bright : evp_dark;
        int col = value == 1 ? scheme->rval1() : scheme->rval2();
        if (sonavix::ui().choose_colour(col)) {
            scheme->setvalue(value, col);
            rg_diacolorsClick();
        }
    };
    // The handler needs its own copy of pick, because pick is a local variable and is gone when
    // build_left returns.
    connect(bsw_colbackground, &Tb::OnClick, this, [=] { pick(1); });
    connect(bsw_coltext, &Tb::OnClick, this, [=] { pick(2); });
    evp_dark = add<Tevp>(gd, "evp_dark", alTop, 22);
    evp_bright = add<Tevp>(gd, "evp_bright", alTop, 22);
    // The colours change only the diagrams.
    for (QWidget* w : std::initializer_list<QWidget*>{rg_diacolors, bsw_colbackground, bsw_coltext, bsw_coldefault, evp_dark, evp_bright})
        sonavix::keep_live(w);
    // These hidden controls hold the two colours of a scheme. The limits are set before the
    // values, so that the starting value -1 already lies inside the range when it is assigned.
    for (Tevp* e : {evp_dark, evp_bright}) {
        e->set_valmin(-1);
        e->set_valmax(0x7FFFFFFF);
        e->set_val1(-1);
        e->set_val2(-1);
        e->hide();
    }
    auto* gs = panel(ts_draw, "cp_diasetups", QStringLiteral("Settings of all diagrams"), 90);
    auto* rs = row(gs, "p_setupbuttons", 28);
    bsw_diasload = button(rs, "bsw_diasload", QStringLiteral("Load"), alLeft, 110);
    bsw_diassave = button(rs, "bsw_diassave", QStringLiteral("Save"), alClient, 0);
    connect(bsw_diasload, &Tb::OnClick, this, [this] { bsw_diasloadClick(); });
    connect(bsw_diassave, &Tb::OnClick, this, [this] { bsw_diassaveClick(); });
    auto* ra = row(gs, "p_setupauto", 24);
    cb_diaautoload = check(ra, "cb_diaautoload", QStringLiteral("Auto load"), false, alLeft, 110);
    cb_diaautosave = check(ra, "cb_diaautosave", QStringLiteral("Auto save"), false, alClient, 0);
    // The row below is two text lines plus 6 pixels high. With a font height of 15 that is 2 * 15
    // + 6 = 36, which has to stay below the panel's 60.
    auto* go = panel(ts_draw, "cp_scanneroptions", QStringLiteral("Scanner options"), 60);
    // Its long caption on two lines beside the number.
    ev_showdiv = number(go, "ev_showdiv", QStringLiteral("each X shot will shown while external scanning"), 1, 100, 0, 1, 5,
                        alTop, 2 * go->fontMetrics().height() + 6);

    // Presets
    rg_presets = choice(ts_presets, "rg_presets", QStringLiteral("Preset list"), {QStringLiteral("default")}, 0, alTop, 45);
    not_stored(rg_presets);
    b_refreshpresets = button(ts_presets, "b_refreshpresets", QStringLiteral("Refresh to selected preset"), alTop, 28);
    connect(b_refreshpresets, &Tb::OnClick, this, [this] { b_refreshpresetsClick(); });
    // Connected after the pages were added, because QTabWidget already signals a change when its
    // first tab is inserted. Entering "Presets" runs ts_presetsShow before the tab is noted.
    connect(PC_main, &QTabWidget::currentChanged, this, [this] {
        if (PC_main->currentWidget() == ts_presets)
            ts_presetsShow();
        note_user_tab();
    });
}

void Tf_main::build_centre()
{
    QWidget* c = client();
    fp_mitte = add<TFlatPanel>(c, "fp_mitte", alClient, 0);
    fp_mitte->set_BevelOuter(bvNone);
    fp_maintop = add<TFlatPanel>(fp_mitte, "fp_maintop", alTop, 40);
    fp_maintop->set_BevelOuter(bvNone);
    // Six buttons of 92 take 552 of these 560 pixels, so a further mode button needs a wider
    // panel.
    fp_mode = add<TFlatPanel>(fp_maintop, "fp_mode", alRight, 560);
    fp_mode->set_BevelOuter(bvNone);
    // The first field is the address of a member pointer, which lets the loop below store each new
    // button in its own member.
    struct M {
        sonavix::TFlatSpeedButton** b;
        const char* name;
        QString caption;
    };
    const M modes[] = {{&bsw_amode, "bsw_amode", QStringLiteral("&A-mode")}, {&bsw_bmode, "bsw_bmode", QStringLiteral("&B-mode")},
                       {&bsw_mmode, "bsw_mmode", QStringLiteral("&M-mode")}, {&bsw_ctmode, "bsw_ctmode", QStringLiteral("&CT-mode")},
                       {&bsw_imag, "bsw_imag", QStringLiteral("&Imaging")}, {&bsw_SFS, "bsw_SFS", QStringLiteral("SFS")}};
    for (const M& m : modes) {
        *m.b = toggle(fp_mode, m.name, m.caption, alLeft, 92, 1);
        not_stored(*m.b);
        // One handler serves all six buttons and tells them apart by the sender it is given.
        connect(*m.b, &TFlatSpeedButton::OnClick, this, [this](QObject* s) { modeshow(s); });
    }
    bsw_SFS->setToolTip(QStringLiteral("Sound Field Scans"));
    bsw_amode->set_Down(true);
    // Fills the part of the top bar left of the mode buttons and stays hidden until simulated data
    // has to be announced.
    l_simulation = label(fp_maintop, "l_simulation", QStringLiteral("!!! Data Simulation !!!"), alClient, 0);
    QFont f = l_simulation->font();
    f.setPointSize(16);
    f.setBold(true);
    l_simulation->setFont(f);
    l_simulation->setStyleSheet(QStringLiteral("color: red;"));
    l_simulation->setWordWrap(false); // the top bar makes room for it on one line
    l_simulation->setAlignment(Qt::AlignCenter);
    l_simulation->hide();
}

// Mirrors the left side: the full column p_navir, the narrow strip fp_navir, and false as the
// first argument of switch_side_panel.
void Tf_main::build_right()
{
    QWidget* c = client();
    p_navir = add<TFlatPanel>(c, "p_navir", alRight, 150);
    p_navir->set_BevelOuter(bvNone);
    fp_navir = add<TFlatPanel>(c, "fp_navir", alRight, 18);
    fp_navir->set_BevelOuter(bvNone);
    auto* plus_r = button(fp_navir, "b_navirplus", QStringLiteral("+"), alTop, 22);
    connect(plus_r, &Tb::OnClick, this, [this] { switch_side_panel(false, true); });
    sonavix::keep_live(plus_r);
    fp_navir->hide();
    cp_navir = add<Tcollapse>(p_navir, "cp_navir", alClient, 0);
    cp_navir->set_headercaption(QStringLiteral("Info"));
    cp_navir->set_Collapsedenabled(true);
    connect(cp_navir, &Tcollapse::Oncollapse, this, [this] { switch_side_panel(false, false); });
    l_workplace = label(cp_navir, "l_workplace", {}, alTop, 20);
    l_workplace->hide();
    l_rawhold = label(cp_navir, "l_rawhold", {}, alTop, 20);
    l_rawhold->setStyleSheet(QStringLiteral("color: red;"));
    l_rawhold->hide();
    fb_refreshfront = button(cp_navir, "fb_refreshfront", QStringLiteral("Refresh"), alBottom, 28);
    connect(fb_refreshfront, &Tb::OnClick, this, [this] { fb_refreshfrontClick(); });
    // The right mouse button on "Refresh" toggles raw saving.
    fb_refreshfront->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fb_refreshfront, &QWidget::customContextMenuRequested, this, [this] { m_rawsaveClick(); });
    fr_about = add<Tfr_about>(cp_navir, "fr_about", alBottom, 50);

    sb_info = add<QScrollArea>(cp_navir, "sb_info", alClient, 0);
    sb_info->setWidgetResizable(true);
    // Wider while the info box scrolls, so the scroll bar takes no room from the texts.
    connect(sb_info->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int) { fit_info_column(); });
    sb_info->setFrameShape(QFrame::NoFrame);
    sb_info->installEventFilter(this);
    // With no horizontal bar, anything wider than the view would be cut off, which is why the
    // column's width is adjusted when the vertical range changes.
    sb_info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent, because setWidget makes the scroll area its owner.
    auto* box = new TFlatPanel();
    box->setObjectName(QStringLiteral("p_info"));
    box->set_BevelOuter(bvNone);
    // The scroll area resizes the box to its view but not below this minimum. In a view 400 pixels
    // high the box keeps its 560 and the vertical bar appears.
    box->setMinimumHeight(560);
    sb_info->setWidget(box);

    // Room for six cells of 36 plus 22 for the panel itself, 238 in all. A seventh cell needs
    // another 36.
    cp_warnings = panel(box, "cp_warnings", QStringLiteral("Status"), 6 * 36 + 22);
    // The status and front-panel cells: caption above the value, a colour patch at the left.
    auto cell = [&](QWidget* panel, const char* name, const QString& caption) {
        // The cells are stacked from the top in the order in which they are created, so the order
        // of the calls below is the order on screen.
        auto* s = add<Tsv>(panel, name, alTop, 36);
        s->set_l0_text(caption);
        s->set_nebeneinander(false);
        s->set_l2_visible(false);
        s->set_farbpanel_visible(true);
        not_stored(s);
        return s;
    };
    // warn and front refer to cell and to local variables by reference. They are valid only while
    // build_right runs and must not be kept in a handler.
    auto warn = [&](const char* name, const QString& caption) { return cell(cp_warnings, name, caption); };
    sv_warnsimul = warn("sv_warnsimul", QStringLiteral("Data mode"));
    sv_warnfft = warn("sv_warnfft", QStringLiteral("FFT filter"));
    sv_warnfft->setToolTip(QStringLiteral("switch with mouseclick"));
    connect(sv_warnfft, &Tsv::OnDblClick, this, [this] { sv_warnfftDblClick(); });
    sv_warnoverrun = warn("sv_warnoverrun", QStringLiteral("HF data"));
    sv_warnframerate = warn("sv_warnframerate", QStringLiteral("Frame rate"));
    sv_average = warn("sv_average", QStringLiteral("Averaging"));
    sv_average->setToolTip(QStringLiteral("not used in B-mode or CT"));
    sv_average->set_l1_text(QStringLiteral("off"));
    sv_trigger = warn("sv_trigger", QStringLiteral("Trigger"));

    cp_infor = panel(box, "cp_infor", QStringLiteral("Front panel"), 6 * 36 + 22);
    auto front = [&](const char* name, const QString& caption) { return cell(cp_infor, name, caption); };
    sv_rt = front("sv_rt", QStringLiteral("Mode"));
    // cell hides this second value text, so it has to be switched on again after the call.
    sv_rt->set_l2_visible(true);
    // Caption, transmitter/receiver and "reflection" each on a line of their own.
    set_height(sv_rt, 3 * sv_rt->fontMetrics().height() + 8);
    set_height(cp_infor, 5 * 36 + sv_rt->height() + 22);
    sv_output = front("sv_output", QStringLiteral("Output"));
    sv_gain = front("sv_gain", QStringLiteral("Gain"));
    sv_probe1 = front("sv_probe1", QStringLiteral("Probe 1"));
    sv_probe2 = front("sv_probe2", QStringLiteral("Probe 2"));
    sv_ss = front("sv_ss", QStringLiteral("trans voltage"));
    // The digits and the volts each on a line of their own, as the control window shows them.
    sv_ss->set_l2_visible(true);
    set_height(sv_ss, sv_rt->height());
    sv_times = add<Tsv>(box, "sv_times", alTop, 22);
    not_stored(sv_times);
    cp_scannerstatus = add<Tscannerpanel>(box, "cp_scannerstatus", alTop, 200);
    // Both pointers name the same widget, which belongs to the box; neither may be deleted
    // separately.
    scanner_panel = cp_scannerstatus;
    // The box scrolls to its last row also when a panel grows (a run's rows in "Scanner").
    for (QWidget* w : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->installEventFilter(this);
}
