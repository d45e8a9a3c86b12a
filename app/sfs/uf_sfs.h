#pragma once
// The sound-field window: the parameters of the line and angle scans, the diagram selection,
// the waterfall levels and the Start, Cancel and Break buttons, and the displays (A-scan, TGC
// and the "Sound Field Scan" diagram beside a waterfall of the angle scan's arcs). Like the CT
// window it is never shown itself: the main window takes its parameter column into the "SFS"
// tab, its button bar into its top bar and its display area into its centre.
#include "foundation/controls/k_CollapsePanel.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/controls/k_valuewins_evp.h"
#include "foundation/forms/k_autoform.h"
#include "foundation/widgets/k_fbutton.h"
#include "platform/flatpanel/flatpanel.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>

class Tfr_dia;
class Tfr_diaf;
class Tfr_2dia;
class Tsplitter;

class Tf_sfs : public TFautoform {
    Q_OBJECT
public:
    explicit Tf_sfs(QWidget* owner = nullptr);
    ~Tf_sfs() override;

    // Expert parts (angle scan, waterfall, breaks, rawsave, "special", "show all shots").
    void show_it();
    // The mode was chosen: the stage is opened when it is not, the buttons set for idle.
    void activate();
    // kind 1 line scan, 2 angle scan.
    void startClick(int kind);
    // Delta length and the basin limit of the angle scan's parameters.
    void check_beckenlength();
    void zoom_fr2dia(QObject* Sender = nullptr);
    void evp_sfscolorvaluechanged(QObject* Sender = nullptr);
    void fr_dia1ScopeXAxisZoomOffClick(QObject* Sender = nullptr);

    void b_startlsClick(QObject* = nullptr) { startClick(1); }
    void b_startasClick(QObject* = nullptr) { startClick(2); }
    void b_cancelClick(QObject* Sender = nullptr);
    void bsw_breakClick(QObject* Sender = nullptr);
    void diaselection(QObject* Sender = nullptr);
    void p_mitteResize(QObject* Sender = nullptr);
    void ev_acculvaluechanged(QObject* Sender = nullptr);
    void fb_resetsfsdiaClick(QObject* Sender = nullptr);
    void cb_autocolorClick(QObject* Sender = nullptr);
    void cb_inverseClick(QObject* Sender = nullptr);
    void cb_verticalClick(QObject* Sender = nullptr);
    // Labels and cell range of the waterfall of the angle scans.
    void image_axes();
    // The buttons and the borrowed main-window parts back to idle after a scan.
    void end_sfs_ui();

    // The display area accepts input (disabled while a scan runs, except during a break).
    void set_display_enabled(bool on);
    // Waits (processing messages) while Break is down; caption and width of the break.
    void wait_break(const QString& caption, int width, const QString& after = QStringLiteral("Break Scan"));
    void fit_buttons();

    bool inchange_length = true;
    float splx_proz = 0.7f;
    bool from_diaselection = false;
    int chnr = 0;
    // The "Sound Field Scan" diagram holds an angle scan's arcs (until "reset sfs dia").
    bool arcs_shown = false;
    float anglescanlength = 0;
    bool fis_init = false;

    // Parameter column (moved into the main window's "SFS" tab).
    QScrollArea* pc_scrollbox = nullptr;
    sonavix::TFlatPanel* p_scrollbox = nullptr;
    Tcollapse* cp_scanparams = nullptr;
    Tev* ev_speed = nullptr;
    Trg* rg_direction = nullptr;
    Tcb* cb_externaltrigger = nullptr;
    Tcollapse* cp_lineparams = nullptr;
    Tev* ev_length = nullptr;
    Tev* ev_accul = nullptr;
    Tcb* cb_centerl = nullptr;
    Tcollapse* cp_angleparams = nullptr;
    Tev* ev_lineoffset = nullptr;
    Tev* ev_width = nullptr;
    Tev* ev_accuw = nullptr;
    Tev* ev_anganz = nullptr;
    Tev* ev_anglelength = nullptr;
    Tev* ev_angdl = nullptr;
    Tcb* cb_angledat = nullptr;
    Tcb* cb_winfak = nullptr;
    Tcollapse* cp_special = nullptr;
    Tfbutton* fb_resetsfsdia = nullptr;
    Tcollapse* cp_diaselection = nullptr;
    Tmcb* cb_dia11 = nullptr;
    Tmcb* cb_dia12 = nullptr;
    Tmcb* cb_dia13 = nullptr;
    Tmcb* cb_dia2 = nullptr;
    Tcollapse* cp_sfspara = nullptr;
    Tevp* evp_sfscolor = nullptr;
    Tcb* cb_autocolor = nullptr;
    Tcb* cb_inverse = nullptr;
    Tcb* cb_vertical = nullptr;

    // Button bar (moved into the main window's top bar).
    sonavix::TFlatPanel* fp_buttons = nullptr;
    Tfbutton* b_startls = nullptr;
    Tfbutton* b_startas = nullptr;
    Tfbutton* b_cancel = nullptr;
    Tfbutton* bsw_break = nullptr;
    Tcb* cb_linebreak = nullptr;
    Tcb* cb_shotbreak = nullptr;
    Tcb* cb_showall = nullptr;
    Tcb* cb_sfsrawsave = nullptr;

    // Display area (moved into the main window's centre).
    sonavix::TFlatPanel* p_mitte = nullptr;
    Tcollapse* cp_mil = nullptr;
    Tcollapse* cp_sfs = nullptr;
    Tsplitter* spl_x = nullptr;
    Tfr_diaf* fr_dia1 = nullptr; // A-scan
    Tfr_dia* fr_dia2 = nullptr;  // TGC
    Tfr_dia* fr_dia3 = nullptr;  // "Sound Field Scan"
    Tfr_2dia* fr_2dia = nullptr; // "Scans": one row per arc
    QLabel* l_nothing = nullptr;

protected:
    void FormCreate() override;
    void walk_controls(bool raus, const QString& section) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void build_params();
    void build_buttons();
    void build_mitte();
    void setup_frames();

    bool arranging_ = false;
    QPointer<QWidget> own_mitte_;
    QPointer<QWidget> own_scrollbox_;
    QPointer<QWidget> own_buttons_;
};
