#pragma once
// What a run sets in the control window for itself: the acquisition type, the trigger, the front
// switches, the channel count with the repetition time it gives, and the ring's duration and
// rows. The user's values come back on every way out of the run (give_back, or when the object
// goes), so a restart and the settings file never meet the run's.
class RunSettings {
public:
    // Remembers the control window's values.
    RunSettings();
    ~RunSettings();
    RunSettings(const RunSettings&) = delete;
    RunSettings& operator=(const RunSettings&) = delete;

    // Ends the run's acquisition, then puts the values back (once) under the control window's
    // parameter guard: the next start of the acquisition takes them up.
    void give_back();

private:
    // The values back, without touching the acquisition (also when the object goes).
    void restore();

    bool kept_ = false;
    int typ_ = 1, trigger_ = 0, schalter_ = 1;
    double scanz_ = 1, prt_ = 0, spldauer_ = 1, spl_ = 10;
};
