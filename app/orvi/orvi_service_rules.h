#pragma once
// What the control window's service functions compute without a window: the circle files'
// names, the period of the circle timer, and the plan of the trigger test (how many rows the
// stage's trigger pulses should give, and at which spacing the ring stores them).
#include <QDateTime>
#include <QString>

#include <functional>

namespace orvi_service {

// Circle file name of a local date-time: "dd.MM.yyyy_HH.mm.ss.cir". A fixed format, so that no
// locale puts a "/" (a folder separator) into the name.
QString circle_file_name(const QDateTime& t);
// The date-time the circle files are named after; replaceable for tests (empty: the system's).
QDateTime circle_now();
void set_circle_now_source(std::function<QDateTime()> source);

// Period of the circle timer for an auto-save time (minutes) and the time the ring covers
// (seconds): the time is raised to at least the ring's time, the period is the time in whole
// seconds rounded up, so that it never falls below the ring's time.
struct autosave_period {
    double minutes = 0;   // the auto-save time after raising
    bool raised = false;  // minutes had to be raised
    bool ok = false;      // the period covers the ring's time
    int interval_ms = 0;  // timer interval when ok
};
autosave_period plan_autosave(double minutes, double ring_seconds);

// The scan the trigger test moves: its length and step (mm) and speed (%), as the CT window
// holds them (its defaults while there is no CT window).
struct trigger_scan {
    double length_mm = 80;
    double step_mm = 0.5;
    double speed = 100;
};

// What the trigger test expects of a scan on an axis of mindist nm per step.
struct trigger_plan {
    int L_nm = 0;        // path, negative to the left
    int A_nm = 0;        // step between two trigger pulses
    int sL = 0, sA = 0;  // the same in motor steps
    float e1 = 0;        // rows by the path: |L / A|
    float e2 = 0;        // pulses by the motor steps: |sL / sA|
    float scan_fak = 1;  // e1 / e2: ring rows per shot
    bool ok = false;     // false for a zero step (no pulses to count)
};
trigger_plan plan_trigger(double length_mm, double step_mm, bool left, int mindist);

} // namespace orvi_service
