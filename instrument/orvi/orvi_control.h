#pragma once
// What the ORVI driver asks of the ORVI control window. The window lives in the application
// layer and implements this; the driver only holds a pointer (none: nothing is asked).
class TOrviControl {
public:
    virtual ~TOrviControl() = default;
    // Fetches and shows the unit's information during a start; the start goes on only when true.
    virtual bool get_mcinfo() = 0;
    // Shows the result of one fetch (samples per channel, or a negative code).
    virtual void messung_anzeigen(int count) = 0;
    // Whether the window is shown (measurements are shown only then).
    virtual bool visible() const = 0;
    // Selects the item of the trigger choice rg_trigger (0 internal, 1 external).
    virtual void set_rg_trigger(int index) = 0;
    // The "async double shot" switch is enabled and checked.
    virtual bool cb_double() const = 0;
};
