// The main window's start, frame, panels, warnings, colour schemes, menus and close.
#include "app/main/uf_main.h"

#include "app/ascan/uf_ascan.h"
#include "app/bmode/uf_bmode.h"
#include "app/ct/uf_ct.h"
#include "app/sfs/uf_sfs.h"
#include "app/cycle/u_messen.h"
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
#include "app/spectra/uf_fft.h"
#include "foundation/about/ufr_about.h"
#include "foundation/ui/ui_services.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/stage/k_axo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>

using namespace sonavix::vcl;

namespace {

// Header colour of the warnings panel while no flag is set. The three channels are equal, so the
// byte order of TColor does not matter here.
constexpr TColor status_grey = 0xC0C0C0;

// Handlers of queued events run inside this call, so a caller can be entered again from it.
// FormClose sets closing first for that reason.
void process_messages() { QCoreApplication::processEvents(); }

} // namespace

// The start runs in a fixed order: definitions window, init(), first mode, then the window itself.
// up_ becomes true only after show(), so a close that comes earlier is merely noted in
// close_pending and is carried out by the last line.
void Tf_main::FormCreate()
{
    f_main = this;
    RunHold::set_program_closing(false);
    l_workplace->adjustSize();
    omessage->show(product_name + QStringLiteral(" Start"), QStringLiteral("program is starting\rmoment please"));
    const QStringList args = QCoreApplication::arguments();
    // Only the first argument is looked at, without regard to case and anywhere in its text:
    // "-config" and "/CONFIG" both match. The mode lets show_it() offer the setup menu outside
    // expert mode.
    if (args.size() > 1 && args.at(1).toUpper().contains(QStringLiteral("CONFIG")))
        config_mode = true;
    // Must exist before init(), which asks f_def for imaging_available() without a null check.
    f_def = TFautoform::create<Tf_def>(nullptr);
    init();
    l_simulation->hide();
    ascanonlineClick_active = false;
    // The idle work (the about frame's clock) runs on a slow timer: a zero timer would spin.
    auto* idle = new QTimer(this);
    idle->setObjectName(QStringLiteral("idletimer"));
    connect(idle, &QTimer::timeout, this, [this] { isidle(); });
    idle->start(250);
    bsw_freeze->setEnabled(false);
    ev_prfvaluechanged();
    bsw_amode->set_Down(true);
    modeshow(bsw_amode);
    fb_refreshfrontClick();
    go_online_when_found();
    // init() has set flag 6 from the trigger choice, where index 1 is the external trigger, so the
    // flag is valid by now.
    if (warnings[6])
        sonavix::ui().message(product_name,
                              QStringLiteral(" Attention !!!\r The external trigger switch on rear panel of the device is activated. \r If not needed switch it off "),
                              sonavix::MsgKind::Warning);
    omessage->close();
    show();
    // From here on closeEvent() and ask_close() act at once instead of only noting the request.
    up_ = true;
    // A close given during the start (a signal, a box's time) is done now.
    sonavix::set_boxes_answered_hook([self = QPointer<Tf_main>(this)] {
        // The hook can be called after this window is gone; the QPointer is null by then and the
        // call does nothing.
        if (self)
            self->carry_out_close();
    });
    carry_out_close();
}

// Brings the window in line with the loaded settings and takes the working parts of the mode
// windows into its own frame. It runs at the start and again after a preset is loaded, so each
// step here has to bear repeating.
void Tf_main::init()
{
    if (f_config)
        f_config->fb_setClick();
    cp_warnings->set_Collapsed(false);
    cp_infor->set_Collapsed(false);
    PC_main->setCurrentWidget(ts_params);
    if (f_orvi)
        f_orvi->ev_timervaluechanged(nullptr);
    cp_paramain->set_headercaption(QString());
    rg_ascanonline->setEnabled(false);
    cp_navil->set_Collapsed(false);
    cp_navir->set_Collapsed(false);
    cp_infor->set_headercaption(QString());
    if (fr_about)
        fr_about->init();
    // The mode tabs follow the mode (modeshow below); the Scanner tab the stage.
    show_scanner_tab();
    show_it();
    if (f_orvi)
        f_orvi->onorvichange = [this](QObject*) { update_usbinfo(); };
    e_usbini_scanner->setText(sv_scannerini->l1_text());
    sv_scannerini->hide();

    // rg_diacolorsClick() returns at once until this is set, so it has to come before the colour
    // calls below.
    is_init = true;
    para_changing = false;
    change_paramain();

    // A value of -1 in either bright colour is taken as not set. The defaults then replace both
    // schemes, the dark one included.
    if (evp_bright->val1() == -1 || evp_bright->val2() == -1)
        bsw_coldefaultClick();
    rg_diacolorsClick();

    // The same pattern follows for each mode window: the middle part goes into fp_mitte, the
    // parameter box onto its tab, the buttons into fp_maintop. QWidget::setParent hides what it
    // moves, so the parameter boxes need their own show(), while middle parts and buttons are left
    // hidden here.
    if (f_ascan && f_ascan->p_mitte) {
        f_ascan->p_mitte->setParent(fp_mitte);
        set_align(f_ascan->p_mitte, alClient);
        f_ascan->p_mitte->hide();
    }
    if (f_ascan && f_ascan->pc_scrollbox) {
        f_ascan->pc_scrollbox->setParent(ts_amode);
        set_align(f_ascan->pc_scrollbox, alClient);
        f_ascan->pc_scrollbox->show();
    }
    if (f_bmode) {
        f_bmode->p_mitte->setParent(fp_mitte);
        set_align(f_bmode->p_mitte, alClient);
        f_bmode->p_mitte->hide();
        f_bmode->pc_scrollbox->setParent(ts_bmode);
        set_align(f_bmode->pc_scrollbox, alClient);
        f_bmode->pc_scrollbox->show();
        f_bmode->fp_buttons->setParent(fp_maintop);
        set_align(f_bmode->fp_buttons, alLeft);
        f_bmode->fp_buttons->hide();
    }
    if (f_ct) {
        f_ct->p_mitte->setParent(fp_mitte);
        set_align(f_ct->p_mitte, alClient);
        f_ct->p_mitte->hide();
        f_ct->pc_scrollbox->setParent(ts_ctmode);
        set_align(f_ct->pc_scrollbox, alClient);
        f_ct->pc_scrollbox->show();
        f_ct->fp_buttons->setParent(fp_maintop);
        set_align(f_ct->fp_buttons, alLeft);
        f_ct->fp_buttons->hide();
    }
    if (f_sfs) {
        f_sfs->p_mitte->setParent(fp_mitte);
        set_align(f_sfs->p_mitte, alClient);
        f_sfs->p_mitte->hide();
        f_sfs->pc_scrollbox->setParent(ts_sfs);
        set_align(f_sfs->pc_scrollbox, alClient);
        f_sfs->pc_scrollbox->show();
        f_sfs->fp_buttons->setParent(fp_maintop);
        set_align(f_sfs->fp_buttons, alLeft);
        f_sfs->fp_buttons->hide();
    }
    f_def->imaging_available() ? bsw_imag->show() : bsw_imag->hide();
    // The filters go on after the button strips have moved in, so that those strips are among the
    // children found. Installing the same filter again on a later init() does not double it,
    // because Qt just moves it to the front.
    fp_maintop->installEventFilter(this);
    for (QWidget* c : fp_maintop->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        c->installEventFilter(this);
    for (QWidget* c : fp_mode->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        c->installEventFilter(this);
    modeshow(this);
    arrange_top_bar();
    para_changing = false;
    // Without o_orvi the data does not count as simulated: the flag stays off and cpascanenabled()
    // gets true.
    warning(1, o_orvi && o_orvi->Tarr->simul);
    warning(6, f_orvi && f_orvi->rg_trigger->ItemIndex() == 1);
    cpascanenabled(!(o_orvi && o_orvi->Tarr->simul));
}

// Sets visibility, heights and button states again from the present settings; it holds no state of
// its own, so it can be called after a change of any of them. It stops without f_ascan, which it
// uses unchecked further down.
void Tf_main::show_it()
{
    if (!f_ascan)
        return;
    cb_paramsslowmode->setVisible(koenner);
    m_special->menuAction()->setVisible(koenner);
    // An empty setup menu stays hidden even in expert or config mode.
    m_setup->menuAction()->setVisible((koenner || config_mode) && !m_setup->actions().isEmpty());
    sv_ss->setVisible(koenner);
    // "Front panel" as high as its shown rows (the transmit voltage in expert mode only).
    const int front = 4 * 36 + sv_rt->height() + (koenner ? sv_ss->height() : 0) + 22;
    // A collapsed panel must not be resized, as that would open it. The height is stored instead
    // and applies when the panel is expanded.
    if (cp_infor->Collapsed())
        cp_infor->FExpandedHeight = front;
    else
        set_height(cp_infor, front);
    sv_times->setVisible(koenner);
    // On each side either the full panel or its fp_ strip is shown, never both, as both follow the
    // one Collapsed() state.
    p_navil->setVisible(!cp_navil->Collapsed());
    fp_navil->setVisible(cp_navil->Collapsed());
    p_navir->setVisible(!cp_navir->Collapsed());
    fp_navir->setVisible(cp_navir->Collapsed());
    // Online switches and refresh buttons are locked while the measure button is down. For the two
    // radio groups the parent is disabled, which takes everything else in that parent with it.
    const bool measuring = bsw_measure->Down();
    for (QWidget* w : {static_cast<QWidget*>(rg_ascanonline->parentWidget()), static_cast<QWidget*>(rg_ctonline->parentWidget()),
                       static_cast<QWidget*>(b_refresh), static_cast<QWidget*>(fb_refreshfront)})
        w->setEnabled(!measuring);
    const bool raw = f_orvi && f_orvi->cb_rawsave->isChecked();
    fb_rawsave->set_Down(raw);
    // Outside expert mode the button still shows while raw save is on, so that the user can switch
    // it off.
    fb_rawsave->setVisible(koenner || raw);
    m_rawsave->setChecked(raw);
    // isVisible() is false for a child of a hidden window, so the call from init() during the
    // start cannot settle this. showEvent() calls show_it() again once the window is up.
    bsw_SFS->setVisible(cp_scannerstatus->isVisible());
    scanner_tab->cp_special->setVisible(koenner);
    if (o_axo) {
        bool current = false;
        for (int a = 1; a <= 3; ++a)
            current = current || o_axo->ax(a).enabled;
        // Shows the state only: switching the other axes on as well would heat the stage.
        if (current) {
            // With signals blocked, setChecked() does not run what is connected to the box. The
            // box is only ever checked here; with no axis powered it keeps its state.
            const QSignalBlocker quiet(scanner_tab->cb_allcurrent);
            scanner_tab->cb_allcurrent->setChecked(true);
        }
    }
    f_ascan->show_it();
    if (f_ct)
        f_ct->show_it();
    if (f_sfs)
        f_sfs->show_it();
    const QString wp = f_config ? f_config->ed_workplace->text() : QString();
    l_workplace->setText(wp);
    l_workplace->setVisible(!wp.isEmpty());
    show_raw_hold();
    // The info column scrolls to its last panel.
    if (sb_info && sb_info->widget()) {
        appbuild::fit_to_contents(sb_info->widget());
        fit_info_column();
    }
}

// Both flags are needed: a held recording is announced only while raw save itself is on. The text
// names the file without its folder.
void Tf_main::show_raw_hold()
{
    const bool held = o_orvi && o_orvi->Tarr->rawsave && o_orvi->Tarr->raw_held;
    if (held)
        l_rawhold->setText(QStringLiteral("raw save paused: ") + QFileInfo(o_orvi->Tarr->rawdat).fileName() +
                           QStringLiteral(" keeps the last recording; start the A-scan or raw save again to record"));
    l_rawhold->setVisible(held);
}

void Tf_main::isidle()
{
    if (fr_about)
        fr_about->is_idle();
}

// The sign of nr is dropped, so -3 and 3 mean the same flag. Flags count from 1, and each accepted
// call redraws all panels, even when the value has not changed.
void Tf_main::warning(int nr, bool value)
{
    const int i = nr < 0 ? -nr : nr;
    if (i < 1 || i > warning_count)
        return; // outside the flags: nothing to set
    warnings[static_cast<std::size_t>(i)] = value;
    redraw_warnings();
}

void Tf_main::redraw_warnings()
{
    struct W {
        Tsv* sv;
        QString on, off;
    };
    const W panels[] = {{sv_warnsimul, QStringLiteral("Simulation data"), QStringLiteral("Online data")},
                        {sv_warnfft, QStringLiteral("FFT filter on"), QStringLiteral("FFT filter off")},
                        {sv_warnoverrun, QStringLiteral("HF data overrun"), QStringLiteral("HF data in range")},
                        {sv_warnframerate, QStringLiteral("Frame rate"), QStringLiteral("Frame rate")},
                        {sv_average, QStringLiteral("Average"), QStringLiteral("Average")},
                        {sv_trigger, QStringLiteral("Trigger extern"), QStringLiteral("Trigger intern")}};
    // The table's order is the flag order shifted by one: row 0 shows flag 1 (simulation) and row
    // 5 flag 6 (trigger). A new row has to keep to this.
    for (int k = 0; k < 6; ++k) {
        const bool on = warnings[static_cast<std::size_t>(k + 1)];
        panels[k].sv->set_l0_text(on ? panels[k].on : panels[k].off);
        panels[k].sv->set_farbpanel_color(on ? warn_on_colour : warn_off_colour);
    }
    bool any = false;
    for (int k = 1; k <= warning_count; ++k)
        any = any || warnings[static_cast<std::size_t>(k)];
    cp_warnings->set_headercolor(any ? warn_on_colour : status_grey);
    l_simulation->setVisible(warnings[1]);
    fp_mitte->set_Color(warnings[1] ? sonavix::clRed : sonavix::clWhite);
}

void Tf_main::show_front_levels()
{
    if (!f_orvi || !sv_output || !sv_gain)
        return;
    sv_output->set_l1_text(f_orvi->output_text());
    sv_gain->set_l1_text(f_orvi->gain_text());
}

// Copies the device window's settings into the info column. The order of entries in rg_rt matters,
// because the kind of measurement is chosen by index: 0 and 3 are reflection, 1 and 2
// transmission, 4 the test pulse.
void Tf_main::update_infos(QObject* /*Sender*/)
{
    if (!f_orvi)
        return;
    const int rt = f_orvi->rg_rt->ItemIndex();
    sv_rt->set_l1_text(rt >= 0 ? f_orvi->rg_rt->Items().value(rt) : QString());
    QString kind = QStringLiteral("unknowm");
    if (rt == 0 || rt == 3)
        kind = QStringLiteral("reflection");
    else if (rt == 1 || rt == 2)
        kind = QStringLiteral("transmission");
    else if (rt == 4)
        kind = QStringLiteral("test pulse");
    sv_rt->set_l2_text(kind);
    if (f_params)
        f_params->hilbert_changed(this);
    show_front_levels();
    // The probe code is held as a float, so it is rounded before the switch: 1.9 becomes 2 and
    // gives red. Codes outside 0 to 3 give silver.
    auto probe = [](Tsv* sv, float code) {
        const int c = static_cast<int>(std::nearbyint(code));
        sv->set_l1_text(TOrvi::sk_text(c));
        TColor col = sonavix::clSilver;
        switch (c) {
        case 0: col = sonavix::clBlack; break;
        case 1: col = sonavix::clBlue; break;
        case 2: col = sonavix::clRed; break;
        case 3: col = sonavix::clGreen; break;
        default: break;
        }
        sv->set_farbpanel_color(col);
    };
    probe(sv_probe1, aparaset.headarr.sk1);
    probe(sv_probe2, aparaset.headarr.sk2);
    sv_ss->set_l1_text(f_orvi->sv_ss->l1_text());
    sv_ss->set_l2_text(f_orvi->sv_ss->l2_text());
    warning(6, f_orvi->rg_trigger->ItemIndex() == 1);
    if (f_orvi->lastinfochange > 1) {
        get_forvi();
        change_it_paramain(2);
    }
    if (f_config)
        f_config->fill_infobar();
}

void Tf_main::menu(bool an)
{
    for (QAction* a : {m_exit, m_about, m_print})
        a->setEnabled(an);
}

// Disabling the current tab makes the tab widget jump to another page. note_user_tab() sees that
// as a forced move and keeps the user's tab, which is why it can be brought back on unlocking.
void Tf_main::panelonoff(bool an)
{
    menu(an);
    cp_paramain->setEnabled(an);
    for (QWidget* t : {ts_usb, ts_draw, ts_params, ts_amode, ts_bmode, ts_ctmode})
        PC_main->setTabEnabled(PC_main->indexOf(t), an);
    fp_mode->setEnabled(an);
    if (an) {
        // Locking the tabs moved the page off the user's tab: it comes back, also after the
        // rest of the run's ending (which may lock a tab for a moment more).
        back_to_user_tab();
        QMetaObject::invokeMethod(this, [this] { back_to_user_tab(); }, Qt::QueuedConnection);
    }
}

// Tells the user's own tab changes from forced ones by the state of the page just left. Say
// ts_amode is current and gets locked: the page moves on, ts_amode is found disabled, and
// user_tab_ still points to it while prev_tab_ takes the new page. On the first call there is no
// previous page, so the current one counts as chosen.
void Tf_main::note_user_tab()
{
    QWidget* now = PC_main->currentWidget();
    // A page left because its tab was locked or hidden was not left by the user's choice.
    const int before = prev_tab_ ? PC_main->indexOf(prev_tab_) : -1;
    const bool forced = before >= 0 && (!PC_main->isTabEnabled(before) || !PC_main->isTabVisible(before));
    if (!forced)
        user_tab_ = now;
    prev_tab_ = now;
}

// Does nothing while the user's tab is locked, hidden or already current. user_tab_ is kept, so a
// later call can still succeed.
void Tf_main::back_to_user_tab()
{
    const int i = user_tab_ ? PC_main->indexOf(user_tab_) : -1;
    if (i >= 0 && PC_main->isTabEnabled(i) && PC_main->isTabVisible(i) && PC_main->currentIndex() != i)
        PC_main->setCurrentIndex(i);
}

// Index 1 is the bright scheme; any other index, also -1 for no choice, gives the dark one. The
// two buttons are painted with the colours swapped, so each shows the pair in use.
void Tf_main::rg_diacolorsClick()
{
    if (!is_init)
        return;
    Tevp* scheme = rg_diacolors->ItemIndex() == 1 ? evp_bright : evp_dark;
    const int col1 = scheme->rval1();
    const int col2 = scheme->rval2();
    set_diacolors(col1, col2);
    auto paint = [](Tb* b, int face, int text) {
        b->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                             .arg(sonavix::to_qcolor(face).name(), sonavix::to_qcolor(text).name()));
    };
    paint(bsw_colbackground, col1, col2);
    paint(bsw_coltext, col2, col1);
}

// Within a scheme the first value is the background and the second the text colour. The last call
// applies them, but has no effect before is_init is set.
void Tf_main::bsw_coldefaultClick()
{
    evp_dark->set_val1(3355443);
    evp_dark->set_val2(6710886);
    evp_bright->set_val1(16777215);
    evp_bright->set_val2(0);
    rg_diacolorsClick();
}

// xml_paras() loads with true and saves with false. modeshow() runs while the window is still
// hidden, so it reappears with the mode already set up for the loaded diagrams.
void Tf_main::bsw_diasloadClick()
{
    omessage->show(product_name, QStringLiteral("loading diagrams\rmoment please"));
    hide();
    f_def->xml_paras(true);
    modeshow(this);
    show();
    omessage->close();
}

void Tf_main::bsw_diassaveClick()
{
    hide();
    omessage->show(product_name, QStringLiteral("saving diagrams\rmoment please"));
    f_def->xml_paras(false);
    omessage->close();
    show();
}

void Tf_main::sv_warnfftDblClick()
{
    if (!f_ascan)
        return;
    f_ascan->bsw_fft->set_Down(!f_ascan->bsw_fft->Down());
    f_ascan->bsw_fftClick();
}

void Tf_main::rg_hfampClick() { set_diatitles(); }

// The check box in the device window holds the state. The button and the menu entry are copies of
// it, refreshed here and in show_it().
void Tf_main::m_rawsaveClick()
{
    if (!f_orvi)
        return;
    f_orvi->cb_rawsave->setChecked(!f_orvi->cb_rawsave->isChecked());
    fb_rawsave->set_Down(f_orvi->cb_rawsave->isChecked());
    show_it();
}

void Tf_main::m_printClick()
{
    tb1->show();
    if (dia_fill_infobar)
        dia_fill_infobar(tb1);
    // Remembered so that printing does not start a timer that was off before. While it is stopped,
    // no tick changes the diagrams under the print.
    const bool was_on = f_def->messtimer->isActive();
    f_def->messtimer->stop();
    const int scheme = rg_diacolors->ItemIndex();
    // The picture is taken in the bright scheme whatever the user has chosen; the choice is put
    // back after printing.
    rg_diacolors->set_ItemIndex(1);
    rg_diacolorsClick();
    // repaint() paints at once, where update() would only queue it, so the picture has the new
    // colours.
    repaint();
    const QImage image = grab().toImage();
    hide();
    if (dia_print_image)
        dia_print_image(image);
    rg_diacolors->set_ItemIndex(scheme);
    rg_diacolorsClick();
    tb1->hide();
    show();
    if (was_on)
        f_def->messtimer->start();
}

void Tf_main::m_exitClick()
{
    if (sonavix::ui().question(product_name, QStringLiteral("Exit program  now?"), sonavix::mb_yes | sonavix::mb_no) == sonavix::mb_yes)
        close();
}

// Ends the measuring and hands the close on to the definitions window. closing lets this happen
// once only, also when the event processing below brings in another close.
void Tf_main::FormClose()
{
    if (closing)
        return;
    closing = true;
    all_axes_current(false);
    if (bsw_measure->Down()) {
        // The buttons are released before the handler is called, so that it finds the measure
        // button up.
        bsw_measure->set_Down(false);
        bsw_freeze->set_Down(false);
        bsw_measureClick();
    }
    process_messages();
    TCloseAction action = TCloseAction::caFree;
    if (f_def)
        f_def->FormClose(this, action);
}

// Takes up a close that was put off. It runs at the end of the start and whenever boxes have been
// answered, and does nothing unless a close is pending, the start is over, no box is open and
// closing has not begun.
void Tf_main::carry_out_close()
{
    if (!close_pending || closing || !up_ || sonavix::box_open())
        return;
    // A run on the stack ends first, as its own Cancel or Stop ends it, and puts back what it
    // changed; the window closes once it has. Freeing the windows under it would pull the
    // stage and the run's controls away from its loop.
    const QPointer<Tf_main> self(this);
    auto close_it = [self] {
        if (self)
            self->close();
    };
    // end_then() returns true when a run has to end first, and close_it is then called by it
    // later. Without a run the close is queued, so that the code that called this returns before
    // the window closes.
    if (!RunHold::end_then(close_it))
        QMetaObject::invokeMethod(this, close_it, Qt::QueuedConnection);
}

// Before the start has finished the request is only noted, and FormCreate() carries it out through
// carry_out_close().
void Tf_main::ask_close()
{
    if (up_) {
        close();
        return;
    }
    close_pending = true;
    RunHold::set_program_closing(true);
}

void Tf_main::closeEvent(QCloseEvent* e)
{
    // Every close given is kept until it can be done: not under an open box (the code that
    // asked still waits for its answer), not before the start has finished, not under a run.
    if (!closing) {
        close_pending = true;
        RunHold::set_program_closing(true);
    }
    // The request stays in close_pending after the event is ignored, so carry_out_close() can
    // repeat it later.
    if (!up_ || sonavix::box_open()) {
        e->ignore();
        return;
    }
    // When the run has ended, the callback calls close() again and a fresh closeEvent() passes
    // through these same checks.
    if (RunHold::end_then([self = QPointer<Tf_main>(this)] {
            if (self)
                self->close();
        })) {
        e->ignore();
        return;
    }
    FormClose();
    e->accept();
    // The definitions window goes with the main window, after the tool windows.
    if (f_def) {
        // The global is cleared before the delete, so code that runs during the destruction finds
        // null and not a half-destroyed window.
        Tf_def* d = f_def;
        f_def = nullptr;
        delete d;
    }
    // The window is still inside its own event handler, so it may be deleted only after control is
    // back in the event loop.
    deleteLater();
}

void Tf_main::resizeEvent(QResizeEvent* e)
{
    TFautoform::resizeEvent(e);
    if (f_params)
        f_params->show_wsize(width(), height());
    if (sb_info && sb_info->verticalScrollBar())
        fit_info_column();
}

// Any number of requests before the next event loop pass lead to one fit. The flag is cleared
// before the work, so a resize caused by the new width can ask for another pass.
void Tf_main::fit_info_column()
{
    // Asked for inside the side panels' own layout passes, which a width change made then
    // would not reach: done once they have ended.
    if (info_fit_pending_)
        return;
    info_fit_pending_ = true;
    QMetaObject::invokeMethod(this, [this] {
        info_fit_pending_ = false;
        fit_info_column_now();
    }, Qt::QueuedConnection);
}

void Tf_main::fit_info_column_now()
{
    if (!sb_info || !sb_info->widget() || !sv_warnoverrun || !sv_warnoverrun->fl_na)
        return;
    // Whether the box scrolls follows from the heights: the scroll bar itself may not have
    // caught up yet.
    const bool scrolling = sb_info->widget()->minimumHeight() > sb_info->height();
    // 120 pixels, 150 with the scroll bar; wider where a status text would not fit its line.
    int longest = 0;
    const QFontMetrics fm = sv_warnoverrun->fl_na->fontMetrics();
    // The texts come from redraw_warnings() and must be kept in step with it, or a longer one
    // could be cut. Both states are measured, so the width does not jump when a flag changes.
    for (const char* t : {"Simulation data", "Online data", "FFT filter on", "FFT filter off", "HF data overrun",
                          "HF data in range", "Trigger extern", "Trigger intern"})
        longest = std::max(longest, fm.horizontalAdvance(QLatin1String(t)));
    // What the column takes around the text besides the scroll bar.
    const int around = p_navir->width() - sb_info->width() + sv_warnoverrun->width() - sv_warnoverrun->fl_na->width() +
                       2 * sv_warnoverrun->mapTo(sb_info->widget(), QPoint(0, 0)).x();
    // With a longest text of 100 pixels and 14 around it, the result is 120, or 150 when
    // scrolling. A text of 130 gives 150 and 180.
    const int narrow = std::max(120, longest + around + 6);
    p_navir->setFixedWidth(scrolling ? narrow + 30 : narrow);
}

void Tf_main::showEvent(QShowEvent* e)
{
    TFautoform::showEvent(e);
    show_it();
}

// Only watches: the event is passed on to the base class in every case. Size and visibility
// changes of direct children lead to a new fit of the info column or a new layout of the top bar.
bool Tf_main::eventFilter(QObject* o, QEvent* e)
{
    const bool sized = e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::Hide;
    if (sized && sb_info && sb_info->widget() && o->isWidgetType() &&
        static_cast<QWidget*>(o)->parentWidget() == sb_info->widget()) {
        appbuild::fit_to_contents(sb_info->widget());
        fit_info_column();
    }
    if (o == sb_info && e->type() == QEvent::Resize)
        fit_info_column();
    if (sized && fp_maintop &&
        (o == fp_maintop || (o->isWidgetType() && (static_cast<QWidget*>(o)->parentWidget() == fp_maintop ||
                                                    static_cast<QWidget*>(o)->parentWidget() == fp_mode))))
        arrange_top_bar();
    return TFautoform::eventFilter(o, e);
}

// Moving and resizing the parts in here sends events that come back through eventFilter();
// arranging_top_ stops that recursion.
void Tf_main::arrange_top_bar()
{
    if (arranging_top_ || !fp_maintop || !fp_mode)
        return;
    arranging_top_ = true;
    int modes = 0;
    // isHidden() tells only whether the widget itself was hidden, so the sum is right even before
    // the main window is shown, when isVisible() would be false throughout.
    for (QWidget* b : fp_mode->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (b != l_simulation && !b->isHidden())
            modes += b->width();
    int page = 0;
    for (QWidget* c : fp_maintop->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c != fp_mode && c != l_simulation && !c->isHidden())
            page += c->width();
    // In simulation the red label needs its whole text.
    const bool simulating = !l_simulation->isHidden();
    const int label =
        simulating ? l_simulation->fontMetrics().horizontalAdvance(l_simulation->text()) + 2 * l_simulation->margin() + 8 : 0;
    const int w = fp_maintop->width();
    // Everything whole on one row while it fits; else the mode buttons on a row of their own
    // above the page's buttons, the label beside those or beside the mode buttons, or on a
    // row of its own.
    constexpr int row = 40;
    QWidget* label_parent = fp_maintop;
    sonavix::vcl::TAlign label_align = alClient;
    int rows = 1;
    // With 800 pixels of width, page 500, label 200 and modes 250 need 950, so there are two rows
    // with the label beside the page (700). With page 700 the label joins the modes (450). If the
    // modes also take 650, neither has room and there are three rows, 120 pixels high.
    if (page + label + modes <= w) {
        set_align(fp_mode, alRight);
        set_width(fp_mode, modes);
    } else {
        set_align(fp_mode, alTop);
        set_height(fp_mode, row);
        rows = 2;
        if (page + label > w && modes + label <= w) {
            label_parent = fp_mode;
        } else if (page + label > w) {
            label_align = alTop;
            rows = 3;
        }
    }
    // setParent() hides the label, so its visibility is put back from the value read before the
    // move.
    if (l_simulation->parentWidget() != label_parent) {
        l_simulation->setParent(label_parent);
        l_simulation->setVisible(simulating);
    }
    if (label_align == alTop)
        set_height(l_simulation, row);
    set_align(l_simulation, label_align);
    set_height(fp_maintop, rows * row);
    arranging_top_ = false;
}

// The middle part is hidden during the switch, so it does not have to follow each change of width.
// A panel is only ever expanded here; with expand false just the present state is applied by
// show_it().
void Tf_main::switch_side_panel(bool left, bool expand)
{
    fp_mitte->hide();
    Tcollapse* cp = left ? cp_navil : cp_navir;
    if (expand && cp->Collapsed())
        cp->set_Collapsed(false);
    fp_mitte->show();
    show_it();
}
