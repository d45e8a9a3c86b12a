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

    // Puts id into the definitions window's ID field, opens the link and initialises the
    // controller; true when the error code is 0.
    bool openstr(const QString& id);
    QString errtxt(int code) override;
    void set_zero();
    // One axis after the other (X, Y, Z) with the currents switched on first; no current
    // reduction after each axis beyond what a move itself does. False with the first failing
    // move's code in the error field.
    bool move_to(std::uint8_t speed, const int3arr& zpos);
    bool axes_enabled(std::uint8_t achse, bool an);
    // Switches the currents off (opening the link when needed) and closes the link; the
    // windows are left alone (the end of the host process).
    void release();
    int stage_err() const { return ferr; }
};
