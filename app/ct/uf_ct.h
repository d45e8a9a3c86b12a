#pragma once
// The CT window: the CT parameters, the diagram selection, the image levels, the save choices
// and the Start, Cancel and Break buttons, and three columns of displays (A-scan, TGC and the
// attenuation/velocity diagram; three amplitude images; three velocity images). The window is
// never shown itself: the main window takes its parameter column into the "CT-mode" tab, its
// button bar into its top bar and its display area into its centre. It also opens the stage
// for every mode.
#include "foundation/controls/k_CollapsePanel.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/forms/k_autoform.h"
#include "foundation/widgets/k_fbutton.h"
#include "platform/flatpanel/flatpanel.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>

class Tfr_dia;
class Tfr_diaf;
class Tfr_ct;
struct RealMatrix;

class Tf_ct : public TFautoform {
    Q_OBJECT
public:
    explicit Tf_ct(QWidget* owner = nullptr);
    ~Tf_ct() override;

    // Expert parts ("show all shots", "special", "CT raw save") follow the expert flag.
    void show_it();
    // The CT mode was chosen: the stage is opened when it is not, the buttons set for idle.
    void activate();
    bool check_scanner();
    bool openscanner();
    void closescanner();

    // Handlers.
    void diaselection(QObject* Sender = nullptr);
    void fr_dia1ScopeXAxisZoomOffClick(QObject* Sender = nullptr);
    void bsw_sharpClick(QObject* Sender = nullptr);
    void bsw_orgClick(QObject* Sender = nullptr);
    void bsw_smoothClick(QObject* Sender = nullptr);
    // Sample s of an image's X axis as (n - round(s)) * step, one decimal.
    void wscopeAxisCustomLabel(double value, QString* text);
    void ev_levelchanged(QObject* Sender = nullptr);
    void p_mitteResize(QObject* Sender = nullptr);
    void b_startClick(QObject* Sender = nullptr);
    void b_cancelClick(QObject* Sender = nullptr);
    void bsw_breakClick(QObject* Sender = nullptr);
    // The buttons and the borrowed main-window parts back to idle after a CT.
    void end_ct_ui();

    // The six images from the current buffers, or emptied.
    void show_images();
    void clear_images();
    // The image area accepts input (disabled in continuous mode except while a break waits).
    void set_image_area_enabled(bool on);
    // Waits (processing messages) while Break is down, releasing it on a cancel. Caption and
    // width are those of the break being waited for.
    void wait_break(const QString& caption, int width);
    // The button bar as wide as its buttons and boxes.
    void fit_buttons();

    bool from_diaselection = false;
    bool fis_init = false;

    // Parameter column (moved into the main window's "CT-mode" tab).
    QScrollArea* pc_scrollbox = nullptr;
    sonavix::TFlatPanel* p_scrollbox = nullptr;
    Tcollapse* cp_ctparams = nullptr;
    Tev* ev_speed = nullptr;
    Tev* ev_length = nullptr;
    Tev* ev_angle = nullptr;
    Tev* ev_accu = nullptr;
    Tev* ev_velorange = nullptr;
    Tcb* cb_externaltrigger = nullptr;
    Tcollapse* cp_diaselection = nullptr;
    Tmcb* cb_dia11 = nullptr;
    Tmcb* cb_dia12 = nullptr;
    Tmcb* cb_dia13 = nullptr;
    Tmcb* cb_dia21 = nullptr;
    Tmcb* cb_dia22 = nullptr;
    Tmcb* cb_dia23 = nullptr;
    Tmcb* cb_dia31 = nullptr;
    Tmcb* cb_dia32 = nullptr;
    Tmcb* cb_dia33 = nullptr;
    Tcollapse* cp_levels = nullptr;
    Tev* ev_levelmin = nullptr;
    Tev* ev_levelmax = nullptr;
    Tmcb* cb_showlevel = nullptr;
    Tmcb* cb_levelgray = nullptr;
    Tmcb* cb_levelinvert = nullptr;
    Tmcb* cb_levelminmax = nullptr;
    Tcollapse* cp_savedata = nullptr;
    Tcb* cb_ctresults = nullptr;
    Trg* rg_ctorg = nullptr;
    Tcb* cb_ctrawsave = nullptr;
    Tcollapse* cp_special = nullptr;
    Tfbutton* bsw_sharp = nullptr;
    Tfbutton* bsw_org = nullptr;
    Tfbutton* bsw_smooth = nullptr;

    // Button bar (moved into the main window's top bar).
    sonavix::TFlatPanel* fp_buttons = nullptr;
    Tfbutton* b_start = nullptr;
    Tfbutton* b_cancel = nullptr;
    Tfbutton* bsw_break = nullptr;
    Tcb* cb_linebreak = nullptr;
    Tcb* cb_shotbreak = nullptr;
    Tcb* cb_showall = nullptr;

    // Display area (moved into the main window's centre).
    sonavix::TFlatPanel* p_mitte = nullptr;
    Tcollapse* cp_mil = nullptr;
    Tcollapse* cp_amp = nullptr;
    Tcollapse* cp_vel = nullptr;
    Tfr_diaf* fr_dia1 = nullptr; // A-scan
    Tfr_dia* fr_dia2 = nullptr;  // TGC
    Tfr_dia* fr_dia3 = nullptr;  // attenuation and sound velocity over the line
    Tfr_ct* fr_amp1 = nullptr;
    Tfr_ct* fr_amp2 = nullptr;
    Tfr_ct* fr_amp3 = nullptr;
    Tfr_ct* fr_vel1 = nullptr;
    Tfr_ct* fr_vel2 = nullptr;
    Tfr_ct* fr_vel3 = nullptr;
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
    void apply_filter(const RealMatrix* kernel);

    bool arranging_ = false;
    QPointer<QWidget> own_mitte_;
    QPointer<QWidget> own_scrollbox_;
    QPointer<QWidget> own_buttons_;
};
