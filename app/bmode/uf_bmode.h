#pragma once
// The B-mode and M-mode page: the image (a waterfall whose columns are shots and whose rows are
// depths), the current A-scan and the TGC curve turned upright beside it, the image's level,
// width and stage settings, and the runs its start button drives (uf_bmode_run.cpp): the
// free-running B-scan and M-scan, step-and-shoot and the continuous stage scan. The page itself
// is never shown: the main window takes its diagram panel p_mitte, its settings column
// pc_scrollbox and its button panel fp_buttons.
#include "app/diagrams/u_dias.h"
#include "foundation/controls/k_CollapsePanel.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/forms/k_autoform.h"
#include "platform/flatbutton/flatbutton.h"
#include "platform/flatpanel/flatpanel.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>

class Tfr_dia;
class Tfr_diaf;
class Tfr_2dia;
class Tsplitter;

// The image's part of the diagram panel's width and the A-scan's part of the rest; in memory only.
extern float image_share;
extern float ascan_share;
// The running stage scan adds the image lines itself (the drawing leaves them alone).
extern bool bscan_lines_by_loop;

class Tf_bmode : public TFautoform {
    Q_OBJECT
public:
    explicit Tf_bmode(QWidget* owner = nullptr);
    ~Tf_bmode() override;

    void show_it();
    void cursorchange(QObject* Sender = nullptr);
    // The image's x axis: columns, range and label by mode and "is equal to".
    void timewidthchange(QObject* Sender = nullptr);
    // Layout by the "Dia" boxes; the image share is taken from the panel first.
    void diaselection(QObject* Sender = nullptr);
    void p_mitteResize(QObject* Sender = nullptr);
    void ev_levelchanged(QObject* Sender = nullptr);
    void ev_mmodewidthvaluechanged(QObject* Sender = nullptr);
    void rg_scantypClick(QObject* Sender = nullptr);
    void zoom_change(QObject* Sender = nullptr);
    void fr_2diawscopeZoomChanged(QObject* Sender = nullptr);
    // Texts of the image's axes at a value (empty: the scope's own label).
    QString image_ylabel(double v) const;
    QString image_xlabel(double v) const;

    // The start button: one whole run (uf_bmode_run.cpp).
    void bsw_startClick(QObject* Sender = nullptr);

    // Counters of the image (the drawing and the runs keep them).
    bscan_counters counters;
    int& xpos = counters.xpos;
    int& bfirstz = counters.bfirstz;
    int& blastz = counters.blastz;
    int& blostz = counters.blostz;
    double& bmesstime = counters.bmesstime;

    // Kind of the last run: 0 none, 1 free B-scan, 2 M-scan, 3 step-and-shoot, 4 continuous.
    int run_kind = 0;
    // Stage positions (nm, X) of the shots of the last step-and-shoot run.
    std::vector<int> shot_positions;
    // Distance in mm between the columns of a stage run's image (0: the columns spread over the
    // path length); each column is centred on its shot's X.
    double column_pitch_mm = 0;
    // State of the last stage-driven run (bmode::run_state), -1 before any.
    int run_state = -1;
    // Longest wait for the stage's return beyond the expected move time, ms.
    int return_margin_ms = 5000;

    // Diagram panel.
    sonavix::TFlatPanel* p_mitte = nullptr;
    Tfr_2dia* fr_2dia = nullptr;
    Tfr_diaf* fr_dia1 = nullptr;
    Tfr_dia* fr_dia2 = nullptr;
    Tsplitter* spl_x1 = nullptr;
    Tsplitter* spl_x2 = nullptr;
    QLabel* l_nothing = nullptr;

    // Settings column.
    QScrollArea* pc_scrollbox = nullptr;
    sonavix::TFlatPanel* p_scrollbox = nullptr;
    Tcollapse* cp_diaselection = nullptr;
    Tcb* cb_dia1 = nullptr;
    Tcb* cb_dia2 = nullptr;
    Tcb* cb_dia3 = nullptr;
    Trg* rg_scantyp = nullptr;
    Tcollapse* cp_levels = nullptr;
    Tcb* cb_showlevel = nullptr;
    Tcb* cb_levelgray = nullptr;
    Tcb* cb_levelinvert = nullptr;
    Tcb* cb_levelminmax = nullptr;
    Tev* ev_levelmax = nullptr;
    Tev* ev_levelmin = nullptr;
    Tcollapse* cp_width = nullptr;
    Tev* ev_mmodewidth = nullptr;
    Tsv* sv_shots = nullptr;
    Tsv* sv_mtime = nullptr;
    Tcb* cb_mtime = nullptr;
    Tev* ev_pathlength = nullptr;
    Tcollapse* cp_scannercontrol = nullptr;
    Tev* ev_ctspeed = nullptr;
    Tcb* cb_externaltrigger = nullptr;
    Tev* ev_ctwidth = nullptr;
    Tev* ev_ctaccu = nullptr;
    Trg* rg_direction = nullptr;

    // Start button panel (moved into the main window's top bar).
    sonavix::TFlatPanel* fp_buttons = nullptr;
    sonavix::TFlatSpeedButton* bsw_start = nullptr;

protected:
    void FormCreate() override;
    void walk_controls(bool raus, const QString& section) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void build_mitte();
    void build_controls();
    void setup_frames();
    // The runs (uf_bmode_run.cpp).
    void run_start();
    void run_stop();
    void loop_free();
    void loop_step_and_shoot(double w, double a, int d, int speed);
    void loop_continuous(double w, double a, int d, int speed);
    void image_line_from_arrays();
    // A replayed stage scan (the ring replays a file): the next row read is the one recorded for
    // the shot number index at travel_mm along the path; false when the recording has none.
    bool replay_goto(double travel_mm, int index);
    // The recording of this replay could not be loaded: said once, and the run ends.
    bool replay_lost_ = false;
    // The replayed shots of the pulses from .. upto - 1 (mm_per_pulse apart) into the ring, shot
    // counters numbered by pulse; returns upto.
    int replay_pulses(int from, int upto, double mm_per_pulse);
    bool wait_stage_return(double expected_s);
    void let_messages_run();

    bool fr_2dia_inzooming = false;
    bool ready_ = false; // the creation handler has run
    bool arranging_ = false;
    bool in_run_ = false;
    QPointer<QWidget> own_mitte_;
    QPointer<QWidget> own_scrollbox_;
    QPointer<QWidget> own_buttons_;
};
