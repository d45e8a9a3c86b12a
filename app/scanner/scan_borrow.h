#pragma once
// What a CT or sound-field run borrows from the other windows at its Start and gives back at
// its end: the measurement and its freeze, the zero line, the TGC diagrams, the online choices
// and the ring buffer's simulation switch; and the question that starts the run.
#include "instrument/params/orvi_type.h"

#include <QString>

class Tmcb;

struct ScanBorrow {
    bool ring_simul = false;
    bool measure_down = false;
    bool yoff = false;
    bool dia12 = true;
    bool ascan_dia2 = true;
    int ascan_online = 0;
    int ct_online = 0;
    // The header's run fields: a run writes its own into the parameter set for its recording;
    // a recording after the run must not carry them.
    arr1<float, 12> head_reserve;

    // Remembers them, hides the main window's panels, stops the freeze and the measurement,
    // refreshes the connections and hides the TGC diagrams (the page's own and the A-scan's).
    void take(Tmcb* page_dia12);
    // The online choices as the start question found them.
    void note_online();
    // The main window's panels, the zero line and the TGC diagrams back.
    void give_back_display(Tmcb* page_dia12) const;
    // The ring buffer's simulation switch, the header's run fields, the online choices and the
    // measurement back; the parameter tabs enabled again.
    void give_back_measurement() const;
};

// The measurement as it was before a run (down: running). The program's own restart keeps the
// run's recording: raw saving holds until the user starts again.
void resume_measurement(bool down);

// The freeze and the measurement switched off, as a run's start needs them.
void stop_freeze_and_measurement();

// The run's acquisition: continuous (a row per trigger pulse of the stage) when it is already
// (a replayed recording) or when the unit could be switched to its external trigger, else
// step by step; true when continuous.
bool choose_scan_acquisition(bool continuous, bool external);

// "Status: ..." with what is connected and, when both are, the trigger and the checklist;
// `trigger_note` adds that the trigger source is set from software, `no_connection` is the text
// when one of them is missing.
QString scan_start_question(bool echo_ready, bool stage_ready, bool external, bool trigger_note,
                            const QString& no_connection);
