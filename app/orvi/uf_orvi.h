#pragma once
// Tf_orvi ("parameter"): the expert window of the ORVI unit. Its controls hold every value of the
// measuring parameter set; through it the program turns them into the set and the parameter
// block, starts and stops the acquisition, fetches and shows the unit's information and hears of
// changes of the USB connection. It owns the driver o_orvi and answers the driver's questions
// (TOrviControl). Files: building the controls and the window's life (uf_orvi.cpp,
// uf_orvi_build.cpp), the parameter handling (uf_orvi_params.cpp), the unit and the acquisition
// (uf_orvi_unit.cpp), the statistics of every fetch and the diagram layout (uf_orvi_show.cpp),
// the service functions: measure loop, trigger test, circle files, files (uf_orvi_service.cpp).
#include "foundation/controls/k_CollapsePanel.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/forms/k_autoform.h"
#include "foundation/math/bk_mathe.h"
#include "foundation/stopwatch/bk_otimer.h"
#include "foundation/types/bkvar.h"
#include "instrument/orvi/orvi_control.h"
#include "instrument/params/orvi_type.h"
#include "platform/flatbutton/flatbutton.h"
#include "platform/flatpanel/flatpanel.h"

#include <QLabel>

#include <array>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QScrollArea;
class QTimer;
class Tfbutton;
class Tfr_dia;

// --- globals of the unit: the test diagram's time axis and the statistics of the fetches ---
extern Arrsingle time_axis;     // x values of the test diagram in us, one per sample
extern o_timer meas_timer;      // read by messung_anzeigen
extern o_mw meas_mean;          // call-to-call times of messung_anzeigen in ms (capacity 20)
extern int show_count;          // calls since the last statistics display
extern int refresh_step;        // rotating selector of the refresh work
extern int short_count;         // calls with fewer than 3 samples
extern int max_rb1, max_rb2;    // largest driver rb1 and rb2 since the last display
extern int max_rounds;          // largest number of read rounds of one fetch since then
extern double last_show_time;   // meas_timer reading (us) of the last statistics display
extern double prev_call_time;   // meas_timer readings of the previous and the current call
extern double cur_call_time;

class Tf_orvi : public TFautoform {
    Q_OBJECT

public:
    explicit Tf_orvi(QWidget* owner = nullptr);
    // Frees the driver o_orvi.
    ~Tf_orvi() override;

    // --- operations other windows call (uf_orvi_params.cpp, uf_orvi_unit.cpp) ---
    // Controls into the parameter set; restarts a running acquisition for levels 2 and 3.
    void para_change(QObject* Sender);
    // The unit's information into the set and the controls; always true.
    bool get_mcinfo();
    // Applies the change level of the unit's info bytes.
    void get_info();
    void update_mcinfo();
    bool Start_ADC();
    void Stop_ADC();
    // After a replay the controls hold the recording's settings (its T/R, gain, switch source).
    // Once the unit is back, its own state is taken as the end of a live run takes it: the front
    // switches chosen and the unit's information read. True when it was taken (the caller shows
    // it); nothing happens while the ring still replays, without a unit, or when no replay set
    // the controls since.
    bool take_unit_state();
    // Handler of the driver's change notification.
    void update_usb(QObject* Sender);
    void show_it();
    void show_mc(QObject* Sender);
    void init();
    void ev_timervaluechanged(QObject* Sender);
    void ev_averagevaluechanged(QObject* Sender);
    void bsw_usbClick(QObject* Sender);
    void fb_mcinfoClick(QObject* Sender);
    // Statistics of one fetch (count: samples per channel, negative when nothing came).
    void messung_anzeigen(int anzin);
    // The change level (0..3) of taking the controls into aparaset.
    int take_form_values();
    void controls_to_paraset(p_paraset p);
    void paraset_to_controls(p_paraset p);
    // Output and gain values from the knob positions while the set's front switches rule.
    void knobs_to_values(const r_paraset* p = &aparaset);
    // The output and the gain in use, as shown and saved: the knob's "NN dB" while the front
    // switches set them, "PC " and the value the program gives the unit while it sets them.
    QString output_text() const;
    QString gain_text() const;
    void set_time_axis();
    // 0 the program sets gain, output and trigger; 1 the unit's front switches do.
    void show_switchmode(int mode);
    // The driver's trigger report in front-switch mode.
    void set_rg_trigger(int index);
    // Interval of the measuring timer for the current draw frequency (five ticks per frame).
    int messtimer_interval() const;

    // The measure button ("measure") is down; the simulation's end releases it.
    bool bp_measure_down() const;
    void release_measure();
    // What the driver calls back.
    TOrviControl* control() const;

    // --- handlers ---
    void rg_SchalterClick(QObject* Sender);
    void rg_typClick(QObject* Sender);
    void cb_doubleClick(QObject* Sender);
    void cb_correctreadingClick(QObject* Sender);
    void b_readonemoreClick(QObject* Sender);
    void cb_rawsaveClick(QObject* Sender);
    // The ring could not write the raw file: raw saving stops here and in the main window
    // ("&raw save" and the menu check are released) and text is shown once.
    void raw_saving_stopped(const QString& text);
    void btnResetClick(QObject* Sender);
    void ev_prfsollvaluechanged(QObject* Sender);
    void ev_scanzvaluechanged(QObject* Sender);
    void ev_splvaluechanged(QObject* Sender);
    // The driver's parameter-echo time-out and its two adapter latencies.
    void ev_paratoutvaluechanged(QObject* Sender);
    void ev_latenz_changed(QObject* Sender);
    void b_closeClick(QObject* Sender);
    // Diagram layout: fr_dia2 and fr_dia3 shown with " dias2", fr_dia1 above them.
    void cb_dia2Click(QObject* Sender);
    void FP_diaResize(QObject* Sender);

    // --- service functions (uf_orvi_service.cpp) ---
    // "measure": the window's own blocking measure loop while the button is down.
    void bp_measureClick(QObject* Sender);
    void measure_loop();
    // Moves the stage with its trigger output on and counts the shots the pulses gave.
    void b_triggertestClick(QObject* Sender);
    // The whole ring into a circle file named after the date and time.
    void b_savecircleClick(QObject* Sender);
    void ev_autosavetimevaluechanged(QObject* Sender);
    void cb_autosavetimeClick(QObject* Sender);
    void autocircletimerTimer();
    void b_convert2asciiClick(QObject* Sender);
    void sv_rawdatClick(QObject* Sender);
    void sv_simamodeClick(QObject* Sender);
    void sv_simbmodeClick(QObject* Sender);
    void sv_simmmodeClick(QObject* Sender);
    void sv_simctmodeClick(QObject* Sender);
    // Open dialog for a simulation file; the chosen file becomes name and the ring's simdat.
    void choose_simfile(QString& name, Tsv* panel);
    void rg_mainsizeClick(QObject* Sender);
    // The files panel and the program's file names agree (at init).
    void reconcile_files();
    // Curve 0 of fr_dia2 and fr_dia3: the ring's per-row error counts and queue fills.
    void show_ring_curves();

    // --- fields ---
    // Fired when the unit's information changed the parameters (lastinfochange: the level).
    std::function<void(QObject*)> oninfochange;
    // Fired by update_usb after every connection change.
    std::function<void(QObject*)> onorvichange;
    float dz_show = 0; // last measured display period, us
    bool para_changing = false;
    int lastinfochange = 0;

    // --- controls ---
    QScrollArea* sb_controls = nullptr;
    sonavix::TFlatPanel* p_controls = nullptr;
    sonavix::TFlatPanel* p_col1 = nullptr;
    sonavix::TFlatPanel* p_col2 = nullptr;
    // Top block
    sonavix::TFlatPanel* p_top = nullptr;
    Tb* b_close = nullptr;
    sonavix::TFlatSpeedButton* bsw_usb = nullptr;
    Tb* b_mcreset = nullptr;
    Tfbutton* fb_mcinfo = nullptr;
    Tbp* bp_measure = nullptr;
    Trg* rg_typ = nullptr;
    Trg* rg_Schalter = nullptr;
    Trg* rg_syncrefresh = nullptr;
    Tcb* cb_double = nullptr;
    Trg* rg_MCstatus = nullptr;
    QLabel* l_adcinfo = nullptr;
    // "params1"
    Tcollapse* cp_params1 = nullptr;
    Trg* rg_samplerate = nullptr;
    Tev* ev_danz = nullptr;
    Tev* ev_delay = nullptr;
    Tev* ev_prt = nullptr;
    Tev* ev_prfsoll = nullptr;
    Tev* ev_prf = nullptr;
    Tev* ev_average = nullptr;
    Tev* ev_spldauer = nullptr;
    Tev* ev_spl = nullptr;
    Tev* ev_timer = nullptr;
    // "params2"
    Tcollapse* cp_params2 = nullptr;
    Tev* ev_Filter1 = nullptr;
    Tev* ev_Filter2 = nullptr;
    Trg* rg_adcset = nullptr;
    Tcb* cb_invert = nullptr;
    Tev* ev_paratout = nullptr;
    Tev* ev_latenz_fast = nullptr;
    Tev* ev_latenz_slow = nullptr;
    Ted* e_usbini1 = nullptr;
    Ted* e_usbini2 = nullptr;
    // "data read corrected"
    Tcollapse* cp_readcorrected = nullptr;
    Tcb* cb_correctreading = nullptr;
    Tb* b_readonemore = nullptr;
    Tcb* cb_bufleer = nullptr;
    // "knobs"
    Tcollapse* cp_knobs = nullptr;
    Trg* rg_trigger = nullptr;
    Trg* rg_rt = nullptr;
    Trg* rg_output = nullptr;
    Trg* rg_gain = nullptr;
    Tev* ev_trans = nullptr;
    Tev* ev_gain = nullptr;
    Trg* rg_sk1 = nullptr;
    Trg* rg_sk2 = nullptr;
    Tsv* sv_ss = nullptr;
    // "files"
    Tcollapse* cp_files = nullptr;
    Tcb* cb_rawsave = nullptr;
    Tcb* cb_autoname = nullptr;
    Tcb* cb_repeatsimul = nullptr;
    // "PC": "Channels", "Transmitter/receiver", "data"
    Tcollapse* cp_pc = nullptr;
    Tcollapse* cp_channels = nullptr;
    Tev* ev_scanz = nullptr;
    Trg* rg_sc1 = nullptr;
    Trg* rg_sc2 = nullptr;
    Trg* rg_sc3 = nullptr;
    Trg* rg_sc4 = nullptr;
    Tcollapse* cp_tr = nullptr;
    Trg* rg_rt1 = nullptr;
    Trg* rg_rt2 = nullptr;
    Trg* rg_rt3 = nullptr;
    Trg* rg_rt4 = nullptr;
    Tcollapse* cp_data = nullptr;
    Tcb* cb_dia2 = nullptr;
    Tsv* sv_anzin = nullptr;
    Tsv* sv_avg = nullptr;
    Tsv* sv_erranz = nullptr;
    Tsv* sv_buffer = nullptr;
    Tsv* sv_queanz = nullptr;
    Tsv* sv_time_anz = nullptr;
    Tsv* sv_atimefreq = nullptr;
    Tsv* sv_runs = nullptr;
    Tsv* sv_circle = nullptr;
    // Service functions
    Tcollapse* cp_service = nullptr;
    Tcb* cb_fft = nullptr;
    Tb* b_savecircle = nullptr;
    Tcb* cb_autosavetime = nullptr;
    Tev* ev_autosavetime = nullptr;
    QTimer* autocircletimer = nullptr;
    Tb* b_convert2ascii = nullptr;
    Tb* b_triggertest = nullptr;
    Tsv* sv_trig = nullptr;
    Tsv* sv_trig2 = nullptr;
    Trg* rg_mainsize = nullptr;
    Tsv* sv_rawdat = nullptr;
    Tsv* sv_simamode = nullptr;
    Tsv* sv_simbmode = nullptr;
    Tsv* sv_simmmode = nullptr;
    Tsv* sv_simctmode = nullptr;
    // Diagrams
    sonavix::TFlatPanel* FP_dia = nullptr;
    Tcollapse* cp_memo = nullptr;
    QPlainTextEdit* memo = nullptr;
    Tfr_dia* fr_dia1 = nullptr;
    Tfr_dia* fr_dia2 = nullptr;
    Tfr_dia* fr_dia3 = nullptr;

    // Per recorded channel 1..4: source choice and T/R choice (index 0 is channel 1).
    std::array<Trg*, 4> rg_sc{};
    std::array<Trg*, 4> rg_rtn{};

protected:
    void FormCreate() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    class Link;
    void build_columns();
    void build_top();
    void build_params();
    void build_knobs_files();
    void build_pc();
    void build_dias();
    void build_service();
    void connect_handlers();
    void connect_service();
    void set_file_panel(Tsv* panel, const QString& file);
    void fit_controls();
    void show_ss();

    std::unique_ptr<Link> link_;
    bool in_mcinfo_ = false; // get_mcinfo runs (inside the driver's start)
    bool hold_follow_ = false; // a restart through a passing change: the main window stays
    bool replay_settings_ = false; // a replay's file header set the controls
};
