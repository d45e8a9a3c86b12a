#pragma once
// The main window: the user's one place of control. Modes, start and stop of the measurement,
// the display parameters and their exchange with the ORVI control window, the connection check
// (uf_main_measure.cpp); its layout, tabs, side panels, warnings, colour schemes and menus
// (uf_main.cpp, uf_main_panels.cpp).
#include "foundation/controls/k_CollapsePanel.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/forms/k_autoform.h"
#include "instrument/params/orvi_type.h"
#include "platform/flatbutton/flatbutton.h"
#include "platform/flatpanel/flatpanel.h"
#include "platform/flatpanel/pagecontrol.h"

#include <QLabel>
#include <QPointer>
#include <QTabWidget>

#include <array>

class QMenu;
class QAction;
class QMenuBar;
class QToolBar;
class QScrollArea;
class Tfr_about;
class Tscannerpanel;
class Tscannertab;

// Warning panels: 1 simulation, 2 FFT filter, 3 HF overrun, 4 frame rate, 5 averaging,
// 6 external trigger; 7..10 have no panel.
constexpr int warning_count = 10;
extern std::array<bool, warning_count + 1> warnings; // index 1..10
constexpr TColor warn_on_colour = 1127142;   // red 230, green 50, blue 17
constexpr TColor warn_off_colour = 2995300;  // red 100, green 180, blue 45

class Tf_main : public TFautoform {
    Q_OBJECT
public:
    explicit Tf_main(QWidget* owner = nullptr);
    ~Tf_main() override;

    // --- measuring (uf_main_measure.cpp) ---
    // wie 1: the measure button's own start with the timer; 0: the caller drives do_messung.
    void starten(int wie);
    void stoppen();
    bool refresh_connection_ascan(bool still);
    void refresh_connection_CT(bool still);
    // After the start's connection check: a unit or stage that answers is used online.
    void go_online_when_found();
    void set_forvi();
    void get_forvi();
    // 1 rebuild the arrays and axes, 2 the same keeping the cursors' samples, 3 and the B-mode
    // image cleared, 4 with the A-scan zoom reset as well.
    void change_it_paramain(int was);
    // The control window changed the unit's parameters: the display parameters follow them.
    void follow_unit();
    void cpascanenabled(bool value);
    void usb_available();
    void modeshow(QObject* Sender);
    void bsw_measureClick();
    void bsw_freezeClick();
    void change_paramain();
    void ev_prfvaluechanged();
    void ev_frameratevaluechanged();
    void ev_averagevaluechanged();
    // "Averaging" and its status panel show the count the control window uses.
    void show_average();
    void b_refreshClick();
    void fb_refreshfrontClick();
    void bsw_usbascanClick();
    void bsw_openscannerClick();
    void rg_ctonlineClick();
    void rg_ascanonlineClick();
    void m_getdataClick();
    // The program restarts the acquisition on its own (a run gives the A-scan back, the cycle
    // recovers from lost data): with raw saving on, the recording on disk is kept and nothing
    // is recorded until the user starts the A-scan, a run or raw saving again, as the Info
    // column says meanwhile.
    void hold_raw_saving();
    // A start the user makes: the next row begins a recording again.
    void release_raw_hold();
    // The Info column's note while raw saving is held.
    void show_raw_hold();
    void m_StartStopClick();
    void m_selectsimdatClick();
    void m_useselectedsimdatClick();
    void update_usbinfo();

    // --- frame, panels, warnings, menus (uf_main.cpp, uf_main_panels.cpp) ---
    void init();
    void show_it();
    void isidle();
    void update_infos(QObject* Sender);
    // "Output" and "Gain" of the Info column: the levels in use (the control window's).
    void show_front_levels();
    // Presets tab and parameter files (uf_main_presets.cpp).
    void ts_presetsShow();
    void b_refreshpresetsClick();
    void bsw_parasaveClick();
    void bsw_paraloadClick();
    // Flag |nr| := value; the panels are redrawn. Numbers outside 1..10 are ignored.
    void warning(int nr, bool value);
    void menu(bool an);
    void panelonoff(bool an);
    // The tab the user last chose (or a mode switch showed), not one the locking of tabs
    // moved to; back_to_user_tab makes it current again when it takes clicks.
    void note_user_tab();
    void back_to_user_tab();
    void rg_diacolorsClick();
    void bsw_coldefaultClick();
    void bsw_diasloadClick();
    void bsw_diassaveClick();
    void sv_warnfftDblClick();
    void rg_hfampClick();
    void m_rawsaveClick();
    void m_printClick();
    void m_exitClick();
    // The window's close (menu, frame): stage currents off, measurement stopped, shutdown.
    void FormClose();
    // A close given while it could not be done at once (a box open, the start not finished, a
    // run on the stack) is done now if nothing holds it any more: a run is asked to end and
    // the window closes after it, else the window closes from the event loop.
    void carry_out_close();
    // A close from outside the window (a signal): as the window's close, also while the
    // window is still being built and cannot take a close event yet.
    void ask_close();

    // --- state ---
    r_paramain aparamain{}; // display parameters as applied now
    r_paramain lparamain{}; // as applied before
    bool is_init = false;
    bool para_changing = false;
    bool ascanonlineClick_active = false;
    bool closing = false; // the close handler ran
    // A close was given (title bar, Exit, a signal) and is carried out as soon as it can be.
    bool close_pending = false;
    int cursor_idx_saved[2] = {0, 0};

    // --- controls ---
    // Left
    sonavix::TFlatPanel* p_navil = nullptr;
    Tcollapse* cp_navil = nullptr;
    sonavix::TFlatPanel* fp_navil = nullptr;
    sonavix::TPageControl* PC_main = nullptr; // its tabs on as many rows as they need
    QWidget* ts_params = nullptr;
    QWidget* ts_usb = nullptr;
    QWidget* ts_draw = nullptr;
    QWidget* ts_scanner = nullptr;
    QWidget* ts_amode = nullptr;
    QWidget* ts_bmode = nullptr;
    QWidget* ts_ctmode = nullptr;
    QWidget* ts_sfs = nullptr;
    QWidget* ts_presets = nullptr;
    Tscannertab* scanner_tab = nullptr; // the Scanner tab's controls and handlers
    Tcollapse* cp_paramain = nullptr;
    sonavix::TFlatSpeedButton* bsw_measure = nullptr;
    sonavix::TFlatSpeedButton* bsw_freeze = nullptr;
    Trg* rg_hfamp = nullptr;
    sonavix::TFlatSpeedButton* fb_rawsave = nullptr;
    Tcb* cb_paramsslowmode = nullptr;
    // Params tab
    Trg* rg_samplerate = nullptr;
    Trg* rg_unit = nullptr;
    Tev* ev_beginms = nullptr;
    Tev* ev_endms = nullptr;
    Tev* ev_soundspeed = nullptr;
    Tev* ev_beginmm = nullptr;
    Tev* ev_endmm = nullptr;
    Tcb* cb_yoff = nullptr;
    Tev* ev_prf = nullptr;
    Tev* ev_average = nullptr;
    Tev* ev_framerate = nullptr;
    Tb* bsw_parasave = nullptr;
    Tb* bsw_paraload = nullptr;
    // Presets tab
    Trg* rg_presets = nullptr;
    Tb* b_refreshpresets = nullptr;
    // USB tab
    Trg* rg_ascanonline = nullptr;
    Trg* rg_ctonline = nullptr;
    Ted* e_usbini_ascan = nullptr;
    sonavix::TFlatSpeedButton* bsw_usbascan = nullptr;
    sonavix::TFlatSpeedButton* bsw_openscanner = nullptr;
    Tb* b_refresh = nullptr;
    QLabel* l_usbinfos = nullptr;
    QLabel* l_adcinfo = nullptr;
    Tcollapse* cp_ctcontrol = nullptr;
    sonavix::TFlatPanel* p_scannerusb = nullptr; // the stage's USB panel, sized to its information
    Ted* e_usbini_scanner = nullptr;   // the stage adapter's "ID string"
    QLabel* l_scannerinfo = nullptr;   // what opening the stage found
    Tsv* sv_scannerini = nullptr;      // hidden: the ID string last opened, kept in the settings
    // Draw tab
    Trg* rg_diacolors = nullptr;
    Tevp* evp_dark = nullptr;
    Tevp* evp_bright = nullptr;
    Tb* bsw_colbackground = nullptr;
    Tb* bsw_coltext = nullptr;
    Tb* bsw_coldefault = nullptr;
    Tb* bsw_diasload = nullptr;
    Tb* bsw_diassave = nullptr;
    Tcb* cb_diaautoload = nullptr;
    Tcb* cb_diaautosave = nullptr;
    Tev* ev_showdiv = nullptr; // "each X shot will shown while external scanning"
    // Centre
    sonavix::TFlatPanel* fp_mitte = nullptr;
    sonavix::TFlatPanel* fp_maintop = nullptr;
    QLabel* l_simulation = nullptr;
    sonavix::TFlatPanel* fp_mode = nullptr;
    sonavix::TFlatSpeedButton* bsw_amode = nullptr;
    sonavix::TFlatSpeedButton* bsw_bmode = nullptr;
    sonavix::TFlatSpeedButton* bsw_mmode = nullptr;
    sonavix::TFlatSpeedButton* bsw_ctmode = nullptr;
    sonavix::TFlatSpeedButton* bsw_imag = nullptr;
    sonavix::TFlatSpeedButton* bsw_SFS = nullptr;
    // Right
    sonavix::TFlatPanel* p_navir = nullptr;
    Tcollapse* cp_navir = nullptr;
    sonavix::TFlatPanel* fp_navir = nullptr;
    QLabel* l_workplace = nullptr;
    QLabel* l_rawhold = nullptr; // shown while raw saving is held
    QScrollArea* sb_info = nullptr;
    Tcollapse* cp_warnings = nullptr;
    Tsv* sv_warnsimul = nullptr;
    Tsv* sv_warnfft = nullptr;
    Tsv* sv_warnoverrun = nullptr;
    Tsv* sv_warnframerate = nullptr;
    Tsv* sv_average = nullptr;
    Tsv* sv_trigger = nullptr;
    Tcollapse* cp_infor = nullptr;
    Tsv* sv_rt = nullptr;
    Tsv* sv_output = nullptr;
    Tsv* sv_gain = nullptr;
    Tsv* sv_probe1 = nullptr;
    Tsv* sv_probe2 = nullptr;
    Tsv* sv_ss = nullptr;
    Tsv* sv_times = nullptr;
    Tscannerpanel* cp_scannerstatus = nullptr;
    Tfr_about* fr_about = nullptr;
    Tb* fb_refreshfront = nullptr;
    // Bottom: the information toolbar, shown only while printing.
    QToolBar* tb1 = nullptr;

    // Menus
    QMenuBar* mainmenu = nullptr;
    QMenu* m_special = nullptr;
    QMenu* m_setup = nullptr;
    QAction* m_exit = nullptr;
    QAction* m_about = nullptr;
    QAction* m_print = nullptr;
    QAction* m_config = nullptr;
    QAction* m_presets = nullptr;
    QAction* m_getdata = nullptr;
    QAction* m_StartStop = nullptr;
    QAction* m_rawsave = nullptr;
    QAction* m_hilbert = nullptr;
    QAction* m_fft = nullptr;
    QAction* m_cepstrum = nullptr;
    QAction* m_params = nullptr;
    QAction* m_showdef = nullptr;
    QAction* m_orvi = nullptr;
    QAction* m_koenner = nullptr;
    QAction* m_selectsimdat = nullptr;
    QAction* m_useselectedsimdat = nullptr;

protected:
    void FormCreate() override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // aparamain from the controls; a change against lparamain rebuilds what it concerns.
    void apply_display_params();
    QPointer<QWidget> user_tab_, prev_tab_;
    bool pushing_params_ = false; // set_forvi is giving the control window its values
    bool up_ = false;             // the start has finished, the window is shown

    // The top bar of the centre: the mode buttons and the page's buttons on one row, or on
    // two when one is too narrow for both.
    void arrange_top_bar();
    bool arranging_top_ = false;

private:
    void build_left();
    void build_centre();
    void build_right();
    void build_menus();
    void redraw_warnings();
    void switch_side_panel(bool left, bool expand);
    // The Scanner tab follows the "Scanner" panel (the stage online).
    void show_scanner_tab();

public:
    // The stage's USB panel: the information label + 90 pixels; its group grows with it.
    void fit_scannerusb();
    // Width of the info column: 120 pixels, 150 while it scrolls, more where a status text
    // needs it.
    void fit_info_column();

private:
    void fit_info_column_now();
    bool info_fit_pending_ = false;

public:
};
