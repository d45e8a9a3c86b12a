#pragma once
// The main window's "Scanner" tab: direct control of the positioning stage (o_axo). It moves X by
// a path and Z by an angle, finds and defines the zero point against an X end switch, cancels
// moves and switches the axis currents. After every move the currents follow "current on/off
// (normally off !)" and the "Scanner" panel is refreshed. Distances to the stage are whole nm.
// While a run holds the stage (RunHold) the handlers refuse, except "Cancel moving". A move of
// the tab holds the stage in the same way until it ends.
#include "foundation/controls/k_CollapsePanel.h"
#include "foundation/controls/k_valuewins.h"

#include <QWidget>

#include <cstdint>

class Tscannertab : public QWidget {
    Q_OBJECT

public:
    explicit Tscannertab(QWidget* parent = nullptr);

    void b_movepathClick();
    void b_moveangleClick();
    void b_movecancelClick();
    void b_move2zeroClick();
    void b_defzeroClick();
    void cb_allcurrentClick();
    void b_showdefClick();
    void b_showmoveClick();
    // The stage's status and current events: the "Scanner" panel.
    static void sc_show_pos();

    // How many times "Move to zero point" drives X against its end switch.
    static constexpr int zero_attempts = 6;

    Tcollapse* cp_special = nullptr; // expert only
    Tb* b_showdef = nullptr;
    Tb* b_showmove = nullptr;
    Trg* rg_direction = nullptr;
    Tev* ev_length = nullptr;
    Tev* ev_angle = nullptr;
    Tev* ev_speed = nullptr;
    Tb* b_movepath = nullptr;
    Tb* b_moveangle = nullptr;
    Tb* b_movecancel = nullptr;
    Tev* ev_zeropath = nullptr;
    Trg* rg_zerodir = nullptr;
    Tb* b_move2zero = nullptr;
    Tb* b_defzero = nullptr;
    Tcb* cb_allcurrent = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Currents as the box says, the panel refreshed.
    void after_move();
    void hook_events();
    std::uint8_t speed() const;
};
