#pragma once
// Tf_axomove ("movetest"): the stage's service window. Shows the firmware version, the
// controller state, positions, end switches and axis currents, and offers single moves with
// repetitions, moves to a target, the interpolated X/Y move, zeroing, stop, controller reset,
// currents off and the command test loop. The stage writes its status controls through
// TaxoWindows. Moves wait inside the click handlers and let pending events run, so "stop move"
// works during a move.
#include "foundation/controls/brelk2014.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/forms/k_autoform.h"
#include "instrument/stage/k_axo.h"
#include "instrument/stagewin/stagewin_kind.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

#include <array>
#include <functional>

class Tf_axomove : public stagewin::Form {
    Q_OBJECT

public:
    explicit Tf_axomove(Taxo* stage, QWidget* owner = nullptr);
    ~Tf_axomove() override;

    // Speed label of the chosen axis at the window's speed.
    void show_calculations();
    void FormShow();
    // While a run holds the stage, what moves it, switches its currents or resets it takes no
    // input (the displays stay), and the handlers refuse; "stop move" stays.
    void hold(bool on);

    // --- handlers ---
    void changed();
    void m_koennerClick();
    void m_resolutionClick();
    void m_aboutClick();
    void b_closeClick();
    void bp_usbopenClick();
    void b_stopClick();
    void b_fixoffClick();
    void b_zeroClick();
    void b_movetozeroClick();
    void b_movetoClick();
    void b_movexyClick();
    void b_moveClick(QObject* Sender);
    void b_mcresetClick();
    void bp_testClick();
    void cp_statusResize();

    // --- controls ---
    // Holds the panels; scrolls them when the screen is lower than the window's content.
    QScrollArea* sa_body;
    stagewin::Tcp* cp_buttons;
    Tb* b_close;
    Tbp* bp_usbopen;
    Tb* b_mcreset;
    Tb* b_fixoff;
    QLabel* l_error;
    Tb* b_stop;
    QLabel* l_version;
    stagewin::Tcp* cp_status;
    Trg* rg_MC;
    sonavix::TFlatPanel* p_positions;
    sonavix::TFlatPanel* p_currents;
    stagewin::Tsv* sv_xap;
    stagewin::Tsv* sv_yap;
    stagewin::Tsv* sv_zap;
    stagewin::Tsv* sv_xep;
    stagewin::Tsv* sv_yep;
    stagewin::Tsv* sv_zep;
    Trg* rg_vollstrom;
    std::array<sonavix::TFlatPanel*, 3> p_axis{};
    Tcb* cb_xfix;
    Tcb* cb_yfix;
    Tcb* cb_zfix;
    Trg* rg_xreduce;
    Trg* rg_yreduce;
    Trg* rg_zreduce;
    stagewin::Tcp* cp_moving;
    sonavix::TFlatPanel* p_moveone;
    Trg* rg_axis;
    Trg* rg_direction;
    stagewin::Tev* ev_speed;
    QLabel* l_speed;
    std::array<stagewin::Tev*, 4> ev_fahr{};
    std::array<Tb*, 4> b_move{};
    stagewin::Tev* evrepeat; // null in the stage library (one move per click)
    QLabel* l_moved;
    sonavix::TFlatPanel* p_moveto;
    stagewin::Tev* ev_xp;
    stagewin::Tev* ev_yp;
    stagewin::Tev* ev_zp;
    Tb* b_zero;
    Tb* b_movetozero;
    Tb* b_moveto;
    sonavix::TFlatPanel* p_movexy;
    stagewin::Tevp* evp_xy;
    Tb* b_movexy;
    Tbp* bp_test;
    QLabel* Label5;
    QAction* m_resolution;
    QAction* m_koenner;
    QAction* m_mill;
    QAction* m_about;

    QPointer<Taxo> stage;

    // Shows the about box; set by the layer that owns it.
    static inline std::function<void()> show_about_box;

protected:
    void FormCreate() override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void build_status();
    void build_moving();
    void arrange_moveto();
    // Height of the panels shown: what the scroll area's content needs.
    int content_height() const;
    QWidget* body() const { return sa_body->widget(); }
    bool held() const { return stage && stage->held(); }
};
