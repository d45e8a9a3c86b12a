#pragma once
// The stage controller as the stage library builds it: the opening initialises the controller
// directly (no state check first), texts of the library's table, zeroing that only sets the
// positions, and switching currents that leaves the error code alone on failure.
#include "instrument/stage/k_axo.h"

#include <type_traits>

static_assert(std::is_same_v<Tusb, axo::Tusb>, "the stage library builds on its own USB layer");

class TaxoDll : public Taxo {
public:
    explicit TaxoDll(QObject* owner = nullptr);

    // an true: opens the link with the ID of the definitions window and initialises the
    // controller; an false closes. True when the error code is 0. The windows' "USB Open"
    // buttons and openstr come here.
    bool open(bool an) override;
    QString errtxt(int code) override;
    void set_zero() override;
    // One axis after the other (X, Y, Z) with the currents switched on first; no current
    // reduction after each axis beyond what a move itself does. False with the first failing
    // move's code in the error field.
    bool move_to(std::uint8_t speed, const int3arr& zpos) override;
    // Sends the stop only while the controller reports a PC move; in another state than idle
    // the link is reopened and the controller reset. Always ends the running move (300).
    // Returns 1 when the controller acknowledged the stop, else 0.
    int move_stop() override;
    bool axes_enabled(std::uint8_t achse, bool an) override;
    // A step count that cannot be read means the link was lost: 310.
    bool read_counter(int& out) override;
    // Switches the currents off (opening the link when needed) and closes the link; the
    // windows are left alone (the end of the host process).
    void release();
    int stage_err() const { return ferr; }
};
