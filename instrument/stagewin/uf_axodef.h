#pragma once
// Tf_axodef ("AXO Definitions & Resolutions 2"): the stage's mechanical definitions and
// settings. Per axis the pitch, motor steps per revolution, micro-stepping, direction, maximum
// path and positioning speed; the adapter's ID string; the current handling of moves; the step
// size of the X/Y move. Shows the derived step distance, angle and maximum speed, and saves its
// settings to or loads them from a file of their own.
#include "foundation/controls/brelk2014.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/forms/k_autoform.h"
#include "instrument/stage/axo_views.h"
#include "instrument/stage/k_axo.h"
#include "instrument/stagewin/stagewin_kind.h"

#include <QAction>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <array>

class Tf_axodef : public stagewin::Form {
    Q_OBJECT

public:
    explicit Tf_axodef(Taxo* stage, QWidget* owner = nullptr);
    ~Tf_axodef() override;

    // Calculation texts of the three axes and the X/Y accuracy; the stage's X/Y step size.
    void show_calculations();
    void FormShow();
    // The values of axis achse (1..3) as the stage takes them.
    axis_settings axis_values(int achse) const;
    // While a run holds the stage, its settings, its link and the loading of settings take no
    // input, and the link and load handlers refuse.
    void hold(bool on);

    // --- handlers ---
    void changed();
    void e_idsChange();
    void bp_usbopenClick();
    void m_moveClick();
    void m_koennerClick();
    void b_closeClick();
    void b_saveClick();
    void b_loadClick();
    void cb_millClick();
    void cp_buttonsResize();
    void p_saveResize();

    // --- controls, per axis X, Y, Z ---
    struct axis_controls {
        sonavix::TFlatPanel* panel = nullptr;
        stagewin::Tev* slope = nullptr;    // ev_xslope
        stagewin::Tev* number = nullptr;   // ev_xnumber
        Trg* stepsize = nullptr; // rg_xstepsize
        Tcb* invert = nullptr;   // cb_xinvert
        QLabel* minweg = nullptr; // l_xminweg
        stagewin::Tev* max = nullptr;      // ev_xmax
        stagewin::Tev* vposi = nullptr;    // ev_xvposi
    };
    std::array<axis_controls, 3> ax{};

    stagewin::Tcp* cp_hardware;
    stagewin::Tcp* cp_default;
    stagewin::Tcp* cp_special;
    stagewin::Tcp* cp_buttons;
    sonavix::TFlatPanel* p_ids;
    QLineEdit* e_ids;
    stagewin::Tsv* sv_ids;
    Tbp* bp_usbopen;
    QLabel* l_error;
    QLabel* l_usbinfo;
    sonavix::TFlatPanel* p_save;
    Tb* b_save;
    Tb* b_load;
    Tb* b_close;
    Tcb* cb_vollstrom;
    Tcb* cb_reduceaftermove;
    sonavix::TFlatPanel* p_slantwise;
    stagewin::Tev* ev_xystepsize;
    QLabel* l_accuracy;
    stagewin::Tev* ev_moverest;
    QAction* m_move;
    QMenu* m_spezial;
    QAction* m_koenner;

    QPointer<Taxo> stage;

protected:
    void FormCreate() override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void build_axis(int i);
    // Reads (raus false) or writes the window's settings from or to the file chosen.
    void settings_file(bool raus, const QString& file);
};
