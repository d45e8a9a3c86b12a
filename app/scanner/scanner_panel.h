#pragma once
// The main window's "Scanner" panel: where the stage is (X in mm, the rotation in degrees), its
// X end switches, the current reduction of the translation and rotation axes, the controller
// state, and the progress of a running scan. show_scanner_status (u_scanner) fills it.
#include "foundation/controls/k_CollapsePanel.h"
#include "foundation/controls/k_valuewins_sv.h"
#include "instrument/stage/axo_types.h"

#include <QString>

#include <cstdint>

// What the panel shows, gathered from the stage and the scan state.
struct scanner_view {
    bool stage = false;      // a stage object exists: switch cells and controller state are filled
    int3arr pos{};           // nm
    float angle = 0;         // degrees of pos Z
    std::int32_t left_colour = axo_colour_ok;  // X end switches (TColor)
    std::int32_t right_colour = axo_colour_ok;
    QString x_reduce;        // chosen reduction item of X and Z, empty when none
    QString z_reduce;
    int mcstatus = mc_poll;
    bool scan_running = false;
    QString scan_text;       // "Scan : 3|17"
    QString time_text;       // "time = 00:01:05"
};

class Tscannerpanel : public Tcollapse {
    Q_OBJECT

public:
    explicit Tscannerpanel(QWidget* parent = nullptr);
    ~Tscannerpanel() override;

    void show_status(const scanner_view& v);

    Tsv* sv_xpos;     // "Position": X
    Tsv* sv_ypos;     // "Angle": rotation
    Tsv* sv_endpos;   // "End Point Switch" with the cells "Left" and "Right"
    Tsv* sv_current1; // "Current": the neutral caption cell
    Tsv* sv_current;  // "Trans.", "Rotat."
    Tsv* sv_mcstatus; // controller state with its colour patch
    Tsv* sv_scaninfo; // shown while a scan runs
    Tsv* sv_shots;    // "Shots:", filled by the scan runs
};

// The panel show_scanner_status fills; set by whoever creates it, null when there is none.
extern Tscannerpanel* scanner_panel;
